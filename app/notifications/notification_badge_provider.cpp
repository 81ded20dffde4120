#include "notifications/notification_badge_provider.h"

namespace app {

QCoro::Task<> NotificationBadgeProvider::setBranchCode(QString branchCode) {
    branchCode_ = branchCode.trimmed();
    co_await refresh();
}

QCoro::Task<> NotificationBadgeProvider::refresh() {
    // The unread count is read from the server once the notification
    // service is in place; until then the count stays as it is.
    emit changed();
    co_return;
}

void NotificationBadgeProvider::reset() {
    count_ = 0;
    emit changed();
}

}  // namespace app
