#pragma once
#include <QMap>
#include <QObject>
#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "menus/app_lifecycle.h"

class QTimer;

namespace app {

// Tells the server that a signed-in user is still at work (a heartbeat every
// 30 seconds) and when the work ends; each answer is awaited 30 seconds at
// most. One service per dashboard; it follows the application's lifecycle and
// never changes what the user sees.
//
// The end of a session is sent once: once per service until a resume, and
// once for the user across the dashboards that are alive together (the
// dashboard an area's back arrow replaces lives until its deletion beside the
// new one, which carries the same session on).
class UserSessionService : public QObject {
    Q_OBJECT
public:
    static inline const QString kHeartbeatPath = QStringLiteral("/applications/varorivova/users/user_heartbeat.php");
    static inline const QString kEndSessionPath = QStringLiteral("/applications/varorivova/users/end_session.php");

    explicit UserSessionService(QString userId, QObject* parent = nullptr);
    ~UserSessionService() override;

    // Observes the lifecycle, then starts the heartbeat.
    void initialize();
    // (Re)starts the repeating heartbeat; the first one goes one interval later.
    void startHeartbeat();
    QCoro::Task<> sendHeartbeat();
    // Ends the session once (see the class note).
    QCoro::Task<> endSession();
    void didChangeAppLifecycleState(AppLifecycleState state);
    // Stops observing and cancels the heartbeat; sends nothing.
    void disposeService();

    // A dashboard that another screen covers pauses its heartbeat and resumes
    // it when it is on top again.
    void setCovered(bool covered);
    bool covered() const { return covered_; }

    const QString& userId() const { return userId_; }
    bool ended() const { return ended_; }
    bool disposed() const { return disposed_; }
    bool heartbeatRunning() const;
    // Another service of the same user that is initialised and not disposed.
    bool othersLive() const;

    // Heartbeats and ends of session still waiting for their answer.
    static int requestsInFlight();
    // The heartbeat interval (30 s).
    static void setIntervalForTesting(std::chrono::milliseconds interval);
    // How long a heartbeat or an end of session waits for its answer (30 s).
    static void setAnswerLimitForTesting(std::chrono::milliseconds limit);
    // Forgets which users' sessions were ended (tests start afresh).
    static void resetForTesting();

private:
    QString userId_;
    QTimer* heartbeatTimer_ = nullptr;
    bool ended_ = false;
    bool covered_ = false;
    bool live_ = false;
    bool disposed_ = false;
    QMap<QString, QString> deviceFacts_;
    QMetaObject::Connection lifecycle_;
};

}  // namespace app
