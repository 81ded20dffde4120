/*
 * Loads the dashboard's data, keeps it and reports changes to the view. initState() starts the
 * details, permission and broadcast loads and creates the session service; each load suspends at
 * its request, checks through a QPointer that this object still lives, then writes its fields and
 * emits changed(). The covered_ flag ties the parts together: while it is set the carousel stands
 * still, a resume reloads nothing, and the session service is told. logout() sets loggedOut_,
 * which the destructor reads when deciding whether to end the session.
 */
#include "menus/menus_screen_state.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

#include "menus/user_session_service.h"
#include "shell/api_client.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"
#include "shell/preferences.h"
#include "shell/iso_date.h"
#include "shell/json_as_text.h"
#include "shell/write_check.h"
#include "ui/remote_image.h"

namespace app {

namespace {
// The limits and this interval belong to the whole process, so a test setter reaches every state
// object. A running carousel timer keeps its old interval until it is started again.
std::chrono::milliseconds gCarouselInterval = std::chrono::seconds(6);
// The details and logout requests wait long for a slow server, not for ever.
std::chrono::milliseconds gLongLimit = std::chrono::seconds(60);
std::chrono::milliseconds gLimit = std::chrono::seconds(20);

const QString kOpenCount = QStringLiteral("dashboard_open_count");
// Once this flag is true, countOpening() leaves the counter alone for good.
const QString kPromptShown = QStringLiteral("rate_prompt_shown");

// scheme://host[:port] of the server's base address.
QString serverOrigin() {
    // With a base of host, port 8080 and path /app, the path is dropped and host and port stay. No
    // slash is left at the end, so a reference that begins with one can be appended directly.
    const QUrl base(BuildSettings::serverUrl());
    return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}
}  // namespace

void MenusScreenState::setCarouselIntervalForTesting(std::chrono::milliseconds interval) { gCarouselInterval = interval; }
void MenusScreenState::setLimitsForTesting(std::chrono::milliseconds limit) {
    // Long and short requests share one limit after this call, and the permission load gets the
    // same one.
    gLimit = limit;
    gLongLimit = limit;
    EmployeeAccess::setLimitForTesting(limit);
}

// ---------------------------------------------------------------------------
// Broadcast records

BroadcastMessage BroadcastMessage::fromJson(const QJsonObject& json) {
    return {jsonAsText(json.value(QStringLiteral("title"))), jsonAsText(json.value(QStringLiteral("message")))};
}

// Missing, blank and unreadable texts all give nullopt, so a caller cannot tell them apart. For a
// text such as "yyyy-MM-dd HH:mm:ss" the first blank, at index 10, becomes the T of the ISO form.
// After trimming, index 0 can't be a blank, so "blank > 0" simply means one was found.
std::optional<QDateTime> BroadcastMessage::_parseMysqlDateTime(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString t = text->trimmed();
    if (t.isEmpty()) return std::nullopt;
    const int blank = t.indexOf(QLatin1Char(' '));
    if (blank > 0) t[blank] = QLatin1Char('T');
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

// ---------------------------------------------------------------------------

MenusScreenState::MenusScreenState(UserContext context, QObject* parent) : QObject(parent), ctx_(std::move(context)) {}

// The lifecycle signal is cut first, so a resume can't start a load on an object being torn down.
// The service is still null if initState() never ran. Otherwise endSession() must be started
// before disposeService(), and both come before QObject's destructor deletes the service as a
// child.
MenusScreenState::~MenusScreenState() {
    if (lifecycle_) disconnect(lifecycle_);
    stopCarousel();
    if (_sessionService) {
        // Another live dashboard of the same user keeps the session; a logout ends it.
        if (loggedOut_ || !_sessionService->othersLive()) startDetached(_sessionService->endSession());
        _sessionService->disposeService();
    }
}

// Call this once: a second call would replace the service pointer, and the first service would
// never get its disposeService().
void MenusScreenState::initState() {
    lifecycle_ = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                         &MenusScreenState::didChangeAppLifecycleState);
    startDetached(fetchUserDetails());
    _sessionService = new UserSessionService(ctx_.userId, this);
    // setCovered() may have run before the service existed and could then only store the flag, so
    // it is handed over here, ahead of initialize().
    _sessionService->setCovered(covered_);
    _sessionService->initialize();
    startDetached(_loadEmployeePermissionsIfNeeded());
    startDetached(_loadBroadcastMessages());
}

QString MenusScreenState::_permCacheKey() const { return EmployeeAccess::cacheKey(ctx_.userId, ctx_.branchCode); }

// Anyone but an employee may open everything. While a load runs, an employee is judged by the
// flags held from before it.
bool MenusScreenState::_allow(const QString& key) const {
    if (!_isEmployee()) return true;
    return EmployeeAccess::allows(_employeePermissions, key);
}

// The first character may take two UTF-16 units, a surrogate pair, and cutting it in half would
// leave an unprintable piece. "anna" gives "A"; a blank name gives "U".
QString MenusScreenState::_userInitial() const {
    const QString name = _userName.trimmed();
    if (name.isEmpty()) return QStringLiteral("U");
    const int len = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(len).toUpper();
}

// A full web address is kept. "/img/a.png" is joined to the server's origin, without any path of
// the base address, while a bare "a.png" goes into the user_photos folder below the full base
// address.
QString MenusScreenState::_userPhotoUrlFromDb(const QString& reference) {
    const QString ref = reference.trimmed();
    if (ref.isEmpty()) return {};
    if (ref.startsWith(QLatin1String("http://")) || ref.startsWith(QLatin1String("https://"))) return ref;
    if (ref.startsWith(QLatin1Char('/'))) return serverOrigin() + ref;
    return BuildSettings::serverUrl() + QStringLiteral("/applications/user_photos") + QLatin1Char('/') + ref;
}

// The placeholder name is matched without regard to case and only as the whole reference, so
// "No_Image.PNG" counts as no photo.
bool MenusScreenState::_hasValidUserPhoto(const QString& reference) {
    const QString ref = reference.trimmed();
    return !ref.isEmpty() && ref.toLower() != QLatin1String("no_image.png");
}

// A text that can't be read as a date is returned unchanged, so the user still sees what was
// stored. One read as 9 March 2024 becomes "09-03-2024".
QString MenusScreenState::formatDate(const QString& text) {
    if (text.isEmpty()) return {};
    const auto dt = readIsoLocal(text);
    if (!dt) return text;
    return dt->toString(QStringLiteral("dd-MM-yyyy"));
}

// ---------------------------------------------------------------------------
// Loads

QCoro::Task<> MenusScreenState::fetchUserDetails() {
    // The object can be deleted while the request is pending, so no member may be touched after
    // co_await until this pointer is checked. Nothing suspends after that check, so one is enough.
    QPointer<MenusScreenState> self(this);
    const FormFields fields{{QStringLiteral("userid"), ctx_.userId}, {QStringLiteral("branch_code"), ctx_.branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(kDetailsPath, fields, gLongLimit);
    if (!self) co_return;
    if (!r.answered()) {
        qDebug().noquote() << QStringLiteral("Fetch User Error: ") + r.errorText;
        co_return;
    }
    // This and the other early returns write no field and emit nothing: whatever was shown before
    // stays.
    if (r.status != 200) co_return;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug().noquote() << QStringLiteral("Fetch User Error: ") +
                                  (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not a JSON object"));
        co_return;
    }
    const QJsonObject answer = doc.object();
    const QJsonValue status = answer.value(QStringLiteral("status"));
    if (!success::kSuccessText(status)) co_return;
    const QJsonValue user = answer.value(QStringLiteral("user_details"));
    const QJsonValue shop = answer.value(QStringLiteral("shop_details"));
    // A missing or null part is accepted and becomes an empty object below. Any other type rejects
    // the whole answer before the first field is written, so user and shop never come from
    // different answers.
    if ((!user.isUndefined() && !user.isNull() && !user.isObject()) ||
        (!shop.isUndefined() && !shop.isNull() && !shop.isObject())) {
        qDebug().noquote() << QStringLiteral("Fetch User Error: user_details or shop_details is not an object");
        co_return;
    }
    const QJsonObject u = user.toObject();
    const QJsonObject s = shop.toObject();
    _userName = jsonAsText(u.value(QStringLiteral("user_name")));
    _userPhoto = jsonAsText(u.value(QStringLiteral("user_photo")));
    _shopName = jsonAsText(s.value(QStringLiteral("user_shopNm")));
    _userStartDate = jsonAsText(u.value(QStringLiteral("user_regis_date")));
    // Unlike the fields above, an empty logo does not overwrite: the previous _shopLogoUrl
    // remains.
    const QString logo = jsonAsText(s.value(QStringLiteral("user_shop_logo")));
    // A name that is no bare file name stays as it is: the fetcher refuses it and the drawer shows the broken mark.
    if (!logo.isEmpty())
        _shopLogoUrl = RemoteImage::inFolder(BuildSettings::serverUrl() + QStringLiteral("/applications/user_logos"), logo)
                           .value_or(logo);
    emit changed();
}

QCoro::Task<> MenusScreenState::_loadEmployeePermissionsIfNeeded() {
    if (!_isEmployee()) co_return;  // an owner's tiles never depend on flags
    QPointer<MenusScreenState> self(this);
    _permissionsLoading = true;
    _permissionMessage.reset();
    // Assumed found until an answer says otherwise. After a failed load it stays true, so the
    // failure shows in the message and not as a missing row.
    _permissionRowFound = true;
    emit changed();
    // Captures the QPointer by value, so the loader can still ask after this object has been
    // deleted.
    std::function<bool()> stillOpen = [self] { return !self.isNull(); };
    const Outcome<PermissionAnswer> result = co_await EmployeeAccess::load(ctx_.userId, ctx_.branchCode, stillOpen);
    if (!self) co_return;
    if (result) {
        _employeePermissions = result->permissions;
        _permissionRowFound = result->rowFound;
    } else {
        // The cached flags stand in; without them the ones held before stay.
        if (const auto cached = EmployeeAccess::readCache(ctx_.userId, ctx_.branchCode)) _employeePermissions = *cached;
        // Set even when cached flags were found, so usable permissions and an error message can
        // exist together.
        _permissionMessage = result.error();
    }
    _permissionsLoading = false;
    emit changed();
}

QCoro::Task<> MenusScreenState::_loadBroadcastMessages(bool silent) {
    QPointer<MenusScreenState> self(this);
    // If load 1 is still waiting when a resume starts load 2, the counter stands at 2. Load 1 then
    // finds 1 != 2 and drops its answer, even if it arrives last.
    const int generation = ++broadcastGeneration_;
    if (!silent) {
        _broadcastsLoading = true;
        emit changed();
    }
    const FormFields fields{{QStringLiteral("branch_code"), ctx_.branchCode}, {QStringLiteral("user_id"), ctx_.userId}};
    const ApiResult r = co_await ApiClient::instance().postRead(kBroadcastPath, fields, gLimit);
    if (!self || generation != broadcastGeneration_) co_return;  // closed, or a newer load runs
    // Empty means the load failed; an empty list means it succeeded with nothing to show. Entries
    // that are not objects are skipped without failing the rest.
    std::optional<QList<BroadcastMessage>> loaded;
    if (r.answered()) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.body.trimmed());
        if (doc.isObject() && r.status == 200 &&
            success::kSuccessTextAnyCase(doc.object().value(QStringLiteral("status")))) {
            QList<BroadcastMessage> list;
            const QJsonValue messages = doc.object().value(QStringLiteral("messages"));
            if (messages.isArray())
                for (const QJsonValue& m : messages.toArray())
                    if (m.isObject()) list.append(BroadcastMessage::fromJson(m.toObject()));
            loaded = list;
        }
    }
    // Cleared after silent loads too: a silent load may have overtaken a visible one, which then
    // returns early and never gets here.
    _broadcastsLoading = false;
    if (loaded) {
        _broadcasts = *loaded;
        _broadcastIndex = 0;
        _setupBroadcastAutoScroll();
    } else {
        // A failed load, silent or not, takes the old messages away rather than leaving stale ones
        // up.
        _broadcasts.clear();
        stopCarousel();
    }
    emit changed();
}

// ---------------------------------------------------------------------------
// Carousel

void MenusScreenState::stopCarousel() {
    // The timer object is kept, so its timeout connection is made only once.
    if (_broadcastTimer) _broadcastTimer->stop();
}

bool MenusScreenState::carouselRunning() const { return _broadcastTimer && _broadcastTimer->isActive(); }

void MenusScreenState::_setupBroadcastAutoScroll() {
    stopCarousel();
    // With fewer than two messages there is nothing to turn. When covered, setCovered(false)
    // starts the timer later.
    if (_broadcasts.size() < 2 || covered_) return;
    if (!_broadcastTimer) {
        _broadcastTimer = new QTimer(this);
        connect(_broadcastTimer, &QTimer::timeout, this, [this] {
            // Also keeps the modulo below from dividing by zero on an empty list.
            if (_broadcasts.size() < 2) return;
            // Wraps round: with three messages, index 2 gives (2 + 1) % 3 = 0.
            _broadcastIndex = (_broadcastIndex + 1) % int(_broadcasts.size());
            emit broadcastPageAdvanced(_broadcastIndex);
        });
    }
    _broadcastTimer->start(gCarouselInterval);
}

void MenusScreenState::setBroadcastIndex(int index) {
    // An unchanged index emits nothing, so a view that reports back the page it was just moved to
    // sets off no further update.
    if (index < 0 || index >= _broadcasts.size() || index == _broadcastIndex) return;
    _broadcastIndex = index;
    emit changed();
}

void MenusScreenState::dismissBroadcasts() {
    // Only the held list goes; a later successful load fills it again and starts at index 0.
    _broadcasts.clear();
    stopCarousel();
    emit changed();
}

// ---------------------------------------------------------------------------
// Lifecycle

void MenusScreenState::didChangeAppLifecycleState(AppLifecycleState state) {
    // A covered dashboard waits until it is on top again.
    if (state == AppLifecycleState::resumed && !covered_) startDetached(_loadBroadcastMessages(true));
}

void MenusScreenState::setCovered(bool covered) {
    // Repeated calls with the same value must not restart the carousel or notify the service
    // again.
    if (covered_ == covered) return;
    covered_ = covered;
    if (_sessionService) _sessionService->setCovered(covered);
    if (covered) stopCarousel();
    else if (_broadcasts.size() >= 2 && !carouselRunning()) _setupBroadcastAutoScroll();
}

// ---------------------------------------------------------------------------
// Rating

bool MenusScreenState::countOpening() {
    auto& prefs = Preferences::instance();
    if (prefs.getBool(kPromptShown).value_or(false)) return false;  // no longer counted
    // A missing count reads as 0, so the first three openings return false and the fourth returns
    // true. Later openings stay true until the prompt is marked as shown.
    const int count = prefs.getInt(kOpenCount).value_or(0) + 1;
    prefs.setInt(kOpenCount, count);
    return count >= 4;
}

// Looks at the flag alone, not the count, so it can be asked again without counting another
// opening.
bool MenusScreenState::smartRatePromptDue() const {
    return !Preferences::instance().getBool(kPromptShown).value_or(false);
}

void MenusScreenState::markSmartRatePromptShown() { Preferences::instance().setBool(kPromptShown, true); }

void MenusScreenState::storeRating(const QString& key, int stars) {
    Preferences::instance().setInt(key, stars);
    // A rating given under this key also retires the smart prompt; other keys store the stars and
    // nothing more.
    if (key == QLatin1String("manual_rate_selected_rating")) Preferences::instance().setBool(kPromptShown, true);
}

QCoro::Task<> MenusScreenState::_openPlayStoreListing() {
    const QString appAddress = BuildSettings::storeAppUrl();
    const QString webAddress = BuildSettings::storeUrl();
    bool opened = false;
    // canLaunch() is asked only when an app address is configured. After the waits only local
    // variables are used, so this coroutine needs no check that the object still lives.
    if (!appAddress.isEmpty() && co_await UrlLauncher::canLaunch(appAddress))
        opened = co_await UrlLauncher::open(appAddress);
    else
        opened = co_await UrlLauncher::open(webAddress);
    if (!opened) {
        qDebug().noquote() << QStringLiteral("Could not open Play Store listing: the address could not be opened");
        // The last attempt uses the web address whichever one failed, and its result is not looked
        // at.
        co_await UrlLauncher::open(webAddress);
    }
}

void MenusScreenState::_launchURL(QString url) {
    startDetached(this, UrlLauncher::open(url), [url](bool opened) {
        if (!opened)
            qDebug().noquote() << QStringLiteral("Could not launch ") + url + QStringLiteral(": the address could not be opened");
    });
}

// ---------------------------------------------------------------------------
// Share texts

QString MenusScreenState::programInvitation() const {
    // The parts are joined by blank lines into paragraphs. This text carries the user ID as
    // reference, the booking one below the branch code.
    return QStringList{
        QStringLiteral("I'm using Quenby's Sorvel Mirado (Lumo Edition) and I'm really satisfied with it."),
        QStringLiteral("It makes laundry billing and management very easy and organized."),
        QStringLiteral("You should try it too."),
        QStringLiteral("Use Reference User ID = ") + ctx_.userId,
        QStringLiteral("Download the app here:\n") + BuildSettings::storeUrl(),
    }
        .join(QStringLiteral("\n\n"));
}

QString MenusScreenState::bookingAppInvitation() const {
    return QStringList{
        QStringLiteral("Book laundry pickup with Quenby's Sorvel Mirado (Ferrow Edition)."),
        QStringLiteral("Track orders and bills, get notifications and manage bookings."),
        QStringLiteral("Set Branch Code = ") + ctx_.branchCode,
        QStringLiteral("Download App:\n") + BuildSettings::customerAppUrl(),
    }
        .join(QStringLiteral("\n\n"));
}

// ---------------------------------------------------------------------------
// Logout

QCoro::Task<std::optional<MenusScreenState::LogoutOutcome>> MenusScreenState::logout() {
    // nullopt means this call has no result to report, because a logout is running or already
    // done. It differs from a failure, which carries a text.
    if (loggingOut_ || loggedOut_) co_return std::nullopt;
    QPointer<MenusScreenState> self(this);
    // Must be set before the first co_await, or a second tap during the request would start
    // another logout.
    loggingOut_ = true;
    emit changed();
    const FormFields fields{
        {QStringLiteral("userid"), ctx_.userId},
        {QStringLiteral("logout_datetime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    // A logout whose answer is lost holds this machine's session until the
    // server can no longer finish it: the next login waits for that, so the
    // late logout never ends the new session.
    WriteGate::Write write;
    write.target = WriteGate::targetOf(QStringLiteral("session"), {});
    write.description = QStringLiteral("the logout");
    write.key = WriteGate::keyOf(fields, {QStringLiteral("logout_datetime")});
    write.limit = gLongLimit;
    write.unseen = true;
    // The fields are copied into the lambda, so sending does not depend on this coroutine's frame.
    write.send = [fields] { return ApiClient::instance().postForm(kLogoutPath, fields, gLongLimit); };
    // Nothing is said of it here: the user has asked to leave, and leaves.
    const WriteCheck::Post quiet = [](const Notice&) {};
    const WriteGate::Outcome sent = co_await WriteGate::send(QPointer<QObject>(this), quiet, write);
    if (!self) co_return std::nullopt;
    const ApiResult& r = sent.result;
    LogoutOutcome out;
    // Tested before the failure branches, since a lost answer could otherwise be reported to the
    // user as an error.
    if (sent.found || WriteCheck::lost(r)) {
        // The server may have ended the session already; ending it here too is what the user asked, and a
        // second logout does no harm.
        out.success = true;
    } else if (!r.answered()) {
        out.failureText = QStringLiteral("Error: ") + r.errorText;
    } else if (r.status != 200) {
        out.failureText = QStringLiteral("Server error. Please try again later.");
    } else {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
        // On a failed parse or a non-object, object() is empty and status undefined, so reading it
        // ahead of the checks is harmless.
        const QJsonValue status = doc.object().value(QStringLiteral("status"));
        if (err.error != QJsonParseError::NoError) {
            out.failureText = QStringLiteral("Error: ") + err.errorString();
        } else if (!doc.isObject()) {
            // A missing or null status passes the type check that follows, reads as empty text and
            // ends in the general "Logout failed" message.
            out.failureText = QStringLiteral("Error: Unexpected response format");
        } else if (!status.isUndefined() && !status.isNull() && !status.isString()) {
            out.failureText = QStringLiteral("Error: status is not text");
        } else if (status.toString() == QLatin1String("logout_success")) {
            out.success = true;
        } else {
            const QString s = status.toString();
            // Any other status text from the server is shown to the user word for word.
            out.failureText = s.isEmpty() ? QStringLiteral("Logout failed. Please try again.") : s;
        }
    }
    if (out.success) {
        Preferences::instance().remove(QStringLiteral("user_id"));  // the other session keys stay
        // Set before the sound is awaited: if the dashboard closes while it plays, the destructor
        // already knows of the logout and ends the session even when other dashboards are live.
        loggedOut_ = true;
        co_await Sounds::play(QStringLiteral("quenbys_dhwani/thanku.wav"));
        // Unlike the earlier check this returns the outcome, because the logout has succeeded even
        // though the object is gone.
        if (!self) co_return out;
    }
    // After a failure this permits another try; after a success loggedOut_ still blocks one.
    loggingOut_ = false;
    emit changed();
    co_return out;
}

}  // namespace app
