/*
 * Sets up a tab bar styled as pills and gives the height rules that go with it. The constructor
 * and the area function both build on pillTabBarHeight, so bar and surrounding room follow one
 * formula.
 */
#include "ui/pill_tab_bar.h"

#include <algorithm>

#include "shell/build_settings.h"
#include "shell/theme.h"

namespace app {

namespace {
constexpr int kTextPixels = 12;
constexpr double kBaseHeight = 56;
constexpr double kAbove = 8;
constexpr double kBelow = 10;
constexpr int kPadding = 6;
constexpr int kMargin = 4;
}  // namespace

double pillTabBarHeight(double textScale) { return kBaseHeight * std::clamp(textScale, 1.0, 1.25); }
double pillTabBarHeight() { return pillTabBarHeight(BuildSettings::textScale()); }
// At scale 1.0 this is 56 + 8 + 10 = 74; from 1.25 on it stays at 88.
double pillTabBarArea(double textScale) { return pillTabBarHeight(textScale) + kAbove + kBelow; }

PillTabBar::PillTabBar(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("AreaTabs"));
    // Tabs keep their natural width, and the scroll buttons reach those that do not fit.
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(false);
    setStyleSheet(theme::css(
                      "QTabBar::tab{color:@nearBlack;background:rgba(255,255,255,0.35);border-radius:14px;padding:%1px 14px;"
                      "margin:%2px;font-size:%3px;font-weight:800;}"
                      "QTabBar::tab:selected{color:white;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @primary,"
                      "stop:1 @accent);}")
                      .arg(kPadding)
                      .arg(kMargin)
                      .arg(kTextPixels));
    // Widget heights are whole pixels, so 61.6 becomes 62. The scale is read once, at
    // construction.
    setFixedHeight(qRound(pillTabBarHeight()));
}

}  // namespace app
