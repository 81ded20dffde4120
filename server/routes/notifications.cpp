// Notifications: the push-token update.
#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

constexpr const char *kUpdateTokenPath = "/applications/bookingapi/notification/update_fcm_token.php";

Reply updatePushToken(Context &c) {
    const std::string userType = trimmed(c.form.require("fcm_user_type"));
    const std::string userId = trimmed(c.form.require("fcm_user_id"));
    const std::string token = trimmed(c.form.require("fcm_token"));
    if (userType.empty() || userId.empty() || token.empty())
        return refusal("Push token details are required.");
    if (userType == "shop") {
        auto q = c.db.query("SELECT 1 FROM shops WHERE branch_code = ?", userId);
        if (!q.next())
            return refusal("Unknown shop.");
    }
    c.db.run(
        "INSERT INTO push_tokens (fcm_user_type, fcm_user_id, fcm_token, platform, app_id, package_name, device_id, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (fcm_user_type, fcm_user_id, fcm_token) DO UPDATE SET platform = excluded.platform, "
        "app_id = excluded.app_id, package_name = excluded.package_name, device_id = excluded.device_id, "
        "updated_at = excluded.updated_at",
        userType, userId, token, c.form.value("platform"), c.form.value("app_id"), c.form.value("package_name"),
        c.form.value("device_id"), nowText());
    return jsonReply({{"status", "success"}, {"message", "Token updated."}});
}

}  // namespace

void addNotificationRoutes(Router &router) { router.post(kUpdateTokenPath, updatePushToken); }

}  // namespace standin
