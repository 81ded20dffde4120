#pragma once
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// Routes a tapped notification to the area it names. A notification tapped
// before a navigator and a session exist waits as the pending one.
class NotificationRouter {
public:
    static QCoro::Task<> handleFromLocalPayload(std::optional<QString> payload);
    static QCoro::Task<> handlePending();
    static std::optional<QString> pending();
    static void clearPending();
};

}  // namespace app
