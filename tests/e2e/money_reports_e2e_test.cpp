// The money reports against the stand-in server, by keys and clicks alone:
// the demo's payments in Paid Bills, its delivered bills with their GST
// shares in GST and its dues in Pendings, with the files read back.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>

#include "peer_readers.h"
#include "reports/report_bills_paid.h"
#include "reports/report_gst.h"
#include "reports/report_kit.h"
#include "reports/report_pending_amt.h"
#include "reports/reports_screen.h"
#include "shell/routes.h"
#include "standin_fixture.h"
#include "ui/date_picker.h"
#include "ui/selector_sheet.h"

namespace {

using namespace std::chrono_literals;

class MoneyReportsE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::ReportState::setShowDelayForTesting(0);
        start([] { return new QWidget; });
    }
    void TearDown() override {
        app::ReportState::setShowDelayForTesting(300);
        StandinFixture::TearDown();
    }
    // The hub's tab of `label`, chosen by a click on its tab.
    template <typename Screen>
    Screen* openTab(const QString& label) {
        nav()->push(app::makeReports(owner));
        auto* hub = waitFor<app::ReportsScreen>();
        if (!hub) return nullptr;
        QTabBar* tabs = hub->tabBar();
        const int index = int(app::ReportsScreen::tabTitles().indexOf(label));
        testsupport::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        Screen* s = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            s = qobject_cast<Screen*>(hub->currentPage());
            return s && s->showButton()->isVisible();
        }));
        return s;
    }
    // A day picked in the field's picker by keys: PageUp a month back, arrows a day, Enter.
    void pickDay(QPushButton* field, const QDate& day) {
        click(field);
        auto* picker = overlay<app::DatePickerOverlay>();
        ASSERT_NE(picker, nullptr);
        QCalendarWidget* cal = picker->calendar();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QApplication::focusWidget() &&
                   (QApplication::focusWidget() == cal || cal->isAncestorOf(QApplication::focusWidget()));
        }));
        for (int i = 0; i < 120 && cal->selectedDate().addMonths(-1) >= day; ++i)
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        for (int i = 0; i < 40 && cal->selectedDate() > day; ++i)
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        for (int i = 0; i < 40 && cal->selectedDate() < day; ++i)
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        ASSERT_EQ(cal->selectedDate(), day);
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    }
    void pickTile(QPushButton* field, const QString& value) {
        click(field);
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) sheet = sh;
            return sheet != nullptr;
        }));
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) return false;
            return true;
        }));
    }
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    int notices() const { return int(frame->notices()->history().size()); }
    void save(app::AnimatedGradientButton* button, app::ReportFrame* s) {
        const int before = notices();
        click(button);
        ASSERT_TRUE(testsupport::waitUntil([&] { return notices() > before && !s->state()->isLoading(); }, 30s));
    }

    const app::UserContext owner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                 QStringLiteral("Owner")};
    const QDate first{2023, 1, 14}, second{2023, 1, 15};
};

}  // namespace

TEST_F(MoneyReportsE2E, TheDemosPaymentsAppearInPaidBillsAndItsWorkbook) {
    auto* s = openTab<app::ReportBillsPaidScreen>(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    pickDay(s->fromField(), first);
    pickDay(s->toField(), second);
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 2; }, 10s))
        << s->table()->rowCount();
    QStringList rows;
    for (int r = 0; r < 2; ++r)
        rows << QStringList{s->table()->text(r, 1), s->table()->text(r, 3), s->table()->text(r, 4),
                            s->table()->text(r, 7), s->table()->text(r, 8)}
                    .join('|');
    EXPECT_EQ(rows, (QStringList{"14-01-2023|BR01/2022-23/0003|Farah Khan|Online|Press",
                                 "15-01-2023|BR01/2022-23/0004|Rahul Deshpande|Cash|Other"}));
    EXPECT_EQ(s->footerValue(QStringLiteral("PaidLoaded"))->text(), QStringLiteral("Loaded: 2 / 2"));
    EXPECT_EQ(s->table()->text(0, 5), s->table()->text(0, 6));  // paid in full

    pickTile(s->choiceField(app::ReportBillsPaidScreen::kBillMop), QStringLiteral("Cash"));
    save(s->excelButton(), s);
    const QJsonArray sheet =
        testsupport::readWorkbook(folder("Excel_Files") + "/BillsPaid_All_Cash_20230114_to_20230115.xlsx");
    ASSERT_EQ(sheet.size(), 2);  // the export fetched afresh with the mode it names
    EXPECT_EQ(sheet[1].toArray()[3].toArray()[0].toString(), QStringLiteral("BR01/2022-23/0004"));
    EXPECT_EQ(sheet[1].toArray()[7].toArray()[0].toString(), QStringLiteral("Cash"));
}

TEST_F(MoneyReportsE2E, TheDemosPaymentsOfSeveralModesAppearInPaidBillsAndNarrowByMode) {
    auto* s = openTab<app::ReportBillsPaidScreen>(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    pickDay(s->fromField(), QDate(2022, 12, 1));
    pickDay(s->toField(), QDate(2022, 12, 31));
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 3; }, 10s))
        << s->table()->rowCount();
    QStringList rows;
    for (int r = 0; r < 3; ++r) {
        rows << QStringList{s->table()->text(r, 1), s->table()->text(r, 3), s->table()->text(r, 7),
                            s->table()->text(r, 8)}
                    .join('|');
        // Paid in full: the paid amount reaches the bill's total and reads orange.
        EXPECT_EQ(s->table()->text(r, 5), s->table()->text(r, 6)) << r;
        EXPECT_EQ(s->table()->rows()->data(s->table()->rows()->index(r, 6), Qt::ForegroundRole).value<QColor>(),
                  QColor(0xFFEF6C00))
            << r;
    }
    EXPECT_EQ(rows,
              (QStringList{"10-12-2022|BR01/2022-23/0009|Card|Dry Clean", "12-12-2022|BR01/2022-23/0010|Cheque|Washing",
                           "15-12-2022|BR01/2022-23/0011|Mix|Press"}));

    pickTile(s->choiceField(app::ReportBillsPaidScreen::kBillMop), QStringLiteral("Cheque"));
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 1; }, 10s))
        << s->table()->rowCount();
    EXPECT_EQ(s->table()->text(0, 3), QStringLiteral("BR01/2022-23/0010"));
    EXPECT_EQ(s->table()->text(0, 7), QStringLiteral("Cheque"));
}

TEST_F(MoneyReportsE2E, TheDemosDeliveredBillsAppearInGstWithTheirShares) {
    auto* s = openTab<app::ReportGstScreen>(QStringLiteral("GST"));
    ASSERT_NE(s, nullptr);
    pickTile(s->choiceField(QStringLiteral("billType")), QStringLiteral("All"));
    pickDay(s->fromField(), first);
    pickDay(s->toField(), second);
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 2; }, 10s))
        << s->state()->errorMessage().toStdString();
    EXPECT_EQ(s->table()->text(0, 4), QStringLiteral("BR01/2022-23/0003"));
    EXPECT_EQ(s->table()->text(0, 3), QStringLiteral("14-01-2023"));
    EXPECT_EQ(s->table()->text(1, 4), QStringLiteral("BR01/2022-23/0004"));
    EXPECT_EQ(s->table()->text(1, 12), QStringLiteral("Other"));
    // Each row's total GST is its two shares; the footer sums them.
    double sgst = 0, cgst = 0;
    for (const auto& row : s->state()->rows()) {
        sgst += app::reportkit::number(row, u"s_gst_amt");
        cgst += app::reportkit::number(row, u"c_gst_amt");
    }
    EXPECT_GT(sgst, 0);
    EXPECT_EQ(s->footerValue(QStringLiteral("GstTotal"))->text(),
              QStringLiteral("₹") + QString::number(sgst + cgst, 'f', 2));

    save(s->pdfButton(), s);
    const QString day = QDate::currentDate().toString("ddMMyy");
    const testsupport::PdfRead pdf =
        testsupport::readPdf(folder("PDF_Files") + "/GST_Report_Delivered_All_" + day + ".pdf");
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Quenby's Demo Laundry")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("GST Report (Delivered Only) - All")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("From 14-01-2023 To 15-01-2023")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Farah Khan")));
}

TEST_F(MoneyReportsE2E, TheDemosDuesAppearInPendings) {
    auto* s = openTab<app::ReportPendingAmtScreen>(QStringLiteral("Pendings"));
    ASSERT_NE(s, nullptr);
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() > 0; }, 10s));
    int arjun = -1;
    for (int r = 0; r < s->table()->rowCount(); ++r)
        if (s->table()->text(r, 2) == QLatin1String("Arjun Mehta")) arjun = r;
    ASSERT_GE(arjun, 0);
    EXPECT_EQ(s->table()->text(arjun, 3), QStringLiteral("9123456780"));
    EXPECT_EQ(s->table()->text(arjun, 4), QStringLiteral("₹150.00"));
    save(s->excelButton(), s);
    const QJsonArray sheet = testsupport::readWorkbook(folder("Excel_Files") + "/Clients_Pending_Amount_Report.xlsx");
    ASSERT_EQ(sheet.size(), s->table()->rowCount() + 1);
    EXPECT_EQ(sheet[arjun + 1].toArray()[3].toArray()[0].toDouble(), 150.0);
}
