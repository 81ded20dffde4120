#pragma once
#include <QTabBar>

namespace app {

// The height of the pill tab bar, one rule for every hub: 56 px times the
// text scale clamped to 1.0 .. 1.25 (0.9 gives 56, 1.1 gives 61.6, 1.5 gives 70).
double pillTabBarHeight(double textScale);
// The same at the program's text scale.
double pillTabBarHeight();
// The app bar's room for the tab bar: the bar with 8 px above and 10 below.
double pillTabBarArea(double textScale);

// The hubs' row of tabs: rounded pills, the selected one on the house
// gradient; it scrolls instead of squeezing its tabs.
class PillTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit PillTabBar(QWidget* parent = nullptr);
};

}  // namespace app
