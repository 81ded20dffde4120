#pragma once
#include <QString>

namespace app {

// Addresses and identifiers fixed when the program is built. Each can be
// overridden at run time by the environment variable PELLOMAR_<NAME>
// (PELLOMAR_SERVER_URL, ...), which is how tests and the demo point the
// program at the stand-in server.
class BuildSettings {
public:
    static QString serverUrl();        // API server base address, no trailing "/"
    static QString webUrl();           // web site base address, no trailing "/"
    static QString storeUrl();         // this program's store listing (web page)
    static QString storeAppUrl();      // the store application's address of the listing
    static QString customerAppUrl();   // store listing of the customers' booking app
    static QString organisationPrefix();
    static QString creditUrl();
    static QString socialFacebook();
    static QString socialInstagram();
    static QString socialYoutube();
    static QString socialLinkedin();
    static QString socialTwitter();
    static QString adUnitId();
    static QString firebaseApiKey();
    static QString firebaseAppId();
    static QString firebaseSenderId();
    static QString firebaseProjectId();
    static QString firebaseAuthDomain();
    static QString firebaseStorageBucket();
    static QString firebaseMeasurementId();
    // The text scale factor (PELLOMAR_TEXT_SCALE), read once: 1.0 unless a
    // positive number is given.
    static double textScale();

    // Full address of an API path ("/applications/...") on the server.
    static QString apiUrl(const QString& path);
    // Full address of a page of the web site.
    static QString webPageUrl(const QString& path);

private:
    static QString value(const char* name, const char* builtIn);
};

}  // namespace app
