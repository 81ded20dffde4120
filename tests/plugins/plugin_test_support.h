#pragma once
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"

// An in-process engine over a temporary asset folder with the native plugins
// registered.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::unique_ptr<engine::Engine> makeEngine();
    // Invokes a method and waits for its answer.
    engine::ChannelResult call(const char* channel, const QString& method, const QVariant& arguments = {},
                               engine::Engine* on = nullptr);
    QString assetFile(const QString& key) const { return dir_.filePath(QStringLiteral("assets/") + key); }
    QString tempFile(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    std::unique_ptr<engine::Engine> engine_;
};

// One page of a generated PDF (A4, painter units are points): a word drawn
// with its baseline starting at `at`, and a black box.
struct TestPdfPage {
    QString word;
    QPointF at;
    QRectF blackBox;
};
QByteArray makeTestPdf(const QList<TestPdfPage>& pages);
bool writeFile(const QString& path, const QByteArray& bytes);
// A short mono 16-bit PCM WAV file.
QByteArray makeTestWav();

// Records the addresses QDesktopServices hands to it for one scheme.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QString& scheme);
    ~UrlRecorder() override;
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls << url; }

private:
    QString scheme_;
};
