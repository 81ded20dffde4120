// The reports by keyboard and pointer where the page changes under them: Tab
// after "Show" goes down the page as it stands, "Show" stays under the
// pointer while the active filters come and go, a selector sheet opens on the
// value chosen now, a filled text filter still says what it holds, a focused
// one closes cleanly with its page, and "Show" sends one read per press that
// can go out and folds the card only for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include "layout_check.h"
#include "report_hub_fixture.h"
#include "reports/report_bills_paid.h"
#include "reports/report_frame.h"
#include "reports/report_pending_amt.h"
#include "reports/report_summary.h"
#include "reports/reports_screen.h"
#include "scripted_server.h"
#include "test_env.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using app::ReportFrame;
using testsupport::Answer;
using namespace std::chrono_literals;

namespace {

const QByteArray kPendings =
    R"({"status":"success","pendings":[{"date":"2024-05-10","c_name":"आशा राव","c_mobileno":"9876543210","pend_amt":"5"},
 {"date":"2024-05-11","c_name":"Bala","c_mobileno":"9876543211","pend_amt":"7"}]})";
const QByteArray kPayments =
    R"({"status":"Success","totalCount":"2","hasMore":false,"payments":[
 {"payment_no":"1","paid_date":"2024-04-01","paid_time":"10:00:00","bill_no":"BR01/2024-25/0001","c_name":"आशा राव",
  "grand_amt":"100.00","paid_amt":"40.50","mode_of_payment":"Cash","bill_type":"Dry Clean"},
 {"payment_no":"2","paid_date":"2024-04-02","paid_time":"11:00:00","bill_no":"BR01/2024-25/0002","c_name":"Bala",
  "grand_amt":"100.00","paid_amt":"40.50","mode_of_payment":"Cash","bill_type":"Dry Clean"}]})";

class ReportKeys : public testsupport::ReportTabTest {
protected:
    ReportKeys() { windowWidth = 1200; }
    void SetUp() override {
        ReportTabTest::SetUp();
        server.on(app::ReportPendingAmtScreen::kPath, Answer::json(kPendings));
    }
    // The widget Tab goes to from the focus as it is.
    QWidget* tabFrom(QWidget* w, bool back = false) {
        testsupport::keyClick(w, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    }
    static QString nameOf(const QWidget* w) {
        return w ? w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()
                 : QStringLiteral("<none>");
    }
};

}  // namespace

// After "Show" the table is a stop between "Show" and the save buttons, as it
// stands between them on the page (a table made anew for the loaded columns
// went to the end of the chain: Show, Save as PDF, Save as Excel, table), and
// Shift+Tab goes back the same way. With filters set, the active filters under
// "Show" come between them.
TEST_F(ReportKeys, TabAfterShowGoesDownThePageThroughTheTableToTheSaveButtons) {
    struct Case {
        const char* tab;
        QString path;
        QByteArray answer;
        QString choice;  // a selector set before "Show" ("": none)
        QString value;
        QStringList stops;  // from "Show" to "Save as Excel"
    };
    const QList<Case> cases{
        {"Pendings", QString(), kPendings, {}, {}, {"ReportShow", "ReportTable", "ReportSavePdf", "ReportSaveExcel"}},
        {"Paid Bills",
         app::ReportBillsPaidScreen::kPath,
         kPayments,
         QStringLiteral("billType"),
         QStringLiteral("Dry Clean"),
         {"ReportShow", "ReportClearAll", "ReportChip_billType", "ReportTable", "ReportSavePdf", "ReportSaveExcel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ReportFrame* s = open(QString::fromLatin1(c.tab));
        ASSERT_NE(s, nullptr);
        if (!c.path.isEmpty()) server.on(c.path, Answer::json(c.answer));
        if (!c.choice.isEmpty()) pickChoice(s, c.choice, c.value);
        testsupport::inLoop([&] { s->showButton()->setFocus(Qt::TabFocusReason); });
        testsupport::keyClick(s->showButton(), Qt::Key_Return);
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 2; }, 10s));
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->showButton()); }));
        QStringList forth{nameOf(QApplication::focusWidget())};
        while (forth.size() < c.stops.size()) forth << nameOf(tabFrom(QApplication::focusWidget()));
        EXPECT_EQ(forth, c.stops);
        QStringList back{nameOf(QApplication::focusWidget())};
        while (back.size() < c.stops.size()) back.prepend(nameOf(tabFrom(QApplication::focusWidget(), true)));
        EXPECT_EQ(back, c.stops);
    }
}

// Picking and clearing filters shows, grows and hides the "Active filters"
// bar under "Show": "Show" stays where the pointer aims at it (it came down
// by the bar's height, and the click landed on "Clear all"), and a click
// there shows the report.
TEST_F(ReportKeys, ShowStaysUnderThePointerWhileTheActiveFiltersComeAndGo) {
    server.on(app::ReportBillsPaidScreen::kPath, Answer::json(kPayments));
    ReportFrame* s = open(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::stillLoading(frame.get()).isEmpty(); }));
    testsupport::pump(50);
    const auto top = [&] { return s->showButton()->mapTo(frame.get(), QPoint(0, 0)).y(); };
    const QPoint aim = s->showButton()->mapTo(frame.get(), s->showButton()->rect().center());
    const int at = top();
    const auto stays = [&](const char* step) {
        SCOPED_TRACE(step);
        testsupport::pump(20);
        EXPECT_EQ(top(), at);
        EXPECT_EQ(frame->childAt(aim), s->showButton());
    };
    pickChoice(s, QStringLiteral("billType"), QStringLiteral("Dry Clean"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->chipsBar()->isVisible(); }));
    stays("one filter");
    EXPECT_GT(s->chipsBar()->mapTo(frame.get(), QPoint(0, 0)).y(), at);  // under "Show"
    pickChoice(s, QStringLiteral("billMOP"), QStringLiteral("Cash"));
    stays("two filters");
    testsupport::mouseClick(s->clearAllButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->chipsBar()->isVisible(); }));
    stays("cleared");
    pickChoice(s, QStringLiteral("billType"), QStringLiteral("Press"));
    stays("a filter again");
    testsupport::mouseClick(s->showButton(), Qt::LeftButton, {}, s->showButton()->mapFrom(frame.get(), aim));
    EXPECT_TRUE(testsupport::waitUntil([&] { return server.count(app::ReportBillsPaidScreen::kPath) == 1; }));
}

// A sheet opens with the focus on the value chosen now, so that Return at
// once keeps it (it picked the first tile: "Washing" where "All", the last,
// was chosen); after another pick it opens on that one.
TEST_F(ReportKeys, ASelectorSheetOpensOnTheCurrentChoiceAndReturnKeepsIt) {
    struct Case {
        const char* tab;
        QString key;
        QString start;  // the choice the tab starts with (the sheet's last tile)
        QString other;  // one picked then
    };
    const QList<Case> cases{
        {"Advance Spend", QStringLiteral("serviceType"), QStringLiteral("All"), QStringLiteral("Press")},
        {"Booking", QStringLiteral("bookingType"), QStringLiteral("All"), QStringLiteral("Dry Clean")},
        {"Paid Bills", QStringLiteral("billMOP"), QStringLiteral("All"), QStringLiteral("Card")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ReportFrame* s = open(QString::fromLatin1(c.tab));
        ASSERT_NE(s, nullptr);
        QPushButton* field = s->choiceField(c.key);
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(s->state()->choice(c.key), c.start);
        for (const QString& current : {c.start, c.other}) {
            SCOPED_TRACE(current.toStdString());
            testsupport::inLoop([field] { field->setFocus(Qt::TabFocusReason); });
            testsupport::keyClick(field, Qt::Key_Space);
            app::SelectorSheet* sheet = openSheet();
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->focusWidget() != nullptr; }));
            EXPECT_EQ(sheet->focusWidget()->objectName(), current);
            EXPECT_TRUE(sheet->focusWidget()->visibleRegion().boundingRect().height() >
                        40);  // in view, not scrolled off
            QPointer<app::SelectorSheet> closing = sheet;
            testsupport::keyClick(sheet->focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !closing || !closing->isVisible(); }));
            ASSERT_TRUE(testsupport::showActive(frame.get()));
            EXPECT_EQ(s->state()->choice(c.key), current);
            if (current == c.start) pickChoice(s, c.key, c.other);
        }
    }
}

// A filled text filter keeps its caption over its text, clear of it: Bill No
// is told from Payment No and Min from Max; an empty one says its label in
// its placeholder; typing never changes the field's height.
TEST_F(ReportKeys, AFilledTextFilterKeepsItsCaptionOverItsText) {
    ReportFrame* s = open(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("billNo"), QStringLiteral("Bill No (contains)")},
        {QStringLiteral("paymentNo"), QStringLiteral("Payment No (contains)")},
        {QStringLiteral("minTotalAmt"), QStringLiteral("Min Total Amt")},
        {QStringLiteral("maxTotalAmt"), QStringLiteral("Max Total Amt")},
    };
    for (const auto& [key, label] : fields) {
        SCOPED_TRACE(key.toStdString());
        QLineEdit* f = s->textField(key);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return f->isVisible(); }));
        auto* caption = f->findChild<QLabel*>(QStringLiteral("caption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_FALSE(caption->isVisible());
        EXPECT_TRUE(f->placeholderText().endsWith(label));
        const int height = f->height();
        type(f, QStringLiteral("42"));
        testsupport::keyClick(f, Qt::Key_Tab);  // the focus leaves: the caption stays
        testsupport::pump(10);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(caption->text(), label);
        EXPECT_EQ(f->height(), height);
        // Whole inside the field, and over the text's line, not on it.
        EXPECT_TRUE(f->rect().contains(caption->geometry()));
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(label));
        EXPECT_LE(caption->geometry().bottom(), f->inputMethodQuery(Qt::ImCursorRectangle).toRect().top() + 1);
        type(f, QString());
        testsupport::pump(10);
        EXPECT_FALSE(caption->isVisible());
    }
}

// A text filter that holds the focus when its page closes (another tab
// clicked, the hub's back arrow, the window closed) gets the focus-out that
// ~QWidget sends after ~QLineEdit ran: the field must not be used as a line
// edit then (undefined behaviour that the sanitized run stopped on).
TEST_F(ReportKeys, AFocusedTextFilterClosesCleanlyWithItsTabTheAreaAndTheWindow) {
    enum class Close { OtherTab, HubBack, Window };
    struct Case {
        const char* tab;
        const char* field;
        Close close;
    };
    const QList<Case> cases{
        {"Delivered", "billNo", Close::OtherTab},  {"Summary", "clientName", Close::OtherTab},
        {"Delivered", "bookingNo", Close::HubBack}, {"Summary", "billNo", Close::HubBack},
        {"Summary", "minAmt", Close::Window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.field + " " + std::to_string(int(c.close)));
        ReportFrame* s = open(QString::fromLatin1(c.tab));
        ASSERT_NE(s, nullptr);
        if (s->moreFiltersToggle()) testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
        QLineEdit* field = s->textField(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->isVisible(); }));
        testsupport::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == field; }));
        const QPointer<ReportFrame> page(s);
        auto* hub = frame->navigator()->topAs<app::ReportsScreen>();
        ASSERT_NE(hub, nullptr);
        const QPointer<app::ReportsScreen> area(hub);
        switch (c.close) {
            case Close::OtherTab: {
                const int other = hub->currentTab() == 0 ? 1 : 0;
                testsupport::mouseClick(hub->tabBar(), Qt::LeftButton, {}, hub->tabBar()->tabRect(other).center());
                EXPECT_TRUE(testsupport::waitUntil([&] { return page.isNull(); }));
                EXPECT_EQ(hub->currentTab(), other);
                break;
            }
            case Close::HubBack:
                testsupport::mouseClick(hub->backButton(), Qt::LeftButton);
                EXPECT_TRUE(testsupport::waitUntil([&] { return area.isNull() && page.isNull(); }));
                break;
            case Close::Window:
                frame.reset();
                EXPECT_TRUE(page.isNull());
                break;
        }
        frame.reset();
        testsupport::resetAppState();
    }
}

// A click and two quick Returns on "Show" while its read runs send one read,
// whose answer fills the table; filters changed meanwhile make a new read.
TEST_F(ReportKeys, PressesOnShowWhileItsReadRunsSendOneRead) {
    const QString path = app::ReportSummaryScreen::kPath;
    server.on(path, Answer::json(R"({"status":"success","bills":[{"bill_no":"A","tot_qty":"2"}]})").heldBack());
    ReportFrame* s = open(QStringLiteral("Summary"));
    ASSERT_NE(s, nullptr);
    testsupport::mouseClick(s->showButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(path) == 1; }));
    for (int i = 0; i < 2; ++i) testsupport::keyClick(s->showButton(), Qt::Key_Return);
    testsupport::pump(50);
    EXPECT_EQ(server.count(path), 1);
    EXPECT_TRUE(s->state()->isLoading());
    server.release(path);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 10s));
    EXPECT_EQ(s->table()->rowCount(), 1);
    EXPECT_EQ(server.count(path), 1);

    // Other filters while a read runs: the newer read goes out and decides.
    testsupport::keyClick(s->showButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(path) == 2; }));
    s->state()->setFromDate(s->state()->fromDate().addDays(-1));
    testsupport::keyClick(s->showButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(path) == 3; }));
    server.release(path);
    server.release(path);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 10s));
    EXPECT_EQ(s->state()->loadedQuery().from, s->state()->fromDate());
}

// In a window too low for the open card, "Show" folds it for the table; a
// "Show" refused for its dates leaves it open, so that the dates its warning
// names stay in view, and a read that goes out then folds it.
TEST_F(ReportKeys, ARefusedShowKeepsTheFiltersCardOpen) {
    windowHeight = 720;
    const QString path = app::ReportSummaryScreen::kPath;
    server.on(path, Answer::json(R"({"status":"success","bills":[]})"));
    ReportFrame* s = open(QStringLiteral("Summary"));
    ASSERT_NE(s, nullptr);
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    auto* page = s->findChild<QScrollArea*>(QStringLiteral("ReportPageScroll"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->verticalScrollBar()->maximum() > 0; }));
    const QDateTime day(QDate(2024, 5, 10), QTime(0, 0));
    s->state()->setFromDate(day);
    s->state()->setToDate(day.addDays(-1));
    const int before = int(notices().size());
    testsupport::mouseClick(s->showButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices().size() > before; }));
    EXPECT_EQ(notices().last().kind, app::NoticeKind::warning);
    EXPECT_TRUE(s->state()->filtersExpanded());
    EXPECT_TRUE(s->filtersBody()->isVisible());
    EXPECT_EQ(server.count(path), 0);

    s->state()->setToDate(day);
    show(s);
    EXPECT_EQ(server.count(path), 1);
    EXPECT_FALSE(s->state()->filtersExpanded());
}

}  // namespace TEST_FILE_SCOPE
