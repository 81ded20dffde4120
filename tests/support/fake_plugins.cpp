/*
 * Answers the application's platform calls from plain fields that a test sets, and records what
 * was asked. install() puts one handler per channel on an engine's messenger; each handler reads
 * the fields when a call arrives, so a test can change an answer after installing. Calls are
 * recorded before the outcome is chosen, so failed ones are listed too. Sound replies alone can be
 * held back and released later. The state is shared by the whole process, so reset() has to run
 * between tests that must not see each other's calls.
 */
#include "fake_plugins.h"

#include <utility>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

namespace testsupport {

using engine::ChannelResult;
namespace ch = engine::channels;

// The handlers capture this object's address, which stays valid because the static lives until the
// program ends.
FakePlugins& FakePlugins::instance() {
    static FakePlugins p;
    return p;
}

// Restores the answers and empties the records, but leaves the engine and its handlers installed.
// Connectivity is set directly, so no change event goes out.
void FakePlugins::reset() {
    connectivity = {QStringLiteral("wifi")};
    sounds.clear();
    launchedUrls.clear();
    shares.clear();
    printJobs.clear();
    firebaseOptions.clear();
    launchSucceeds = true;
    printAccepted = true;
    shareTaken = true;
    shareFails = false;
    printFails = false;
    permissionStates.clear();
    permissionCalls.clear();
    pickedFile.clear();
    pickFails = false;
    // Held sounds are answered rather than dropped, so their callers do not wait for a reply that
    // never comes.
    startHeldSounds();
    holdSounds = false;
}

void FakePlugins::startHeldSounds() {
    // The list is emptied before the first reply runs. A reply that leads to another held sound
    // then adds to the fresh list, not to the one being walked.
    for (const engine::ReplyFn& reply : std::exchange(heldSounds_, {})) reply(ChannelResult::success(true));
}

void FakePlugins::setConnectivity(const QStringList& kinds) {
    connectivity = kinds;
    // The field is already updated, so a listener that checks again on this event gets the new
    // kinds. Before install() there is no engine, and only the later answer changes.
    if (engine_) engine_->messenger()->sendEvent(QString::fromLatin1(ch::kConnectivityChanges), kinds);
}

void FakePlugins::install(engine::Engine* e) {
    // The engine is not owned, and a later install() redirects change events to the newer one.
    engine_ = e;
    auto* m = e->messenger();
    auto set = [m](const char* name, engine::MethodHandler h) { m->setMethodHandler(QString::fromLatin1(name), std::move(h)); };
    set(ch::kAudio, [this](const QString&, const QVariant& args, engine::ReplyFn reply) {
        sounds << args.toMap().value(QStringLiteral("asset")).toString();
        // The asset is recorded even when its reply is held, so a test can see that a sound was
        // asked for before it starts.
        if (holdSounds)
            heldSounds_.append(std::move(reply));
        else
            reply(ChannelResult::success(true));
    });
    set(ch::kConnectivity, [this](const QString&, const QVariant&, engine::ReplyFn reply) {
        reply(ChannelResult::success(connectivity));
    });
    set(ch::kUrlLauncher, [this](const QString& method, const QVariant& args, engine::ReplyFn reply) {
        const QString url = args.toMap().value(QStringLiteral("url")).toString();
        // Other methods on this channel get the same answer but are not recorded.
        if (method == QLatin1String("launch")) launchedUrls << url;
        reply(ChannelResult::success(launchSucceeds));
    });
    set(ch::kShare, [this](const QString& method, const QVariant& args, engine::ReplyFn reply) {
        QVariantMap call = args.toMap();
        call.insert(QStringLiteral("method"), method);
        shares << call;
        // A failure takes precedence over shareTaken, which matters only when the sheet can be
        // shown.
        if (shareFails) {
            reply(ChannelResult::error(QStringLiteral("no-sheet"), QStringLiteral("No share sheet on this desktop.")));
            return;
        }
        reply(ChannelResult::success(shareTaken ? QStringLiteral("shared") : QStringLiteral("dismissed")));
    });
    set(ch::kPrinting, [this](const QString&, const QVariant& args, engine::ReplyFn reply) {
        printJobs << args.toMap();
        if (printFails) {
            reply(ChannelResult::error(QStringLiteral("no-dialog"), QString()));
            return;
        }
        reply(ChannelResult::success(printAccepted));
    });
    set(ch::kFileSelector, [this](const QString&, const QVariant&, engine::ReplyFn reply) {
        if (pickFails) {
            reply(ChannelResult::error(QStringLiteral("photo_access_denied"), QStringLiteral("Access denied")));
            return;
        }
        // A cancelled dialog is a success with an invalid QVariant, which keeps it distinct from
        // the error above.
        reply(ChannelResult::success(pickedFile.isEmpty() ? QVariant() : QVariant(pickedFile)));
    });
    set(ch::kPermissions, [this](const QString& method, const QVariant& args, engine::ReplyFn reply) {
        const QString name = args.toMap().value(QStringLiteral("permission")).toString();
        // A request for "camera" is recorded as "request camera". Asking never changes the
        // scripted state.
        permissionCalls << method + QLatin1Char(' ') + name;
        reply(ChannelResult::success(permissionStates.value(name, QStringLiteral("granted"))));
    });
    set(ch::kFirebaseCore, [this](const QString&, const QVariant& args, engine::ReplyFn reply) {
        firebaseOptions = args.toMap();
        reply(ChannelResult::error(QStringLiteral("not-configured"), QStringLiteral("Firebase is not configured for this build.")));
    });
}

}  // namespace testsupport
