/*
 * Loads an employee's permission flags for a branch from the server and keeps a copy in the
 * preferences for times when the load fails. The answer is checked with QJsonDocument, then cut by
 * a small scanner into raw member texts, so that a flag is judged by how it was written and not
 * after conversion to a double. Server answers and cached entries pass through the same
 * conversion, which yields 0 or 1 for each known key. A load that fails reports a message together
 * with the cached flags, if there are any, whereas an answer that no permission row exists clears
 * the cache.
 */
#include "menus/employee_permissions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include "shell/api_client.h"
#include "shell/preferences.h"

namespace app {

namespace {
std::chrono::milliseconds gLimit = std::chrono::seconds(20);

// A small scanner over text that QJsonDocument has already accepted.
class Scanner {
public:
    // Keeps bare pointers into the text, so the byte array must outlive the scanner and stay
    // unchanged.
    explicit Scanner(const QByteArray& text) : p_(text.constData()), e_(text.constData() + text.size()) {}

    // Returns the members in document order, duplicates included, with their values as raw slices.
    // {"a": 1, "b":"x"} gives a with 1 and b with "x", the quotes still on it.
    std::optional<QList<QPair<QString, QByteArray>>> object() {
        ws();
        if (!eat('{')) return std::nullopt;
        QList<QPair<QString, QByteArray>> out;
        ws();
        if (eat('}')) return out;
        for (;;) {
            ws();
            const char* ks = p_;
            if (!string()) return std::nullopt;
            const QString key = decodeString(QByteArray(ks, int(p_ - ks)));
            ws();
            if (!eat(':')) return std::nullopt;
            ws();
            const char* vs = p_;
            if (!value()) return std::nullopt;
            out.append({key, QByteArray(vs, int(p_ - vs))});
            ws();
            if (eat(',')) continue;
            if (eat('}')) return out;
            return std::nullopt;
        }
    }

    static QString decodeString(const QByteArray& raw) {
        // The brackets turn a lone string into a JSON array, a form that QJsonDocument accepts at
        // the top level, and its parser then resolves the escapes. A value that is not a string
        // comes back empty.
        const QJsonArray a = QJsonDocument::fromJson("[" + raw + "]").array();
        return a.isEmpty() ? QString() : a.first().toString();
    }

private:
    void ws() {
        while (p_ < e_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool eat(char c) {
        if (p_ < e_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool string() {
        if (!eat('"')) return false;
        while (p_ < e_) {
            if (*p_ == '\\') {
                // Skips the escaped character as well, so that \" does not end the string.
                p_ += 2;
                continue;
            }
            if (*p_++ == '"') return true;
        }
        return false;
    }
    bool value() {
        if (p_ >= e_) return false;
        switch (*p_) {
            case '"': return string();
            case '{': return nested('{', '}');
            case '[': return nested('[', ']');
            // A number, true, false or null runs up to the next comma, closing bracket or white
            // space.
            default: {
                const char* s = p_;
                while (p_ < e_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && *p_ != ' ' && *p_ != '\t' && *p_ != '\n' &&
                       *p_ != '\r')
                    ++p_;
                return p_ > s;
            }
        }
    }
    // Counts one kind of bracket only, which is enough because the text is already known to be
    // well formed. Strings are skipped whole: in {"b":"}"} the quoted brace is passed over and the
    // last one brings the depth from 1 to 0.
    bool nested(char open, char close) {
        int depth = 0;
        while (p_ < e_) {
            if (*p_ == '"') {
                if (!string()) return false;
                continue;
            }
            if (*p_ == open) ++depth;
            else if (*p_ == close && --depth == 0) {
                ++p_;
                return true;
            }
            ++p_;
        }
        return false;
    }

    const char* p_;
    const char* e_;
};

// 1 for the whole number 1 written as such; 0 for everything else.
int normaliseFlag(const std::optional<QByteArray>& raw) {
    if (!raw) return 0;
    bool ok = false;
    // Both 1 and "1" give 1. The texts true, 1.0 and 2 give 0, the first two because they do not
    // parse as a whole number.
    const qlonglong n = rawjson::textForm(*raw).trimmed().toLongLong(&ok);
    return ok && n == 1 ? 1 : 0;
}

std::optional<QString> messageText(const QByteArray& body) {
    const auto raw = rawjson::member(body, QStringLiteral("message"));
    // A JSON null counts as no message, so the caller's default text applies. An empty string is
    // kept as the message.
    if (!raw || raw->trimmed() == "null") return std::nullopt;
    return rawjson::textForm(*raw);
}
}  // namespace

namespace rawjson {
std::optional<QList<QPair<QString, QByteArray>>> members(const QByteArray& objectText) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(objectText, &err);
    // The scanner relies on well-formed input, so this check has to come before it.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return Scanner(objectText).object();
}

std::optional<QByteArray> member(const QByteArray& objectText, const QString& key) {
    const auto all = members(objectText);
    if (!all) return std::nullopt;
    std::optional<QByteArray> found;
    for (const auto& [k, v] : *all)
        if (k == key) found = v;  // the last one wins, as in a decoded object
    return found;
}

// Gives strings decoded and other values as written, so "1" and 1 compare equal afterwards.
QString textForm(const QByteArray& raw) {
    const QByteArray t = raw.trimmed();
    if (t.startsWith('"')) return Scanner::decodeString(t);
    return QString::fromUtf8(t);
}
}  // namespace rawjson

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

// Writes the known keys in a fixed order, with anything other than 1 stored as 0. fromObjectText()
// reads this form back, so the two must stay in step.
QString EmployeeAccess::cacheText(const EmployeePermissions& permissions) {
    QStringList parts;
    for (const QString& k : keys())
        parts << QStringLiteral("\"%1\":%2").arg(k).arg(permissions.value(k, 0) == 1 ? 1 : 0);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::optional<EmployeePermissions> EmployeeAccess::fromObjectText(const QByteArray& objectText) {
    const auto all = rawjson::members(objectText.trimmed());
    if (!all) return std::nullopt;
    EmployeePermissions out;
    for (const QString& k : keys()) {
        std::optional<QByteArray> raw;
        for (const auto& [key, v] : *all)
            if (key == k) raw = v;
        // A key absent from the text is stored as 0, so the result holds all known keys and
        // unknown ones are dropped.
        out.insert(k, normaliseFlag(raw));
    }
    return out;
}

std::optional<EmployeePermissions> EmployeeAccess::readCache(const QString& userId, const QString& branchCode) {
    const auto text = Preferences::instance().getString(cacheKey(userId, branchCode));
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return fromObjectText(text->toUtf8());  // an undecodable entry is ignored
}

bool EmployeeAccess::allows(const EmployeePermissions& permissions, const QString& key) {
    return permissions.value(key, 0) == 1;
}

// The arguments are taken by value because the coroutine is suspended during the request, when a
// caller's own strings may already be gone.
QCoro::Task<PermissionLoad> EmployeeAccess::load(QString userId, QString branchCode, std::function<bool()> stillWanted) {
    PermissionLoad out;
    // Leaves the cache untouched, so the last good flags survive a failed load. Without a cached
    // entry only the message is set.
    auto failWith = [&](const QString& message) {
        out.message = message;
        if (auto cached = readCache(userId, branchCode)) out.permissions = *cached;
    };
    const FormFields fields{{QStringLiteral("employee_user_id"), userId}, {QStringLiteral("branch_code"), branchCode}};
    const ApiResult r = co_await ApiClient::instance().postForm(kPath, fields, gLimit);
    if (!r.answered()) {
        failWith(QStringLiteral("Permission load failed: ") + r.errorText);
        co_return out;
    }
    // The body is decoded before the status is looked at.
    const QByteArray body = r.body.trimmed();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError) {
        failWith(QStringLiteral("Permission load failed: ") + err.errorString());
        co_return out;
    }
    if (!doc.isObject()) {
        failWith(QStringLiteral("Permission load failed: Unexpected response format"));
        co_return out;
    }
    const QJsonObject answer = doc.object();
    const auto status = rawjson::member(body, QStringLiteral("status"));
    // An error status with a JSON body still arrives here, so the server's own message can be
    // shown in place of the default one.
    if (r.status != 200 || !status || rawjson::textForm(*status).toLower() != QLatin1String("success")) {
        failWith(messageText(body).value_or(QStringLiteral("Failed to load permissions")));
        co_return out;
    }
    if (const auto found = rawjson::member(body, QStringLiteral("permission_row_found"))) {
        const QString t = rawjson::textForm(*found);
        if (t != QLatin1String("1") && t.toLower() != QLatin1String("true")) {
            // Drops the stored flags, or the next failed load would bring back rights that the
            // server no longer lists. An answer without this member skips the whole check.
            Preferences::instance().remove(cacheKey(userId, branchCode));
            out.rowFound = false;
            out.permissions = EmployeePermissions{};
            co_return out;
        }
    }
    if (answer.value(QStringLiteral("permissions")).isObject()) {
        const auto perms = fromObjectText(*rawjson::member(body, QStringLiteral("permissions")));
        out.rowFound = true;
        out.permissions = perms.value_or(EmployeePermissions{});
        // Asked after the wait, as the caller may have moved on meanwhile. It then still gets the
        // flags, but the cache is not written. An empty function counts as wanted.
        if (!stillWanted || stillWanted())
            Preferences::instance().setString(cacheKey(userId, branchCode), cacheText(*out.permissions));
        co_return out;
    }
    failWith(QStringLiteral("Permissions not found in response."));
    co_return out;
}

}  // namespace app
