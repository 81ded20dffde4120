#pragma once
#include <QTabBar>

namespace app {

// The height of the pill tab bar, one rule for every hub: `logical` pixels
// (0: a tab's line of 12 px bold type or its 16 px icon, whichever is
// taller, with the pill's padding of 6 px and margin of 4 px above and
// below) times the text scale, the scale held within `least` and `most`
// where a hub's screen clamps it (0: no bound).
int pillTabBarHeight(int logical = 0, double least = 0, double most = 0);

// The hubs' row of tabs: rounded pills, the selected one on the house
// gradient; it scrolls instead of squeezing its tabs.
class PillTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit PillTabBar(QWidget* parent = nullptr);
};

}  // namespace app
