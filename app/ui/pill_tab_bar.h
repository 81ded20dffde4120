#pragma once
#include <QTabBar>

namespace app {

// The height of the pill tab bar, one rule for every hub: a tab's line of
// 12 px bold type or its 16 px icon, whichever is taller, with the pill's
// padding (6 px) and margin (4 px) above and below.
int pillTabBarHeight();

// The hubs' row of tabs: rounded pills, the selected one on the house
// gradient; it scrolls instead of squeezing its tabs.
class PillTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit PillTabBar(QWidget* parent = nullptr);
};

}  // namespace app
