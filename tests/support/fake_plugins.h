#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "engine/channels.h"

namespace engine {
class Engine;
}

namespace testsupport {

// Stand-in plugin handlers for tests: they record what the application asks
// of the platform and answer as scripted.
class FakePlugins {
public:
    static FakePlugins& instance();
    // Registers every fake handler on the engine (replacing any real ones).
    void install(engine::Engine* engine);
    void reset();

    // Connectivity: what `check` answers; `setConnectivity` also reports a change.
    QStringList connectivity{QStringLiteral("wifi")};
    void setConnectivity(const QStringList& kinds);

    // What was asked, in order.
    QStringList sounds;         // asset keys played
    QStringList launchedUrls;   // url_launcher launch
    QList<QVariantMap> shares;  // share calls (method in "method")
    QList<QVariantMap> printJobs;  // printing layoutPdf arguments
    QVariantMap firebaseOptions;

    // Scripted answers.
    bool launchSucceeds = true;
    bool printAccepted = true;   // false: the print dialog is cancelled
    bool shareTaken = true;      // false: the share sheet is dismissed
    bool shareFails = false;     // true: the share sheet cannot be offered
    bool printFails = false;     // true: the print dialog cannot be shown
    // Permission states by name ("granted", "denied", "permanentlyDenied"),
    // answered to both `status` and `request`; a name not listed is granted.
    QMap<QString, QString> permissionStates;
    QStringList permissionCalls;  // "method permission", in order
    QString pickedFile;          // empty: the file dialog is cancelled
    bool pickFails = false;      // true: the platform refuses the file dialog
    // true: a sound's playback does not start (no answer) until startHeldSounds().
    bool holdSounds = false;
    void startHeldSounds();

private:
    engine::Engine* engine_ = nullptr;
    QList<engine::ReplyFn> heldSounds_;
};

}  // namespace testsupport
