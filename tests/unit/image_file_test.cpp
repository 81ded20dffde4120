#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "engine/image_file.h"

namespace TEST_FILE_SCOPE {

namespace {

QImage qtReads(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace

// Every PNG the program ships reads as Qt reads it, to the pixel, format and resolution; at least
// twenty of them, the splash's banner among them, are plain and read with libpng itself.
TEST(PngImage, ThePlainAssetsReadExactlyAsQtReadsThem) {
    int plain = 0;
    bool banner = false;
    QDirIterator it(QStringLiteral(PELLOMAR_SOURCE_DIR "/assets"), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(engine::readImageFile(path) == qtReads(path));
        const auto ours = engine::readPlainPng(path);
        if (!ours) continue;
        ++plain;
        banner = banner || path.endsWith(QLatin1String("images/banner.png"));
        const QImage qt = qtReads(path);
        EXPECT_EQ(ours->format(), qt.format());
        EXPECT_EQ(ours->size(), qt.size());
        EXPECT_EQ(ours->dotsPerMeterX(), qt.dotsPerMeterX());
        EXPECT_EQ(ours->dotsPerMeterY(), qt.dotsPerMeterY());
        EXPECT_TRUE(*ours == qt);
    }
    EXPECT_GE(plain, 20);
    EXPECT_TRUE(banner);
}

// Any other kind of PNG, a cut or damaged file and a missing one give libpng's reading nothing,
// never a wrong image; the program's reader then gives Qt's reading of them.
TEST(PngImage, OtherKindsAndDamagedFilesGiveNothingAndQtReadsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile bannerFile(QStringLiteral(PELLOMAR_SOURCE_DIR "/assets/images/banner.png"));
    ASSERT_TRUE(bannerFile.open(QIODevice::ReadOnly));
    const QByteArray banner = bannerFile.readAll();
    ASSERT_TRUE(engine::readPlainPng(bannerFile.fileName()));

    QImage colours(7, 5, QImage::Format_RGB32);
    colours.fill(QColor(10, 200, 30));
    const auto saved = [&](QImage::Format format) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        colours.convertToFormat(format).save(&buffer, "png");
        return out;
    };
    QByteArray crcBroken = banner;
    crcBroken[80] = char(crcBroken[80] ^ 0x55);  // inside the first image data chunk
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"grey", saved(QImage::Format_Grayscale8)},
        {"palette", saved(QImage::Format_Indexed8)},
        {"16-bit", saved(QImage::Format_RGBA64)},
        {"cut in its data", banner.left(banner.size() / 2)},
        {"cut in its header", banner.left(20)},
        {"damaged data", crcBroken},
        {"not a PNG", QByteArray("GIF89a not at all")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_FALSE(engine::readPlainPng(path).has_value());
        // The reader every caller uses then gives what Qt's reader gives.
        EXPECT_TRUE(engine::readImageFile(path) == qtReads(path));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    EXPECT_FALSE(engine::readPlainPng(missing).has_value());
    EXPECT_TRUE(engine::readImageFile(missing).isNull());
}

}  // namespace TEST_FILE_SCOPE
