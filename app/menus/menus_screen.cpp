#include "menus/menus_screen.h"
#include "shell/write_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "session/area_screens.h"
#include "menus/dashboard_dialogs.h"
#include "menus/menus_screen_state.h"
#include "menus/menus_widgets.h"
#include "ui/focus_mark.h"
#include "ui/icon_button_with_badge.h"
#include "session/notification_badge_provider.h"
#include "shell/animated_gradient_button.h"
#include "shell/app_globals.h"
#include "shell/assets.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "ui/gradient_bar.h"
#include "ui/service_tile.h"
#include "shell/routes.h"

namespace app {

namespace {
std::chrono::milliseconds gQuestionDelay = std::chrono::milliseconds(700);

const QString kRestricted = QStringLiteral("Your access is restricted. Please contact Owner.");
const QString kCreditLead = QStringLiteral("Designed & developed by ");
const QString kCreditLink = QStringLiteral("Quenby's Technologies");

// Closes the drawer when the space beside it is clicked.
class Scrim : public QWidget {
public:
    Scrim(QWidget* parent, std::function<void()> onClick) : QWidget(parent), onClick_(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme::kBlack35); }
    void mousePressEvent(QMouseEvent*) override { onClick_(); }

private:
    std::function<void()> onClick_;
};

QToolButton* barButton(const QString& glyph, const QString& tooltip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(tooltip);
    b->setText(glyph);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{color:white;font-size:20px;border:none;padding:2px 6px;}"
                                    "QToolButton::menu-indicator{image:none;}"));
    return b;
}

QLabel* plain(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

bool isPress(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress ||
           type == QEvent::Wheel || type == QEvent::TouchBegin;
}

// Calls `touched` on each press of a mouse button or a key (a wheel turn, a
// touch) and each release of a button that reaches a widget of `window`,
// while it lives.
class InputWatch : public QObject {
public:
    InputWatch(QWidget* window, std::function<void()> touched) : window_(window), touched_(std::move(touched)) {
        qApp->installEventFilter(this);
    }
    ~InputWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const bool input = isPress(e->type()) || e->type() == QEvent::MouseButtonRelease;
        if (input && o->isWidgetType() && window_ && static_cast<QWidget*>(o)->window() == window_) touched_();
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> touched_;
};

// Calls `seen` once `dialog` is on screen: its first paint, or the user's
// first press on it. A child of the dialog: it goes with it.
class SeenWatch : public QObject {
public:
    SeenWatch(QDialog* dialog, std::function<void()> seen) : QObject(dialog), dialog_(dialog), seen_(std::move(seen)) {
        qApp->installEventFilter(this);
    }
    ~SeenWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!seen_ || !(e->type() == QEvent::Paint || isPress(e->type())) || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w != dialog_ && !dialog_->isAncestorOf(w)) return false;
        std::exchange(seen_, nullptr)();
        return false;
    }

private:
    QDialog* dialog_;
    std::function<void()> seen_;
};
}  // namespace

void MenusScreen::setQuestionDelayForTesting(std::chrono::milliseconds delay) { gQuestionDelay = delay; }

MenusScreen::MenusScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : QWidget(parent),
      ctx_{std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
      state_(new MenusScreenState(ctx_, this)) {
    setObjectName(QStringLiteral("MenusScreen"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::kFieldFill);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    appBar_ = new GradientBar(this);
    buildAppBar(appBar_);
    outer->addWidget(appBar_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 0);
    panel_ = new dashboard::BroadcastPanel(this);
    body->addWidget(panel_);
    tileArea_ = new dashboard::TileArea(this);
    body->addWidget(tileArea_, 1);
    outer->addLayout(body, 1);

    auto* footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("CreditLine"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setAutoFillBackground(true);
    QPalette fp = footer->palette();
    fp.setColor(QPalette::Window, Qt::white);
    footer->setPalette(fp);
    footer->setTextFormat(Qt::RichText);  // our own text; the link is the last words
    footer->setText(kCreditLead.toHtmlEscaped() + QStringLiteral("<a href=\"credit\" style=\"text-decoration:underline\">") +
                    kCreditLink.toHtmlEscaped() + QStringLiteral("</a>"));
    footer->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    footer->setContentsMargins(0, 6, 0, 6);
    footer->setWordWrap(true);
    connect(footer, &QLabel::linkActivated, state_, [this] { state_->_launchURL(BuildSettings::creditUrl()); });
    outer->addWidget(footer);

    if (ctx_.showsAdvert()) {
        advert_ = new QuenbysBannerAd(this);
        outer->addWidget(advert_, 0, Qt::AlignHCenter);
        outer->addSpacing(8);
    }

    scrim_ = new Scrim(this, [this] { setDrawerOpen(false); });
    scrim_->hide();
    drawer_ = qobject_cast<QFrame*>(buildDrawer());
    drawer_->hide();

    connect(state_, &MenusScreenState::changed, this, &MenusScreen::render);
    connect(state_, &MenusScreenState::broadcastPageAdvanced, panel_, &dashboard::BroadcastPanel::animateTo);
    connect(panel_, &dashboard::BroadcastPanel::pageSwiped, state_, &MenusScreenState::setBroadcastIndex);
    connect(panel_, &dashboard::BroadcastPanel::dismissed, state_, &MenusScreenState::dismissBroadcasts);
    connect(panel_, &dashboard::BroadcastPanel::pageTapped, this, [this](int i) {
        if (i < 0 || i >= state_->_broadcasts.size()) return;
        const BroadcastMessage m = state_->_broadcasts[i];
        const QString title = m.title.trimmed().isEmpty() ? QStringLiteral("Announcement") : m.title.trimmed();
        startDetached(showAndWait(new BroadcastDialog(title, m.message.trimmed(), this)));
    });
    connect(&notificationBadgeProvider(), &NotificationBadgeProvider::changed, this,
            [this] { bell_->setCount(notificationBadgeProvider().unreadCount()); });

    render();
    state_->initState();
    QTimer::singleShot(0, this, [this] { startDetached(checkPermissionsAndNavigate()); });
}

MenusScreen::~MenusScreen() = default;

void MenusScreen::buildAppBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 6, 8, 6);
    row->setSpacing(2);
    auto* menu = barButton(QStringLiteral("☰"), QStringLiteral("Open navigation menu"), bar);
    menu->setObjectName(QStringLiteral("DrawerButton"));
    connect(menu, &QToolButton::clicked, this, [this] { setDrawerOpen(!drawerOpen()); });
    row->addWidget(menu);
    title_ = plain(QStringLiteral("Main Menu"), bar, QStringLiteral("color:white;font-weight:600;"));
    title_->setObjectName(QStringLiteral("DashboardTitle"));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // one line, shrunk to fit
    row->addWidget(title_, 1);

    bell_ = new IconButtonWithBadge(QStringLiteral("🔔"), notificationBadgeProvider().unreadCount(),
                                    [this] { startDetached(openNotifications()); }, theme::kGold, QColor(Qt::white), bar);
    row->addWidget(bell_);

    more_ = barButton(QStringLiteral("⋮"), QStringLiteral("More"), bar);
    auto* moreMenu = new QMenu(more_);
    moreMenu->addAction(QStringLiteral("User Manual"), this, &MenusScreen::openManual);
    moreMenu->addAction(QStringLiteral("Share App Link"), this, [this] { startDetached(_openShareSheet()); });
    more_->setMenu(moreMenu);
    more_->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(more_);
    manual_ = barButton(QStringLiteral("📖"), QStringLiteral("User Manual"), bar);
    connect(manual_, &QToolButton::clicked, this, &MenusScreen::openManual);
    row->addWidget(manual_);
    share_ = barButton(QStringLiteral("⤴"), QStringLiteral("Share App Link"), bar);
    connect(share_, &QToolButton::clicked, this, [this] { startDetached(_openShareSheet()); });
    row->addWidget(share_);

    avatar_ = new dashboard::RoundPicture(bar);
    row->addSpacing(6);
    row->addWidget(avatar_);
}

QWidget* MenusScreen::buildDrawer() {
    auto* drawer = new QFrame(this);
    drawer->setObjectName(QStringLiteral("Drawer"));
    drawer->setAutoFillBackground(true);
    QPalette pal = drawer->palette();
    pal.setColor(QPalette::Window, theme::kDashboardBack);
    drawer->setPalette(pal);
    auto* col = new QVBoxLayout(drawer);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(6);

    auto* banner = new QLabel(drawer);
    banner->setObjectName(QStringLiteral("DrawerBanner"));
    banner->setFixedHeight(150);
    banner->setScaledContents(true);
    banner->setPixmap(QPixmap(Assets::path(QStringLiteral("assets/images/banner.png"))));
    col->addWidget(banner);
    auto* edition = plain(QStringLiteral("Quenby's Sorvel Mirado Lumo Edition"), drawer,
                          QStringLiteral("font-weight:bold;text-decoration:underline;"));
    // Two lines where larger text makes it wider than the drawer.
    edition->setWordWrap(true);
    edition->setAlignment(Qt::AlignCenter);
    edition->setContentsMargins(8, 0, 8, 0);
    col->addWidget(edition);

    // The header's picture on a white disc: the shop's logo when it has one
    // (fitted inside the round), else the user's photo or initial.
    auto* disc = new QFrame(drawer);
    disc->setObjectName(QStringLiteral("DrawerDisc"));
    disc->setFixedSize(90, 90);
    auto* discLay = new QVBoxLayout(disc);
    discLay->setContentsMargins(0, 0, 0, 0);
    logo_ = new dashboard::ShopLogo(disc);
    logo_->setSide(60);
    logo_->hide();
    discLay->addWidget(logo_, 0, Qt::AlignCenter);
    drawerAvatar_ = new dashboard::RoundPicture(disc, dashboard::RoundPicture::Ground::Light);
    drawerAvatar_->setObjectName(QStringLiteral("DrawerAvatar"));
    drawerAvatar_->setDiameter(80);
    discLay->addWidget(drawerAvatar_, 0, Qt::AlignCenter);
    col->addWidget(disc, 0, Qt::AlignHCenter);

    col->addWidget(plain(QStringLiteral("Welcome,"), drawer), 0, Qt::AlignHCenter);
    userName_ = plain(QString(), drawer, QStringLiteral("font-weight:bold;font-size:16px;"));
    userName_->setObjectName(QStringLiteral("DrawerUserName"));
    col->addWidget(userName_, 0, Qt::AlignHCenter);
    col->addWidget(plain(QStringLiteral("User ID: ") + ctx_.userId, drawer), 0, Qt::AlignHCenter);

    auto* scroll = new QScrollArea(drawer);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* lc = new QVBoxLayout(list);
    lc->setContentsMargins(12, 6, 12, 6);
    lc->setSpacing(8);
    // _buildDrawerTile: an icon and a text on a white rounded tile.
    auto infoTile = [&](const QString& icon, QLabel*& text, const QString& name) {
        auto* tile = new QWidget(list);
        tile->setStyleSheet(QStringLiteral("background:white;border-radius:10px;"));
        auto* h = new QHBoxLayout(tile);
        h->addWidget(plain(icon, tile));
        text = plain(QString(), tile);
        text->setObjectName(name);
        text->setWordWrap(true);
        h->addWidget(text, 1);
        lc->addWidget(tile);
    };
    infoTile(QStringLiteral("🏪"), shopLine_, QStringLiteral("DrawerShopName"));
    infoTile(QStringLiteral("📅"), startDateLine_, QStringLiteral("DrawerStartDate"));
    auto divider = [&] {
        auto* line = new QFrame(list);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(theme::css("color:@divider;"));
        lc->addWidget(line);
    };
    divider();
    auto drawerButton = [&](const QString& label, std::function<void()> action) {
        auto* b = new AnimatedGradientButton(label, std::move(action), list);
        b->setObjectName(label);
        lc->addWidget(b);
    };
    drawerButton(QStringLiteral("Contact Us"), [this] { openContactUs(); });
    drawerButton(QStringLiteral("Rate Us"), [this] { startDetached(_handleRateUs()); });
    divider();
    drawerButton(QStringLiteral("Logout"), [this] { startDetached(_handleLogout()); });
    lc->addStretch();
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    return drawer;
}

// ---------------------------------------------------------------------------
// Rendering

void MenusScreen::render() {
    const QString initial = state_->_userInitial();
    const bool shopLogo = state_->_shopLogoUrl && !state_->_shopLogoUrl->isEmpty();
    logo_->setVisible(shopLogo);
    drawerAvatar_->setVisible(!shopLogo);
    for (dashboard::RoundPicture* picture : {avatar_, drawerAvatar_}) {
        if (MenusScreenState::_hasValidUserPhoto(state_->_userPhoto))
            picture->showPicture(MenusScreenState::_userPhotoUrlFromDb(state_->_userPhoto), initial);
        else
            picture->showInitial(initial);
    }
    userName_->setText(state_->_userName);
    shopLine_->setText(state_->_shopName);
    startDateLine_->setText(QStringLiteral("Start Date: ") + MenusScreenState::formatDate(state_->_userStartDate));
    logo_->setAddress(state_->_shopLogoUrl);
    renderBroadcasts();
    renderTiles();
}

void MenusScreen::renderBroadcasts() {
    if (state_->_broadcastsLoading) {
        panel_->setLoading(true);
        panel_->show();
        broadcastsShown_ = -1;
        return;
    }
    panel_->setLoading(false);
    if (state_->_broadcasts.isEmpty()) {
        panel_->hide();  // no space at all
        broadcastsShown_ = 0;
        return;
    }
    // Rebuild the pages only when a load or a dismissal changed the list.
    QStringList key;
    for (const auto& m : state_->_broadcasts) key << m.title << m.message;
    const int hash = int(qHash(key.join(QChar(0x1F))) & 0x7fffffff);
    if (hash != broadcastsShown_ || panel_->pageCount() != state_->_broadcasts.size()) {
        broadcastsShown_ = hash;
        panel_->setMessages(state_->_broadcasts, state_->_broadcastIndex);
    }
    panel_->show();
}

void MenusScreen::renderTiles() {
    QString key;
    QList<AreaEntry> allowed;
    if (state_->_isEmployee() && !state_->_permissionRowFound && !state_->_permissionsLoading) {
        key = QStringLiteral("restricted");
    } else {
        // _buildMenuItems: the failure text shows once per dashboard, after this frame.
        if (state_->_isEmployee() && state_->_permissionMessage && !state_->_permissionMessageShown) {
            state_->_permissionMessageShown = true;
            const QString text = *state_->_permissionMessage;
            QPointer<MenusScreen> self(this);
            QTimer::singleShot(0, this, [self, text] {
                if (self) showCustomSnackBar(self, text, NoticeKind::warning);
            });
        }
        if (state_->_isEmployee() && state_->_permissionsLoading) {
            key = QStringLiteral("loading");
        } else {
            for (const AreaEntry& e : dashboardAreas())
                if (state_->_allow(e.permission)) allowed << e;
            key = QStringLiteral("tiles:");
            for (const AreaEntry& e : allowed) key += e.title + QLatin1Char('|');
        }
    }
    if (key == tilesKey_) return;
    tilesKey_ = key;
    if (key == QLatin1String("restricted")) {
        auto* text = plain(kRestricted, nullptr, theme::css("font-size:16px;color:@slateDeep;"));
        text->setObjectName(QStringLiteral("RestrictedText"));
        text->setAlignment(Qt::AlignCenter);
        tileArea_->setCentred(text);
        return;
    }
    if (key == QLatin1String("loading")) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("TilesLoading"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedWidth(120);
        tileArea_->setCentred(progress);
        return;
    }
    QList<QWidget*> tiles;
    for (const AreaEntry& e : allowed) {
        const Area area = e.area;
        tiles << new AnimatedServiceTile(e.title, AnimatedServiceTile::assetIcon(e.icon), e.colour, [this, area] { openArea(area); },
                                         AnimatedServiceTile::Look::dashboard());
    }
    if (tiles.isEmpty()) {
        QPointer<MenusScreen> self(this);
        tiles << new AnimatedServiceTile(QStringLiteral("No Access"), {}, theme::kMuted, [self] {
            if (self) showCustomSnackBar(self, kRestricted, NoticeKind::warning);
        }, AnimatedServiceTile::Look::dashboard());
    }
    tileArea_->setTiles(tiles);
}

QStringList MenusScreen::tileTitles() const {
    QStringList out;
    for (QWidget* t : tileArea_->tiles())
        if (auto* tile = qobject_cast<AnimatedServiceTile*>(t)) out << tile->title();
    return out;
}

QList<QAbstractButton*> MenusScreen::tiles() const {
    QList<QAbstractButton*> out;
    for (QWidget* t : tileArea_->tiles())
        if (auto* b = qobject_cast<QAbstractButton*>(t)) out << b;
    return out;
}

QString MenusScreen::tileAreaText() const {
    auto* l = qobject_cast<QLabel*>(tileArea_->centred());
    return l ? l->text() : QString();
}

bool MenusScreen::tileAreaLoading() const { return qobject_cast<QProgressBar*>(tileArea_->centred()) != nullptr; }

int MenusScreen::tileColumns() const { return tileArea_->shape().columns; }

QAbstractButton* MenusScreen::drawerButton(const QString& label) const {
    return drawer_->findChild<QAbstractButton*>(label);
}

QString MenusScreen::drawerText() const {
    QStringList out;
    for (QLabel* l : drawer_->findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out.join(QLatin1Char('\n'));
}

void MenusScreen::layoutForWidth() {
    // Showing or hiding buttons can resize this screen again: apply the
    // latest width once the current pass is done, never inside it.
    if (inLayout_) {
        relayoutPending_ = true;
        return;
    }
    inLayout_ = true;
    do {
        relayoutPending_ = false;
        const bool narrow = width() < 360;
        if (more_->isHidden() == narrow) {
            more_->setVisible(narrow);
            manual_->setVisible(!narrow);
            share_->setVisible(!narrow);
        }
        avatar_->setDiameter(narrow ? 30 : 34);
        QFont f = title_->font();
        f.setPixelSize(narrow ? 17 : 20);
        title_->setFont(f);
        if (drawerOpen()) setDrawerOpen(true);
    } while (relayoutPending_);
    inLayout_ = false;
}

void MenusScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutForWidth();
}

// ---------------------------------------------------------------------------
// Lifecycle: first frame, covering screens

bool MenusScreen::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) watchNavigators();
    return QWidget::event(e);
}

void MenusScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    watchNavigators();
    layoutForWidth();
    if (!firstFrameDone_) {
        firstFrameDone_ = true;
        QTimer::singleShot(0, this, [this] { startDetached(afterFirstFrame()); });
    }
}

void MenusScreen::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    emit leftTop();
}

void MenusScreen::watchNavigators() {
    for (const auto& c : navConnections_) disconnect(c);
    navConnections_.clear();
    QList<Navigator*> seen;
    for (QWidget* p = this; p; p = p->parentWidget()) {
        const QVariant v = p->property("appNavigator");
        auto* nav = v.isValid() ? qobject_cast<Navigator*>(v.value<QObject*>()) : nullptr;
        if (!nav || seen.contains(nav)) continue;
        seen << nav;
        navConnections_ << connect(nav, &Navigator::topChanged, this, &MenusScreen::updateCovered);
    }
    updateCovered();
}

// On top when, in every navigator that holds it, the top screen is this
// dashboard or holds it.
bool MenusScreen::onTop() const {
    QList<Navigator*> seen;
    for (const QWidget* p = this; p; p = p->parentWidget()) {
        const QVariant v = p->property("appNavigator");
        auto* nav = v.isValid() ? qobject_cast<Navigator*>(v.value<QObject*>()) : nullptr;
        if (!nav || seen.contains(nav)) continue;
        seen << nav;
        QWidget* top = nav->top();
        if (!top || !(top == this || top->isAncestorOf(this))) return false;
    }
    return true;
}

bool MenusScreen::shownOnTop() const { return isVisible() && onTop(); }

void MenusScreen::updateCovered() {
    const bool covered = !onTop();
    state_->setCovered(covered);
    if (covered) emit leftTop();
}

// Start-up work belongs to a dashboard the user sees: its waits end, and its
// dialogs close unanswered, once another screen covers it or it goes, so that
// nothing of it stays held beneath an area or pops up over one. Its questions
// wait for a dashboard the user leaves alone: one that came up just as the
// user clicked a tile would take the click.

// Waits until the dashboard has been on top for `delay` with nothing pressed
// on its window: each press of a mouse button or a key starts the wait again,
// and it does not end while a button is held (a click still to come) or a
// popup menu is open. False when the dashboard left the top or went first.
QCoro::Task<bool> MenusScreen::waitUntouchedOnTop(std::chrono::milliseconds delay) {
    if (!shownOnTop()) co_return false;
    QPointer<MenusScreen> self(this);
    QTimer timer;  // in this frame: it outlives every way out of the wait
    timer.setSingleShot(true);
    bool left = false;
    const auto leave = [&left, &timer] {
        left = true;
        timer.start(0);
    };
    connect(this, &MenusScreen::leftTop, &timer, leave);
    connect(this, &QObject::destroyed, &timer, leave);
    const InputWatch touches(window(), [&left, &timer, delay] {
        if (!left) timer.start(delay);
    });
    for (;;) {
        timer.start(delay);
        co_await timer;
        if (left || !self) co_return false;
        // Held while a button is down, a popup menu or the drawer is open: the user is at it.
        if (QGuiApplication::mouseButtons() == Qt::NoButton && !QApplication::activePopupWidget() && !drawerOpen())
            co_return true;
    }
}

// Shows `dialog` over the dashboard on top and gives its answer;
// QDialog::Rejected, as a tap outside it, when the dashboard is not on top or
// leaves it while the dialog is open. `seen` is called once the dialog is on
// screen (painted or pressed), never for one closed before that.
QCoro::Task<int> MenusScreen::showWhileOnTop(QDialog* dialog, std::function<void()> seen) {
    if (!shownOnTop()) {
        delete dialog;
        co_return QDialog::Rejected;
    }
    QPointer<QDialog> guard(dialog);
    connect(this, &MenusScreen::leftTop, dialog, [guard] {
        if (guard && guard->isVisible()) guard->reject();
    });
    if (seen) new SeenWatch(dialog, std::move(seen));
    co_return co_await showAndWaitDimmed(dialog);
}

QCoro::Task<> MenusScreen::afterFirstFrame() {
    QPointer<MenusScreen> self(this);
    // Changes the last run left under way (it was killed meanwhile): nothing
    // sends them by itself; the user is told which to look at. They are taken
    // once the notice has come up: a notice of a dashboard left before its turn
    // (the login's own notice still showing) is dropped, and the next one says it.
    const QStringList left = WriteGate::leftFromLastRun();
    if (!left.isEmpty()) {
        const QString text = WriteGate::leftFromLastRunText(left);
        if (NoticeHost* host = NoticeHost::forWidget(this))
            connect(host, &NoticeHost::noticeShown, this, [text](const QString&, const QString& message, NoticeKind) {
                if (message == text) WriteGate::takeLeftFromLastRun();
            });
        showCustomSnackBar(this, text, NoticeKind::warning);
    }
    co_await notificationBadgeProvider().setBranchCode(ctx_.branchCode);
    if (!self) co_return;
    co_await _incrementDashboardOpenCountAndMaybePrompt();
}

void MenusScreen::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Back || (e->key() == Qt::Key_Left && (e->modifiers() & Qt::AltModifier))) {
        startDetached(requestBack());
        return;
    }
    if (e->key() == Qt::Key_Escape && drawerOpen()) {
        setDrawerOpen(false);
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// Actions

void MenusScreen::setDrawerOpen(bool open) {
    QWidget* focus = QApplication::focusWidget();
    if (!open) {
        const bool inside = focus && drawer_->isAncestorOf(focus);
        drawer_->hide();
        scrim_->hide();
        // The keys go back to the button that opens it.
        if (inside) findChild<QWidget*>(QStringLiteral("DrawerButton"))->setFocus(Qt::OtherFocusReason);
        return;
    }
    scrim_->setGeometry(rect());
    drawer_->setGeometry(0, 0, std::min(304, int(width() * 0.85)), height());
    scrim_->show();
    scrim_->raise();
    drawer_->show();
    drawer_->raise();
    // The keyboard follows into the drawer, on its first control.
    if (!(focus && drawer_->isAncestorOf(focus)) && isVisible()) focusNextPrevChild(true);
}

bool MenusScreen::focusNextPrevChild(bool next) {
    if (!drawerOpen()) return QWidget::focusNextPrevChild(next);
    return focusmark::moveFocusWithin(drawer_, next);
}

bool MenusScreen::drawerOpen() const { return drawer_->isVisibleTo(this); }

void MenusScreen::openArea(Area area) {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    if (QWidget* screen = makeAreaScreen(area, ctx_)) nav->push(screen);
}

void MenusScreen::openManual() {
    if (Navigator* nav = Navigator::of(this)) nav->push(makeManual());
}

void MenusScreen::openContactUs() {
    if (Navigator* nav = Navigator::of(this)) nav->push(makeContactUs(ctx_));
}

QCoro::Task<> MenusScreen::openNotifications() {
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    QWidget* list = makeNotificationsList(ctx_);
    nav->push(list);
    co_await untilDestroyed(list);  // the list has closed
    // Counted again; a count that cannot be read keeps the bell as it was.
    co_await notificationBadgeProvider().refreshUnreadFromServer();
}

QCoro::Task<bool> MenusScreen::_showLogoutDialog() {
    // The question stands alone over the dimmed dashboard: the drawer it may come from closes.
    if (drawerOpen()) setDrawerOpen(false);
    const int r = co_await showAndWaitDimmed(new ExitQuestionDialog(this));
    co_return r == QDialog::Accepted;
}

QCoro::Task<> MenusScreen::requestBack() {
    QPointer<MenusScreen> self(this);
    const bool yes = co_await _showLogoutDialog();
    if (!self || !yes) co_return;
    Navigator* nav = Navigator::of(this);
    if (nav && nav->depth() > 1) nav->pop();
    else window()->close();
}

QCoro::Task<> MenusScreen::_handleLogout() {
    QPointer<MenusScreen> self(this);
    if (state_->loggingOut()) co_return;
    const bool yes = co_await _showLogoutDialog();
    if (!self || !yes) co_return;
    const auto outcome = co_await state_->logout();
    if (!self || !outcome) co_return;
    if (!outcome->success) {
        showCustomSnackBar(this, outcome->failureText, NoticeKind::failure);
        co_return;
    }
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    if (nav->top() != this) nav->popUntil([this](QWidget* w) { return w == this; });
    nav->replace(makeLogin());  // closing the dashboard ends the session
}

QCoro::Task<> MenusScreen::_openShareSheet() {
    QPointer<MenusScreen> self(this);
    const int entry = co_await showAndWait(new ShareAppSheet(this));
    if (!self) co_return;
    // The sheet has closed; the text goes to the system share sheet after it.
    if (entry == ShareAppSheet::ProgramEntry) co_await ShareSheet::shareText(state_->programInvitation());
    else if (entry == ShareAppSheet::BookingAppEntry) co_await ShareSheet::shareText(state_->bookingAppInvitation());
}

QCoro::Task<> MenusScreen::_incrementDashboardOpenCountAndMaybePrompt() {
    QPointer<MenusScreen> self(this);
    if (!state_->countOpening()) co_return;
    const bool untouched = co_await waitUntouchedOnTop(gQuestionDelay);
    // Covered or gone before the wait ended: the prompt is left for the next
    // dashboard that stays on top and untouched that long.
    if (!self || !untouched || !shownOnTop()) co_return;
    co_await _showSmartRatePrompt();
}

QCoro::Task<> MenusScreen::_showSmartRatePrompt() {
    if (!state_->smartRatePromptDue()) co_return;
    // Shown counts once it is on screen: a prompt closed before (its dashboard
    // covered at once) is offered again by a later dashboard.
    QPointer<MenusScreenState> state(state_);
    std::function<void()> seen = [state] {
        if (state) state->markSmartRatePromptShown();
    };
    co_await _showStarRatingDialog(
        QStringLiteral("Enjoying the app?"),
        QStringLiteral("Please take a moment to rate us on Google Play.\nYour support helps us improve."),
        QStringLiteral("rate_prompt_selected_rating"), std::move(seen));
}

QCoro::Task<> MenusScreen::_handleRateUs() {
    co_await _showStarRatingDialog(QStringLiteral("Rate Us"),
                                   QStringLiteral("Your feedback helps us improve.\nPlease rate us on Google Play."),
                                   QStringLiteral("manual_rate_selected_rating"));
}

QCoro::Task<> MenusScreen::_showStarRatingDialog(QString title, QString message, QString ratingKey,
                                                 std::function<void()> seen) {
    QPointer<MenusScreen> self(this);
    auto* dialog = new StarRatingDialog(title, message, this);
    QPointer<StarRatingDialog> guard(dialog);
    int stars = 5;
    connect(dialog, &QDialog::finished, this, [guard, &stars](int) {
        if (guard) stars = guard->stars();
    });
    const int r = co_await showWhileOnTop(dialog, std::move(seen));
    if (!self || r != QDialog::Accepted) co_return;  // "Not now" or closed: nothing more
    // The stars are stored before the listing opens, so a failed opening keeps them.
    state_->storeRating(ratingKey, stars);
    co_await state_->_openPlayStoreListing();
}

// ---------------------------------------------------------------------------
// Start-up permission request

QCoro::Task<bool> MenusScreen::arePermissionsGranted() {
    for (const char* p : {"location", "storage", "phone"})
        if (co_await Permissions::status(QString::fromLatin1(p)) != PermissionStatus::Granted) co_return false;
    co_return true;
}

QCoro::Task<QList<PermissionStatus>> MenusScreen::requestPermissions() {
    QList<PermissionStatus> results;
    for (const char* p : {"location", "storage", "phone"}) results << co_await Permissions::request(QString::fromLatin1(p));
    co_return results;
}

QCoro::Task<> MenusScreen::checkPermissionsAndNavigate() {
    QPointer<MenusScreen> self(this);
    if (co_await arePermissionsGranted()) co_return;
    for (;;) {
        const QList<PermissionStatus> results = co_await requestPermissions();
        if (!self || !results.contains(PermissionStatus::PermanentlyDenied)) co_return;
        // Asked over a dashboard on top that the user leaves alone for a moment;
        // not at all on one covered or left first (a later dashboard asks again).
        const bool untouched = co_await waitUntouchedOnTop(gQuestionDelay);
        if (!self || !untouched) co_return;
        const int r = co_await showWhileOnTop(new PermissionDeniedDialog(this));
        if (!self) co_return;
        if (r == QDialog::Accepted) continue;  // Retry
        if (r == 2) qDebug().noquote() << QStringLiteral("This desktop has no settings page for the program's permissions.");
        co_return;
    }
}

}  // namespace app
