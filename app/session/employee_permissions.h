#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/outcome.h"

namespace app {

// An employee's access flags: each key maps to 1 (allowed) or 0. An empty
// map allows nothing.
using EmployeePermissions = QMap<QString, int>;

// The server's answer to one access-flag load.
struct PermissionAnswer {
    EmployeePermissions permissions;
    // False when the server has no access row for the employee (nothing is allowed).
    bool rowFound = true;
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

    // Fetches the flags (20 s limit); the cache is rewritten after a success
    // while `stillWanted()` holds and removed when the server reports no
    // access row. A failure's text is shown once as a warning; the cache
    // (readCache) stands in for the flags then.
    static QCoro::Task<Outcome<PermissionAnswer>> load(QString userId, QString branchCode, std::function<bool()> stillWanted);

    static void setLimitForTesting(std::chrono::milliseconds limit);
};

}  // namespace app
