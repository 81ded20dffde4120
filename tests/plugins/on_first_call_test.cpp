// The program's set of plugins: audio, printing and the PDF viewer come from
// their modules beside the program on their first call, so that their Qt
// libraries are not loaded at start.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "engine/engine.h"
#include "engine/plugin_channels.h"
#include "registrant/native_plugins.h"
#include "registrant/on_first_call.h"

namespace {

namespace ch = engine::channels;

// Searches the process's own memory map for the library's file name, so it reports what is mapped
// now, whichever code loaded it. This works on Linux only, and a map that cannot be opened counts
// as not loaded.
bool loaded(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Turns the callback answer into a return value by running the event loop until the optional is
// filled, for at most 120 seconds. After that the expectation fails and a "no_answer" error comes
// back, so the caller's comparisons still have a result to work on.
engine::ChannelResult call(engine::Engine& engine, const char* channel, const QString& method, const QVariantMap& args) {
    std::optional<engine::ChannelResult> answer;
    engine.messenger()->invokeMethod(QString::fromLatin1(channel), method, args,
                                     [&answer](const engine::ChannelResult& r) { answer = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 120000)) << channel;
    return answer.value_or(engine::ChannelResult::error(QStringLiteral("no_answer")));
}

}  // namespace

TEST(PluginsOnFirstCall, EachModuleLoadsWithItsPluginsFirstCallAndAnswersIt) {
    // The asset folder stays empty, so the file names used in the cases below cannot exist in it.
    QTemporaryDir assets;
    engine::EngineProject project;
    project.assetsPath = assets.path();
    engine::Engine engine(project);
    RegisterNativePlugins(&engine);
    // The lists are compared in order as well as by name, before the first plugin call.
    EXPECT_EQ(engine.registeredPlugins(),
              QStringList({"audio", "connectivity", "file_selector", "firebase_auth", "firebase_core", "permissions",
                           "bluetooth_printing", "printing", "share", "pdf_viewer", "url_launcher"}));

    struct Case {
        const char* channel;
        const char* method;
        QVariantMap args;
        const char* errorCode;  // the real plugin's answer; none for a success
        const char* library;    // loaded with the module
    } cases[] = {
        {ch::kAudio, "play", {{"asset", "no_such.wav"}}, "not_found", "libQt6Multimedia.so"},
        {ch::kPdfViewer, "open", {{"path", assets.filePath("no_such.pdf")}}, "not_found", "libQt6Pdf.so"},
        {ch::kPrinting, "layoutPdf", {{"bytes", QByteArray("not a pdf")}}, "invalid_pdf", "libQt6PrintSupport.so"},
    };
    // A loop of its own, ahead of all calls: mapped libraries belong to the whole process, so a
    // check made between the calls could see what an earlier case had loaded. For the same reason
    // no earlier test in this process may have loaded these modules.
    for (const Case& c : cases) EXPECT_FALSE(loaded(c.library)) << c.library << " loaded at start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        for (int round = 0; round < 2; ++round) {  // the first call through the loader, the second straight on
            const engine::ChannelResult r = call(engine, c.channel, QString::fromLatin1(c.method), c.args);
            if (!c.errorCode) {
                EXPECT_EQ(r.kind, engine::ChannelResult::Kind::Success) << r.errorMessage.toStdString();
                continue;
            }
            EXPECT_EQ(r.kind, engine::ChannelResult::Kind::Error);
            // Codes such as "not_found" and "invalid_pdf" show that the module's plugin answered,
            // since a module that cannot be loaded gives "unavailable", as the next test checks.
            EXPECT_EQ(r.errorCode, QLatin1String(c.errorCode)) << r.errorMessage.toStdString();
        }
        EXPECT_TRUE(loaded(c.library)) << c.library;
    }
}

TEST(PluginsOnFirstCall, MissingModuleAnswersUnavailable) {
    engine::Engine engine(engine::EngineProject{});
    RegisterOnFirstCall(engine.registrarForPlugin(QStringLiteral("no_such_plugin")), "pellomar/no_such_plugin");
    // The second round checks that a failed load leaves the channel answering in the same way,
    // neither silent nor without a handler.
    for (int round = 0; round < 2; ++round) {
        const engine::ChannelResult r = call(engine, "pellomar/no_such_plugin", QStringLiteral("anything"), {});
        EXPECT_EQ(r.kind, engine::ChannelResult::Kind::Error);
        EXPECT_EQ(r.errorCode, QLatin1String("unavailable"));
        EXPECT_TRUE(r.errorMessage.contains(QLatin1String("no_such_plugin"))) << r.errorMessage.toStdString();
    }
}
