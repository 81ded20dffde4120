// What data/app.so asks the loader for before the program's first screen: the
// spreadsheet library is not among it (exports load it with their first workbook).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

namespace TEST_FILE_SCOPE {

namespace {

TEST(AppLibrary, NeedsNoSpreadsheetLibraryToStart) {
    const QString app = QStringLiteral(PELLOMAR_BIN_DIR "/data/app.so");
    ASSERT_TRUE(QFileInfo::exists(app)) << app.toStdString();
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), app});
    ASSERT_TRUE(readelf.waitForFinished(60000));
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    ASSERT_TRUE(dynamic.contains(QStringLiteral("libQt6Core.so"))) << dynamic.toStdString();  // read whole
    EXPECT_FALSE(dynamic.contains(QStringLiteral("libxlsxwriter"))) << dynamic.toStdString();
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
