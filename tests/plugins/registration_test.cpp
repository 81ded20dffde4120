/*
 * Checks the plugin set as a whole on the fixture's engine: the names in their order, a handler on
 * each plugin's channel, and the answers of plugins whose result is fixed or drawn from a small
 * set. A registry with nothing registered shows what a caller gets on a channel that has no
 * handler.
 */
#include <QCoreApplication>

#include <optional>

#include "engine/plugin_channels.h"
#include "plugin_test_support.h"

namespace ch = engine::channels;
using Kind = engine::ChannelResult::Kind;

using PluginRegistration = PluginTest;

TEST_F(PluginRegistration, RegistersTheElevenPluginsInOrderWithTheirChannels) {
    EXPECT_EQ(engine_->registeredPlugins(),
              QStringList({"audio", "connectivity", "file_selector", "firebase_auth", "firebase_core", "permissions",
                           "bluetooth_printing", "printing", "share", "pdf_viewer", "url_launcher"}));
    // Asks only whether a handler is there and calls none of the plugins.
    for (const char* channel : {ch::kAudio, ch::kConnectivity, ch::kFileSelector, ch::kFirebaseAuth, ch::kFirebaseCore,
                                ch::kPermissions, ch::kBluetoothPrinting, ch::kPrinting, ch::kShare, ch::kPdfViewer,
                                ch::kUrlLauncher})
        EXPECT_TRUE(engine_->messenger()->hasMethodHandler(QString::fromLatin1(channel))) << channel;
}

TEST_F(PluginRegistration, ChannelWithoutHandlerAnswersNotImplementedAtOnce) {
    // A registry of its own, because the fixture's engine has a handler on the audio channel.
    engine::ChannelRegistry bare;
    std::optional<engine::ChannelResult> answer;
    bare.invokeMethod(QString::fromLatin1(ch::kAudio), QStringLiteral("play"), {},
                      [&](const engine::ChannelResult& r) { answer = r; });
    // One pass over the pending events instead of a wait: the answer must come during the call or
    // in this pass, and a later one fails the test.
    QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->kind, Kind::NotImplemented);
}

TEST_F(PluginRegistration, FixedAnswersOfTheSmallPlugins) {
    // The last field is read according to the kind: the value for a success, the code for an
    // error, and nothing for a method that is not implemented.
    struct Case {
        const char* channel;
        const char* method;
        Kind kind;
        const char* valueOrCode;
    };
    // The rows without an implementation show that a registered plugin answers a method it does
    // not know with the same kind as a channel without a handler.
    const Case cases[] = {
        {ch::kPermissions, "request", Kind::Success, "granted"},
        {ch::kPermissions, "status", Kind::Success, "granted"},
        {ch::kPermissions, "openSettings", Kind::NotImplemented, ""},
        {ch::kFirebaseAuth, "signInAnonymously", Kind::Error, "unavailable"},
        {ch::kBluetoothPrinting, "scan", Kind::Error, "unsupported"},
        {ch::kAudio, "stop", Kind::NotImplemented, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.method);
        const engine::ChannelResult r = call(c.channel, QString::fromLatin1(c.method), QVariantMap{{"permission", "camera"}});
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == Kind::Success) {
            EXPECT_EQ(r.value.toString(), QLatin1String(c.valueOrCode));
        } else if (c.kind == Kind::Error) {
            EXPECT_EQ(r.errorCode, QLatin1String(c.valueOrCode));
        }
    }
}

TEST_F(PluginRegistration, ConnectivityCheckAnswersKnownKinds) {
    const engine::ChannelResult r = call(ch::kConnectivity, QStringLiteral("check"));
    ASSERT_TRUE(r.ok());
    // The answer depends on the machine, so only its form is checked: at least one entry, each of
    // a known kind. Having no network is the entry "none", not an empty list.
    const QStringList kinds = r.value.toStringList();
    ASSERT_FALSE(kinds.isEmpty());
    for (const QString& kind : kinds)
        EXPECT_TRUE(QStringList({"wifi", "ethernet", "mobile", "other", "none"}).contains(kind)) << kind.toStdString();
}
