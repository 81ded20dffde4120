#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// An employee's access flags: each key maps to 1 (allowed) or 0. An empty
// map allows nothing.
using EmployeePermissions = QMap<QString, int>;

// The outcome of one access-flag load.
struct PermissionLoad {
    // The flags to use; nothing keeps the ones held before (no usable cache).
    std::optional<EmployeePermissions> permissions;
    bool rowFound = true;
    // The failure text shown once as a warning.
    std::optional<QString> message;
};

// The employee access flags: the server's answer, with a copy in the
// preference store that stands in when the server fails.
class EmployeeAccess {
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/setting/get_employee_permissions.php");

    // The six keys, in the order they are read, normalised and cached.
    static const QStringList& keys();

    static QString cacheKey(const QString& userId, const QString& branchCode);
    // {"can_manage_clients":1,...} in key order, without spaces.
    static QString cacheText(const EmployeePermissions& permissions);
    // The flags of a JSON object's text: 1 only for the whole number 1 (as
    // a number or as text); anything else, or a missing key, is 0.
    static std::optional<EmployeePermissions> fromObjectText(const QByteArray& objectText);
    static std::optional<EmployeePermissions> readCache(const QString& userId, const QString& branchCode);
    static bool allows(const EmployeePermissions& permissions, const QString& key);

    // Fetches the flags (20 s limit); the cache stands in on failure, is
    // rewritten after a success while `stillWanted()` holds, and is removed
    // when the server reports no access row.
    static QCoro::Task<PermissionLoad> load(QString userId, QString branchCode, std::function<bool()> stillWanted);

    static void setLimitForTesting(std::chrono::milliseconds limit);
};

// Raw reading of JSON text, for where the written digits matter (1 vs 1.0).
namespace rawjson {
// The members of an object's text: key and the value's raw text, in order.
std::optional<QList<QPair<QString, QByteArray>>> members(const QByteArray& objectText);
// The raw text of one member, nothing when missing.
std::optional<QByteArray> member(const QByteArray& objectText, const QString& key);
// A value's text form: a string's content, a number as written, otherwise
// the literal (true, false, null) or the raw text.
QString textForm(const QByteArray& raw);
}  // namespace rawjson

}  // namespace app
