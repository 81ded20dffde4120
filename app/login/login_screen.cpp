/*
 * Shows the login form and runs the sign-in behind it. Field edits are copied into
 * LoginScreenState, and its changed signal makes the screen render an empty area, a progress bar
 * or the Login button. handleLogin checks the input and the connection, gathers device facts,
 * waits for the session's write gate, posts the form, stores the session values and emits
 * loggedIn, on which the screen is replaced by the dashboard. The screen may go away during a
 * wait, so the coroutine keeps a QPointer to its state and tests it before using members again.
 */
#include "login/login_screen.h"

#include "shell/write_check.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>

#include "session/notification_badge_provider.h"
#include "session/notification_router.h"
#include "shell/animated_gradient_button.h"
#include "shell/api_client.h"
#include "shell/app_globals.h"
#include "shell/assets.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"
#include "shell/device_info.h"
#include "shell/host_info.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/platform/platform.h"
#include "shell/preferences.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/routes.h"
#include "shell/safe_net.h"
#include "shell/user_context.h"
#include "ui/busy_action.h"

namespace app {

namespace {
// Shared by all login screens and read when a screen's timer starts, so a changed value affects
// only delays that start later.
int gReadyDelayMs = 300;
// The login waits long for a slow server, but not for ever.
std::chrono::milliseconds gLoginLimit = std::chrono::seconds(60);

// An answer value as text; nothing when the key is missing or null.
std::optional<QString> answerText(const RawJson& o, QStringView key) {
    // Numbers and truth values are accepted as well as texts, so a server may send a code either
    // way. An object or a list counts as missing, just like null.
    const RawJson v = o.value(key);
    if (v.isString() || v.isNumber() || v.kind() == RawJson::Kind::Bool) return v.text();
    return std::nullopt;
}

// The password field's eye: open while the password is shown, crossed out
// while it is hidden. Drawn here so it shows without an icon theme.
QIcon eyeIcon(bool open) {
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x546E7A);
    p.setPen(QPen(ink, 3));
    QPainterPath lid;
    // Two curves share the corners (4,20) and (36,20). A quadratic curve goes only halfway to its
    // control point, so the lid spans y 12 to 28 in the middle and leaves room around the pupil of
    // radius 5.
    lid.moveTo(4, 20);
    lid.quadTo(20, 4, 36, 20);
    lid.quadTo(20, 36, 4, 20);
    p.drawPath(lid);
    p.setBrush(ink);
    p.drawEllipse(QPointF(20, 20), 5, 5);
    // The stroke comes last so that it lies over both the lid and the pupil.
    if (!open) {
        p.setPen(QPen(ink, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 33), QPointF(33, 7));
    }
    return QIcon(pm);
}
}  // namespace

void LoginScreenState::setReadyDelayForTesting(int ms) { gReadyDelayMs = ms; }
// The limit is read when the form is posted, so a request already under way keeps the one it
// started with.
void LoginScreenState::setLoginLimitForTesting(std::chrono::milliseconds limit) { gLoginLimit = limit; }

// Gives local time with milliseconds, the finest step QDateTime has, and appends the remaining
// microseconds as three padded digits unless they are zero. A value ending in 123007 gives
// ".123007", one ending in 123000 gives ".123".
QString LoginScreenState::formatLoginDateTime(qint64 micros) {
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    QString s = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const int extra = int(micros % 1000);
    if (extra != 0) s += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return s;
}

LoginScreenState::LoginScreenState(LoginScreen* screen) : QObject(screen), screen_(screen) {}

// Called on each show of the screen, but only the first call starts the timer. With the state as
// its context, the timer is dropped if the state is destroyed first.
void LoginScreenState::startReadyDelay() {
    if (readyDelayStarted_) return;
    readyDelayStarted_ = true;
    QTimer::singleShot(gReadyDelayMs, this, [this] {
        ready_ = true;
        emit changed();
    });
}

void LoginScreenState::togglePasswordVisible() {
    passwordVisible_ = !passwordVisible_;
    emit changed();
}

// The signal goes out even when the value is unchanged; render only sets widgets from the state,
// so a repeat does no harm.
void LoginScreenState::setBusy(bool busy) {
    busy_ = busy;
    emit changed();
}

// The kind travels as a plain int and is cast back unchecked, so callers must pass a NoticeKind
// value. With the screen gone the notice is dropped.
void LoginScreenState::notice(const QString& text, int kind) {
    if (screen_) showCustomSnackBar(screen_, text, static_cast<NoticeKind>(kind));
}

QCoro::Task<QMap<QString, QString>> LoginScreenState::_getDeviceInfo() { co_return co_await DeviceInfo::collect(); }

const FailureProfile& LoginScreenState::failureProfile() {
    // The server's refusal is shown as it comes, "Login failed" when it has
    // none; only a failed connection counts as a network failure.
    static const FailureProfile p{
        {},
        QStringLiteral("Login failed"),
        QStringLiteral("Login failed"),
        {},
        QStringLiteral("Network error: Unable to connect to the server."),
    };
    // The profile is static, so the reference handleLogin holds remains valid for as long as the
    // program runs.
    return p;
}

// Started by the button and by Enter in the password field. It reads the state's copies of the
// fields, not the widgets, and reports its outcome through notices or the loggedIn signal instead
// of a return value.
QCoro::Task<> LoginScreenState::handleLogin() {
    QPointer<LoginScreenState> self(this);
    if (busy_) co_return;  // one login at a time, whatever started it
    if (userId.isEmpty() || loginName.isEmpty() || password.isEmpty()) {
        notice(QStringLiteral("Please fill in all fields."), int(NoticeKind::warning));
        co_return;
    }
    // Set before the first wait, so that a second click or Enter during it is turned away by the
    // check at the top.
    setBusy(true);
    // The time is taken before any waiting, so login_datetime is the moment the user asked to log
    // in, not the moment the request left.
    const auto now = std::chrono::system_clock::now();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const QString loginDateTime = formatLoginDateTime(micros);

    const bool online = co_await Connectivity::hasNetworkNow();
    if (!self) co_return;
    if (!online) {
        notice(QStringLiteral("No internet connection."), int(NoticeKind::warning));
        setBusy(false);
        co_return;
    }
    const QUrl loginUrl(ApiClient::urlFor(kLoginPath));
    // The address must be absolute and name a host. This is checked before the device facts are
    // gathered, since a request could not be sent without it.
    if (!loginUrl.isValid() || loginUrl.isRelative() || loginUrl.host().isEmpty()) {
        notice(QStringLiteral("Invalid URL."), int(NoticeKind::failure));
        setBusy(false);
        co_return;
    }

    const QMap<QString, QString> facts = co_await _getDeviceInfo();
    if (!self) co_return;
    // An absent fact and an empty one both become "N/A", so each device field is sent with some
    // text. The facts are captured by reference, which holds because they live in the coroutine's
    // frame.
    auto fact = [&facts](const char* key) {
        const QString v = facts.value(QLatin1String(key));
        return v.isEmpty() ? QStringLiteral("N/A") : v;
    };
    // Copied once, because the field can still change during the waits below: the ID that is
    // posted, stored and handed on with loggedIn is then the same one.
    const QString userIdSent = userId.trimmed();
    const QString deviceId = fact("deviceId");
    // The user ID and login name are trimmed, but the password goes exactly as typed, as spaces
    // may belong to it.
    const FormFields fields{
        {QStringLiteral("userid"), userIdSent},
        {QStringLiteral("loginname"), loginName.trimmed()},
        {QStringLiteral("password"), password},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("device_name"), fact("deviceName")},
        {QStringLiteral("manufacturer"), fact("manufacturer")},
        {QStringLiteral("model"), fact("model")},
        {QStringLiteral("android_version"), fact("androidVersion")},
        {QStringLiteral("api_version"), fact("apiVersion")},
        {QStringLiteral("ip_address"), fact("ipAddress")},
        {QStringLiteral("login_datetime"), loginDateTime},
    };
    // A logout whose answer was lost may still end this machine's session: the
    // login waits until it no longer can, so the new session is not ended by it.
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, int(n.kind)); };
    if (!co_await WriteGate::after(QPointer<QObject>(this), post, WriteGate::targetOf(QStringLiteral("session"), {})))
        co_return;
    const ApiResult r = co_await ApiClient::instance().postForm(kLoginPath, fields, gLoginLimit);
    if (!self) co_return;

    const FailureProfile& profile = failureProfile();
    // Without an answer there are three cases. What the profile counts as a network issue is a
    // warning, another timeout or network failure has its wording from the same helper but shows
    // as a failure, and the rest shows the raw error text.
    if (!r.answered()) {
        if (SafeNet::isNetworkIssue(r, profile))
            notice(SafeNet::friendlyNetworkMessage(r, profile), int(NoticeKind::warning));
        else if (r.failure == ApiFailure::Timeout || r.failure == ApiFailure::Network)
            notice(SafeNet::friendlyNetworkMessage(r, profile), int(NoticeKind::failure));
        else
            notice(QStringLiteral("An unexpected error occurred: ") + r.errorText, int(NoticeKind::failure));
    } else if (r.status != 200) {
        // Any status other than 200 ends here, even another 2xx code, and the body isn't looked
        // at.
        notice(QStringLiteral("Server error. Please try again later."), int(NoticeKind::failure));
    } else {
        const auto parsed = JsonValue::parse(r.body.trimmed());
        // A body that parses but isn't an object, such as a list or a bare text, is treated like
        // one that doesn't parse.
        const std::optional<RawJson> json = parsed && parsed->isObject() ? std::optional(RawJson(*parsed)) : std::nullopt;
        if (!json) {
            qDebug().noquote() << QStringLiteral("JSON parse error: answer is not a JSON object");
            // A missing status reads as the empty text below and so counts as a refusal, not as an
            // invalid answer.
            notice(QStringLiteral("Invalid server response."), int(NoticeKind::failure));
        } else if (answerText(*json, u"status").value_or(QString()) != QLatin1String("success")) {
            // The notice follows only after this wait, and the screen may have closed meanwhile,
            // hence the check before it.
            co_await Sounds::play(QStringLiteral("quenbys_dhwani/incorrect pass.wav"));
            if (!self) co_return;
            const QString message = answerText(*json, u"message").value_or(QString());
            notice(SafeNet::sanitizeServerMessage(message, profile), int(NoticeKind::failure));
        } else {
            const auto branchCode = answerText(*json, u"branchCode");
            const auto loginType = answerText(*json, u"login_type");
            const auto userType = answerText(*json, u"user_type");
            // All three values must be present, but only the branch code must also be non-blank;
            // an empty login_type or user_type is accepted.
            if (!branchCode || !loginType || !userType || branchCode->trimmed().isEmpty()) {
                // A success without the session's values stores nothing.
                qDebug().noquote() << QStringLiteral("JSON parse error: login answer lacks branchCode, login_type or user_type");
                notice(QStringLiteral("Invalid server response."), int(NoticeKind::failure));
            } else {
                // Stored before the waits that follow, so the session values are kept even if the
                // screen is closed during them. The device ID may be the "N/A" placeholder.
                Preferences::instance().setStrings({{prefkeys::kUserId, userIdSent},
                                                    {prefkeys::kBranchCode, *branchCode},
                                                    {prefkeys::kLoginType, *loginType},
                                                    {prefkeys::kUserType, *userType},
                                                    {prefkeys::kDeviceId, deviceId}});
                co_await _registerClientToken(*branchCode);
                if (!self) co_return;
                // The badge provider gets the branch code before loggedIn is emitted, so it is set
                // by the time the dashboard is made.
                if (screen_) co_await notificationBadgeProvider().setBranchCode(*branchCode);
                if (!self) co_return;
                notice(QStringLiteral("Login successful!"), int(NoticeKind::success));
                co_await Sounds::play(QStringLiteral("quenbys_dhwani/welcome.wav"));
                // The state and the screen must both still exist, because the screen's own handler
                // is what opens the dashboard.
                if (!self || !screen_) co_return;
                // The screen's handler runs within this emit, so the dashboard has been requested
                // before pending notifications are handled. Nothing after this line may use
                // members, and busy stays set so that the button doesn't come back.
                emit loggedIn(UserContext{userIdSent, *branchCode, *loginType, *userType});
                co_await NotificationRouter::handlePending();
                co_return;  // the screen is gone
            }
        }
    }
    // Failed posts, refusals and unusable answers all fall through to here, which brings the Login
    // button back for another try.
    if (self && screen_) setBusy(false);
}

QCoro::Task<> LoginScreenState::_registerClientToken(QString branchCode) {
    // Push messaging has no service on this desktop: there is never a token.
    Q_UNUSED(branchCode);
    qDebug().noquote() << QStringLiteral("Exception during FCM token registration: ")
                       << QStringLiteral("push messaging is not supported on this platform");
    co_return;
}

// Both texts are taken by value so that they live in the coroutine's frame; a reference could
// dangle once the caller moves on during a wait. Failures are only logged, and the user sees no
// notice.
QCoro::Task<> LoginScreenState::_updateFcmTokenOnServer(QString branchCode, QString token) {
    const auto version = HostVersion::read();
    // When no version information can be read, the package name is sent empty and the registration
    // still goes ahead.
    const QString packageName = version ? version->internalName : QString();
    qDebug().noquote() << QStringLiteral("Registering FCM token for shop ") + branchCode + QStringLiteral("...");
    const QMap<QString, QString> facts = co_await _getDeviceInfo();
    const FormFields fields{
        {QStringLiteral("fcm_user_type"), QStringLiteral("shop")}, {QStringLiteral("fcm_user_id"), branchCode},
        {QStringLiteral("fcm_token"), token},                      {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("app_id"), kAppId},                         {QStringLiteral("package_name"), packageName},
        {QStringLiteral("device_id"), facts.value(QStringLiteral("deviceId"))},
    };
    const ApiResult r = co_await ApiClient::instance().postForm(kTokenPath, fields, std::chrono::milliseconds(0));
    if (!r.answered()) {
        qDebug().noquote() << QStringLiteral("Exception during FCM token update: ") + r.errorText;
        co_return;
    }
    qDebug().noquote() << QStringLiteral("FCM registration status: ") + QString::number(r.status);
    // At most 200 bytes are logged. The cut counts bytes, so a longer character split at the end
    // shows as a replacement mark.
    qDebug().noquote() << QStringLiteral("FCM registration body: ") + QString::fromUtf8(r.body.left(200));
}

void LoginScreenState::_launchURL() {
    const QString url = BuildSettings::webPageUrl(kForgetPasswordPath);
    // The callback has its own copy of the address, as it may run after this function has
    // returned. A failed launch is only logged.
    startDetached(this, UrlLauncher::open(url), [url](bool opened) {
        if (!opened) qDebug().noquote() << QStringLiteral("Could not launch ") + url;
    });
}

// ---------------------------------------------------------------------------

namespace {
// Enter in a field: the main Enter key or the keypad's.
class EnterFilter : public QObject {
public:
    // The watched field is passed as the parent, so the filter is deleted together with it.
    EnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                onEnter_();
                // Returning true keeps the key from the field itself, so QLineEdit emits no
                // returnPressed and the key doesn't travel on to the parent widgets.
                return true;
            }
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    std::function<void()> onEnter_;
};
}  // namespace

// The state is a child of the screen and is deleted with it. It is created before the fields
// because their handlers write into it.
LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent), state_(new LoginScreenState(this)) {
    setObjectName(QStringLiteral("LoginScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* col = new QVBoxLayout(content);
    col->setAlignment(Qt::AlignHCenter);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);

    auto* logo = new ScaledImage(Assets::path(QStringLiteral("assets/images/Kelvo_Logo.png")), 0.40, 0.40, content);
    logo->setObjectName(QStringLiteral("LoginLogo"));
    col->addWidget(logo, 0, Qt::AlignHCenter);

    userId_ = buildTextField(QStringLiteral("User Id"), content);
    // This only suggests a layout to on-screen keyboards; letters can still be typed or pasted.
    userId_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    loginName_ = buildTextField(QStringLiteral("Login Name"), content);
    password_ = buildTextField(QStringLiteral("Password"), content);
    for (QLineEdit* f : {userId_, loginName_, password_}) {
        f->setMaximumWidth(420);
        f->setMinimumWidth(300);
        col->addWidget(f, 0, Qt::AlignHCenter);
    }
    // textChanged also fires for text set from code, so the state matches the field however it was
    // filled. handleLogin relies on these copies.
    connect(userId_, &QLineEdit::textChanged, state_, [this](const QString& t) { state_->userId = t; });
    connect(loginName_, &QLineEdit::textChanged, state_, [this](const QString& t) { state_->loginName = t; });
    connect(password_, &QLineEdit::textChanged, state_, [this](const QString& t) { state_->password = t; });
    // Enter walks from User Id to Login Name to Password and there starts the login. That path
    // doesn't pass through the button, so handleLogin has to refuse a second run by itself.
    userId_->installEventFilter(new EnterFilter(userId_, [this] { loginName_->setFocus(); }));
    loginName_->installEventFilter(new EnterFilter(loginName_, [this] { password_->setFocus(); }));
    password_->installEventFilter(new EnterFilter(password_, [this] { startDetached(state_->handleLogin()); }));

    // The pages are 0 empty, 1 progress and 2 button; render selects them by number, so the order
    // of the addWidget calls matters. The fixed height keeps the links below from moving when the
    // page changes.
    loginArea_ = new QStackedWidget(content);
    loginArea_->setFixedHeight(64);
    loginArea_->addWidget(new QWidget(loginArea_));  // nothing until ready
    auto* progress = new QProgressBar(loginArea_);
    // An empty range makes Qt show a moving bar without a percentage, which suits a wait of
    // unknown length.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setObjectName(QStringLiteral("LoginProgress"));
    loginArea_->addWidget(progress);
    loginButton_ = new AnimatedGradientButton(QStringLiteral("Login"), [this] { startDetached(state_->handleLogin()); }, loginArea_);
    loginButton_->setObjectName(QStringLiteral("LoginButton"));
    loginArea_->addWidget(loginButton_);
    loginArea_->setMaximumWidth(420);
    loginArea_->setMinimumWidth(300);
    col->addWidget(loginArea_, 0, Qt::AlignHCenter);

    auto* forget = new QPushButton(QStringLiteral("Forget Password"), content);
    forget->setObjectName(QStringLiteral("ForgetPasswordLink"));
    forget->setFlat(true);
    forget->setCursor(Qt::PointingHandCursor);
    connect(forget, &QPushButton::clicked, state_, [this] { state_->_launchURL(); });
    col->addWidget(forget, 0, Qt::AlignHCenter);
    auto* reg = new QPushButton(QStringLiteral("Click here to Register"), content);
    reg->setObjectName(QStringLiteral("RegisterLink"));
    reg->setFlat(true);
    reg->setCursor(Qt::PointingHandCursor);
    connect(reg, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) nav->push(makeRegistration());
    });
    col->addWidget(reg, 0, Qt::AlignHCenter);
    col->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);

    connect(state_, &LoginScreenState::changed, this, &LoginScreen::render);
    connect(state_, &LoginScreenState::loggedIn, this, [this](const UserContext& ctx) {
        // The login is replaced, not covered, so it isn't left lying under the dashboard.
        if (Navigator* nav = Navigator::of(this)) nav->replace(makeDashboard(ctx));
    });
    // No signal has been sent yet, so the first look is set directly: the area stays empty until
    // the ready delay has passed.
    render();
}

// The label serves as placeholder and object name, and the label "Password" in any case also turns
// on hidden input and the eye. Rewording a label therefore changes more than the visible text.
QLineEdit* LoginScreen::buildTextField(const QString& label, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(label);
    field->setPlaceholderText(label);
    field->setProperty("look", "loginField");
    if (label.toLower() == QLatin1String("password")) {
        field->setEchoMode(QLineEdit::Password);
        // As a child of the field the action can be found by name in render, which keeps its icon
        // and text in step with the state.
        auto* eye = new QAction(field);
        eye->setObjectName(QStringLiteral("PasswordEye"));
        field->addAction(eye, QLineEdit::TrailingPosition);
        connect(eye, &QAction::triggered, this, [this] { state_->togglePasswordVisible(); });
        eye->setText(QStringLiteral("Show password"));
        eye->setIcon(eyeIcon(false));
    }
    return field;
}

void LoginScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    state_->startReadyDelay();
    // A screen can be shown more than once; only the first time moves the focus, so a later return
    // leaves it alone.
    if (!focused_) {
        focused_ = true;
        // The zero timer puts the focus off until the event loop runs again, after the current
        // show has been handled. It is dropped if the field goes first.
        QTimer::singleShot(0, userId_, [this] { userId_->setFocus(); });
    }
}

// Everything shown is derived from the state here, so it can run any number of times and needn't
// know what changed.
void LoginScreen::render() {
    password_->setEchoMode(state_->passwordVisible() ? QLineEdit::Normal : QLineEdit::Password);
    if (auto* eye = password_->findChild<QAction*>(QStringLiteral("PasswordEye"))) {
        eye->setIcon(eyeIcon(state_->passwordVisible()));
        eye->setText(state_->passwordVisible() ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    }
    // A spinner takes the button's place while the login runs: the focus waits for the button meanwhile.
    BusyAction::show(loginButton_, state_->busy(), true, QString());
    // Not ready comes before busy: a login started with Enter within the first 300 ms shows the
    // empty page until the delay ends, then the progress bar.
    if (!state_->ready())
        loginArea_->setCurrentIndex(0);
    else if (state_->busy())
        loginArea_->setCurrentIndex(1);
    else
        loginArea_->setCurrentIndex(2);
}

}  // namespace app
