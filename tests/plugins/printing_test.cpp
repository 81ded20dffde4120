#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "engine/plugin_channels.h"
#include "plugin_test_support.h"
#include "printing/printing_plugin.h"

namespace {

// A4 in points; page 1 is dark in its top-left quarter, page 2 in its bottom-right one.
constexpr double kW = 595, kH = 842;
const QRectF kTopLeft(60, 60, 200, 250);
const QRectF kBottomRight(335, 532, 200, 250);

QByteArray twoPagePdf() {
    return makeTestPdf({{"First", {60, 40}, kTopLeft}, {"Second", {335, 500}, kBottomRight}});
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page `page` (from 1) of a PDF file drawn by poppler in grey.
QImage rasterise(const QString& pdf, int page, const QString& prefix) {
    run("pdftoppm", {"-r", "20", "-gray", "-png", "-singlefile", "-f", QString::number(page), "-l",
                     QString::number(page), pdf, prefix});
    return QImage(prefix + ".png");
}

bool darkAt(const QImage& image, const QRectF& box) {
    const QPointF c = box.center();
    return qGray(image.pixel(int(c.x() / kW * image.width()), int(c.y() / kH * image.height()))) < 80;
}

class PrintingPlugin : public PluginTest {
protected:
    void TearDown() override { plugins::setPrintDialogRunnerForTesting({}); }
};

}  // namespace

TEST_F(PrintingPlugin, CancelledDialogAnswersFalse) {
    int dialogs = 0;
    plugins::setPrintDialogRunnerForTesting([&](QPrinter&) { return ++dialogs, false; });
    const engine::ChannelResult r =
        call(engine::channels::kPrinting, "layoutPdf", QVariantMap{{"bytes", twoPagePdf()}, {"name", "Bill 12"}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, QVariant(false));
    EXPECT_EQ(dialogs, 1);
}

TEST_F(PrintingPlugin, AcceptedDialogPrintsEveryPageInOrder) {
    const QString out = tempFile("printed.pdf");
    QString docName;
    plugins::setPrintDialogRunnerForTesting([&](QPrinter& printer) {
        docName = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    });
    const engine::ChannelResult r =
        call(engine::channels::kPrinting, "layoutPdf", QVariantMap{{"bytes", twoPagePdf()}, {"name", "Bill 12"}});
    ASSERT_TRUE(r.ok()) << r.errorCode.toStdString();
    EXPECT_EQ(r.value, QVariant(true));
    EXPECT_EQ(docName, "Bill 12");

    EXPECT_TRUE(run("pdfinfo", {out}).contains(QRegularExpression("Pages:\\s+2\\n")));
    const QImage first = rasterise(out, 1, tempFile("p1"));
    const QImage second = rasterise(out, 2, tempFile("p2"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(darkAt(first, kTopLeft));
    EXPECT_FALSE(darkAt(first, kBottomRight));
    EXPECT_TRUE(darkAt(second, kBottomRight));
    EXPECT_FALSE(darkAt(second, kTopLeft));
}

TEST_F(PrintingPlugin, UnreadablePdfIsAnErrorWithoutDialog) {
    int dialogs = 0;
    plugins::setPrintDialogRunnerForTesting([&](QPrinter&) { return ++dialogs, true; });
    for (const QByteArray& bytes : {QByteArray(), QByteArray("%PDF-1.4 not really"), twoPagePdf().left(200)}) {
        const engine::ChannelResult r =
            call(engine::channels::kPrinting, "layoutPdf", QVariantMap{{"bytes", bytes}, {"name", "x"}});
        EXPECT_EQ(r.errorCode, "invalid_pdf");
    }
    EXPECT_EQ(dialogs, 0);
}
