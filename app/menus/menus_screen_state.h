#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "menus/app_lifecycle.h"
#include "session/employee_permissions.h"
#include "shell/user_context.h"

class QTimer;

namespace app {

class UserSessionService;

// One broadcast message of the shop, as the dashboard shows it.
struct BroadcastMessage {
    QString title;
    QString message;

    static BroadcastMessage fromJson(const QJsonObject& json);
    // "yyyy-MM-dd HH:mm:ss" local date-times (trimmed; the first blank may
    // stand for "T"); nothing for empty or unreadable text.
    static std::optional<QDateTime> _parseMysqlDateTime(const std::optional<QString>& text);
};

// The dashboard's data and its non-visual work: the user and shop details,
// the employee access flags with their cache, the broadcast carousel, the
// session heartbeat, the rating counters, the store listing and logout.
class MenusScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kDetailsPath = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");
    static inline const QString kBroadcastPath =
        QStringLiteral("/applications/varorivova/broadcast/get_user_active_broadcast_messages.php");
    static inline const QString kLogoutPath = QStringLiteral("/applications/revudavedaraz/users/logout_vadoz.php");

    explicit MenusScreenState(UserContext context, QObject* parent = nullptr);
    ~MenusScreenState() override;

    const UserContext& context() const { return ctx_; }

    // Start-up: the loads, the session service and the lifecycle observer.
    void initState();

    // ---- data (read by the screen) ----
    QString _userName;
    QString _userPhoto;
    QString _userStartDate;
    QString _shopName;
    std::optional<QString> _shopLogoUrl;
    EmployeePermissions _employeePermissions;
    bool _permissionsLoading = false;
    bool _permissionRowFound = true;
    std::optional<QString> _permissionMessage;
    bool _permissionMessageShown = false;
    QList<BroadcastMessage> _broadcasts;
    bool _broadcastsLoading = false;
    int _broadcastIndex = 0;

    bool _isEmployee() const { return ctx_.isEmployee(); }
    QString _permCacheKey() const;
    bool _allow(const QString& key) const;
    QString _userInitial() const;

    static QString _userPhotoUrlFromDb(const QString& reference);
    static bool _hasValidUserPhoto(const QString& reference);
    static QString formatDate(const QString& text);

    // ---- loads ----
    QCoro::Task<> fetchUserDetails();
    QCoro::Task<> _loadEmployeePermissionsIfNeeded();
    QCoro::Task<> _loadBroadcastMessages(bool silent = false);

    // ---- carousel ----
    void _setupBroadcastAutoScroll();
    bool carouselRunning() const;
    void setBroadcastIndex(int index);
    void dismissBroadcasts();

    // ---- lifecycle ----
    void didChangeAppLifecycleState(AppLifecycleState state);
    // Covered by another screen: the heartbeat and the carousel pause.
    void setCovered(bool covered);
    bool covered() const { return covered_; }
    UserSessionService* sessionService() const { return _sessionService; }

    // ---- rating ----
    // Counts this opening unless the prompt was shown; true when the
    // automatic prompt is due (the fourth opening or a later one).
    bool countOpening();
    // The automatic prompt has not been shown yet.
    bool smartRatePromptDue() const;
    // Marks the automatic prompt as shown (once it was on screen).
    void markSmartRatePromptShown();
    void storeRating(const QString& key, int stars);
    QCoro::Task<> _openPlayStoreListing();
    void _launchURL(QString url);

    // ---- share ----
    QString programInvitation() const;
    QString bookingAppInvitation() const;

    // ---- logout ----
    struct LogoutOutcome {
        bool success = false;
        QString failureText;
    };
    // Posts the logout; on success removes the stored user id and plays the
    // thank-you sound. Nothing when one is already running.
    QCoro::Task<std::optional<LogoutOutcome>> logout();
    bool loggingOut() const { return loggingOut_; }
    // Set once the logout succeeded: closing then ends the session.
    bool loggedOut() const { return loggedOut_; }

    static void setCarouselIntervalForTesting(std::chrono::milliseconds interval);
    static void setLimitsForTesting(std::chrono::milliseconds limit);

signals:
    void changed();
    // The carousel moved on by itself to this page.
    void broadcastPageAdvanced(int index);

private:
    void stopCarousel();

    UserContext ctx_;
    UserSessionService* _sessionService = nullptr;
    QTimer* _broadcastTimer = nullptr;
    QMetaObject::Connection lifecycle_;
    bool covered_ = false;
    bool loggingOut_ = false;
    bool loggedOut_ = false;
    int broadcastGeneration_ = 0;
};

}  // namespace app
