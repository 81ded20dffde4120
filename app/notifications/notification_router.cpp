#include "notifications/notification_router.h"

namespace app {

namespace {
std::optional<QString>& pendingPayload() {
    static std::optional<QString> p;
    return p;
}
}  // namespace

QCoro::Task<> NotificationRouter::handleFromLocalPayload(std::optional<QString> payload) {
    // Routing to the areas comes with the dashboard; keep it for then.
    pendingPayload() = payload.value_or(QString());
    co_return;
}

QCoro::Task<> NotificationRouter::handlePending() { co_return; }

std::optional<QString> NotificationRouter::pending() { return pendingPayload(); }
void NotificationRouter::clearPending() { pendingPayload().reset(); }

}  // namespace app
