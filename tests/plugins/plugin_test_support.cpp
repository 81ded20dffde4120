/*
 * Gives the plugin tests a real engine in their own process, a blocking way to call its channels,
 * and input files generated in memory. SetUp prepares the temporary folder before it makes the
 * engine, because the folder's path becomes the engine's asset path. UrlRecorder stands in for the
 * desktop's handler of one scheme for as long as it lives.
 */
#include "plugin_test_support.h"

#include <QBuffer>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <optional>

#include "registrant/native_plugins.h"

void PluginTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("assets/quenbys_dhwani")));
    engine_ = makeEngine();
}

std::unique_ptr<engine::Engine> PluginTest::makeEngine() {
    engine::EngineProject project;
    // Every engine made here shares the fixture's folder. The fixture's own engine is declared
    // after the folder and so is destroyed before the folder is removed.
    project.assetsPath = dir_.path();
    auto engine = std::make_unique<engine::Engine>(project);
    RegisterNativePlugins(engine.get());
    return engine;
}

engine::ChannelResult PluginTest::call(const char* channel, const QString& method, const QVariant& arguments,
                                       engine::Engine* on) {
    // The callback holds a share of the answer, so one that arrives after the wait has given up
    // still writes to live memory.
    auto answer = std::make_shared<std::optional<engine::ChannelResult>>();
    (on ? on : engine_.get())
        ->messenger()
        ->invokeMethod(QString::fromLatin1(channel), method, arguments,
                       [answer](const engine::ChannelResult& r) { *answer = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 120000)) << channel << " " << method.toStdString();
    return answer->value_or(engine::ChannelResult::error(QStringLiteral("no_answer")));
}

QByteArray makeTestPdf(const QList<TestPdfPage>& pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the bytes are returned; the
        // PDF is complete only once painting has ended.
        QPdfWriter writer(&buffer);
        // At 72 dots an inch one painter unit is one point, and without margins the origin is the
        // corner of the sheet.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // The writer begins on its first page by itself, so a new page is asked for only
            // between entries.
            if (i > 0) writer.newPage();
            if (!pages[i].word.isEmpty()) painter.drawText(pages[i].at, pages[i].word);
            if (!pages[i].blackBox.isEmpty()) painter.fillRect(pages[i].blackBox, Qt::black);
        }
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray makeTestWav() {
    constexpr quint32 kSamples = 800, kRate = 8000;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while WAV numbers are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // Counts what follows this field: 36 header bytes and 800 * 2 sample bytes make 1636, in a
    // file of 1644.
    out << quint32(36 + kSamples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << kRate << quint32(kRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(kSamples * 2);
    // A sawtooth from -8000 to 19 * 800 - 8000 = 7200 that repeats every 20 samples. The sum is
    // unsigned and wraps below zero; the cast to 16 bits brings the negative value back.
    for (quint32 i = 0; i < kSamples; ++i) out << qint16((i % 20) * 800 - 8000);
    return bytes;
}

UrlRecorder::UrlRecorder(const QString& scheme) : scheme_(scheme) {
    // Qt finds the slot by this name at run time, so renaming it must be matched here.
    QDesktopServices::setUrlHandler(scheme_, this, "handle");
}

UrlRecorder::~UrlRecorder() { QDesktopServices::unsetUrlHandler(scheme_); }
