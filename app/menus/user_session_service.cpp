/*
 * Posts a heartbeat for one user from a repeating timer, and posts the end of the session when the
 * application detaches. Each service keeps its own flags, while the set of ended users and the
 * list of live services are shared by all instances in the process. Lifecycle changes reach a
 * service only after initialize(), and uncovering starts the timer only after it too. Disposal is
 * final: no later call starts the timer again.
 */
#include "menus/user_session_service.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

#include "shell/api_client.h"
#include "shell/detached_task.h"

namespace app {

namespace {
std::chrono::milliseconds gInterval = std::chrono::seconds(30);
// How long a heartbeat or an end of session waits for its answer: neither is
// read, but one the server never answers must not stay held for good (nor,
// for heartbeats, one more every interval).
std::chrono::milliseconds gAnswerLimit = std::chrono::seconds(30);
int gInFlight = 0;
// Users whose session end has been sent and not started again since.
QSet<QString>& endedUsers() {
    static QSet<QString> s;
    return s;
}
QList<UserSessionService*>& liveServices() {
    static QList<UserSessionService*> l;
    return l;
}

// Counts a request for as long as the coroutine holding this object has it in scope, so every way
// out lowers the count again.
struct InFlight {
    InFlight() { ++gInFlight; }
    ~InFlight() { --gInFlight; }
};
}  // namespace

int UserSessionService::requestsInFlight() { return gInFlight; }
// The interval is read when the timer is started, so a running heartbeat keeps its old one until
// the next start.
void UserSessionService::setIntervalForTesting(std::chrono::milliseconds interval) { gInterval = interval; }
void UserSessionService::setAnswerLimitForTesting(std::chrono::milliseconds limit) { gAnswerLimit = limit; }
void UserSessionService::resetForTesting() { endedUsers().clear(); }

UserSessionService::UserSessionService(QString userId, QObject* parent) : QObject(parent), userId_(std::move(userId)) {}

// Takes this service off the shared list, which othersLive() would otherwise read through a
// dangling pointer.
UserSessionService::~UserSessionService() { disposeService(); }

void UserSessionService::initialize() {
    if (disposed_) return;
    if (!lifecycle_)
        lifecycle_ = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                             &UserSessionService::didChangeAppLifecycleState);
    if (!live_) {
        live_ = true;
        liveServices().append(this);
    }
    // A dashboard starting means the user's session lives (again).
    endedUsers().remove(userId_);
    if (!covered_) startHeartbeat();
}

bool UserSessionService::heartbeatRunning() const { return heartbeatTimer_ && heartbeatTimer_->isActive(); }

bool UserSessionService::othersLive() const {
    for (const UserSessionService* s : liveServices())
        if (s != this && s->userId_ == userId_) return true;
    return false;
}

void UserSessionService::startHeartbeat() {
    if (disposed_) return;
    if (heartbeatTimer_) heartbeatTimer_->stop();
    else {
        heartbeatTimer_ = new QTimer(this);
        connect(heartbeatTimer_, &QTimer::timeout, this, [this] { startDetached(sendHeartbeat()); });
    }
    heartbeatTimer_->start(gInterval);
}

QCoro::Task<> UserSessionService::sendHeartbeat() {
    auto fact = [this](const char* key) {
        const QString v = deviceFacts_.value(QLatin1String(key));
        return v.isEmpty() ? QStringLiteral("N/A") : v;
    };
    const FormFields fields{{QStringLiteral("userid"), userId_},
                           {QStringLiteral("device_name"), fact("deviceName")},
                           {QStringLiteral("model"), fact("model")}};
    InFlight inFlight;
    // The answer is not read; the service may be gone when it arrives.
    const ApiResult r = co_await ApiClient::instance().postForm(kHeartbeatPath, fields, gAnswerLimit);
    // Only locals may be used after the wait; a member could belong to a deleted object.
    if (!r.answered()) qDebug().noquote() << QStringLiteral("Heartbeat error: ") + r.errorText;
}

// Both marks are set before the wait, so a second call sends nothing even while the first is
// unanswered, and a failed request is not repeated. With two dashboards of one user, the first to
// get the detach marks the user and posts; the second stops its own timer, finds the mark and
// returns.
QCoro::Task<> UserSessionService::endSession() {
    if (ended_) co_return;
    ended_ = true;
    if (heartbeatTimer_) heartbeatTimer_->stop();
    if (endedUsers().contains(userId_)) co_return;  // already sent for this session
    endedUsers().insert(userId_);
    const FormFields fields{{QStringLiteral("userid"), userId_}};
    InFlight inFlight;
    const ApiResult r = co_await ApiClient::instance().postForm(kEndSessionPath, fields, gAnswerLimit);
    if (!r.answered()) qDebug().noquote() << QStringLiteral("End session error: ") + r.errorText;
}

void UserSessionService::didChangeAppLifecycleState(AppLifecycleState state) {
    qDebug().noquote() << QStringLiteral("Lifecycle state: ") + lifecycleStateName(state);
    if (disposed_) return;
    switch (state) {
        case AppLifecycleState::resumed:
            // Both marks must go, or the next detach would send no end of session.
            ended_ = false;
            endedUsers().remove(userId_);
            if (!covered_) startHeartbeat();
            break;
        case AppLifecycleState::detached: startDetached(endSession()); break;
        default: break;
    }
}

void UserSessionService::setCovered(bool covered) {
    if (covered_ == covered || disposed_) return;
    covered_ = covered;
    if (covered) {
        if (heartbeatTimer_) heartbeatTimer_->stop();
    } else if (live_ && !ended_) {
        // After an end of session uncovering is not enough: a resume has to clear ended_ first.
        startHeartbeat();
    }
}

void UserSessionService::disposeService() {
    if (disposed_) return;
    // Set first, so that the destructor's call after an explicit disposal does nothing.
    disposed_ = true;
    if (lifecycle_) disconnect(lifecycle_);
    if (heartbeatTimer_) heartbeatTimer_->stop();
    if (live_) liveServices().removeAll(this);
    live_ = false;
}

}  // namespace app
