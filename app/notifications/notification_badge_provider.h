#pragma once
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace app {

// The shop's unread-notification count shown by the dashboard's bell. One
// instance for the whole run (notificationBadgeProvider()).
class NotificationBadgeProvider : public QObject {
    Q_OBJECT
public:
    NotificationBadgeProvider() = default;

    int count() const { return count_; }
    const QString& branchCode() const { return branchCode_; }

    // Stores the branch code and refreshes the count; never fails.
    QCoro::Task<> setBranchCode(QString branchCode);
    QCoro::Task<> refresh();
    void reset();

signals:
    void changed();

private:
    QString branchCode_;
    int count_ = 0;
};

}  // namespace app
