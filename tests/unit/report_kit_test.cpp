// The report export kit: the file-name cleaner, the row value readers, the
// report PDF read back with poppler and the workbook read back with openpyxl.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "peer_readers.h"
#include "reports/report_kit.h"
#include "test_env.h"
#include "utils/report_pdf.h"
#include "utils/xlsx_writer.h"

namespace TEST_FILE_SCOPE {

namespace {

using namespace app;

// The parse result is dereferenced unchecked, so the JSON given here must be well formed.
RawJson row(const QByteArray& json) { return *RawJson::parse(json); }

TEST(ReportKit, FileNamesLoseEveryUnsafeCharacter) {
    // Each unsafe character becomes one underscore, control characters included, and outer blanks
    // are cut first: "  x\ny\rz\t.pdf  " ends as "x_y_z_.pdf". Dots stay, so "../etc/passwd" loses
    // its separators but not its leading dots.
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("All_Bills_Summary_Report.pdf"), QStringLiteral("All_Bills_Summary_Report.pdf")},
        {QStringLiteral("a<b>c:d\"e/f\\g|h?i*j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
        {QStringLiteral("  x\ny\rz\t.pdf  "), QStringLiteral("x_y_z_.pdf")},
        {QStringLiteral("../etc/passwd"), QStringLiteral(".._etc_passwd")},
    };
    for (const auto& c : cases) EXPECT_EQ(reportkit::cleanFileName(c.in), c.out) << c.in.toStdString();
    // A prefix also gives up its inner spaces, again one underscore for each character: in "A/B:
    // C" the colon and the space after it make the double underscore of "A_B__C".
    EXPECT_EQ(reportkit::filePrefixOf(QStringLiteral(" Dry Clean ")), QStringLiteral("Dry_Clean"));
    EXPECT_EQ(reportkit::filePrefixOf(QStringLiteral("A/B: C")), QStringLiteral("A_B__C"));
}

TEST(ReportKit, ValuesReadAsTheReportsShowThem) {
    // One key for each form a value can arrive in. The key "missing" is left out on purpose, so
    // that looking it up tests an absent field.
    const RawJson r = row(R"({"n":3,"t":"2.5","g":"1,500.00","bad":"abc","nul":null,
        "d":"2024-03-05","dt":"2024-03-05 14:07:00","iso":"2024-03-05T14:07:00","slash":"05/03/2024","blank":"  "})");
    // A number, a numeric text and a text with grouping commas all give their value; a text that
    // is no number, a null and an absent key all give 0 instead of an error.
    EXPECT_EQ(reportkit::number(r, u"n"), 3);
    EXPECT_EQ(reportkit::number(r, u"t"), 2.5);
    EXPECT_EQ(reportkit::number(r, u"g"), 1500);
    EXPECT_EQ(reportkit::number(r, u"bad"), 0);
    EXPECT_EQ(reportkit::number(r, u"nul"), 0);
    EXPECT_EQ(reportkit::number(r, u"missing"), 0);

    // Amounts written as plain digits (read straight from the answer's bytes) and in
    // every other form agree to the bit, the sign of a zero included.
    const struct {
        const char* json;  // the value as the server writes it
        double expected;
    } amounts[] = {
        {"450.50", 450.5},           {"\"450.50\"", 450.5},     {"-12.345", -12.345},
        {"\"007.50\"", 7.5},         {"\"-0.00\"", -0.0},        {"-0", 0.0},
        {"0", 0.0},                  {"\"12.\"", 12},            {"\".5\"", 0.5},
        {"1e3", 1000},               {"\" 12 \"", 12},           {"\"1.0000000000000001\"", 1.0000000000000001},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"\"0.1\"", 0.1},            {"\"12\\u002e5\"", 12.5},
    };
    for (const auto& a : amounts) {
        const RawJson one = row(QByteArray("{\"v\":") + a.json + "}");
        const double v = reportkit::number(one, u"v");
        EXPECT_EQ(v, a.expected) << a.json;
        // 0.0 and -0.0 compare equal, so the check above can't tell them apart. The text "-0.00"
        // must keep its minus sign, while the bare number -0 must come out as a positive zero.
        EXPECT_EQ(std::signbit(v), std::signbit(a.expected)) << a.json;
    }

    // A date without a time gets 00:00 when a time is asked for. "05/03/2024" is not in a form the
    // reader takes, so both formats hand it back as it came; blank and absent values show N/A.
    const struct {
        const char16_t* key;
        QString date, dateTime;
    } dates[] = {
        {u"d", QStringLiteral("05-03-2024"), QStringLiteral("05-03-2024 00:00")},
        {u"dt", QStringLiteral("05-03-2024"), QStringLiteral("05-03-2024 14:07")},
        {u"iso", QStringLiteral("05-03-2024"), QStringLiteral("05-03-2024 14:07")},
        {u"slash", QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024")},
        {u"blank", QStringLiteral("N/A"), QStringLiteral("N/A")},
        {u"missing", QStringLiteral("N/A"), QStringLiteral("N/A")},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(reportkit::formatDate(r.value(d.key)), d.date) << QString::fromUtf16(d.key).toStdString();
        EXPECT_EQ(reportkit::formatDateTime(r.value(d.key)), d.dateTime) << QString::fromUtf16(d.key).toStdString();
    }

    // Half away from zero, not the printf rounding to even.
    EXPECT_EQ(reportkit::fixed(2.5, 0), QStringLiteral("3"));
    // Rounding to even would give -2 here and 2 for the line above.
    EXPECT_EQ(reportkit::fixed(-2.5, 0), QStringLiteral("-3"));
    // The double nearest to 1.005 is slightly less than 1.005, so rounding its stored value would
    // give 1.00. The expected 1.01 follows the decimal digits a reader sees.
    EXPECT_EQ(reportkit::fixed(1.005, 2), QStringLiteral("1.01"));
    EXPECT_EQ(reportkit::fixed(0.1 + 0.2, 2), QStringLiteral("0.30"));
    // A quantity shows only the decimals it needs: none for 5, one for 4.5, two for 4.25.
    EXPECT_EQ(reportkit::quantity(5), QStringLiteral("5"));
    EXPECT_EQ(reportkit::quantity(4.5), QStringLiteral("4.5"));
    EXPECT_EQ(reportkit::quantity(4.25), QStringLiteral("4.25"));
}

// The cells' dates as the full ISO reader writes them: the hand reader of the
// plain stamps must give the same text in every zone, also on days the clocks
// change (a skipped hour, a skipped midnight).
QString byFullReader(const QString& text, bool withTime) {
    // Blank text has to be caught before the reader, or it would fall through to the raw-text
    // return below and give an empty cell.
    if (text.trimmed().isEmpty()) return QStringLiteral("N/A");
    // Holds nothing when the text is not a stamp the full reader accepts.
    const auto dt = reportkit::readDateTime(text);
    // A text that can't be read and a moment that formats to nothing both leave this empty, and
    // both then fall back to the text itself. Only the date and time form trims that text; the
    // date form returns it with its blanks, and the comparison expects the same difference from
    // the hand reader.
    const QString written =
        dt ? dt->toString(withTime ? QStringLiteral("dd-MM-yyyy HH:mm") : QStringLiteral("dd-MM-yyyy")) : QString();
    // A time the clocks skipped reads as no moment: the cell keeps the text as
    // it came (it was once an empty cell).
    if (written.isEmpty()) return withTime ? text.trimmed() : text;
    return written;
}

TEST(ReportKit, DatesReadByHandAsTheFullReaderReadsThem) {
    // Besides plain stamps the list holds local times that some zone skipped (02:30 on 31 March
    // 2024 in Berlin, midnight on 4 November 2018 in Sao Paulo, all of 30 December 2011 in Apia),
    // impossible dates and times such as 2023-02-29 and 23:60, stamps with an offset or a
    // fraction, other separators and digits outside ASCII. The hand reader must agree with the
    // full one on each of them, not just on the stamps it can read.
    const QStringList texts = {
        "2024-03-05", "2024-03-05 14:07:00", "2024-03-05T14:07:00", "2024-03-05 14:07", " 2024-03-05T14:07 ",
        "2024-03-31 02:30:00", "2024-03-31T02:30", "2024-10-27 02:30:00", "2018-11-04", "2018-11-04 00:30:00",
        "2024-02-29", "2023-02-29", "2024-13-01", "2024-04-31 10:00:00", "2024-03-05 24:00:00", "2024-03-05 23:60:00",
        "2024-03-05 10:00:60", "2024-03-05T14:07:00Z", "2024-03-05T14:07:00+05:30", "2024-03-05T14:07:00.250",
        "2024-03-05 14:07:00.5", "0999-01-01", "2024-3-5", "2024/03/05", "2024-03-05x14:07", "2024-03-05 14-07-00",
        "2024-03-05T14:07:00 ", "05-03-2024", "2011-12-30", "2011-12-30 12:00:00", "2011-12-31 00:00", "", "   ", "N/A", "٢٠٢٤-٠٣-٠٥",
    };
    // TZ belongs to the whole process, so its value is kept here and put back at the end;
    // otherwise later tests would run in the last zone set.
    const QByteArray before = qgetenv("TZ");
    // UTC and Kolkata have no clock change on the listed days, Berlin skips an hour, Sao Paulo a
    // midnight and Apia a whole day.
    for (const char* zone : {"UTC", "Asia/Kolkata", "Europe/Berlin", "America/Sao_Paulo", "Pacific/Apia"}) {
        qputenv("TZ", zone);
        // The C library keeps its zone data until told to read TZ again, so each change of the
        // variable needs this call.
        tzset();
        for (const QString& t : texts) {
            // The text goes into the JSON without escaping, which works as long as no entry holds
            // a quote or a backslash.
            const RawJson v = row(QStringLiteral(R"({"d":"%1"})").arg(t).toUtf8()).value(u"d");
            EXPECT_EQ(reportkit::formatDate(v), byFullReader(t, false)) << zone << " " << t.toStdString();
            EXPECT_EQ(reportkit::formatDateTime(v), byFullReader(t, true)) << zone << " " << t.toStdString();
        }
    }
    // The zone really changed under the readers: Berlin skips 02:30 on 31 March
    // 2024, so that time is not read as written there.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    EXPECT_NE(reportkit::formatDateTime(row(R"({"d":"2024-03-31 02:30:00"})").value(u"d")), "31-03-2024 02:30");
    // A skipped day keeps its text instead of an empty cell.
    qputenv("TZ", "Pacific/Apia");
    tzset();
    EXPECT_EQ(reportkit::formatDate(row(R"({"d":"2011-12-30"})").value(u"d")), "2011-12-30");
    // A null value means TZ was not set at all, which differs from set but empty, so in that case
    // the variable is removed.
    if (before.isNull()) qunsetenv("TZ"); else qputenv("TZ", before);
    tzset();
}

// Builds a report whose rows can be told from their number: row 3 is bill BR01/2024-25/0003 for
// "Client 3" with the amount 30.50. The totals line is fixed text, not a sum of the rows, so it
// stays the same for any row count.
ReportPdf longReport(int rows) {
    ReportPdf doc;
    doc.shopName = QStringLiteral("Quenby's Demo Laundry");
    doc.title = QStringLiteral("All Bills Summary Report");
    doc.period = QStringLiteral("Date: 01-05-2024 to 31-05-2024");
    doc.headers = {QStringLiteral("S.No"), QStringLiteral("Bill No"), QStringLiteral("Client Name"), QStringLiteral("Total Amt")};
    // One flag for each heading, in the same order: here the first and last columns hold numbers.
    doc.numberColumns = {true, false, false, true};
    for (int i = 1; i <= rows; ++i)
        doc.rows.append({QString::number(i), QStringLiteral("BR01/2024-25/%1").arg(i, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Client %1").arg(i), QStringLiteral("%1.50").arg(i * 10)});
    doc.totals = {QStringLiteral("Total Quantity: 5    Total Delivered Qty: 2    Total Amount: Rs.1234.50")};
    return doc;
}

TEST(ReportPdfBuilder, LongTableRepeatsItsHeadingsAndNumbersEveryPage) {
    const auto bytes = buildReportPdf(longReport(120));
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    const testsupport::PdfRead pdf = testsupport::readPdfBytes(bytes.value());
    // Three pages or more guarantee a middle page, one that is neither first nor last, for the
    // heading and credit checks.
    ASSERT_GE(pdf.pageCount, 3);
    // The loop and the look at the last page index this list by page number, so a mismatch has to
    // stop the test here.
    ASSERT_EQ(pdf.pages.size(), pdf.pageCount);
    for (int p = 0; p < pdf.pageCount; ++p) {
        const QString& page = pdf.pages[p];
        EXPECT_TRUE(page.contains(QStringLiteral("Client Name"))) << "headings missing on page " << p + 1;
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pdf.pageCount))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Generated by"))) << "credit line missing on page " << p + 1;
        // The title block is on the first page only.
        EXPECT_EQ(page.contains(QStringLiteral("All Bills Summary Report")), p == 0);
        // Comparing with p == 0 checks both sides at once: present on the first page, absent on
        // each later one.
        EXPECT_EQ(page.contains(QStringLiteral("Date: 01-05-2024 to 31-05-2024")), p == 0);
    }
    EXPECT_TRUE(pdf.pages[0].contains(QStringLiteral("Quenby's Demo Laundry")));
    // Every row is there once, and the totals close the last page.
    const QString all = pdf.all();
    // The blank after the number matters: without it "Client 1" would also match "Client 10" and
    // "Client 120". A count of one shows that a page break neither drops nor repeats the row.
    for (int i : {1, 60, 120}) EXPECT_EQ(all.count(QStringLiteral("Client %1 ").arg(i)), 1) << i;
    EXPECT_TRUE(pdf.pages.last().contains(QStringLiteral("Total Amount: Rs.1234.50")));
}

TEST(ReportPdfBuilder, ShortReportWithoutShopOrLogoAndLandscape) {
    // Ten rows are few enough for a single page even at landscape height, which the page count
    // below relies on.
    ReportPdf doc = longReport(10);
    doc.shopName.clear();
    doc.orientation = ReportPdf::Orientation::Landscape;
    doc.totals.clear();
    const auto bytes = buildReportPdf(doc);
    ASSERT_TRUE(bytes);
    const testsupport::PdfRead pdf = testsupport::readPdfBytes(bytes.value());
    ASSERT_EQ(pdf.pageCount, 1);
    EXPECT_TRUE(pdf.pages[0].contains(QStringLiteral("Page 1 of 1")));
    EXPECT_FALSE(pdf.pages[0].contains(QStringLiteral("Total Amount")));
    // The title is the first text of the page: no room kept for a logo or a shop name.
    EXPECT_TRUE(pdf.pages[0].trimmed().startsWith(QStringLiteral("All Bills Summary Report"))) << pdf.pages[0].left(200).toStdString();
    // pdfinfo reads from a path, so the bytes go to a file in a folder that is removed when the
    // test ends.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("l.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.value());
    // Closing writes out what is still buffered; pdfinfo might otherwise see a shortened file.
    f.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {f.fileName()});
    // This also fails when pdfinfo can't be started, so the tool has to be installed where the
    // tests run.
    ASSERT_TRUE(info.waitForFinished(30000));
    // A landscape page: wider than high.
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // pdfinfo prints width before height, in points, and the two captures keep that order.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
    // The long side of an A4 sheet, 297 mm at 72 points to the inch, with a point of slack for
    // rounding.
    EXPECT_NEAR(m.captured(1).toDouble(), 841.89, 1.0);
}

// The words of the totals box as poppler's pdftohtml sees them, each with
// its weight ("*" before a bold one).
QStringList totalsWords(const ReportPdf& doc) {
    const auto bytes = buildReportPdf(doc);
    // An ASSERT can't be used in a function that returns a value, so a failed build is recorded
    // here and the empty list returned next makes the caller's comparison fail too.
    EXPECT_TRUE(bytes) << bytes.error().toStdString();
    if (!bytes) return {};
    QStringList words;
    // Turns on at the first run that holds "Total" and stays on until the credit line. Text ahead
    // of the totals box must therefore not contain that word, or table cells would be taken in as
    // well.
    bool inTotals = false;
    for (const testsupport::PdfRun& run : testsupport::readPdfLooksBytes(bytes.value())) {
        if (run.text.contains(QStringLiteral("Generated by"))) break;
        inTotals = inTotals || run.text.contains(QStringLiteral("Total"));
        if (!inTotals) continue;
        // Weight belongs to a run but is noted on each word, so a bold run "Total Clients:" gives
        // "*Total" and "*Clients:". The result does not depend on how the PDF splits its text into
        // runs between words.
        for (const QString& w : run.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words << (run.bold ? QStringLiteral("*") : QString()) + w;
    }
    return words;
}

TEST(ReportPdfBuilder, TotalsCaptionsAreBoldAndTheirFiguresPlainWhenAsked) {
    struct Case {
        const char* name;
        bool plainFigures;
        // Lines for the left and the right of the box. A tab separates two caption and figure
        // pairs within one line.
        QStringList totals, right;
        QStringList words;
    } const cases[] = {
        {"every total bold as written (the default)",
         false,
         {"Total Clients: 3"},
         {"Total Amount: Rs.61.50"},
         {"*Total", "*Clients:", "*3", "*Total", "*Amount:", "*Rs.61.50"}},
        {"two pairs of a line",
         true,
         {"Total Bill Amt: 113000.00\tTotal Paid Amt: 45765.00"},
         {},
         {"*Total", "*Bill", "*Amt:", "113000.00", "*Total", "*Paid", "*Amt:", "45765.00"}},
        {"pairs at the box's right",
         true,
         {QString()},
         {"Total Qty: 5\tGrand Total: 7198.00"},
         {"*Total", "*Qty:", "5", "*Grand", "*Total:", "7198.00"}},
    };
    for (const Case& c : cases) {
        ReportPdf doc = longReport(3);
        // longReport heads this column "Total Amt", which would start the word collection at the
        // table instead of the box.
        doc.headers[3] = QStringLiteral("Amount");  // the totals box holds the first "Total"
        // With this off the figures are bold like their captions; with it on, the text after each
        // caption's colon is plain, for each pair of the line and on either side.
        doc.totalsPlainFigures = c.plainFigures;
        doc.totals = c.totals;
        doc.totalsRight = c.right;
        EXPECT_EQ(totalsWords(doc), c.words) << c.name;
    }
}

TEST(ReportWorkbook, CellsKeepTheirKindAndLook) {
    SheetSpec sheet;
    sheet.headers = {QStringLiteral("S.No"), QStringLiteral("Client Name"), QStringLiteral("Total Amt")};
    // Looks are kept once in the sheet and cells refer to them by index, so a look has to be named
    // before the cells that use it.
    const int total = sheet.lookIndex(CellLook{true, QStringLiteral("#E8F0FE"), QString()});
    const int money = sheet.lookIndex(CellLook{true, QStringLiteral("#E8F0FE"), QStringLiteral("#,##0.00")});
    // Asking for an equal look again gives back the first index instead of adding a second one.
    EXPECT_EQ(sheet.lookIndex(CellLook{true, QStringLiteral("#E8F0FE"), QString()}), total);
    // Two of the texts are ones a spreadsheet could reinterpret: one begins with an equals sign
    // and "0042" would lose its zeros as a number. Both are made as text cells and must come back
    // as text.
    sheet.rows = {
        {SheetCell::numberCell(1), SheetCell::textCell(QStringLiteral("=HYPERLINK(\"http://x\")")), SheetCell::numberCell(1234.5)},
        {SheetCell::numberCell(2), SheetCell::textCell(QStringLiteral("0042")), SheetCell::numberCell(0)},
        {SheetCell::textCell(QStringLiteral("TOTAL"), total), SheetCell::textCell(QString(), total),
         SheetCell::numberCell(1234.5, money)},
    };
    const auto bytes = buildWorkbook(sheet);
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.value());
    f.close();
    const QJsonArray rows = testsupport::readWorkbookLooks(path);
    // The heading row and three data rows. The lookups below index without a check, so the count
    // is asserted first.
    ASSERT_EQ(rows.size(), 4);
    // Row 0 is the headings, so the first data row is row 1. In the objects read back, "v" is the
    // value, "t" the kind of cell and "fmt" its number format.
    auto cell = [&](int r, int c) { return rows[r].toArray()[c].toObject(); };
    EXPECT_EQ(cell(0, 1)["v"].toString(), QStringLiteral("Client Name"));
    EXPECT_EQ(cell(1, 0)["t"].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(1, 1)["t"].toString(), QStringLiteral("s"));  // never a formula
    EXPECT_EQ(cell(1, 1)["v"].toString(), QStringLiteral("=HYPERLINK(\"http://x\")"));
    EXPECT_EQ(cell(1, 2)["v"].toDouble(), 1234.5);
    EXPECT_EQ(cell(2, 1)["v"].toString(), QStringLiteral("0042"));
    EXPECT_TRUE(cell(3, 0)["bold"].toBool());
    // The fill comes back without the # it was given with, and its letter case is evened out
    // before comparing.
    EXPECT_EQ(cell(3, 0)["fill"].toString().toUpper(), QStringLiteral("E8F0FE"));
    EXPECT_EQ(cell(3, 2)["fmt"].toString(), QStringLiteral("#,##0.00"));
    // A cell made without a look must not pick up the bold of the totals row.
    EXPECT_FALSE(cell(1, 2)["bold"].toBool());
}

// A sheet written as it is made holds only the row being filled: each row goes
// to the file when the next is added, by any of the ways a sheet maker adds
// one, and a look first named after many rows still reaches its cells. The
// file reads back cell for cell, texts that need care included.
TEST(ReportWorkbook, RowsGoToTheFileAsTheyAreMadeAndReadBackWhole) {
    struct Case {
        const char* name;
        QString text;
    };
    // There are seven texts, an odd number, while the rows alternate between two ways of adding.
    // Each text therefore goes through both: "plain" is row 0 by appendRow and row 7 by addRow.
    // Adding or removing one entry would tie each text to a single way.
    const std::vector<Case> texts = {
        {"plain", QStringLiteral("Client Name 000001")},
        {"spaces at both ends", QStringLiteral("  Kothrud ")},
        {"a line break", QStringLiteral("Flat 4\nTower B")},
        {"markup", QStringLiteral("<b>&amp;\"'")},
        {"an Indian script", QStringLiteral("नमस्ते தமிழ்")},
        {"a formula", QStringLiteral("=SUM(A1:A2)")},
        {"digits", QStringLiteral("007")},
    };
    constexpr int kRows = 2000;
    qsizetype mostHeld = 0;
    // The callback fills the sheet while writeWorkbook runs, so the locals it captures by
    // reference are still alive and the largest row count can be read afterwards.
    const auto bytes = writeWorkbook([&](SheetSpec& sheet) {
        sheet.name = QStringLiteral("Clients");
        sheet.headers = {QStringLiteral("S.No"), QStringLiteral("Text"), QStringLiteral("Amount")};
        for (int i = 0; i < kRows; ++i) {
            const QString& text = texts[size_t(i) % texts.size()].text;
            if (i % 2)
                sheet.addRow() << SheetCell::numberCell(i + 1) << SheetCell::textCell(text) << SheetCell::numberCell(i * 0.5);
            else
                sheet.appendRow({SheetCell::numberCell(i + 1), SheetCell::textCell(text), SheetCell::numberCell(i * 0.5)});
            // Measured right after each row is added, when the most rows are held. If rows were
            // kept until the end this would reach 2000.
            mostHeld = std::max(mostHeld, sheet.rows.size());
        }
        // A row without cells still takes its place in the sheet, so the totals land one row
        // further down.
        sheet.appendRow({});
        // Named only after all the plain rows have been added, so a writer that fixed its looks at
        // the start would miss it.
        const int total = sheet.lookIndex(CellLook{true, QStringLiteral("#E8F0FE"), QStringLiteral("#,##0.00")});
        sheet.addRow() << SheetCell::textCell(QStringLiteral("TOTAL"), total) << SheetCell::textCell(QString(), total)
                       << SheetCell::numberCell(12.5, total);
    });
    EXPECT_EQ(mostHeld, 1);
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.value());
    f.close();
    const QJsonArray rows = testsupport::readWorkbookLooks(path);
    // The headings, the empty row and the totals come on top of the 2000 rows.
    ASSERT_EQ(rows.size(), kRows + 3);
    auto cell = [&](int r, int c) { return rows[r].toArray()[c].toObject(); };
    EXPECT_EQ(cell(0, 2)["v"].toString(), QStringLiteral("Amount"));
    // The text for a row is found by the same remainder as when it was written, and i + 1 steps
    // over the headings. The ASSERTs stop at the first wrong row instead of reporting thousands.
    for (int i = 0; i < kRows; ++i) {
        const Case& c = texts[size_t(i) % texts.size()];
        ASSERT_EQ(cell(i + 1, 0)["v"].toDouble(), i + 1) << i;
        ASSERT_EQ(cell(i + 1, 1)["t"].toString(), QStringLiteral("s")) << c.name;
        ASSERT_EQ(cell(i + 1, 1)["v"].toString(), c.text) << c.name;
        // Multiples of one half are exact in a double, so no tolerance is needed.
        ASSERT_EQ(cell(i + 1, 2)["v"].toDouble(), i * 0.5) << i;
        ASSERT_FALSE(cell(i + 1, 1)["bold"].toBool()) << i;
    }
    EXPECT_TRUE(cell(kRows + 1, 0)["v"].isNull());
    EXPECT_EQ(cell(kRows + 2, 0)["v"].toString(), QStringLiteral("TOTAL"));
    EXPECT_TRUE(cell(kRows + 2, 1)["bold"].toBool());
    EXPECT_EQ(cell(kRows + 2, 2)["fill"].toString().toUpper(), QStringLiteral("E8F0FE"));
    EXPECT_EQ(cell(kRows + 2, 2)["fmt"].toString(), QStringLiteral("#,##0.00"));
}

// libxlsxwriter is loaded with the first workbook: without it the export fails
// with a reason that names the library and the package to install, and writes
// again once it can be loaded.
TEST(ReportWorkbook, WithoutItsLibraryFailsNamingWhatToInstall) {
    // The same sheet is built twice, so a failed attempt must leave its rows and headings usable
    // for the next one.
    SheetSpec sheet;
    sheet.headers = {QStringLiteral("S.No")};
    sheet.addRow() << SheetCell::numberCell(1);
    setXlsxLibraryForTesting("libpellomar-absent-xlsxwriter.so.4");
    const auto missing = buildWorkbook(sheet);
    // Put back before the first assertion: an ASSERT leaves the test at once, and the absent name
    // would then stay set for the workbook tests that follow.
    setXlsxLibraryForTesting({});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(QStringLiteral("libpellomar-absent-xlsxwriter.so.4")))
        << missing.error().toStdString();
    EXPECT_TRUE(missing.error().contains(QStringLiteral("libxlsxwriter4 package"))) << missing.error().toStdString();
    const auto bytes = buildWorkbook(sheet);
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    // An xlsx file is a zip archive, and those begin with the letters PK.
    EXPECT_TRUE(bytes.value().startsWith("PK"));
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
