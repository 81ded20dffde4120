// The Details, Status and Job Type reports against the stand-in server, by
// keys and clicks alone: a dry-clean and a washing bill made on the billing
// road, the dry-clean one delivered from the payments tab; both appear in
// Details and Status, the delivered one's lines in Job Type, and all in
// their files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "billing/work_type_picker.h"
#include "payments/bill_payment_tab.h"
#include "payments/payment_split.h"
#include "payments/payments_page.h"
#include "peer_readers.h"
#include "reports/report_bills_status.h"
#include "reports/report_details.h"
#include "reports/report_job_types.h"
#include "reports/reports_screen.h"
#include "shell/animated_gradient_button.h"
#include "shell/routes.h"
#include "standin_fixture.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

namespace {

using namespace std::chrono_literals;
using Field = app::BillPaymentForm::Field;

// Drives three reports through real widgets, on bills the test itself enters first. The action
// helpers push a page or press a control, then poll until the result shows, because answers arrive
// through the event loop. The number makeBill returns is what deliver and the later table and file
// checks look for, so both bills are made first, one is delivered next, and only then are the
// reports loaded. Helpers that return a pointer can give null, which the test checks before going
// on.
class WorkReportsE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        // The base class is set up first, and the delays are shortened before any page is pushed,
        // so every screen of the test runs with the short ones.
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        app::BillPaymentTabState::setReadyDelayForTesting(0);
        app::ReportState::setShowDelayForTesting(0);
        // The root is a bare widget; the pages under test are pushed on top of it through nav().
        start([] { return new QWidget; });
    }
    void TearDown() override {
        // The delay is set through a static call, so it outlasts this fixture; 300 is put in place
        // for whatever test runs next in the process.
        app::ReportState::setShowDelayForTesting(300);
        StandinFixture::TearDown();
    }
    QString makeBill(app::BillKind kind, const QString& cloth, const QString& qty, const QString& rate) {
        nav()->push(app::makeBillEntryScreen(kind, owner));
        auto* entry = waitFor<app::BillEntryScreen>();
        // EXPECT and an early return stand in for ASSERT, which can only leave a void function.
        // The caller sees the failure as an empty bill number.
        EXPECT_NE(entry, nullptr);
        if (!entry) return {};
        app::BillItemsScreen* items = openBill(entry, QStringLiteral("9876543210"), QStringLiteral("Meera Iyer"));
        EXPECT_NE(items, nullptr);
        if (!items) return {};
        addLine(items, cloth, qty, rate, false);
        return items->billNoField()->text();
    }
    // The open selector sheet's tile `value` by Enter.
    void pickOnSheet(const QString& value) {
        app::SelectorSheet* sheet = nullptr;
        // Only a visible sheet counts, since hidden ones may still be children of the frame. A
        // failed ASSERT ends this helper alone, not the test that called it.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) sheet = sh;
            return sheet != nullptr;
        }));
        // The tile is found by its object name, which is the same text as the value.
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        // The next keys are meant for the window beneath, so no sheet may still be visible, and
        // the frame must be active again, before this returns.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) return false;
            return true;
        }));
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    // Delivers the bill of `kind` and `serial` from the payments tab, paying `paid` in cash.
    void deliver(const QString& kind, const QString& serial, const QString& paid) {
        nav()->push(app::makePayments(owner));
        auto* page = waitFor<app::PaymentsPage>();
        ASSERT_NE(page, nullptr);
        app::BillPaymentTab* tab = nullptr;
        // The current page is read afresh on each poll. Until it is a payment tab the cast gives
        // null, and && keeps the button from being asked for.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (tab = qobject_cast<app::BillPaymentTab*>(page->currentPage())) && tab->loadButton()->isVisible(); }));
        click(tab->typeButton());
        pickOnSheet(kind);
        type(tab->serialField(), serial);
        testsupport::keyClick(tab->serialField(), Qt::Key_Return);
        // Return in the serial field loads the bill; the form is filled in only once the panel has
        // switched to the page that holds it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return tab->panel()->currentWidget() == tab->form()->parentWidget(); }, 10s));
        app::BillPaymentForm* form = tab->form();
        type(form->field(Field::CurrentPaid), paid);
        testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_Return);
        // Return in the paid field moves the focus on to the mode button. The next Return waits
        // for that move.
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(form->modeButton()); }));
        testsupport::keyClick(form->modeButton(), Qt::Key_Return);
        pickOnSheet(QStringLiteral("Cash"));
        testsupport::keyClick(form->deliverButton(), Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return noticeTexts().contains(QStringLiteral("Bill Delivered Successfully!")); }, 10s));
    }
    app::ReportsScreen* openHub() {
        nav()->push(app::makeReports(owner));
        return waitFor<app::ReportsScreen>();
    }
    template <class Screen>
    Screen* openTab(app::ReportsScreen* hub, int index) {
        QTabBar* tabs = hub->tabBar();
        testsupport::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        Screen* s = nullptr;
        // Until the page of this type is current, the cast gives null and the poll goes on; a
        // visible show button marks it as ready.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            s = qobject_cast<Screen*>(hub->currentPage());
            return s && s->showButton()->isVisible();
        }));
        return s;
    }
    void showRows(app::ReportFrame* s, int rows) {
        click(s->showButton());
        // Both conditions are needed: the row count alone could already match while the state is
        // still loading.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == rows; }, 10s))
            << s->table()->rowCount() << " " << s->state()->errorMessage().toStdString();
    }
    void save(app::AnimatedGradientButton* button, app::ReportFrame* s) {
        // Notices show for only 1 ms here, so the outcome is read from the history. The count
        // taken before the click tells this save's notice from those of earlier saves.
        const int before = int(frame->notices()->history().size());
        click(button);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return int(frame->notices()->history().size()) > before && !s->state()->isLoading(); }, 20s));
        EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success);
    }
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    static QStringList column(const app::RowTableView* t, int c) {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << t->text(r, c);
        return out;
    }

    const app::UserContext owner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                 QStringLiteral("Owner")};
};

}  // namespace

TEST_F(WorkReportsE2E, ADeliveredAndAnOpenBillThroughDetailsStatusAndJobType) {
    // The two bills differ in amount, 2 × 60.00 = 120.00 and 3 × 30.00 = 90.00, so a total shows
    // which of them it includes.
    const QString dryClean = makeBill(app::BillKind::DryClean, QStringLiteral("Shirt"), QStringLiteral("2"),
                                      QStringLiteral("60.00"));
    const QString washing = makeBill(app::BillKind::Washing, QStringLiteral("Shirt"), QStringLiteral("3"),
                                     QStringLiteral("30.00"));
    ASSERT_FALSE(dryClean.isEmpty());
    ASSERT_FALSE(washing.isEmpty());
    // The payments tab takes the serial alone: the part after the last slash, without leading
    // zeros, so a number ending in "/0007" gives "7". The 100 paid is less than the line's 120.00,
    // and the bill is still expected to be delivered.
    deliver(QStringLiteral("Dry Clean"), QString::number(dryClean.section('/', -1).toInt()), QStringLiteral("100"));

    app::ReportsScreen* hub = openHub();
    ASSERT_NE(hub, nullptr);
    // Details: the lines of both bills.
    auto* details = openTab<app::ReportDetailsScreen>(hub, 1);
    ASSERT_NE(details, nullptr);
    showRows(details, 2);
    EXPECT_EQ(column(details->table(), 3), (QStringList{dryClean, washing}));
    // The work type is read from the dry-clean bill's row, not written here, and later picks the
    // tile and forms the file name in Job Type.
    const QString workType = details->table()->text(0, 6);
    ASSERT_FALSE(workType.isEmpty());

    // Status: both bills, the dry-clean one delivered; then the delivered ones alone.
    auto* status = openTab<app::ReportBillsStausScreen>(hub, 2);
    ASSERT_NE(status, nullptr);
    showRows(status, 2);
    EXPECT_EQ(column(status->table(), 4), (QStringList{dryClean, washing}));
    EXPECT_EQ(status->table()->text(0, 12), QStringLiteral("Delivered"));
    EXPECT_NE(status->table()->text(1, 12), QStringLiteral("Delivered"));
    QPushButton* statusField = status->choiceField(app::ReportBillsStausScreen::kBillStatus);
    testsupport::inLoop([statusField] { statusField->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(statusField, Qt::Key_Space);
    pickOnSheet(QStringLiteral("Delivered"));
    // The new choice takes effect on the next Show, which brings the two rows down to one.
    showRows(status, 1);
    EXPECT_EQ(status->table()->text(0, 4), dryClean);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    EXPECT_TRUE(status->table()->text(0, 13).startsWith(today)) << status->table()->text(0, 13).toStdString();
    save(status->pdfButton(), status);
    // The chosen status is part of the file name, while the heading inside stays "All Bills Status
    // Wise Report".
    const testsupport::PdfRead pdf = testsupport::readPdf(folder("PDF_Files") + "/All_Delivered_Bills_Status_Wise_Report.pdf");
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("All Bills Status Wise Report")));
    EXPECT_TRUE(pdf.all().contains(dryClean));
    EXPECT_FALSE(pdf.all().contains(washing));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Delivered Date")));
    save(status->excelButton(), status);
    const QJsonArray statusSheet =
        testsupport::readWorkbook(folder("Excel_Files") + "/All_Delivered_Bills_Status_Wise_Report.xlsx");
    // A heading row and one bill make two rows. Each cell is itself an array with its value first,
    // hence the last [0].
    ASSERT_EQ(statusSheet.size(), 2);
    EXPECT_EQ(statusSheet[1].toArray()[4].toArray()[0].toString(), dryClean);
    EXPECT_EQ(statusSheet[1].toArray()[14].toArray()[0].toString(), QStringLiteral("Dry Clean"));

    // Job Type: the delivered bill's line of its work type.
    auto* jobs = openTab<app::ReportJobTypesScreen>(hub, 3);
    ASSERT_NE(jobs, nullptr);
    click(jobs->choiceButton(app::ReportJobTypesScreen::kBillType));
    pickOnSheet(QStringLiteral("Dry Clean"));
    click(jobs->choiceButton(app::ReportJobTypesScreen::kJobType));
    app::JobTypeSheet* sheet = nullptr;
    // The job type sheet is a class of its own, so pickOnSheet cannot serve. Its tiles may come
    // after the sheet does, so the wait is for a filled list.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = frame->findChild<app::JobTypeSheet*>();
        return sheet && !sheet->tiles().isEmpty();
    }, 10s));
    app::WorkTypeTile* tile = nullptr;
    for (app::WorkTypeTile* t : sheet->tiles())
        if (t->text() == workType) tile = t;
    ASSERT_NE(tile, nullptr) << workType.toStdString();
    testsupport::inLoop([tile] { tile->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(tile, Qt::Key_Return);
    // Show must not be pressed before the state holds the new choice, or it could load with the
    // old one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return jobs->state()->choice(app::ReportJobTypesScreen::kJobType) == workType; }));
    showRows(jobs, 1);
    EXPECT_EQ(jobs->table()->text(0, 3), dryClean);
    EXPECT_EQ(jobs->table()->text(0, 5), QStringLiteral("Shirt"));
    // 2 × 60.00; had the washing line been counted too, this would read 210.00.
    EXPECT_EQ(jobs->footerValue(QStringLiteral("JobTypeAmount"))->text(), QStringLiteral("Total Amt: ₹120.00"));
    // replace() changes the text in place, so it works on a copy; the heading check below needs
    // the spaces. A work type "A B" would give "Dry_Clean_A_B_JobType_Wise_Report".
    const QString base = QStringLiteral("Dry_Clean_") + QString(workType).replace(' ', '_') + "_JobType_Wise_Report";
    save(jobs->pdfButton(), jobs);
    const testsupport::PdfRead jobPdf = testsupport::readPdf(folder("PDF_Files") + "/" + base + ".pdf");
    EXPECT_TRUE(jobPdf.all().contains(QStringLiteral("Dry Clean ") + workType + " JobType Wise Report"));
    EXPECT_TRUE(jobPdf.all().contains(dryClean));
    // simplified() folds line breaks and runs of spaces, so the layout of the PDF text does not
    // matter. The file writes "Rs." where the screen has the rupee sign.
    EXPECT_TRUE(jobPdf.all().simplified().contains(QStringLiteral("Total Amount: Rs.120.00")));
    save(jobs->excelButton(), jobs);
    const QJsonArray jobSheet = testsupport::readWorkbook(folder("Excel_Files") + "/" + base + ".xlsx");
    ASSERT_EQ(jobSheet.size(), 2);
    EXPECT_EQ(jobSheet[1].toArray()[3].toArray()[0].toString(), dryClean);
    EXPECT_EQ(jobSheet[1].toArray()[9].toArray()[0].toDouble(), 120.0);
}

}  // namespace TEST_FILE_SCOPE
