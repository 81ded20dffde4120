// The bill PDF, read back with poppler's pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "printing/renderers/bill_pdf_renderer.h"
#include "printing_fixture.h"

namespace TEST_FILE_SCOPE {

using printtest::item;

namespace {

// Values that cannot be found in the pdfinfo output end up as zero, which then fails the size and
// page checks.
struct PdfFacts {
    double width = 0, height = 0;
    int pages = 0;
    QString text;
};

// Returns the program's standard output. A program that is not installed, hangs for 30 seconds or
// exits with an error fails the test here, with its name in the message.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The tools read from a path, so the bytes go through a temporary file that disappears with its
// folder on return.
PdfFacts read(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.pdf"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // Closing flushes the buffered bytes; the tools would otherwise see an incomplete file.
    f.close();
    PdfFacts facts;
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // A line such as "Page size: 215 x 842 pts" yields 215 and 842. The \s+ absorbs the padding
    // pdfinfo puts after its labels.
    const auto size = QRegularExpression(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")).match(info);
    facts.width = size.captured(1).toDouble();
    facts.height = size.captured(2).toDouble();
    facts.pages = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info).captured(1).toInt();
    // The final "-" sends the text to standard output, where run() picks it up; the encoding
    // matches its fromUtf8.
    facts.text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    return facts;
}

// Each text appears, in this order.
void expectInOrder(const QString& text, const QStringList& parts) {
    // The search resumes behind the previous hit, so a text listed twice, like "450.50" for rate
    // and amount, has to occur twice.
    qsizetype at = 0;
    for (const QString& p : parts) {
        const qsizetype found = text.indexOf(p, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << p.toStdString() << "\n--- text:\n" << text.toStdString();
        // A missing part leaves the position alone, so the parts after it are still searched from
        // the last real hit.
        if (found >= 0) at = found + p.size();
    }
}

}  // namespace

TEST(PrintPdf, FixtureBillOnOneReceiptPage) {
    const PdfFacts pdf = read(app::BillPdfRenderer().build(printtest::fixtureBill()));
    // 76 x 297 mm is 215.43 x 841.89 pt; the PDF writer keeps whole points.
    EXPECT_NEAR(pdf.width, 215.43, 0.6);
    // Rounding to whole points moves a size by at most half a point, 215.43 to 215 and 841.89 to
    // 842, which 0.6 allows.
    EXPECT_NEAR(pdf.height, 841.89, 0.6);
    EXPECT_EQ(pdf.pages, 1);
    expectInOrder(pdf.text, {"Kelvo Laundry", "12 MG Road", "Indiranagar, Bengaluru", "Contact: 9876543210",
                             "GSTIN: 29ABCDE1234F1Z5", "Dry Clean Bill", "Bill No: BR01/25-26/0042", "Name: Asha Rao",
                             "Mobile: 9123456780", "Bill Date: 05/03/2025", "Delivery Date:", "08/03/2025",
                             "Particulars", "Qty", "Rate", "Amount", "Shirt", "2", "50.00", "100.00", "Silk Saree",
                             "450.50", "450.50", "Billing Amount:", "Rs 550.50", "GST Rate:", "5.00%", "GST Amount:",
                             "Rs 27.53", "Grand Total: Rs. 578.03", "Previous Pending:", "Rs 150.00",
                             "Thank You! Visit Again", "* Conditions Apply *", "1) No delivery without receipt.",
                             "2) Lost/torn items - Half cost paid.", "3) Unclaimed items discarded after 1 month.",
                             "4) No color/print guarantee.", "5) Stains removal not guaranteed."});
    EXPECT_FALSE(pdf.text.contains(QStringLiteral("Zari Border")));  // a long name is clipped, not wrapped
    EXPECT_FALSE(pdf.text.contains(QStringLiteral("No items found")));
    // The fixture has an advance of 0 and 150 pending, so just the pending line is printed.
    EXPECT_FALSE(pdf.text.contains(QStringLiteral("Advance Amount:")));
}

TEST(PrintPdf, Variants) {
    struct Case {
        const char* name;
        // Applied to a new fixture bill. With an advance of 25 the 150 pending is still set, yet
        // its line must vanish: the advance takes precedence.
        std::function<void(app::BillPrintData&)> change;
        QStringList present, absent;
    } cases[] = {
        {"no items", [](auto& d) { d.items.clear(); }, {"No items found for this bill.", "Billing Amount:"}, {"Particulars", "Shirt"}},
        {"advance wins", [](auto& d) { d.advanceAmt = 25; }, {"Advance Amount:", "Rs 25.00"}, {"Previous Pending:"}},
        {"neither", [](auto& d) { d.pendingAmt = 0; }, {"Grand Total: Rs. 578.03"}, {"Previous Pending:", "Advance Amount:"}},
        {"blank fields",
         [](auto& d) {
             // An empty shop name is replaced by a fallback name, while the other blank fields
             // lose their whole line, label included. A billDateDisplay text is printed as it
             // stands, in place of billDate.
             d.shopName.clear();
             d.deliveryDateDisplay = QStringLiteral("   ");
             d.clientMobile = QStringLiteral(" ");
             d.shopGstNo.clear();
             d.billDateDisplay = QStringLiteral("5th March");
         },
         {"Quenby's Sorvel Mirado", "Bill Date: 5th March"}, {"Delivery Date", "Mobile:", "GSTIN", "05/03/2025"}},
        {"amounts stay whole",
         [](auto& d) { d.items = {item(R"({"cloth_name":"Coat","qty":1,"rate":"123456789","amount":123456789.5})")}; },
         {"123456789.00", "123456789.50"}, {}},
        {"no rate",
         [](auto& d) {
             // An amount that is not a number is printed as given.
             d.items = {item(R"({"cloth_name":"Coat","qty":3,"amount":"N/A"})")};
             // The fixture's pending amount would print as "Rs 150.00", which contains the "0.00"
             // this case must not find.
             d.pendingAmt = 0;
         },
         {"Coat", "3", "N/A"}, {"0.00"}},  // an absent rate is an empty cell
    };
    for (const auto& c : cases) {
        // Starting from a new bill keeps the changes of one case out of the next.
        app::BillPrintData d = printtest::fixtureBill();
        c.change(d);
        const PdfFacts pdf = read(app::BillPdfRenderer().build(d));
        EXPECT_EQ(pdf.pages, 1) << c.name;
        for (const QString& s : c.present) EXPECT_TRUE(pdf.text.contains(s)) << c.name << ": " << s.toStdString() << "\n" << pdf.text.toStdString();
        for (const QString& s : c.absent) EXPECT_FALSE(pdf.text.contains(s)) << c.name << ": " << s.toStdString();
    }
}

// A long bill goes on over more pages of the receipt format instead of
// losing lines and totals at the foot of the first page.
TEST(PrintPdf, LongBillContinuesOnMorePages) {
    app::BillPrintData d = printtest::fixtureBill();
    d.items.clear();
    for (int i = 1; i <= 200; ++i)
        d.items << item(QStringLiteral(R"({"cloth_name":"Line %1","qty":1,"rate":10,"amount":10})").arg(i).toUtf8().constData());
    const PdfFacts pdf = read(app::BillPdfRenderer().build(d));
    EXPECT_GE(pdf.pages, 2);
    for (int i = 1; i <= 200; ++i)
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("Line %1\n").arg(i))) << i;
    // The total comes from the bill's own field and is not summed from the items, whose 200 lines
    // of 10 would make 2000.
    EXPECT_TRUE(pdf.text.contains(QStringLiteral("Grand Total: Rs. 578.03")));
    EXPECT_TRUE(pdf.text.contains(QStringLiteral("5) Stains removal not guaranteed.")));
    // One page is allowed to lack the headings, since the last may hold nothing but totals and
    // conditions.
    EXPECT_GE(pdf.text.count(QStringLiteral("Particulars")), pdf.pages - 1);  // headings repeat on each table page
}

}  // namespace TEST_FILE_SCOPE
