/*
 * Resolves each setting by its short name, asking the environment first and falling back to a
 * built-in constant. Values are looked up again on each call, except the text scale, which keeps
 * what its first use found. The server and web base addresses lose their trailing slashes before
 * use, so that joining a path that starts with one does not double it.
 */
#include "shell/build_settings.h"

#include "build_settings_defaults.h"

namespace app {

QString BuildSettings::value(const char* name, const char* builtIn) {
    // The name "WEB_URL" is looked up as PELLOMAR_WEB_URL. A variable set to an empty text counts
    // as unset, so an override cannot blank out a built-in value.
    const QByteArray env = qgetenv((QByteArray("PELLOMAR_") + name).constData());
    if (!env.isEmpty()) return QString::fromUtf8(env);
    return QString::fromUtf8(builtIn);
}

namespace {
// Strips every slash at the end, not just one: "host//" becomes "host", and a text of slashes
// alone becomes empty.
QString withoutTrailingSlash(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}
// Both "a/b" and "/a/b" joined to "host" give "host/a/b"; an empty path gives "host/".
QString joinPath(const QString& base, const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return base + path;
    return base + QLatin1Char('/') + path;
}
}  // namespace

QString BuildSettings::serverUrl() { return withoutTrailingSlash(value("SERVER_URL", kServerUrl)); }
QString BuildSettings::webUrl() { return withoutTrailingSlash(value("WEB_URL", kWebUrl)); }
QString BuildSettings::storeUrl() { return value("STORE_URL", kStoreUrl); }
QString BuildSettings::storeAppUrl() { return value("STORE_APP_URL", kStoreAppUrl); }
QString BuildSettings::customerAppUrl() { return value("CUSTOMER_APP_URL", kCustomerAppUrl); }
QString BuildSettings::organisationPrefix() { return value("ORG_PREFIX", kOrgPrefix); }
QString BuildSettings::creditUrl() { return value("CREDIT_URL", kCreditUrl); }
QString BuildSettings::socialFacebook() { return value("SOCIAL_FACEBOOK", kSocialFacebook); }
QString BuildSettings::socialInstagram() { return value("SOCIAL_INSTAGRAM", kSocialInstagram); }
QString BuildSettings::socialYoutube() { return value("SOCIAL_YOUTUBE", kSocialYoutube); }
QString BuildSettings::socialLinkedin() { return value("SOCIAL_LINKEDIN", kSocialLinkedin); }
QString BuildSettings::socialTwitter() { return value("SOCIAL_TWITTER", kSocialTwitter); }
QString BuildSettings::adUnitId() { return value("AD_UNIT_ID", kAdUnitId); }
QString BuildSettings::firebaseApiKey() { return value("FIREBASE_API_KEY", kFirebaseApiKey); }
QString BuildSettings::firebaseAppId() { return value("FIREBASE_APP_ID", kFirebaseAppId); }
QString BuildSettings::firebaseSenderId() { return value("FIREBASE_SENDER_ID", kFirebaseSenderId); }
QString BuildSettings::firebaseProjectId() { return value("FIREBASE_PROJECT_ID", kFirebaseProjectId); }
QString BuildSettings::firebaseAuthDomain() { return value("FIREBASE_AUTH_DOMAIN", kFirebaseAuthDomain); }
QString BuildSettings::firebaseStorageBucket() { return value("FIREBASE_STORAGE_BUCKET", kFirebaseStorageBucket); }
QString BuildSettings::firebaseMeasurementId() { return value("FIREBASE_MEASUREMENT_ID", kFirebaseMeasurementId); }

double BuildSettings::textScale() {
    static const double scale = [] {
        bool ok = false;
        const double v = value("TEXT_SCALE", "1.0").toDouble(&ok);
        // Text that is no number, zero and negative values all give 1.0, so the factor is always
        // above zero. "1.25" is kept; "0" and "big" are not.
        return ok && v > 0 ? v : 1.0;
    }();
    return scale;
}

QString BuildSettings::apiUrl(const QString& path) { return joinPath(serverUrl(), path); }
QString BuildSettings::webPageUrl(const QString& path) { return joinPath(webUrl(), path); }

}  // namespace app
