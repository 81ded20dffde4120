/*
 * Prints through the printing channel with a function in place of the print dialog, so that no
 * window opens and the test can turn the printer's output into a PDF file. The poppler tools
 * pdfinfo and pdftoppm then read that file, so they must be installed. The replacement is shared
 * by the whole process: each test sets it before its call, and TearDown takes it out again.
 */
#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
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
// Each box lies inside its own quarter, 60 points from the nearest edges of the sheet, so swapped
// or upside-down pages put the black in the wrong place.
const QRectF kTopLeft(60, 60, 200, 250);
const QRectF kBottomRight(335, 532, 200, 250);

QByteArray twoPagePdf() {
    return makeTestPdf({{"First", {60, 40}, kTopLeft}, {"Second", {335, 500}, kBottomRight}});
}

// A program that does not start is not reported here: its output is empty, and the caller's check
// of the result fails.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page `page` (from 1) of a PDF file drawn by poppler in grey.
QImage rasterise(const QString& pdf, int page, const QString& prefix) {
    // With -singlefile the picture is named exactly prefix.png, without a page number. At 20 dots
    // an inch an A4 page is about 165 by 234 pixels, enough to tell a box from blank paper.
    run("pdftoppm", {"-r", "20", "-gray", "-png", "-singlefile", "-f", QString::number(page), "-l",
                     QString::number(page), pdf, prefix});
    return QImage(prefix + ".png");
}

// Scales the box's centre from points to pixels: the top-left box has its centre at (160, 185),
// which on an image of 166 by 234 is pixel (44, 51). The image must not be null, so callers check
// that first.
bool darkAt(const QImage& image, const QRectF& box) {
    const QPointF c = box.center();
    return qGray(image.pixel(int(c.x() / kW * image.width()), int(c.y() / kH * image.height()))) < 80;
}

class PrintingPlugin : public PluginTest {
protected:
    // The replacement dialogs capture the test's local variables by reference, so they must not
    // outlast the test.
    void TearDown() override { plugins::setPrintDialogRunnerForTesting({}); }
};

}  // namespace

TEST_F(PrintingPlugin, CancelledDialogAnswersFalse) {
    int dialogs = 0;
    plugins::setPrintDialogRunnerForTesting([&](QPrinter&) { return ++dialogs, false; });
    const engine::ChannelResult r =
        call(engine::channels::kPrinting, "layoutPdf", QVariantMap{{"bytes", twoPagePdf()}, {"name", "Bill 12"}});
    // A cancelled dialog is a successful call whose value is false, not an error.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, QVariant(false));
    EXPECT_EQ(dialogs, 1);
}

TEST_F(PrintingPlugin, AcceptedDialogPrintsEveryPageInOrder) {
    const QString out = tempFile("printed.pdf");
    QString docName;
    plugins::setPrintDialogRunnerForTesting([&](QPrinter& printer) {
        // Read inside the dialog, so the name must be set before the dialog is shown.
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

    // The line break after the 2 keeps a count such as 20 from passing.
    EXPECT_TRUE(run("pdfinfo", {out}).contains(QRegularExpression("Pages:\\s+2\\n")));
    const QImage first = rasterise(out, 1, tempFile("p1"));
    const QImage second = rasterise(out, 2, tempFile("p2"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // Each page must be dark in its own box and light in the other's, so a swapped, repeated or
    // blank page fails.
    EXPECT_TRUE(darkAt(first, kTopLeft));
    EXPECT_FALSE(darkAt(first, kBottomRight));
    EXPECT_TRUE(darkAt(second, kBottomRight));
    EXPECT_FALSE(darkAt(second, kTopLeft));
}

// A garment label (40 x 35 mm, wider than high) printed to a file through a
// dialog that starts on its default paper: the file's pages are the label's.
TEST_F(PrintingPlugin, PrintedToAFileThePagesKeepTheDocumentsSize) {
    QByteArray label;
    {
        QBuffer buffer(&label);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // ExactMatch keeps the 40 x 35 mm from being replaced by a standard size close to it.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(40, 35), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, writer.width() / 2.0, writer.height() / 2.0), Qt::black);
    }
    struct Case {
        const char* name;
        std::function<void(QPrinter&)> dialog;
    };
    const QList<Case> cases{
        {"the dialog keeps the paper", [](QPrinter&) {}},
        {"the dialog's own default paper", [](QPrinter& p) { p.setPageSize(QPageSize(QPageSize::Letter)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance of the case from the start of the list, 0 or 1, gives each case a file of
        // its own.
        const QString out = tempFile(QStringLiteral("label-%1.pdf").arg(&c - cases.data()));
        QSizeF offered;
        plugins::setPrintDialogRunnerForTesting([&](QPrinter& printer) {
            // Taken before the case changes the paper, so it is the size the plugin offered to the
            // dialog.
            offered = printer.pageLayout().fullRect(QPageLayout::Point).size();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            // Runs last, so that the case's paper is what the printer holds when the dialog is
            // accepted; the file must have the label's size all the same.
            c.dialog(printer);
            return true;
        });
        const engine::ChannelResult r =
            call(engine::channels::kPrinting, "layoutPdf", QVariantMap{{"bytes", label}, {"name", "Labels"}});
        ASSERT_TRUE(r.ok()) << r.errorCode.toStdString();
        // 40 mm is 40 / 25.4 * 72 = 113.4 points, and 35 mm is 99.2.
        EXPECT_NEAR(offered.width(), 113.4, 1);
        EXPECT_NEAR(offered.height(), 99.2, 1);
        // Without a match the captured text is empty and reads as 0, which fails the size checks.
        const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(run("pdfinfo", {out}));
        EXPECT_NEAR(size.captured(1).toDouble(), 113.4, 1) << run("pdfinfo", {out}).toStdString();
        EXPECT_NEAR(size.captured(2).toDouble(), 99.2, 1);
    }
}

TEST_F(PrintingPlugin, UnreadablePdfIsAnErrorWithoutDialog) {
    int dialogs = 0;
    // Accepts if it is ever shown, so that only the plugin's own check of the bytes can stop the
    // printing.
    plugins::setPrintDialogRunnerForTesting([&](QPrinter&) { return ++dialogs, true; });
    // Nothing at all, a header with no document behind it, and a real PDF cut after 200 bytes,
    // which loses the tables at its end.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("%PDF-1.4 not really"), twoPagePdf().left(200)}) {
        const engine::ChannelResult r =
            call(engine::channels::kPrinting, "layoutPdf", QVariantMap{{"bytes", bytes}, {"name", "x"}});
        EXPECT_EQ(r.errorCode, "invalid_pdf");
    }
    EXPECT_EQ(dialogs, 0);
}
