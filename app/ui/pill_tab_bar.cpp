#include "ui/pill_tab_bar.h"
#include "shell/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <cmath>

#include "shell/build_settings.h"

namespace app {

namespace {
constexpr int kTextPixels = 12;
constexpr int kIconPixels = 16;
constexpr int kPadding = 6;
constexpr int kMargin = 4;
}  // namespace

int pillTabBarHeight(int logical, double least, double most) {
    if (logical <= 0) {
        QFont f = QApplication::font();
        f.setPixelSize(kTextPixels);
        f.setWeight(QFont::ExtraBold);
        logical = std::max(QFontMetrics(f).height(), kIconPixels) + 2 * (kPadding + kMargin);
    }
    double scale = BuildSettings::textScale();
    if (least > 0) scale = std::max(scale, least);
    if (most > 0) scale = std::min(scale, most);
    return int(std::lround(logical * scale));
}

PillTabBar::PillTabBar(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("AreaTabs"));
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(false);
    setStyleSheet(theme::css(
                      "QTabBar::tab{color:#1b1b1b;background:rgba(255,255,255,0.35);border-radius:14px;padding:%1px 14px;"
                      "margin:%2px;font-size:%3px;font-weight:800;}"
                      "QTabBar::tab:selected{color:white;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @primary,"
                      "stop:1 @accent);}")
                      .arg(kPadding)
                      .arg(kMargin)
                      .arg(kTextPixels));
    setFixedHeight(pillTabBarHeight());
}

}  // namespace app
