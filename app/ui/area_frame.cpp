/*
 * Builds the frame once in the constructor, then swaps one page at a time in its body. Clicks,
 * shortcuts and selectTab all go through the tab bar's current index, whose change signal runs
 * showPage; that calls the tab's builder and passes the result to setBody, which gives up the page
 * before. setTabs mutes the signal while it refills the bar and shows the first page itself.
 * goBack prefers a handler that was set over the chosen Back action.
 */
#include "ui/area_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/assets.h"
#include "shell/navigator.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/routes.h"
#include "ui/glyph_icons.h"
#include "ui/gradient_bar.h"
#include "shell/build_settings.h"
#include "ui/pill_tab_bar.h"
#include "ui/tint.h"
#include "shell/theme.h"

namespace app {

namespace {
// A tab's icon in its tab's text colour: near black on an unselected pill,
// white on the selected one (the icon's On state).
QIcon tabIcon(const QString& icon) {
    if (icon.isEmpty()) return {};
    QIcon out;
    if (icon.startsWith(QLatin1String("assets/"))) {
        const QImage picture = QImage(Assets::path(icon)).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        out.addPixmap(QPixmap::fromImage(symbolIn(picture, theme::kNearBlack)), QIcon::Normal, QIcon::Off);
        out.addPixmap(QPixmap::fromImage(symbolIn(picture, Qt::white)), QIcon::Normal, QIcon::On);
    } else {
        // One rendering of the glyph serves both states; it is recoloured for each below.
        const QImage glyph = glyphIcon(icon, theme::kNearBlack, 14, 16).pixmap(16, 16).toImage();
        out.addPixmap(QPixmap::fromImage(tinted(glyph, theme::kNearBlack)), QIcon::Normal, QIcon::Off);
        out.addPixmap(QPixmap::fromImage(tinted(glyph, Qt::white)), QIcon::Normal, QIcon::On);
    }
    return out;
}
}  // namespace

AreaFrame::AreaFrame(UserContext context, const QString& title, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new GradientBar(this);
    bar->setObjectName(QStringLiteral("AreaAppBar"));
    auto* barCol = new QVBoxLayout(bar);
    barCol->setContentsMargins(4, 4, 8, 4);
    auto* row = new QHBoxLayout;
    backButton_ = new QToolButton(bar);
    backButton_->setObjectName(QStringLiteral("BackButton"));
    backButton_->setText(QStringLiteral("←"));
    backButton_->setToolTip(QStringLiteral("Back"));
    backButton_->setAutoRaise(true);
    backButton_->setProperty("look", "barBack");
    connect(backButton_, &QToolButton::clicked, this, &AreaFrame::goBack);
    row->addWidget(backButton_);
    title_ = new QLabel(title, bar);
    title_->setObjectName(QStringLiteral("AreaTitle"));
    // Plain text, so a title with "<b>" in it shows those characters instead of turning bold.
    title_->setTextFormat(Qt::PlainText);
    title_->setProperty("look", "barTitle");
    row->addWidget(title_, 1);
    actions_ = new QHBoxLayout;
    row->addLayout(actions_);
    barCol->addLayout(row);

    tabArea_ = new QWidget(bar);
    tabArea_->setObjectName(QStringLiteral("AreaTabArea"));
    auto* tabCol = new QVBoxLayout(tabArea_);
    tabCol->setContentsMargins(0, 0, 0, 0);
    tabBar_ = new PillTabBar(tabArea_);
    connect(tabBar_, &QTabBar::currentChanged, this, &AreaFrame::showPage);
    // Ctrl+Tab and Ctrl+Shift+Tab step through the tabs (only the shown frame's fire).
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] {
        // The remainder wraps the last tab to the first: with 3 tabs, 2 goes to (2 + 1) % 3 = 0.
        // The count check keeps the divisor from being zero.
        if (tabBar_->count() > 0) selectTab((currentTab() + 1) % tabBar_->count());
    });
    // Ctrl+Shift+Tab comes as Backtab from most keyboards and as Tab from others.
    for (const QKeyCombination back : {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab}) {
        auto* previous = new QShortcut(QKeySequence(back), this);
        connect(previous, &QShortcut::activated, this, [this] {
            // Adding the count first keeps the sum from going negative: from tab 0 of 3, (0 + 3 -
            // 1) % 3 = 2.
            if (tabBar_->count() > 0) selectTab((currentTab() + tabBar_->count() - 1) % tabBar_->count());
        });
    }
    tabCol->addWidget(tabBar_);
    // Every hub's tab bar: the one height rule, with room above and below.
    setTabBarHeight(qRound(pillTabBarHeight()), qRound(pillTabBarArea(BuildSettings::textScale()) - pillTabBarHeight()));
    // Stays hidden until setTabs brings at least one tab.
    tabArea_->hide();
    barCol->addWidget(tabArea_);
    outer->addWidget(bar);

    auto* body = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body, 1);

    advert_ = new QuenbysBannerAd(this);
    outer->addWidget(advert_, 0, Qt::AlignHCenter);
    setAdvert(Advert::None);
}

QString AreaFrame::title() const { return title_->text(); }
void AreaFrame::setTitle(const QString& title) { title_->setText(title); }

void AreaFrame::setAdvert(Advert advert) {
    const bool shown = advert == Advert::Always || (advert == Advert::WhenStandard && ctx_.showsAdvert());
    advert_->setVisible(shown);
}

QWidget* AreaFrame::emptyPage(const QString& label) {
    auto* page = new QWidget;
    page->setObjectName(label);
    return page;
}

void AreaFrame::setTabs(const QList<Tab>& tabs) {
    tabs_ = tabs;
    // Emptying and refilling the bar moves its current index, and each move would run showPage and
    // build a page too many. The block lasts to the end of the method, so the page is shown by the
    // direct call below.
    const QSignalBlocker block(tabBar_);
    while (tabBar_->count() > 0) tabBar_->removeTab(0);
    for (const Tab& t : tabs_) tabBar_->addTab(tabIcon(t.icon), t.label);
    tabArea_->setVisible(!tabs_.isEmpty());
    tabBar_->setCurrentIndex(tabs_.isEmpty() ? -1 : 0);
    // An empty list passes -1, which also removes a body set earlier; without tabs, call setBody
    // after this.
    showPage(tabs_.isEmpty() ? -1 : 0);
}

void AreaFrame::setTabBarHeight(int height, int extra) {
    tabBar_->setFixedHeight(height);
    // The odd pixel goes below: an extra of 9 gives 4 above and 5 below, so the two always add up
    // to extra.
    tabArea_->layout()->setContentsMargins(0, extra / 2, 0, extra - extra / 2);
    tabArea_->setFixedHeight(height + extra);
}

QStringList AreaFrame::tabLabels() const {
    QStringList out;
    for (const Tab& t : tabs_) out << t.label;
    return out;
}

int AreaFrame::currentTab() const { return tabBar_->currentIndex(); }

// An index out of range is ignored. Selecting the tab already current emits no change, so its page
// is kept and not rebuilt.
void AreaFrame::selectTab(int index) {
    if (index >= 0 && index < tabs_.size()) tabBar_->setCurrentIndex(index);
}

void AreaFrame::setBody(QWidget* body) {
    // Deleted later, not at once, because the switch may come from a handler of that very page,
    // still running. Pass a new widget each time, or null to leave the body empty.
    if (page_) page_->deleteLater();
    page_ = body;
    if (page_) bodyLayout_->addWidget(page_);
}

void AreaFrame::showPage(int index) {
    if (index < 0 || index >= tabs_.size()) {
        setBody(nullptr);
        return;
    }
    const Tab& t = tabs_[index];
    // A tab with no builder, or one whose builder returns null, still gets a named empty page.
    QWidget* page = t.build ? t.build() : nullptr;
    setBody(page ? page : emptyPage(t.label));
}

void AreaFrame::goBack() {
    if (backHandler_) {
        backHandler_();
        return;
    }
    switch (back_) {
        case Back::LeaveOnlyDashboard: leaveForNewDashboard(this, ctx_); break;
        case Back::Pop:
            // Without a navigator around the frame, Pop does nothing.
            if (Navigator* nav = Navigator::of(this)) nav->pop();
            break;
    }
}

}  // namespace app
