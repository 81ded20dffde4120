#include "session/notification_router.h"

#include <QPointer>

#include "session/area_screens.h"
#include "session/employee_permissions.h"
#include "shell/app_globals.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/preferences.h"
#include "shell/routes.h"
#include "shell/user_context.h"

namespace app {

namespace {
std::optional<RawJson>& pendingData() {
    static std::optional<RawJson> p;
    return p;
}

std::optional<Area> areaFor(const QString& value) {
    if (value == QLatin1String("billing")) return Area::Billing;
    if (value == QLatin1String("payments")) return Area::Payments;
    if (value == QLatin1String("manage_clients")) return Area::ManageClients;
    if (value == QLatin1String("reports")) return Area::Reports;
    if (value == QLatin1String("settings")) return Area::Settings;
    return std::nullopt;  // the notification list
}

}  // namespace

std::optional<RawJson> NotificationRouter::pending() { return pendingData(); }
void NotificationRouter::clearPending() { pendingData().reset(); }

QString NotificationRouter::areaOf(const RawJson& data) {
    for (const QStringView key : {u"route", u"screen"}) {
        const RawJson v = data.value(key);
        if (!v.isNone()) return v.text();
    }
    return QStringLiteral("notifications");
}

QCoro::Task<> NotificationRouter::handleFromLocalPayload(std::optional<QString> payload) {
    if (!payload || payload->isEmpty()) co_return;
    const auto doc = JsonValue::parse(payload->toUtf8());
    if (!doc || !doc->isObject()) co_return;  // a bad payload is dropped silently
    co_await _navigateFromData(RawJson(*doc));
}

QCoro::Task<> NotificationRouter::_navigateFromData(RawJson data) {
    QPointer<Navigator> nav = navigatorKey().currentNavigator();
    if (!nav) {
        pendingData() = data;
        co_return;
    }
    auto& prefs = Preferences::instance();
    const auto branch = prefs.getString(prefkeys::kBranchCode);
    const auto userId = prefs.getString(prefkeys::kUserId);
    const auto loginType = prefs.getString(prefkeys::kLoginType);
    const auto userType = prefs.getString(prefkeys::kUserType);
    if (!branch || !userId || !loginType || !userType) {
        pendingData() = data;  // no session yet: the next login routes it
        co_return;
    }
    const UserContext ctx{*userId, *branch, *loginType, *userType};
    const auto area = areaFor(areaOf(data));
    QWidget* screen = nullptr;
    bool restricted = false;
    if (area) {
        bool allowed = true;
        if (ctx.isEmployee()) {
            const std::function<bool()> always;  // the cache is always kept current
            const Outcome<PermissionAnswer> answer = co_await EmployeeAccess::load(ctx.userId, ctx.branchCode, always);
            const std::optional<EmployeePermissions> flags =
                answer ? std::optional(answer->permissions) : EmployeeAccess::readCache(ctx.userId, ctx.branchCode);
            allowed = (!answer || answer->rowFound) && flags && EmployeeAccess::allows(*flags, areaEntry(*area).permission);
            if (!nav) co_return;
        }
        if (allowed) screen = makeAreaScreen(*area, ctx);
        restricted = !allowed;
    }
    if (!screen) screen = makeNotificationsList(ctx);
    nav->push(screen);
    if (restricted)
        showCustomSnackBar(screen, QStringLiteral("Your access is restricted. Please contact Owner."), NoticeKind::warning);
}

QCoro::Task<> NotificationRouter::handlePending() {
    if (!pendingData()) co_return;
    const RawJson data = *pendingData();
    pendingData().reset();
    co_await _navigateFromData(data);
}

}  // namespace app
