// A quantity reads one way in every report that shows one: the number the
// server gives, whole numbers without decimals and others with up to two, in
// the table, the footer, the PDF (read by poppler) and the workbook (read by
// openpyxl). Delivered showed a row of 3 / 1 / 2 over "Total Qty: 2.5" and
// Summary's PDF said 3 where its footer said 2.5.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include "peer_readers.h"
#include "report_hub_fixture.h"
#include "reports/report_bills_status.h"
#include "reports/report_bookings.h"
#include "reports/report_deliveries.h"
#include "reports/report_details.h"
#include "reports/report_summary.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using app::ReportFrame;
using testsupport::Answer;
using namespace std::chrono_literals;

namespace {

class ReportQuantities : public testsupport::ReportTabTest {};

// The texts of the PDF's line that holds `marker`, left to right.
QStringList pdfLine(const QList<testsupport::PdfRun>& runs, const QString& marker) {
    const auto at = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.text.contains(marker); });
    if (at == runs.end()) return {};
    QList<testsupport::PdfRun> line;
    for (const auto& r : runs)
        if (r.page == at->page && std::abs(r.top - at->top) < 2) line << r;
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
    QStringList out;
    for (const auto& r : line) out << r.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return out;
}

// The only file of an export folder, made afresh for each case.
QString onlyFile(const QString& folder) {
    const QStringList files = QDir(folder).entryList(QDir::Files);
    return files.size() == 1 ? folder + QLatin1Char('/') + files.first() : QString();
}

}  // namespace

// Two rows of 2.5 and 1.25 pieces: each row says 2.5 and 1.25 in the table,
// the PDF and the workbook, and every total says 3.75.
TEST_F(ReportQuantities, EachQuantityReadsAsTheServerGivesItInTableFooterPdfAndWorkbook) {
    struct Case {
        const char* tab;
        QString path;
        const char* key;         // the row's quantity
        QJsonObject other;       // more keys of each row
        const char* title;       // the quantity's column in the table
        const char* sheetTitle;  // and in the workbook
        const char* footerName;
        const char* footerText;
        const char* pdfTotal;
    };
    const QList<Case> cases{
        {"Summary", app::ReportSummaryScreen::kPath, "tot_qty", {{"deliv_qty", "1"}}, "Total Qty", "Total Qty",
         "SummaryQty", "Total Qty: 3.75", "Total Quantity: 3.75"},
        {"Status", app::ReportBillsStausScreen::kPath, "tot_qty", {{"deliv_qty", "1"}}, "Total Qty", "Total Qty",
         "StatusQty", "Total Qty: 3.75", "Total Qty: 3.75"},
        {"Details", app::ReportDetailsScreen::kPath, "qty", {}, "Quantity", "Quantity", "DetailsQty",
         "Total Qty: 3.75", "Total Quantity: 3.75"},
        {"Booking", app::ReportBookingsScreen::kPath, "tot_qty", {{"deliv_qty", "1"}}, "Total Qty", "Total Qty",
         "BookingQty", "Total Qty: 3.75", "Total Qty: 3.75"},
        // The row of the report: 2.5 in all, 1 delivered, 1.5 pending (it said 3 / 1 / 2).
        {"Delivered", app::DeliveredClothesReportScreen::kPath, "tot_qty", {{"deliv_qty", "1"}}, "Total Qty",
         "Total Qty", "DeliveredTotalQty", "Total Qty: 3.75", "Total Qty: 3.75"},
        {"Pend Delivered", app::PendingClothesDeliveriesReportScreen::kPath, "qty_deliv", {}, "Qty Delivered",
         "Qty Delivered", "PendingQty", "Total Delivered Qty: 3.75", "Total Qty Delivered: 3.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        QDir(folder("PDF_Files")).removeRecursively();
        QDir(folder("Excel_Files")).removeRecursively();
        QJsonArray rows;
        for (const char* q : {"2.5", "1.25"}) {
            QJsonObject row = c.other;
            row.insert(QLatin1String(c.key), QString::fromLatin1(q));
            const QString no = QStringLiteral("BR01/2024-25/Q") + QString::fromLatin1(q);
            for (const char* k : {"bill_no", "booking_no"}) row.insert(QLatin1String(k), no);
            rows.append(row);
        }
        server.on(c.path, Answer::json(QJsonDocument(QJsonObject{{"status", "success"}, {"bills", rows}})
                                           .toJson(QJsonDocument::Compact)));
        ReportFrame* s = open(QString::fromLatin1(c.tab));
        ASSERT_NE(s, nullptr);
        show(s);
        ASSERT_EQ(s->table()->rowCount(), 2);
        int column = -1;
        const QList<app::ReportColumn> shown = s->state()->shownColumns();
        for (int i = 0; i < shown.size(); ++i)
            if (shown[i].title == QLatin1String(c.title)) column = i;
        ASSERT_GE(column, 0);
        EXPECT_EQ(s->table()->text(0, column), QStringLiteral("2.5"));
        EXPECT_EQ(s->table()->text(1, column), QStringLiteral("1.25"));
        if (QLatin1String(c.tab) == QLatin1String("Delivered")) {
            EXPECT_EQ(s->table()->text(0, column + 1), QStringLiteral("1"));
            EXPECT_EQ(s->table()->text(0, column + 2), QStringLiteral("1.5"));
            EXPECT_EQ(s->footerValue("DeliveredQty")->text(), QStringLiteral("Delivered: 2  Pending: 1.75"));
        }
        ASSERT_NE(s->footerValue(QString::fromLatin1(c.footerName)), nullptr);
        EXPECT_EQ(s->footerValue(QString::fromLatin1(c.footerName))->text(), QString::fromLatin1(c.footerText));

        save(s->pdfButton(), s);
        const QString pdf = onlyFile(folder("PDF_Files"));
        ASSERT_FALSE(pdf.isEmpty());
        const QList<testsupport::PdfRun> runs = testsupport::readPdfLooks(pdf);
        EXPECT_TRUE(pdfLine(runs, QStringLiteral("Q2.5")).contains(QStringLiteral("2.5")))
            << pdfLine(runs, QStringLiteral("Q2.5")).join(' ').toStdString();
        EXPECT_TRUE(pdfLine(runs, QStringLiteral("Q1.25")).contains(QStringLiteral("1.25")))
            << pdfLine(runs, QStringLiteral("Q1.25")).join(' ').toStdString();
        EXPECT_FALSE(pdfLine(runs, QStringLiteral("Q2.5")).contains(QStringLiteral("3")));
        EXPECT_TRUE(testsupport::readPdf(pdf).all().simplified().contains(QString::fromLatin1(c.pdfTotal)))
            << testsupport::readPdf(pdf).all().toStdString();

        save(s->excelButton(), s);
        const QString xlsx = onlyFile(folder("Excel_Files"));
        ASSERT_FALSE(xlsx.isEmpty());
        const QJsonArray sheet = testsupport::readWorkbook(xlsx);
        ASSERT_GE(sheet.size(), 3);
        int at = -1;
        const QJsonArray heads = sheet[0].toArray();
        for (int i = 0; i < heads.size(); ++i)
            if (heads[i].toArray()[0].toString() == QLatin1String(c.sheetTitle)) at = i;
        ASSERT_GE(at, 0);
        EXPECT_EQ(sheet[1].toArray()[at].toArray()[0].toDouble(), 2.5);
        EXPECT_EQ(sheet[2].toArray()[at].toArray()[0].toDouble(), 1.25);
        frame.reset();
        testsupport::resetAppState();
    }
}

}  // namespace TEST_FILE_SCOPE
