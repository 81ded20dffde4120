#pragma once
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// The shop's unread-notification count shown by the dashboard's bell. One
// instance for the whole run (notificationBadgeProvider()); components
// observe changed() and read unreadCount().
class NotificationBadgeProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString kUnreadPath =
        QStringLiteral("/applications/bookingapi/notification/fetch_unread_notifications.php");

    NotificationBadgeProvider() = default;

    int unreadCount() const { return unreadCount_; }
    const std::optional<QString>& branchCode() const { return branchCode_; }

    // Stores the branch code and refreshes the count; never fails.
    QCoro::Task<> setBranchCode(QString branchCode);
    // Fetches the unread notifications and sets the count to their number;
    // any failure keeps the last count. When refreshes overlap, the latest
    // one started decides.
    QCoro::Task<> refreshUnreadFromServer();
    void reset();

    static void setLimitForTesting(std::chrono::milliseconds limit);

signals:
    void changed();

private:
    std::optional<QString> branchCode_;
    int unreadCount_ = 0;
    int generation_ = 0;
};

// The one application-wide unread-notification counter.
NotificationBadgeProvider& notificationBadgeProvider();

}  // namespace app
