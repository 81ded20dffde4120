#pragma once
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/json_text.h"

namespace app {

// Routes a tapped notification to the area it names ("route", else
// "screen", else the notification list), with the stored session. A
// notification tapped before a navigator and a session exist waits as the
// pending one (a newer one replaces it). An employee reaches an area only
// when the access flags allow it, as on the dashboard's tiles; otherwise
// the notification list opens with the restricted notice.
class NotificationRouter {
public:
    static QCoro::Task<> handleFromLocalPayload(std::optional<QString> payload);
    static QCoro::Task<> _navigateFromData(RawJson data);
    static QCoro::Task<> handlePending();

    static std::optional<RawJson> pending();
    static void clearPending();
    // The area a notification names, as text.
    static QString areaOf(const RawJson& data);
};

}  // namespace app
