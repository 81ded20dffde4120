#pragma once
// The settings tabs' one request layer over ApiClient: a form POST or a GET
// with `user_branch_code`, each with its time limit, ending in one
// classified outcome. Each endpoint names its own success test.
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/safe_net.h"

namespace app {

// Whether an endpoint only reads. A read is sent once more when its
// connection closed before the answer (ApiClient::postRead); a write never is.
enum class EndpointKind { Write, Read };

// One endpoint of the settings area: its path and the answer key whose
// value says "done", with the test that value must pass.
struct SettingsEndpoint {
    QString path;
    QString successKey;
    SuccessTest test;
    EndpointKind kind = EndpointKind::Write;
};

// The endpoints and their success tests, in one table.
namespace settings_api {
// Delivery days: `success` JSON true or the text "true" in any case.
inline const SettingsEndpoint kGetDeliveryDays{
    QStringLiteral("/applications/revudavedaraz/settings/get_deliv_days.php"), QStringLiteral("success"),
    SuccessTest{true, {QStringLiteral("true")}, false, true}, EndpointKind::Read};
inline const SettingsEndpoint kUpdateDeliveryDays{
    QStringLiteral("/applications/revudavedaraz/settings/update_deliv_days.php"), QStringLiteral("success"),
    SuccessTest{true, {QStringLiteral("true")}, false, true}};
// GST details: `status` "success" exactly.
inline const SettingsEndpoint kGetGst{QStringLiteral("/applications/revudavedaraz/settings/get_gst_detail.php"),
                                      QStringLiteral("status"), success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kUpdateGst{QStringLiteral("/applications/revudavedaraz/settings/update_gst_detail.php"),
                                         QStringLiteral("status"), success::kSuccessText};
// Cloth rates: `status` "success" exactly.
inline const SettingsEndpoint kAllClothRates{
    QStringLiteral("/applications/varorivova/setting/fetch_all_clothe_rates.php"), QStringLiteral("status"),
    success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kClothRate{QStringLiteral("/applications/varorivova/setting/get_cloth_rate.php"),
                                         QStringLiteral("status"), success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kUpdateClothRate{
    QStringLiteral("/applications/varorivova/setting/update_cloth_rate.php"), QStringLiteral("status"),
    success::kSuccessText};
inline const SettingsEndpoint kClothList{QStringLiteral("/applications/revudavedaraz/billing/get_cloths_list.php"),
                                         QStringLiteral("status"), success::kSuccessText, EndpointKind::Read};
// Shop timing, holidays and temporary closures: `status` "success" exactly.
inline const SettingsEndpoint kGetShopTiming{QStringLiteral("/applications/varorivova/setting/get_shop_timing.php"),
                                             QStringLiteral("status"), success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kSaveShopTiming{QStringLiteral("/applications/varorivova/setting/save_shop_timing.php"),
                                              QStringLiteral("status"), success::kSuccessText};
inline const SettingsEndpoint kUpdateShopTiming{
    QStringLiteral("/applications/varorivova/setting/update_shop_timing.php"), QStringLiteral("status"),
    success::kSuccessText};
inline const SettingsEndpoint kGetHolidays{QStringLiteral("/applications/varorivova/setting/get_holidays.php"),
                                           QStringLiteral("status"), success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kAddHoliday{QStringLiteral("/applications/varorivova/setting/add_holiday.php"),
                                          QStringLiteral("status"), success::kSuccessText};
inline const SettingsEndpoint kDeleteHoliday{QStringLiteral("/applications/varorivova/setting/delete_holiday.php"),
                                             QStringLiteral("status"), success::kSuccessText};
inline const SettingsEndpoint kGetTempClosures{QStringLiteral("/applications/varorivova/setting/get_temp_closures.php"),
                                               QStringLiteral("status"), success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kAddTempClose{QStringLiteral("/applications/varorivova/setting/add_temp_close.php"),
                                            QStringLiteral("status"), success::kSuccessText};
inline const SettingsEndpoint kDeleteTempClosure{
    QStringLiteral("/applications/varorivova/setting/delete_temp_closure.php"), QStringLiteral("status"),
    success::kSuccessText};
// Business and personal profiles, uploads and the password: `status` "success" exactly.
inline const SettingsEndpoint kFetchBusinessProfile{
    QStringLiteral("/applications/revudavedaraz/settings/fetch_business_profile.php"), QStringLiteral("status"),
    success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kUpdateBusinessProfile{
    QStringLiteral("/applications/revudavedaraz/settings/update_business_profile.php"), QStringLiteral("status"),
    success::kSuccessText};
inline const SettingsEndpoint kUploadShopLogo{
    QStringLiteral("/applications/revudavedaraz/settings/upload_shop_logo.php"), QStringLiteral("status"),
    success::kSuccessText};
inline const SettingsEndpoint kFetchPersonalProfile{
    QStringLiteral("/applications/revudavedaraz/settings/fetch_personal_profile.php"), QStringLiteral("status"),
    success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kUpdatePersonalProfile{
    QStringLiteral("/applications/revudavedaraz/settings/update_personal_profile.php"), QStringLiteral("status"),
    success::kSuccessText};
inline const SettingsEndpoint kUploadUserPhoto{
    QStringLiteral("/applications/revudavedaraz/settings/upload_user_photo.php"), QStringLiteral("status"),
    success::kSuccessText};
inline const SettingsEndpoint kResetPassword{
    QStringLiteral("/applications/revudavedaraz/settings/reset_password.php"), QStringLiteral("status"),
    success::kSuccessText};
// Employee access (20 s limits): `status` "success" exactly, with HTTP 200.
inline const SettingsEndpoint kEmployeeAccessList{
    QStringLiteral("/applications/varorivova/setting/employee_access_list.php"), QStringLiteral("status"),
    success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kEmployeeAccessUpdate{
    QStringLiteral("/applications/varorivova/setting/employee_access_update.php"), QStringLiteral("status"),
    success::kSuccessText};
// Broadcasts: the list counts a missing `status` as success (read by its screen).
inline const SettingsEndpoint kBroadcastList{
    QStringLiteral("/applications/varorivova/setting/get_broadcast_messages.php"), QStringLiteral("status"),
    success::kSuccessText, EndpointKind::Read};
inline const SettingsEndpoint kBroadcastSave{
    QStringLiteral("/applications/varorivova/setting/add_broadcast_message.php"), QStringLiteral("status"),
    success::kSuccessText};
inline const SettingsEndpoint kBroadcastDelete{
    QStringLiteral("/applications/varorivova/setting/delete_broadcast_message.php"), QStringLiteral("status"),
    success::kSuccessText};
}  // namespace settings_api

// How one settings request ended.
enum class SettingsOutcome {
    Object,     // HTTP 200 and a JSON object
    BadStatus,  // an answer with another status (its body may still hold an object)
    NotJson,    // HTTP 200, the body is no JSON at all
    NotObject,  // HTTP 200, JSON but not an object
    Timeout,
    Network,
    Other,
};

struct SettingsAnswer {
    SettingsOutcome outcome = SettingsOutcome::Other;
    ApiResult result;
    // The body read as UTF-8 (malformed sequences replaced) and parsed, when it is a JSON object.
    std::optional<QJsonObject> object;
    bool isJson = false;  // the body parsed as JSON (object or not)

    bool failed() const { return !result.answered(); }
    // The object passed the endpoint's success test.
    bool succeeded(const SettingsEndpoint& endpoint) const;
    // `message` as text, or nothing when the answer holds none (absent or null).
    std::optional<QString> message() const;
};

// The settings and report requests' time limit (25 s).
std::chrono::milliseconds settingsRequestLimit();
void setSettingsRequestLimitForTesting(std::chrono::milliseconds limit);

QCoro::Task<SettingsAnswer> settingsPost(SettingsEndpoint endpoint, FormFields fields);
// GET with the single query parameter `user_branch_code`.
QCoro::Task<SettingsAnswer> settingsGet(SettingsEndpoint endpoint, QString branchCode);

// The answer a finished call gives, classified (tests and the two calls above).
SettingsAnswer classifySettingsAnswer(const ApiResult& result);

}  // namespace app
