#pragma once
#include <QString>

namespace app {

// The four values an area screen receives and passes on.
struct UserContext {
    QString userId;
    QString branchCode;
    QString loginType;
    QString userType;

    // "Standard" (exactly) adds the banner advert.
    bool showsAdvert() const { return loginType == QLatin1String("Standard"); }
    bool isEmployee() const { return userType.trimmed().toLower() == QLatin1String("employee"); }
};

// Session keys of the preference store.
namespace prefkeys {
inline const QString kUserId = QStringLiteral("user_id");
inline const QString kBranchCode = QStringLiteral("user_branch_code");
inline const QString kLoginType = QStringLiteral("login_type");
inline const QString kUserType = QStringLiteral("user_type");
inline const QString kDeviceId = QStringLiteral("device_id");
}  // namespace prefkeys

}  // namespace app
