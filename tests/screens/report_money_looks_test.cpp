// How the money reports look, read from the real widgets and files: the
// Paid Bills' paid amount coloured by its row's total, cells of several
// lines in Paid Bills and GST (one line elsewhere), GST's alternating rows
// and fixed table body, the "More filters" pairs, and the PDF totals'
// bold captions over plain figures as poppler reads them.
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include "peer_readers.h"
#include "report_hub_fixture.h"
#include "reports/report_advance_remains.h"
#include "reports/report_advance_spend.h"
#include "reports/report_bills_paid.h"
#include "reports/report_expenses.h"
#include "reports/report_gst.h"
#include "reports/report_pend_paid.h"
#include "reports/report_pending_amt.h"
#include "reports/report_summary.h"
#include "shell/theme.h"

namespace TEST_FILE_SCOPE {

namespace {

using app::ReportFrame;
using testsupport::Answer;

const QString kPaidPath = app::ReportBillsPaidScreen::kPath;
const QString kGstPath = app::ReportGstScreen::kPath;
const QString kPendingPath = app::ReportPendingAmtScreen::kPath;

// Eight words that overrun two lines of a name column, so the wrapped text has to be cut; the
// spaces give the wrapping its places to break.
const QString kLongName =
    QStringLiteral("Venkataraman Subramaniam Krishnamurthy Raghavendra Narayanaswamy Padmanabhan Ramachandran Iyer");
// Six bill numbers, more than four lines of the Bill No column hold, so the last line shown ends
// with an ellipsis.
const QString kLongBillNo = QStringLiteral(
    "BR01/2024-25/0001 BR01/2024-25/0002 BR01/2024-25/0003 BR01/2024-25/0004 BR01/2024-25/0005 "
    "BR01/2024-25/0006");

// The values go into the JSON as they are, without escaping, so they must hold no quote or
// backslash. The markers are filled in the order bill number, client, total, paid, which is not
// the order of the parameters.
QString payment(const QString& grand, const QString& paid, const QString& client = QStringLiteral("Asha"),
                const QString& billNo = QStringLiteral("BR01/2024-25/0001")) {
    return QStringLiteral(R"({"paid_date":"2024-04-01","paid_time":"10:00:00","bill_no":"%1","c_name":"%2",)"
                          R"("grand_amt":"%3","paid_amt":"%4","mode_of_payment":"Cash","bill_type":"Dry Clean"})")
        .arg(billNo, client, grand, paid);
}

// totalCount equals the rows given and hasMore is false, so the answer describes a list that is
// complete in one page. The two arg() calls run one after the other, so a row must not itself hold
// a marker such as %2.
Answer payments(const QStringList& rows) {
    return Answer::json(QStringLiteral(R"({"status":"success","payments":[%1],"totalCount":%2,"hasMore":false})")
                            .arg(rows.join(QLatin1Char(',')))
                            .arg(rows.size())
                            .toUtf8());
}

// The delivered day is i % 28 + 1, which stays within 1 to 28 and so is a valid date for any i
// from 0 up: 1 gives 02, 28 gives 01, 40 gives 13. The bill number is i padded to four digits. The
// amounts agree with each other: 100 + 9 + 9 = 118.
QString gstBill(int i, const QString& client = QStringLiteral("Asha")) {
    return QStringLiteral(R"({"bill_date":"2024-05-01","deliv_date":"2024-05-02","delivered_date":"2024-05-%1",)"
                          R"("bill_no":"BR01/2024-25/%2","c_name":"%3","tot_qty":"2","bill_amt":"100",)"
                          R"("s_gst_amt":"9","c_gst_amt":"9","grand_amt":"118","bill_type":"Washing"})")
        .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
        .arg(i, 4, 10, QLatin1Char('0'))
        .arg(client);
}

Answer gstBills(const QStringList& rows) {
    return Answer::json(
        QStringLiteral(R"({"status":"success","bills":[%1]})").arg(rows.join(QLatin1Char(','))).toUtf8());
}

// The amount is fixed at 150, which the PDF test relies on when it expects Rs.150.00 for one
// client.
QString pendingRow(const QString& client) {
    return QStringLiteral(R"({"date":"2024-05-10","c_name":"%1","c_mobileno":"9876543210","pend_amt":"150"})")
        .arg(client);
}

// The title must match exactly; -1 means that the report has no such column. Looking the column up
// by its heading keeps the tests independent of the column order.
int columnOf(ReportFrame* s, const QString& title) {
    const QList<app::RowColumn>& cols = s->table()->rows()->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols.at(c).title == title) return c;
    return -1;
}

// The pixels of `area` within `tolerance` of `colour` in each channel.
int pixelsNear(const QImage& img, const QRect& area, const QColor& colour, int tolerance = 40) {
    int n = 0;
    // The area is clamped to the picture, so a cell that lies partly outside the viewport counts
    // just its visible pixels, and one wholly outside counts 0.
    for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Glyph edges are blended with the row's fill, so few pixels carry the exact text
            // colour. A pixel counts when red, green and blue each lie within the tolerance.
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The height from the first to the last pixel row of a cell that holds ink (text).
int inkHeight(const QImage& img, const QRect& cell) {
    // -1 marks that no ink has been found yet; it is still there at the end for an empty cell,
    // which then yields 0.
    int top = -1, bottom = -1;
    // The cell's outermost pixels are left out so that a line drawn along its edge is not taken
    // for text. The cell must lie inside the picture, as nothing is clamped here.
    for (int y = cell.top() + 1; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 1; x < cell.right() - 1; ++x)
            if (img.pixelColor(x, y).lightness() < 150) {
                if (top < 0) top = y;
                bottom = y;
                // One dark pixel is enough for a row, so this leaves the inner loop and goes on
                // with the next y; bottom thus ends at the last row with ink.
                break;
            }
    // Both ends count: ink from row 10 to row 25 is 16 pixels high. Gaps between lines of text are
    // part of the height.
    return top < 0 ? 0 : bottom - top + 1;
}

// The picture is of the viewport alone, without the header, so the rectangles from visualRect()
// can be used on it directly. That holds at a device pixel ratio of 1, where one widget unit is
// one image pixel.
QImage shot(ReportFrame* s) {
    s->table()->viewport()->repaint();
    return s->table()->viewport()->grab().toImage();
}

class MoneyReportLooks : public testsupport::ReportTabTest {
protected:
    // Finds the tab by its title, so the tests don't depend on the tab order. The result can be
    // null, and the tests assert on it before they use it.
    ReportFrame* openTab(const QString& label) {
        ReportFrame* s = open(int(app::ReportsScreen::tabTitles().indexOf(label)));
        // Column widths, and with them the wrapping, depend on the window's size, so each tab
        // starts from the same one. This also undoes a taller size set earlier in the same test.
        if (s) frame->resize(1300, 1000);
        return s;
    }
    // The totals box's words of a PDF, each with a "*" before it when bold; the box
    // starts with "Total" and `second`.
    static QStringList totalsWords(const QString& path, const QString& second) {
        QStringList words;
        for (const testsupport::PdfRun& run : testsupport::readPdfLooks(path)) {
            // Reading ends at the first run with the foot's text, so the last words collected are
            // those just above it.
            if (run.text.contains(QStringLiteral("Generated by"))) break;
            // Runs are split into single words, so the comparison doesn't depend on how the reader
            // groups text into runs; each word takes the boldness of its run.
            for (const QString& w : run.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                words << (run.bold ? QStringLiteral("*") : QString()) + w;
        }
        // The box is the last thing above the page's foot.
        for (qsizetype i = words.size() - 2; i >= 0; --i)
            if (words[i] == QLatin1String("*Total") && words[i + 1] == QLatin1Char('*') + second) return words.mid(i);
        // Reached when no bold "Total" is followed by a bold `second`. All the words are returned,
        // so the failed comparison prints what the page held. The search above needs `second`
        // because the box can hold "Total" more than once, as in "Total Bill Amt" and "Total Paid
        // Amt".
        return words;
    }
    // The notice holds the saved file's path after its first line break; everything behind that
    // break is taken.
    static QString savedPath(const app::Notice& n) { return n.message.section(QLatin1Char('\n'), 1); }
};

}  // namespace

TEST_F(MoneyReportLooks, PaidAmountIsOrangeOnceItReachesTheBillsTotalAndGreenBelowIt) {
    // The rows stand for equal, below, above, just below with a thousands comma, and an unreadable
    // total. The fourth guards the comma: were "1,000.00" read as 0 or 1, the paid 999.99 would
    // reach it and turn orange.
    server.on(kPaidPath, payments({payment("100.00", "100.00"), payment("100.00", "40.50"), payment("100.00", "150.00"),
                                   payment("1,000.00", "999.99"), payment("abc", "0")}));
    ReportFrame* s = openTab(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 5);
    const int paid = columnOf(s, QStringLiteral("Paid Amt"));
    const int total = columnOf(s, QStringLiteral("Total Amt"));
    const QImage img = shot(s);
    const QColor orange = app::theme::kWarning, green = app::theme::kSuccess;
    // A total that reads as no number counts 0: a paid 0 reaches it.
    const QList<QColor> wanted{orange, green, orange, green, orange};
    for (int r = 0; r < wanted.size(); ++r) {
        // The colour is checked twice: here as the table reports it for the cell, and below in the
        // painted pixels, which would also show a colour that is set but not drawn.
        EXPECT_EQ(colourOf(s, r, paid), wanted[r]) << "row " << r;
        const QRect cell = s->table()->visualRect(s->table()->rows()->index(r, paid));
        const QColor other = wanted[r] == orange ? green : orange;
        // More than 10 pixels are asked for, so a few stray ones can't pass as text, while the
        // other colour must be absent altogether.
        EXPECT_GT(pixelsNear(img, cell, wanted[r]), 10) << "row " << r;
        EXPECT_EQ(pixelsNear(img, cell, other), 0) << "row " << r;
        // The bill's total beside it keeps the table's text colour.
        const QRect totalCell = s->table()->visualRect(s->table()->rows()->index(r, total));
        // Neither count can be negative, so a sum of 0 means that both colours are absent.
        EXPECT_EQ(pixelsNear(img, totalCell, orange) + pixelsNear(img, totalCell, green), 0) << "row " << r;
    }
}

TEST_F(MoneyReportLooks, CellsWrapOverTheirLinesInPaidBillsAndGstAndStayOneLineElsewhere) {
    // In each case row 0 carries the long text and row 1 a short one, so one table shows both the
    // grown and the plain row height.
    struct Case {
        const char* name;
        QString tab, path;
        Answer answer;
        QString column;
        int lines;
        bool cut;  // the last line ends with an ellipsis
    } const cases[] = {
        {"Paid Bills' client name: two lines", "Paid Bills", kPaidPath,
         payments({payment("100", "50", kLongName), payment("100", "50")}), "Client Name", 2, true},
        {"Paid Bills' bill number: four lines", "Paid Bills", kPaidPath,
         payments({payment("100", "50", "Asha", kLongBillNo), payment("100", "50")}), "Bill No", 4, true},
        {"Paid Bills' bill number of two lines, whole", "Paid Bills", kPaidPath,
         payments({payment("100", "50", "Asha", "BR01/2024-25/0001 BR01/2024-25/0002"), payment("100", "50")}),
         "Bill No", 2, false},
        {"GST's client name: two lines", "GST", kGstPath, gstBills({gstBill(1, kLongName), gstBill(2)}), "Client Name",
         2, true},
        {"Pendings' client name: one line", "Pendings", kPendingPath,
         Answer::json(QStringLiteral(R"({"status":"success","pendings":[%1,%2]})")
                          .arg(pendingRow(kLongName), pendingRow("Asha"))
                          .toUtf8()),
         "Client Name", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(c.path, c.answer);
        ReportFrame* s = openTab(c.tab);
        ASSERT_NE(s, nullptr);
        // The GST tests that load rows pick a bill type before show(); here it is "All", so the
        // type doesn't narrow the rows.
        if (c.tab == QLatin1String("GST")) pickChoice(s, app::billreports::kBillType, QStringLiteral("All"));
        show(s);
        ASSERT_EQ(s->table()->rowCount(), 2);
        const int col = columnOf(s, c.column);
        ASSERT_GE(col, 0);
        const QStringList lines = s->table()->cellLines(0, col);
        // This has to be an ASSERT: the checks below take the last line, which an empty list
        // doesn't have.
        ASSERT_EQ(lines.size(), c.lines) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.cut) << lines.join(QLatin1Char('|')).toStdString();
        // A line break takes the place of a space, so joining the lines with spaces must give back
        // the cell's full text when nothing was cut.
        if (!c.cut) EXPECT_EQ(lines.join(QLatin1Char(' ')), s->table()->text(0, col));
        // The row grows by its lines; a row of short texts keeps one line's height.
        const int one = s->table()->verticalHeader()->defaultSectionSize();
        const QFontMetrics fm(s->table()->font());
        // Extra lines add the font's line spacing and no further padding: a cell of four lines is
        // the one-line height plus three spacings.
        EXPECT_EQ(s->table()->rowHeight(0), one + fm.lineSpacing() * (c.lines - 1));
        EXPECT_EQ(s->table()->rowHeight(1), one);
        // As drawn: the text's ink spans the lines, each within the column.
        const QImage img = shot(s);
        const QRect cell = s->table()->visualRect(s->table()->rows()->index(0, col));
        const int ink = inkHeight(img, cell);
        // The ink must reach into the last line but not beyond it. With a line spacing of 15 and
        // two lines, the height has to be over 15 and under 32. Text painted on one line would
        // fail the lower bound even if cellLines() reported two.
        EXPECT_GT(ink, fm.lineSpacing() * (c.lines - 1)) << ink;
        EXPECT_LT(ink, fm.lineSpacing() * c.lines + 2) << ink;
        // Each line is measured in the table's own font, as a different one would give other
        // widths.
        for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), cell.width()) << line.toStdString();
    }
}

TEST_F(MoneyReportLooks, GstRowsAlternateFromLightGreyAndItsTableBodyStays420High) {
    QStringList rows;
    // Forty rows are more than a body of 420 pixels can show, which the scroll bar check below
    // needs.
    for (int i = 1; i <= 40; ++i) rows << gstBill(i);
    server.on(kGstPath, gstBills(rows));
    ReportFrame* s = openTab(QStringLiteral("GST"));
    ASSERT_NE(s, nullptr);
    pickChoice(s, app::billreports::kBillType, QStringLiteral("Washing"));
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 40);
    // The height settles once the layout has run, so it is waited for and not read at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->table()->viewport()->height() == 420; }))
        << s->table()->viewport()->height();
    // The body holds its height whatever the window's, and scrolls its rows.
    frame->resize(1300, 1300);
    // A height that must not change gives nothing to wait for, so the events of the resize are
    // given time to run before it is read again.
    testsupport::pump(50);
    EXPECT_EQ(s->table()->viewport()->height(), 420);
    EXPECT_GT(s->table()->verticalScrollBar()->maximum(), 0);
    // The totals follow the table at once; the room left stays below them.
    const int tableBottom = s->table()->mapTo(s, QPoint(0, s->table()->height())).y();
    // Both edges are mapped to the report's own coordinates, as the table and the footer may have
    // different parents. The footer must then start 0 to 29 pixels below the table.
    const int footerTop = s->footer()->mapTo(s, QPoint(0, 0)).y();
    EXPECT_GE(footerTop, tableBottom);
    EXPECT_LT(footerTop, tableBottom + 30);
    // The first row light grey, then white, and on in turn; the fill under the cells' texts.
    const QImage img = shot(s);
    for (int r = 0; r < 4; ++r) {
        const QRect cell = s->table()->visualRect(s->table()->rows()->index(r, 0));
        // Three pixels in from the corner is past the cell's border and short of its text, so the
        // pixel shows the plain fill.
        const QColor fill = img.pixelColor(cell.topLeft() + QPoint(3, 3));
        EXPECT_EQ(fill, r % 2 ? QColor(Qt::white) : QColor(0xFFF5F5F5))
            << "row " << r << " " << fill.name().toStdString();
    }

    // The other reports keep white rows and a table that takes the room left.
    server.on(kPendingPath, Answer::json(QStringLiteral(R"({"status":"success","pendings":[%1,%2]})")
                                             .arg(pendingRow("Asha"), pendingRow("Bala"))
                                             .toUtf8()));
    // Opening the tab sets the window back to 1000 high, so the growth to 1300 further down is a
    // real change for this table.
    ReportFrame* p = openTab(QStringLiteral("Pendings"));
    ASSERT_NE(p, nullptr);
    show(p);
    const QImage plain = shot(p);
    for (int r = 0; r < 2; ++r) {
        const QRect cell = p->table()->visualRect(p->table()->rows()->index(r, 0));
        EXPECT_EQ(plain.pixelColor(cell.topLeft() + QPoint(3, 3)), QColor(Qt::white)) << "row " << r;
    }
    // The exact height depends on the rest of the page, so the test asks just that the table
    // becomes taller with the window.
    const int before = p->table()->viewport()->height();
    frame->resize(1300, 1300);
    ASSERT_TRUE(testsupport::waitUntil([&] { return p->table()->viewport()->height() > before; }));
}

TEST_F(MoneyReportLooks, PaidBillsMoreFiltersStandAsClientMobileThenThreePairs) {
    ReportFrame* s = openTab(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    // The extra fields have to be shown first, because hidden fields have no settled place in the
    // layout.
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("clientName")->isVisible(); }));
    // The fields shown are laid out again at their polished height (a posted layout request).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Gives a field's rectangle in the report's coordinates, so fields inside different containers
    // can be compared.
    auto at = [&](const char* key) {
        QLineEdit* f = s->textField(QString::fromLatin1(key));
        return QRect(f->mapTo(s, QPoint(0, 0)), f->size());
    };
    const QRect client = at("clientName"), mobile = at("mobileNo");
    // Client and mobile each a line of their own across the card.
    EXPECT_EQ(mobile.left(), client.left());
    EXPECT_EQ(mobile.width(), client.width());
    // QRect's bottom() is the last row inside the rectangle, so a greater top means that the two
    // fields don't overlap.
    EXPECT_GT(mobile.top(), client.bottom());
    const std::pair<const char*, const char*> pairs[] = {
        {"billNo", "paymentNo"}, {"minTotalAmt", "maxTotalAmt"}, {"minPaidAmt", "maxPaidAmt"}};
    // Holds the lower edge of the line above; each pair must start below it, which fixes the order
    // of the pairs as well as their layout.
    int above = mobile.bottom();
    for (const auto& [first, second] : pairs) {
        const QRect a = at(first), b = at(second);
        EXPECT_EQ(a.top(), b.top()) << first;
        EXPECT_EQ(a.left(), client.left()) << first;
        EXPECT_GT(b.left(), a.right()) << second;
        // Each field takes at most half the card's width, with one pixel allowed for rounding.
        EXPECT_LT(a.width(), client.width() / 2 + 1) << first;
        EXPECT_GT(a.top(), above) << first;
        above = a.bottom();
    }
}

TEST_F(MoneyReportLooks, PdfTotalsHaveBoldCaptionsWithPlainFiguresInPaidBillsAndGst) {
    server.on(kPaidPath, payments({payment("100.00", "100.00"), payment("50.00", "20.00")}));
    ReportFrame* s = openTab(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    show(s);
    const app::Notice paidPdf = save(s->pdfButton(), s);
    ASSERT_EQ(paidPdf.kind, app::NoticeKind::success) << paidPdf.message.toStdString();
    // The sums are 100 + 50 = 150.00 for the bills and 100 + 20 = 120.00 paid. Captions carry the
    // "*" of bold text and figures don't.
    EXPECT_EQ(totalsWords(savedPath(paidPdf), QStringLiteral("Bill")),
              (QStringList{"*Total", "*Bill", "*Amt:", "150.00", "*Total", "*Paid", "*Amt:", "120.00"}));

    server.on(kGstPath, gstBills({gstBill(1), gstBill(2)}));
    s = openTab(QStringLiteral("GST"));
    ASSERT_NE(s, nullptr);
    pickChoice(s, app::billreports::kBillType, QStringLiteral("Washing"));
    show(s);
    const app::Notice gstPdf = save(s->pdfButton(), s);
    ASSERT_EQ(gstPdf.kind, app::NoticeKind::success) << gstPdf.message.toStdString();
    // Two equal bills double each value: quantity 4, amount 200, and 18 for each tax. Total GST is
    // 18 + 18 = 36, and the grand total 200 + 36 = 236.
    EXPECT_EQ(totalsWords(savedPath(gstPdf), QStringLiteral("Qty:")),
              (QStringList{"*Total", "*Qty:", "4", "*Bill", "*Amt:", "200.00", "*S", "*GST:", "18.00", "*C",
                           "*GST:", "18.00", "*Total", "*GST:", "36.00", "*Grand", "*Total:", "236.00"}));

    // Pendings' totals stay bold throughout.
    server.on(kPendingPath,
              Answer::json(QStringLiteral(R"({"status":"success","pendings":[%1]})").arg(pendingRow("Asha")).toUtf8()));
    s = openTab(QStringLiteral("Pendings"));
    ASSERT_NE(s, nullptr);
    show(s);
    const app::Notice pendPdf = save(s->pdfButton(), s);
    ASSERT_EQ(pendPdf.kind, app::NoticeKind::success) << pendPdf.message.toStdString();
    // Here the figures carry the "*" too, so the plain figures of the other two reports are shown
    // to be a choice of each report.
    EXPECT_EQ(totalsWords(savedPath(pendPdf), QStringLiteral("Clients:")),
              (QStringList{"*Total", "*Clients:", "*1", "*Total", "*Amount:", "*Rs.150.00"}));
}

// The further money reports: their long names and descriptions over two lines,
// the expenses' rows alternating under a 400-pixel body, and the PDF totals of
// Expenses and Pend Paids with bold captions over plain figures.
TEST_F(MoneyReportLooks, FurtherMoneyReportsWrapTheirLongTextsOverTwoLines) {
    // Builds two rows with a single field: the value under test, then "x" as the short row to
    // compare with. The name of the list differs between the reports, so it is passed in as well.
    const auto one = [](const char* rowsKey, const QString& key, const QString& value) {
        return Answer::json(QStringLiteral(R"({"status":"success","%1":[{"%2":"%3"},{"%2":"x"}]})")
                                .arg(QString::fromLatin1(rowsKey), key, value)
                                .toUtf8());
    };
    struct Case {
        QString tab, path;
        Answer answer;
        QString column;
    } const cases[] = {
        {"Expenses", app::ReportDailyExpenseScreen::kPath, one("Expenses", "exp_descrp", kLongName), "Expense Description"},
        {"Advance Spend", app::AdvanceSpendReportScreen::kPath, one("spends", "c_name", kLongName), "Client Name"},
        {"Advance Spend", app::AdvanceSpendReportScreen::kPath, one("spends", "user_name", kLongName), "User Name"},
        {"Advance Remains", app::ReportAdvanceRemainsScreen::kPath, one("advance_remains", "c_name", kLongName),
         "Client Name"},
        {"Pend Paids", app::ReportPendPaidScreen::kPath, one("pendings", "c_name", kLongName), "Client Name"},
    };
    // Each case replaces the answer before its tab is opened; Advance Spend comes twice on the
    // same path with a different field filled.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.tab + " " + c.column).toStdString());
        server.on(c.path, c.answer);
        ReportFrame* s = openTab(c.tab);
        ASSERT_NE(s, nullptr);
        // This report gets a mode of payment before show(), as it does in the PDF test below.
        if (c.tab == QLatin1String("Pend Paids")) pickChoice(s, QStringLiteral("MOP"), QStringLiteral("Cash"));
        show(s);
        ASSERT_EQ(s->table()->rowCount(), 2);
        const int col = columnOf(s, c.column);
        ASSERT_GE(col, 0);
        const QStringList lines = s->table()->cellLines(0, col);
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
        // The short row is the measure here: the test asks that the wrapped row is taller, not by
        // how much.
        EXPECT_GT(s->table()->rowHeight(0), s->table()->rowHeight(1));
    }
}

TEST_F(MoneyReportLooks, ExpensesRowsAlternateUnderA400PixelBody) {
    QStringList rows;
    // Thirty rows overfill a body of 400 pixels; the rows leave out the other fields, as just the
    // fills and the height are looked at.
    for (int i = 1; i <= 30; ++i) rows << QStringLiteral(R"({"exp_name":"Tea","exp_amt":"%1"})").arg(i);
    server.on(app::ReportDailyExpenseScreen::kPath,
              Answer::json(QStringLiteral(R"({"status":"success","Expenses":[%1]})").arg(rows.join(',')).toUtf8()));
    ReportFrame* s = openTab(QStringLiteral("Expenses"));
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 30);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->table()->viewport()->height() == 400; }))
        << s->table()->viewport()->height();
    const QImage img = shot(s);
    for (int r = 0; r < 4; ++r) {
        const QRect cell = s->table()->visualRect(s->table()->rows()->index(r, 0));
        // Even rows, counted from 0, are light grey and odd ones white, so the table starts with
        // grey.
        EXPECT_EQ(img.pixelColor(cell.topLeft() + QPoint(3, 3)), r % 2 ? QColor(Qt::white) : QColor(0xFFF5F5F5))
            << "row " << r;
    }
}

TEST_F(MoneyReportLooks, ExpensesAndPendPaidsPdfTotalsHaveBoldCaptionsWithPlainFigures) {
    server.on(app::ReportDailyExpenseScreen::kPath,
              Answer::json(R"({"status":"success","Expenses":[{"exp_amt":"1,250.50"},{"exp_amt":"170"}]})"));
    ReportFrame* s = openTab(QStringLiteral("Expenses"));
    ASSERT_NE(s, nullptr);
    show(s);
    const app::Notice expPdf = save(s->pdfButton(), s);
    ASSERT_EQ(expPdf.kind, app::NoticeKind::success) << expPdf.message.toStdString();
    // 1,250.50 + 170 = 1,420.50: the comma in the input must not cut the number short, and this
    // report groups thousands in its total.
    EXPECT_EQ(totalsWords(savedPath(expPdf), QStringLiteral("Expense")),
              (QStringList{"*Total", "*Expense", "*Amt:", "1,420.50"}));

    server.on(app::ReportPendPaidScreen::kPath,
              Answer::json(R"({"status":"success","pendings":[{"paid_amt":"1500"},{"paid_amt":"20.5"}]})"));
    s = openTab(QStringLiteral("Pend Paids"));
    ASSERT_NE(s, nullptr);
    pickChoice(s, QStringLiteral("MOP"), QStringLiteral("Cash"));
    show(s);
    const app::Notice pendPdf = save(s->pdfButton(), s);
    ASSERT_EQ(pendPdf.kind, app::NoticeKind::success) << pendPdf.message.toStdString();
    // 1500 + 20.5 = 1520.50, with two decimals but no thousands comma, unlike the expenses' total.
    // Clients counts the two rows, though neither has a name.
    EXPECT_EQ(totalsWords(savedPath(pendPdf), QStringLiteral("Clients:")),
              (QStringList{"*Total", "*Clients:", "2", "*Total", "*Paid", "*Amt:", "1520.50"}));
}

// Advance Remains' card: the client's name across it, the code beside the sort,
// then the two amounts.
TEST_F(MoneyReportLooks, AdvanceRemainsCardStandsAsNameThenCodeAndSortThenAmounts) {
    ReportFrame* s = openTab(QStringLiteral("Advance Remains"));
    ASSERT_NE(s, nullptr);
    // No rows are loaded in this test; the short pump lets the card's layout run before positions
    // are read.
    testsupport::pump(20);
    auto at = [&](QWidget* w) { return w->mapTo(s, QPoint(0, 0)); };
    QWidget* name = s->textField(QStringLiteral("clientName"));
    QWidget* code = s->textField(QStringLiteral("clientCode"));
    QWidget* sort = s->choiceField(QStringLiteral("sort"));
    QWidget* min = s->textField(QStringLiteral("minAmt"));
    QWidget* max = s->textField(QStringLiteral("maxAmt"));
    // Each field is looked up by its key, so a missing one stops the test here and not at a null
    // pointer below.
    ASSERT_TRUE(name && code && sort && min && max);
    EXPECT_LT(at(name).y(), at(code).y());
    // The middles are compared, with 2 pixels to spare, because a text field and a choice field
    // may differ in height and still share a line.
    EXPECT_NEAR(at(code).y() + code->height() / 2, at(sort).y() + sort->height() / 2, 2);  // one line
    EXPECT_LT(at(code).x(), at(sort).x());
    EXPECT_LT(at(sort).y(), at(min).y());
    EXPECT_EQ(at(min).y(), at(max).y());
    EXPECT_GT(name->width(), code->width() + sort->width() / 2);
    EXPECT_EQ(s->resetButton()->text(), QStringLiteral("↺  Reset"));
    // A field's example shows while it has the focus and no text; its label otherwise.
    auto* codeField = s->textField(QStringLiteral("clientCode"));
    // Just the end of the text is compared, so the label may have something in front of it.
    EXPECT_TRUE(codeField->placeholderText().endsWith(QStringLiteral("Client Code")));
    testsupport::inLoop([&] { codeField->setFocus(Qt::TabFocusReason); });
    EXPECT_EQ(codeField->placeholderText(), QStringLiteral("e.g. 1021"));
    // Tab moves the focus on to another field, and the label must come back in place of the
    // example.
    testsupport::keyClick(codeField, Qt::Key_Tab);
    EXPECT_TRUE(codeField->placeholderText().endsWith(QStringLiteral("Client Code")));
}

// GST's and the advance reports' headings stand as their cells; the other reports centre theirs.
TEST_F(MoneyReportLooks, HeadingsAlignAsTheirCellsWhereTheReportSaysSo) {
    struct Case {
        const char* tab;
        const char* column;
        Qt::Alignment align;
    } const cases[] = {
        {"GST", "S.No", Qt::AlignHCenter},          {"GST", "Client Name", Qt::AlignLeft},
        {"GST", "Bill Amt", Qt::AlignRight},        {"Advance Spend", "Spend Amt", Qt::AlignRight},
        {"Advance Remains", "Client Name", Qt::AlignLeft}, {"Advance", "Advance Amt", Qt::AlignRight},
        {"Expenses", "Expense Amt", Qt::AlignHCenter},    {"Summary", "Client Name", Qt::AlignHCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.column);
        ReportFrame* s = openTab(QString::fromLatin1(c.tab));
        ASSERT_NE(s, nullptr);
        const int col = columnOf(s, QString::fromLatin1(c.column));
        ASSERT_GE(col, 0);
        // The alignment is read from the model's header data, so no rows are needed and show()
        // isn't called.
        const int align = s->table()->model()->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        // The mask drops the vertical part, so right-aligned and vertically centred compares equal
        // to AlignRight. A heading without any alignment gives 0 and matches none of the cases.
        EXPECT_EQ(Qt::Alignment(align) & Qt::AlignHorizontal_Mask, c.align);
    }
}

}  // namespace TEST_FILE_SCOPE
