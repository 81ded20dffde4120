#include "session/employee_permissions.h"

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/preferences.h"

namespace app {

namespace {
std::chrono::milliseconds gLimit = std::chrono::seconds(20);

// 1 for the whole number 1 written as such (as a number or as text); 0 for
// everything else.
int normaliseFlag(const RawJson& value) {
    bool ok = false;
    const qlonglong n = value.text().trimmed().toLongLong(&ok);
    return ok && n == 1 ? 1 : 0;
}

EmployeePermissions flagsOf(const RawJson& object) {
    EmployeePermissions out;
    for (const QString& k : EmployeeAccess::keys()) out.insert(k, normaliseFlag(object.value(k)));
    return out;
}
}  // namespace

const QStringList& EmployeeAccess::keys() {
    static const QStringList k{QStringLiteral("can_manage_clients"), QStringLiteral("can_billing"),
                               QStringLiteral("can_search"),         QStringLiteral("can_payments"),
                               QStringLiteral("can_reports"),        QStringLiteral("can_settings")};
    return k;
}

void EmployeeAccess::setLimitForTesting(std::chrono::milliseconds limit) { gLimit = limit; }

QString EmployeeAccess::cacheKey(const QString& userId, const QString& branchCode) {
    return QStringLiteral("employee_permissions_cache_") + userId + QLatin1Char('_') + branchCode;
}

QString EmployeeAccess::cacheText(const EmployeePermissions& permissions) {
    QStringList parts;
    for (const QString& k : keys())
        parts << QStringLiteral("\"%1\":%2").arg(k).arg(permissions.value(k, 0) == 1 ? 1 : 0);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::optional<EmployeePermissions> EmployeeAccess::fromObjectText(const QByteArray& objectText) {
    const auto object = RawJson::parse(objectText.trimmed());
    if (!object || !object->isObject()) return std::nullopt;
    return flagsOf(*object);
}

std::optional<EmployeePermissions> EmployeeAccess::readCache(const QString& userId, const QString& branchCode) {
    const auto text = Preferences::instance().getString(cacheKey(userId, branchCode));
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return fromObjectText(text->toUtf8());  // an undecodable entry is ignored
}

bool EmployeeAccess::allows(const EmployeePermissions& permissions, const QString& key) {
    return permissions.value(key, 0) == 1;
}

QCoro::Task<Outcome<PermissionAnswer>> EmployeeAccess::load(QString userId, QString branchCode,
                                                            std::function<bool()> stillWanted) {
    using Result = Outcome<PermissionAnswer>;
    const QString failed = QStringLiteral("Permission load failed: ");
    const FormFields fields{{QStringLiteral("employee_user_id"), userId}, {QStringLiteral("branch_code"), branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(kPath, fields, gLimit);
    if (!r.answered()) co_return Result::failure(failed + r.errorText);
    // The body is decoded before the status is looked at.
    const QByteArray body = r.body.trimmed();
    const auto answer = RawJson::parse(body);
    if (!answer) {
        QString why;
        JsonValue::parse(body, &why);
        co_return Result::failure(failed + why);
    }
    if (!answer->isObject()) co_return Result::failure(failed + QStringLiteral("Unexpected response format"));
    const RawJson status = answer->value(u"status");
    if (r.status != 200 || status.isMissing() || status.text().toLower() != QLatin1String("success")) {
        const RawJson message = answer->value(u"message");
        co_return Result::failure(message.isNone() ? QStringLiteral("Failed to load permissions") : message.text());
    }
    const RawJson found = answer->value(u"permission_row_found");
    if (!found.isMissing()) {
        const QString t = found.text();
        if (t != QLatin1String("1") && t.toLower() != QLatin1String("true")) {
            Preferences::instance().remove(cacheKey(userId, branchCode));
            co_return Result::success(PermissionAnswer{EmployeePermissions{}, false});
        }
    }
    const RawJson permissions = answer->value(u"permissions");
    if (permissions.isObject()) {
        PermissionAnswer out{flagsOf(permissions), true};
        if (!stillWanted || stillWanted())
            Preferences::instance().setString(cacheKey(userId, branchCode), cacheText(out.permissions));
        co_return Result::success(std::move(out));
    }
    co_return Result::failure(QStringLiteral("Permissions not found in response."));
}

}  // namespace app
