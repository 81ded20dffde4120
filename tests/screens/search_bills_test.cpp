// The search hub and its four bill tabs against a scripted server: the requests each input
// sends, in order; failures where each tab shows them; results, tables, totals and looks; the bill
// detail opened with the values of the result and the search run again on return; the bill
// sheet's Share and Print; and the keyboard road of every tab.
#include "billing_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include "fake_plugins.h"
#include "focus_probe.h"
#include "menus/menus_screen.h"
#include "search/all_bills_search.h"
#include "search/bill_list_search.h"
#include "search/bill_wise_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/quenbys_banner_ad.h"
#include "tracking/billing_detail_screen.h"
#include "ui/modal_overlay.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using billtest::Answer;
using billtest::field;
using billtest::names;
using testsupport::FakePlugins;

namespace {

// Each test pushes the search hub, reaches a tab by clicking the tab bar and works widgets found
// by object name, then checks the form fields the scripted server received and the cards, labels
// or notices that follow. Replies given with on() stand for a path, while those given with queue()
// are used up one by one, so they are set before the click or key that fetches them. Request
// counts are totals per path since the test began, so a later step waits for 2, then 3. The
// fixture resets the shared plugins and delays before each test, and its helpers wait on the event
// loop instead of assuming a result is ready.
const QString kAll = QStringLiteral("/applications/varorivova/search/all_bills_search.php");
const QString kOne = QStringLiteral("/applications/varorivova/search/view_all_bill_details.php");
// Bill wise sends every kind of bill to this one share path with a billType field. The bill
// sheet's share path carries the kind in its file name instead, so the tests that use it spell it
// out.
const QString kOneShare = QStringLiteral("/applications/varorivova/search/get_all_bill_share.php");
const QString kMobile = QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php");
const QString kDate = QStringLiteral("/applications/varorivova/search/date_wise_search.php");
// The bill sheet of both the mobile tab and the date tab loads from here, but the two accept
// different shapes of data: an object with items on the mobile tab, a list on the date tab.
const QString kSheet = QStringLiteral("/applications/varorivova/search/view_all_bill_details_2.php");
const QString kPrint = QStringLiteral("/applications/revudavedaraz/search/get_all_bill_print.php");
const QString kDetail = QStringLiteral("/applications/varorivova/search/view_all_bill_details_3.php");

// A body that starts with the PDF signature. The share and print tests set it against 200 answers
// holding JSON, which are refused.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";

// Sets the body and the content type together, so the answer looks like a PDF in both respects.
Answer pdf() {
    Answer a;
    a.body = kPdf;
    a.contentType = "application/pdf";
    return a;
}

// Wraps rows that are already JSON text. The caller puts the commas between them, and an empty
// argument gives a valid answer with no bills.
QByteArray allBills(const QByteArray& rows) { return R"({"success":true,"data":{"bills":[)" + rows + "]}}"; }

// An all-bills answer of `count` bills of the last week: kinds, statuses, amounts and day forms mixed.
QByteArray manyBills(int count, int firstSerial) {
    // The kind changes with every row and the status after every five, so 30 rows in a row cover
    // each pair of kind and status once.
    static const char* kinds[] = {"Washing", "Dry Clean", "Press", "Other", "Ironing"};
    static const char* statuses[] = {"In Process", "pending", "Workdone", "Delivered", "26", "Void"};
    const QDate today = QDate::currentDate();
    QByteArray rows;
    for (int i = 0; i < count; ++i) {
        // 5 and 7 share no factor, so the offsets run 0, 5, 3, 1, 6, 4, 2 and repeat. Every bill
        // falls within the last seven days, the range of the first search, and the rows do not
        // arrive in date order, which leaves the sort something to do.
        const QDate day = today.addDays(-((i * 5) % 7));
        // Three written forms take turns: a plain ISO day, day/month/year, and an ISO day with a
        // time. Row 0 is ISO, row 1 has slashes and row 2 ends in T02:15:00.
        const QString date =
            i % 3 == 0   ? day.toString(Qt::ISODate)
            : i % 3 == 1 ? day.toString(QStringLiteral("dd/MM/yyyy"))
                         : day.toString(Qt::ISODate) + QStringLiteral("T%1:15:00").arg(i % 24, 2, 10, QLatin1Char('0'));
        if (i) rows += ',';
        // Row 7 with firstSerial 1 becomes bill 0008, a Press bill with status pending, dated
        // today with slashes and worth 359.07: 100 + 259, then 07. The paise are padded to two
        // digits, so an amount can be compared with its card without formatting it again. The date
        // stays the last key, which lets a test cut it out up to the closing brace.
        rows +=
            QStringLiteral(
                R"({"bill_no":"BR01/2025-26/%1","bill_type":"%2","work_status":"%3","grand_amt":"%4.%5","bill_date":"%6"})")
                .arg(firstSerial + i, 4, 10, QLatin1Char('0'))
                .arg(QLatin1String(kinds[i % 5]), QLatin1String(statuses[(i / 5) % 6]))
                .arg(100 + (i * 37) % 900)
                .arg(i % 100, 2, 10, QLatin1Char('0'))
                .arg(date)
                .toUtf8();
    }
    return allBills(rows);
}

// The card titles the whole of an answer gives under these filters, in their order.
QStringList titlesOf(const QByteArray& answer, const app::AllBillsFilters& f) {
    // The expected titles come from the screen's own filterAndSort, so a comparison with them
    // checks that the list shows that result completely and in order. It does not check the
    // sorting rule itself.
    QList<app::RawJson> rows;
    for (const app::RawJson& r : app::RawJson::parse(answer)->value(u"data").value(u"bills").elements()) rows << r;
    QStringList out;
    for (const app::RawJson& r : app::AllBillSearchScreenState::filterAndSort(rows, f))
        out << QStringLiteral("Bill No: ") + r.value(u"bill_no").text();
    return out;
}

// Reads every card through card(), including those far outside the view, so the result covers the
// whole list and not just what is drawn.
QStringList titlesShown(app::searchkit::BillCardList* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->card(i).title;
    return out;
}

// The window, navigator, server and notice helpers come from BillFrame. The helpers here that use
// ASSERT must return void, and a failure in one of them ends only that helper, not the test that
// called it.
class SearchTabs : public billtest::BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        // The plugins are one shared instance. Several tests wait for shares to stop being empty,
        // so a share left by an earlier test would end such a wait too soon.
        FakePlugins::instance().reset();
        // These setters are static and act on the class, not on one screen, so they must run
        // before the hub is built and its first tab starts to search.
        app::AllBillSearchScreen::setShowButtonDelayForTesting(0);
        app::AllBillSearchScreenState::setRequestLimitForTesting(0ms);
        app::BillWiseScreen::setDelaysForTesting(0, 50);
        app::BillWiseScreenState::setRequestLimitForTesting(0ms);
        app::BillListSearchScreen::setDelaysForTesting(0, 50);
        app::BillListSearchState::setRequestLimitForTesting(0ms);
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        // The hub opens on All Bills and searches at once, so every test needs an answer here,
        // even one that is about another tab. A test that wants bills sets its own reply before
        // openHub().
        server.on(kAll, Answer::json(allBills("")));
        // Tests that open the detail look only at the arguments it was given, so a plain refusal
        // is enough for its own load.
        server.on(kDetail, Answer::json(R"({"success":false,"message":"no"})"));
    }
    void TearDown() override {
        // The date test shortens the hold to 20 ms. The value is static and would carry over into
        // later tests if it were not put back here.
        app::searchkit::BillCardList::setHoldMsForTesting(500);
        BillFrame::TearDown();
    }

    // BR01 is the value the tests expect back as branch_code. The login type is a parameter
    // because the banner depends on it. The hub is pushed from inside the event loop, and its
    // first search may still be under way when this returns.
    app::SearchScreen* openHub(const QString& loginType = QStringLiteral("Owner")) {
        auto* hub = new app::SearchScreen(QStringLiteral("1001"), QStringLiteral("BR01"), loginType, QStringLiteral("Owner"));
        testsupport::inLoop([&] { nav()->push(hub); });
        return hub;
    }
    // T has to be the page type that stands at that index. With another type the cast keeps
    // failing, the wait runs out and null is returned.
    template <typename T>
    T* tab(app::SearchScreen* hub, int index) {
        QTabBar* bar = hub->tabBar();
        testsupport::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        T* page = nullptr;
        testsupport::waitUntil([&] { return (page = qobject_cast<T*>(hub->currentPage())) != nullptr; });
        return page;
    }
    // The one shown, where a tab holds several of that name (an error panel per part), else the first.
    template <typename T = QWidget>
    static T* child(QWidget* root, const char* name) {
        // The search goes through all descendants. Null comes back only when no widget has that
        // name and type, so a hidden widget is still returned, and callers that care must ask
        // isVisible() themselves.
        const QList<T*> all = root->findChildren<T*>(QString::fromLatin1(name));
        for (T* w : all)
            if (w->isVisible()) return w;
        return all.value(0);
    }
    static void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Selecting all and pressing Backspace empties the field first, so the new text replaces the
    // old. The text then goes in key by key, which lets the field refuse single characters as it
    // would for a user.
    static void type(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    // Opens the kind sheet from the tab's box and taps the kind's tile.
    void chooseKind(QWidget* tab, const QString& kind) {
        click(child<QPushButton>(tab, "BillTypeBox"));
        app::SelectorSheet* sheet = nullptr;
        // The sheet is searched for in the whole frame, not in the tab, because it opens over the
        // window.
        ASSERT_TRUE(testsupport::waitUntil([&] { return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible(); }));
        // The tiles carry the kind itself as object name, so the same text picks the tile and is
        // later expected in the request.
        auto* tile = sheet->findChild<QPushButton*>(kind);
        ASSERT_NE(tile, nullptr);
        click(tile);
        // The lookup comes first because a closed sheet may already be deleted. Its visibility is
        // asked only while some sheet is still found.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !frame->findChild<app::SelectorSheet*>() || !sheet->isVisible(); }));
        // Nothing is left dimming the window and taking its clicks.
        EXPECT_TRUE(testsupport::waitUntil([&] { return frame->findChild<QWidget*>(QStringLiteral("DimBehind")) == nullptr; }, 5s));
        // The window manager gives the main window back its activation.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    // Leaves the bill detail on top by its back arrow.
    void leaveDetail() {
        auto* detail = top<app::BillingDetailScreen>();
        ASSERT_NE(detail, nullptr);
        click(detail->backButton());
    }
    // Waits until the top screen is a T and returns it, or null when the time runs out, so callers
    // check the pointer before using it.
    template <typename T>
    T* waitFor() {
        T* found = nullptr;
        testsupport::waitUntil([&] { return (found = top<T>()) != nullptr; });
        return found;
    }
    QWidget* overlayNamed(const char* name) {
        QWidget* found = nullptr;
        // The name is compared as well as the presence of an overlay, so another overlay that
        // happens to be open is not taken for the one wanted.
        testsupport::waitUntil([&] {
            QWidget* o = app::ModalOverlay::openIn(frame.get());
            if (o && o->objectName() == QLatin1String(name)) found = o;
            return found != nullptr;
        });
        return found;
    }
    // A shortcut typed while the keyboard focus is inside `tab`.
    static void shortcut(QWidget* tab, Qt::Key key) {
        // Focus already inside the tab is left where it is, so the shortcut is tried from the
        // field the user was in. Otherwise the tab itself takes the focus.
        testsupport::inLoop([tab] {
            if (!tab->isAncestorOf(QApplication::focusWidget())) tab->setFocus(Qt::OtherFocusReason);
        });
        // The key goes to the focused widget and not straight to the tab, so it takes the road a
        // real key press takes. The tab is the target only when nothing has the focus.
        testsupport::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tab, key, Qt::ControlModifier);
    }
    // The marker text makes a failed comparison readable in the log, and it differs from every
    // message the tests expect.
    QString visibleError(QWidget* root) {
        for (auto* l : root->findChildren<QLabel*>(QStringLiteral("ErrorText")))
            if (l->isVisible()) return l->text();
        return QStringLiteral("<none>");
    }
    // Whether the shown failure text has the height its wrapped lines take at its width.
    static bool errorWhole(QWidget* root) {
        for (auto* l : root->findChildren<QLabel*>(QStringLiteral("ErrorText")))
            if (l->isVisible()) return l->height() >= l->heightForWidth(l->width());
        return false;
    }
    // A Share whose PDF fetch fails each way: closed with the network up, refused with a page
    // (`refusedText`), closed with the network down; the network is back afterwards.
    void shareEachFailure(const QString& sharePath, const QString& refusedText, const std::function<void()>& share) {
        struct Case {
            const char* name;
            Answer answer;
            QString text;
            NoticeKind kind;
        };
        // An empty text stands for refusedText, the one wording that differs between the screens
        // using this helper. The network-down case comes last because the connectivity is set back
        // only once, after the loop.
        const Case cases[] = {
            {"closed, the network up", Answer::closed(), app::SafeNet::kUnreachableText, NoticeKind::failure},
            {"refused with a page", Answer::json("<html>", 502), QString(), NoticeKind::warning},
            {"closed, the network down", Answer::offline(), QStringLiteral("No internet connection. Please try again."),
             NoticeKind::warning},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            server.on(sharePath, c.answer);
            // Counted before the share starts. Waiting for a higher count instead of a certain
            // message means an older notice cannot pass for the answer to this share.
            const int before = noticeCount();
            share();
            ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > before; }, 10s));
            EXPECT_EQ(lastNotice().message, c.text.isEmpty() ? refusedText : c.text)
                << noticeTexts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(lastNotice().kind, c.kind);
            // No failed fetch may reach the system's share sheet. This holds only if the test has
            // not shared anything successfully before calling the helper.
            EXPECT_TRUE(FakePlugins::instance().shares.isEmpty());
        }
        FakePlugins::instance().connectivity = {QStringLiteral("wifi")};  // the network back
    }
};

// ---- Hub -------------------------------------------------------------------------

TEST_F(SearchTabs, HubOpensOnAllBillsSearchingAndRebuildsATabShownAgain) {
    auto* hub = openHub();
    EXPECT_EQ(hub->tabLabels(), (QStringList{QStringLiteral("All Bills"), QStringLiteral("Bill wise"), QStringLiteral("Mob No. wise"),
                                             QStringLiteral("Date wise"), QStringLiteral("Bookings")}));
    ASSERT_TRUE(waitForRequests(kAll));
    // The whole list of pairs is compared, so the order of the fields counts and one field too
    // many would fail.
    const auto first = server.formFields(server.requestsTo(kAll).first().body);
    const QDate today = QDate::currentDate();
    // The range has seven days with both ends included: opened on the 10th, it runs from the 4th
    // to the 10th. No kind or status goes out, as neither has been narrowed yet.
    EXPECT_EQ(first, (QList<QPair<QString, QString>>{{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                                    {QStringLiteral("sort"), QStringLiteral("date_desc")},
                                                    {QStringLiteral("fromDate"), today.addDays(-6).toString(Qt::ISODate)},
                                                    {QStringLiteral("toDate"), today.toString(Qt::ISODate)}}));
    auto* all = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage());
    ASSERT_NE(all, nullptr);
    // The status is changed so that the page has something to lose. The visit to the date tab that
    // follows serves only to leave this one.
    click(child<QPushButton>(all, "StatusChip_Void"));
    EXPECT_EQ(all->state()->filters.status, QStringLiteral("Void"));
    tab<app::DateWiseScreen>(hub, 3);
    auto* again = tab<app::AllBillSearchScreen>(hub, 0);
    // The second request comes from the rebuilt page searching on its own, since nobody pressed
    // Search.
    ASSERT_TRUE(waitForRequests(kAll, 2));
    EXPECT_EQ(again->state()->filters.status, QStringLiteral("All"));
    // The status "All" is not sent at all, so the field names match those of the very first
    // search.
    EXPECT_EQ(names(server.formFields(server.requestsTo(kAll).last().body)),
              (QStringList{QStringLiteral("branch_code"), QStringLiteral("sort"), QStringLiteral("fromDate"), QStringLiteral("toDate")}));

    // The back arrow leaves a fresh dashboard alone on the stack.
    click(hub->backButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::MenusScreen>() != nullptr; }));
    // Depth 1 shows that the hub is gone and no earlier screen stays beneath the dashboard.
    EXPECT_EQ(nav()->depth(), 1);
}

TEST_F(SearchTabs, TheBannerStandsOnTheFourBillTabsOfAStandardLogin) {
    for (const QString& login : {QStringLiteral("Standard"), QStringLiteral("Premium")}) {
        auto* hub = openHub(login);
        QStringList withBanner;
        // The fifth tab, Bookings, is visited as well. It never enters the list, so the expected
        // four names also prove that it has no banner.
        for (int i = 0; i < 5; ++i) {
            QTabBar* bar = hub->tabBar();
            testsupport::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            // Both conditions are needed: the tab index alone could change before there is a page
            // to look into.
            ASSERT_TRUE(testsupport::waitUntil([&] { return hub->currentTab() == i && hub->currentPage(); }));
            if (hub->currentPage()->findChild<app::QuenbysBannerAd*>()) withBanner << hub->tabLabels().at(i);
        }
        EXPECT_EQ(withBanner, login == QLatin1String("Standard")
                                  ? (QStringList{QStringLiteral("All Bills"), QStringLiteral("Bill wise"), QStringLiteral("Mob No. wise"),
                                                 QStringLiteral("Date wise")})
                                  : QStringList())
            << login.toStdString();
        // Takes the hub off again, so the next login type starts from the same stack.
        testsupport::inLoop([&] { nav()->pop(); });
    }
}

// ---- All bills ---------------------------------------------------------------------

TEST_F(SearchTabs, AllBillsFiltersGoOutInOrderAndCardsOpenTheBill) {
    // Replaces the empty standing answer before the hub opens. The reply is the same for every
    // search here, whatever filters are sent, so any narrowing seen below is done by the screen
    // itself.
    server.on(kAll, Answer::json(allBills(
                        R"({"bill_no":"BR01/2025-26/0002","bill_type":"Washing","work_status":"inprocess","grand_amt":"1500","bill_date":"2000-01-01",
                            "client_name":"Ravi","c_mobileno1":"9876543210","c_area":"Kothrud","c_city":"Pune"},
                           {"bill_no":"BR01/2025-26/0001","bill_type":"Dry Clean","work_status":"26","grand_amt":"20.5","bill_date":""})")));
    auto* hub = openHub();
    auto* all = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage());
    ASSERT_TRUE(waitForRequests(kAll));
    ASSERT_TRUE(testsupport::waitUntil([&] { return all->cards()->isVisible(); }));
    // Row two's date is blank: shown, not counted in any range, and written N/A.
    ASSERT_EQ(all->cards()->count(), 1 + 0) << "the 2000-01-01 row lies outside the last seven days";
    // A blank date still gets its line, with N/A. A null date, used in other tests, gets no date
    // line at all. The amount 20.5 is padded to two decimals.
    EXPECT_EQ(all->cards()->card(0).lines, (QStringList{QStringLiteral("Amount: ₹20.50"), QStringLiteral("Date: N/A")}));
    // The row's status is the code 26, which counts as delivered.
    EXPECT_EQ(child<QLabel>(all, "Summary_Delivered")->text(), QStringLiteral("1"));

    // Kinds, switch, status and the more filters; nothing searches until Search.
    click(child<QPushButton>(all, "KindChip_DryClean"));
    click(child<QPushButton>(all, "KindChip_Press"));
    testsupport::inLoop([&] { child<QCheckBox>(all, "UseDateRange")->setFocus(); });
    // Space switches the date range off. fromDate and toDate then drop out of the request, and the
    // single billDate can take their place.
    testsupport::keyClick(child<QCheckBox>(all, "UseDateRange"), Qt::Key_Space);
    click(child<QPushButton>(all, "StatusChip_InProcess"));
    click(child<QPushButton>(all, "MoreFilters"));
    // Typed with spaces around it to show that the number goes out trimmed.
    type(child<QLineEdit>(all, "BillNoField"), QStringLiteral(" 0002 "));
    type(child<QLineEdit>(all, "MinAmountField"), QStringLiteral("1.234"));  // the third decimal is refused
    EXPECT_EQ(child<QLineEdit>(all, "MinAmountField")->text(), QStringLiteral("1.23"));
    // Still just the search made on opening, after all the chips, the switch and the typing.
    EXPECT_EQ(server.count(kAll), 1);
    // Set straight on the state, without going through a date picker. The day is that of the first
    // row, which the seven-day range had kept out.
    all->state()->filters.billDate = QDate(2000, 1, 1);
    click(child<QPushButton>(all, "SearchButton"));
    ASSERT_TRUE(waitForRequests(kAll, 2));
    const auto sent = server.formFields(server.requestsTo(kAll).last().body);
    // Fields for filters left empty are missing instead of blank, so there is no upper amount
    // here.
    EXPECT_EQ(names(sent), (QStringList{QStringLiteral("branch_code"), QStringLiteral("sort"), QStringLiteral("billTypes"),
                                        QStringLiteral("billDate"), QStringLiteral("status"), QStringLiteral("billNo"),
                                        QStringLiteral("minAmt")}));
    EXPECT_EQ(field(sent, QStringLiteral("billTypes")), QStringLiteral("Washing,Other"));
    EXPECT_EQ(field(sent, QStringLiteral("billNo")), QStringLiteral("0002"));
    // Only bill 0002 passes everything: Washing is still on, the status and day match, the number
    // contains 0002, and 1500 is above 1.23. The Dry Clean row falls out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return all->cards()->isVisible() && all->cards()->count() == 1; }));
    // Chip 0 is the kind and chip 1 the status. The row's "inprocess" is shown as "In Process".
    EXPECT_EQ(all->cards()->card(0).chips.at(1).text, QStringLiteral("In Process"));

    // Enter on the card opens the detail with the row's values; back searches again.
    testsupport::inLoop([&] { all->cards()->setFocus(); });
    // Works on the current card. With one card in the list there is no doubt about which bill
    // opens.
    testsupport::keyClick(all->cards(), Qt::Key_Return);
    auto* detail = waitFor<app::BillingDetailScreen>();
    ASSERT_NE(detail, nullptr);
    const auto& a = detail->state()->args();
    // A missing optional value would show as "-", which tells it apart from an empty one. The
    // status is handed over in its displayed form, and area and city are joined into one address.
    EXPECT_EQ(QStringList({a.billNo, a.billType, a.workStatus.value_or(QStringLiteral("-")), a.clientName.value_or(QStringLiteral("-")), a.clientMobile.value_or(QStringLiteral("-")),
                           a.clientAddress.value_or(QStringLiteral("-"))}),
              (QStringList{QStringLiteral("BR01/2025-26/0002"), QStringLiteral("Washing"), QStringLiteral("In Process"),
                           QStringLiteral("Ravi"), QStringLiteral("9876543210"), QStringLiteral("Kothrud, Pune")}));
    leaveDetail();
    ASSERT_TRUE(waitForRequests(kAll, 3));
    // Comparing with the earlier fields shows that the filters outlived the visit to the detail,
    // as the page was kept and not rebuilt.
    EXPECT_EQ(server.formFields(server.requestsTo(kAll).last().body), sent);
}

// A long answer's cards are all listed at once and each made as the list draws or reads it: a
// card far down reads as its row (title, kind and status chips, amount, the date line only where
// the row has a date, the card as tall as its lines), typing meanwhile stays (and goes out with
// the next search), and a newer search's cards replace the older ones' with none of them left.
TEST_F(SearchTabs, AllBillsCardsAreMadeAsShownInOrderWhileTypingAndANewerSearchGoOn) {
    QByteArray first = manyBills(300, 1);
    // A row without a date: its card has no date line and is shorter.
    const qsizetype row = first.indexOf(R"("bill_no":"BR01/2025-26/0150")");
    const qsizetype date = first.indexOf(R"("bill_date":")", row);
    first.replace(date, first.indexOf('}', date) - date, R"("bill_date":null)");
    // The serials run from 1 to 300, from 2001 to 3000 and from 5001 to 5120. They never overlap,
    // so a card left over from an older answer would be known by its title.
    const QByteArray older = manyBills(1000, 2001), newer = manyBills(120, 5001);
    // The three replies are used in this order: the search on opening, the one clicked later, and
    // the one started from within that one's result.
    server.queue(kAll, Answer::json(first));
    server.queue(kAll, Answer::json(older));
    server.queue(kAll, Answer::json(newer));
    frame->resize(1280, 720);
    // Loading must have ended as well as the cards being there, because during a new search the
    // old state could otherwise pass for a finished one.
    const auto whole = [](app::AllBillSearchScreen* all) {
        return testsupport::waitUntil([all] {
            return !all->state()->_loading && all->cards()->isVisible() &&
                   all->cards()->count() >= all->state()->_shown.size();
        });
    };
    auto* hub = openHub();
    auto* all = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage());
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(whole(all));
    auto* cards = all->cards();
    EXPECT_EQ(cards->count(), all->state()->_shown.size());

    // The last cards, reached by the keyboard, read as their rows.
    cards->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(cards, Qt::Key_End);
    const int last = cards->count() - 1;
    // Waits for the last card to lie wholly inside the view, so it has really been scrolled to and
    // laid out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->viewport()->rect().contains(cards->cardRect(last)); }));
    QList<app::RawJson> rows;
    for (const app::RawJson& r : app::RawJson::parse(first)->value(u"data").value(u"bills").elements()) rows << r;
    const QList<app::RawJson> sorted = app::AllBillSearchScreenState::filterAndSort(rows, all->state()->filters);
    ASSERT_EQ(sorted.size(), cards->count());
    // Where the undated bill lands depends on the sort, so its place is looked up. It must not be
    // first, because the card before it is used for comparison.
    int undated = -1;
    for (int i = 0; i < sorted.size(); ++i)
        if (sorted[i].value(u"bill_date").isNone()) undated = i;
    ASSERT_GT(undated, 0);
    // Goes from the end to the start, to show that cards far down can be read before those above
    // them.
    for (int i : {last, last - 1, undated, undated - 1, int(sorted.size()) / 2, 1, 0}) {
        SCOPED_TRACE(i);
        const app::RawJson& row = sorted[i];
        const app::searchkit::BillCard& card = cards->card(i);
        EXPECT_EQ(card.title, QStringLiteral("Bill No: ") + row.value(u"bill_no").text());
        ASSERT_EQ(card.chips.size(), 2);
        EXPECT_EQ(card.chips[0].text, app::searchkit::kindLook(row.value(u"bill_type").text()).title);
        EXPECT_EQ(card.chips[1].text, app::searchkit::statusText(row.value(u"work_status").text()));
        // The amounts were made with two decimals, so the row's own text is already what the card
        // shows.
        QStringList lines{QStringLiteral("Amount: ₹") + row.value(u"grand_amt").text()};
        if (i != undated) lines << QStringLiteral("Date: ") + app::searchkit::isoDayOrAsIs(row.value(u"bill_date").text());
        EXPECT_EQ(card.lines, lines);
        // The space the list gives a card has to equal the height worked out from its contents, or
        // lines would be cut off or gaps left.
        EXPECT_EQ(cards->cardRect(i).height(), app::searchkit::cardHeight(card));
    }
    // The neighbour has a date line and this card has none, so they show that heights are worked
    // out card by card.
    EXPECT_LT(cards->cardRect(undated).height(), cards->cardRect(undated - 1).height());

    // Typing after the cards are listed.
    QTest::mouseClick(child<QPushButton>(all, "MoreFilters"), Qt::LeftButton);
    auto* billNo = child<QLineEdit>(all, "BillNoField");
    billNo->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(billNo, QStringLiteral("25-26"));
    app::AllBillsFilters asAnswered = all->state()->filters;
    // The cards on screen were answered before the number was typed, so the expected titles are
    // taken without it.
    asAnswered.billNo.clear();
    EXPECT_EQ(titlesShown(cards), titlesOf(first, asAnswered));
    EXPECT_EQ(child<QLineEdit>(all, "BillNoField")->text(), QStringLiteral("25-26"));
    EXPECT_EQ(all->state()->filters.billNo, QStringLiteral("25-26"));
    EXPECT_EQ(child<QLabel>(all, "Summary_TotalBills")->text(), QString::number(titlesOf(first, asAnswered).size()));

    // Search again, and once more as soon as that answer's cards are listed.
    auto* search = child<QPushButton>(all, "SearchButton");
    // The connection exists only after connect() returns, yet the lambda has to end it. A shared
    // pointer gives the lambda a place to read the handle from later.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(cards->model(), &QAbstractItemModel::modelReset, all, [once, all, search] {
        if (all->state()->_shown.isEmpty()) return;  // the search under way empties the list first
        QObject::disconnect(*once);
        // The click waits for the next turn of the event loop, so a new search does not start
        // while the model is still reporting its reset. Tying the timer to the page drops the
        // click if the page is gone.
        QTimer::singleShot(0, all, [search] { QTest::mouseClick(search, Qt::LeftButton); });
    });
    click(search);
    // Request 1 was made on opening, 2 by the click above and 3 by the timer, so the last answer
    // due is the one with serials from 5001.
    ASSERT_TRUE(waitForRequests(kAll, 3));
    ASSERT_TRUE(whole(all));
    EXPECT_EQ(field(server.formFields(server.requestsTo(kAll).last().body), QStringLiteral("billNo")),
              QStringLiteral("25-26"));
    // The newer answer's cards alone.
    const QStringList shown = titlesShown(cards);
    EXPECT_EQ(shown, titlesOf(newer, all->state()->filters));
    // Two empty lists would also be equal, so the comparison alone would not show that any bill is
    // listed.
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(SearchTabs, AllBillsFailuresEndInTheErrorPanel) {
    // The text "true" does not count as success, and a blank message falls back to a standard
    // sentence. A refusal with real text is shown as sent, only trimmed, even when it looks
    // technical; the date tab replaces such text.
    const struct {
        const char* name;
        Answer answer;
        const char* shown;
    } cases[] = {
        {"status 500", Answer::json("{}", 500), "Server is not responding right now. Please try again later."},
        {"not JSON", Answer::json("<html>"), "Invalid server response. Please try again later."},
        {"a list", Answer::json("[{}]"), "Invalid server response. Please try again later."},
        {"success as text", Answer::json(R"({"success":"true","data":{},"message":"  "})"), "No data found. Adjust filters and search again."},
        {"refusal shown unfiltered", Answer::json(R"({"success":false,"message":" see https://x/y.php "})"), "see https://x/y.php"},
        {"data a list", Answer::json(R"({"success":true,"data":[]})"), "Something went wrong. Please try again."},
        {"closed", Answer::offline(), "No internet connection. Please check your network and try again."},
    };
    frame->resize(1280, 720);
    auto* hub = openHub();
    auto* all = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage());
    ASSERT_TRUE(waitForRequests(kAll));
    // Starts at 1 for the search made on opening. How many requests a case adds depends on its
    // answer, so n keeps the running total for the path.
    int n = 1;
    for (const auto& c : cases) {
        server.queueRead(kAll, c.answer);
        ASSERT_TRUE(testsupport::waitUntil([&] { return child<QPushButton>(all, "SearchButton")->isVisible(); }));
        testsupport::inLoop([&] { child<QPushButton>(all, "SearchButton")->setFocus(); });
        // F5 also starts a search, here with the focus on the Search button.
        testsupport::keyClick(child<QPushButton>(all, "SearchButton"), Qt::Key_F5);
        n += testsupport::ScriptedServer::sendsOfRead(c.answer);
        ASSERT_TRUE(waitForRequests(kAll, n)) << c.name;
        EXPECT_TRUE(testsupport::waitUntil([&] { return visibleError(all) == QString::fromUtf8(c.shown); }))
            << c.name << ": " << visibleError(all).toStdString();
        // Its lines all shown, however many the text takes.
        ASSERT_TRUE(testsupport::waitUntil([&] { return errorWhole(all); })) << c.name;
    }
    // A Latin-1 body read in its own character set; Retry searches again.
    Answer latin = Answer::json(allBills(QByteArray(R"({"bill_no":"B)") + "\xE9" + R"(","bill_type":"Press","bill_date":null})"));
    latin.contentType = "text/html; charset=ISO-8859-1";
    server.queue(kAll, latin);
    click(child<QPushButton>(all, "RetryButton"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return all->cards()->isVisible(); }));
    EXPECT_EQ(all->cards()->card(0).title, QStringLiteral("Bill No: Bé"));
    EXPECT_EQ(all->cards()->card(0).lines.size(), 1) << "no date line for a null date";
}

// ---- Bill wise ------------------------------------------------------------------------

TEST_F(SearchTabs, BillWiseChecksLooksUpAndActsOnTheBillItFound) {
    auto* hub = openHub();
    auto* tabPage = tab<app::BillWiseScreen>(hub, 1);
    auto* serial = child<QLineEdit>(tabPage, "SerialField");
    // Opening the tab puts the cursor in the serial field without a click.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(serial); }));
    // Checks, in order, each a warning and no request.
    testsupport::keyClick(serial, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Please select Bill Type."); })) << noticeTexts().join(QLatin1Char('|')).toStdString();
    chooseKind(tabPage, QStringLiteral("Press"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(serial); }));
    // Ctrl+O does the same lookup as Return. With the kind now chosen, the empty number is what
    // stops it.
    shortcut(tabPage, Qt::Key_O);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Please enter bill no."); })) << noticeTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    EXPECT_EQ(server.count(kOne), 0);

    // The later lookup is the one shown, whatever order the answers come in.
    Answer slow = Answer::json(R"({"success":true,"bill_no":"OLD","data":[]})");
    // The first lookup answers 300 ms late, well after the second one, which is sent while it is
    // still waiting.
    slow.delayMs = 300;
    server.queue(kOne, slow);
    server.queue(kOne, Answer::json(R"({"success":true,"work_status":"inprocess","bill_date":"2025-03-07","deliv_date":"7/3/25",
        "client_name":"Meera","tot_qty":"7.0","grand_amt":"1234.5",
        "data":[{"cloth_name":"Shirt","work_type":"Normal","qty":2,"rate":"50.00"}]})"));
    testsupport::inLoop([&] { QTest::keyClicks(serial, QStringLiteral("12")); });
    testsupport::keyClick(serial, Qt::Key_Return);
    // The first request must have reached the server before the second is sent, or the slow reply
    // could go to the wrong lookup.
    ASSERT_TRUE(waitForRequests(kOne, 1));
    shortcut(tabPage, Qt::Key_O);
    ASSERT_TRUE(waitForRequests(kOne, 2));
    const auto sent = server.formFields(server.requestsTo(kOne).last().body);
    // The financial year depends on today's date, so it is worked out with the screen's own
    // function and the test keeps working in later years.
    const QString fy = app::BillWiseScreenState::_computeFyYear(QDate::currentDate());
    // The number goes out twice: as typed, 12, and within the full bill number, where it is filled
    // up with zeros to six digits, 000012.
    EXPECT_EQ(sent, (QList<QPair<QString, QString>>{{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                                   {QStringLiteral("billType"), QStringLiteral("Press")},
                                                   {QStringLiteral("serial"), QStringLiteral("12")},
                                                   {QStringLiteral("billNo"), QStringLiteral("BR01/") + fy + QStringLiteral("/000012")}}));
    auto* table = child<app::RowTableView>(tabPage, "LinesTable");
    ASSERT_TRUE(testsupport::waitUntil([&] { return table->isVisible(); }));
    // 400 ms is longer than the 300 ms delay, so the late answer has come in by the time the bill
    // number is checked. If it were accepted, the result would no longer be the newer bill.
    testsupport::pump(400);  // the slower, older answer arrives and is dropped
    EXPECT_EQ(tabPage->state()->resultBillNo.value_or(QString()), QStringLiteral("BR01/") + fy + QStringLiteral("/000012"));
    // Column 0 is the row's own count, starting at 1. The line came without an amount, which shows
    // as 0 and is not worked out from 2 times 50.00.
    EXPECT_EQ(QStringList({table->text(0, 0), table->text(0, 1), table->text(0, 3), table->text(0, 4), table->text(0, 5)}),
              (QStringList{QStringLiteral("1"), QStringLiteral("Shirt"), QStringLiteral("2"), QStringLiteral("50.00"), QStringLiteral("0")}));
    // The quantity 7.0 loses its decimal, while the amount 1234.5 gains one.
    EXPECT_EQ(child<QLabel>(tabPage, "TotalsBar")->text(), QStringLiteral("Total Qty: 7     Grand Amt: 1234.50"));
    // 7/3/25 is read with the day first and the two-digit year placed in the 2000s.
    EXPECT_EQ(child<QLineEdit>(tabPage, "DeliveryDateField")->text(), QStringLiteral("07-03-2025"));
    // This box shows the status just as the server sent it, unlike the chips on the cards.
    EXPECT_TRUE(child<QLabel>(tabPage, "StatusBox")->text().endsWith(QStringLiteral("inprocess")));

    // Another kind chosen after the result: Share still sends the kind the bill was found with.
    chooseKind(tabPage, QStringLiteral("Washing"));
    server.queue(kOneShare, pdf());
    shortcut(tabPage, Qt::Key_S);
    // The share is recorded after its PDF has been fetched, so once it is there the request on the
    // next line exists as well.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !FakePlugins::instance().shares.isEmpty(); }));
    EXPECT_EQ(field(server.formFields(server.requestsTo(kOneShare).last().body), QStringLiteral("billType")), QStringLiteral("Press"));
    const QVariantMap share = FakePlugins::instance().shares.last();
    // The slashes of the bill number become underscores, since the text names a file.
    EXPECT_EQ(share.value(QStringLiteral("text")).toString(),
              QStringLiteral("Here is your bill: Bill_Press_BR01_") + fy + QStringLiteral("_000012.pdf"));
    // A 200 answer that is no PDF is refused.
    server.queue(kOneShare, Answer::json(R"({"ok":1})"));
    click(child<QPushButton>(tabPage, "ShareButton"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Unable to generate PDF right now. Please try again."); })) << noticeTexts().join(QLatin1Char('|')).toStdString();

    // Ctrl+D opens the detail with the result's kind; its return looks the bill up again.
    shortcut(tabPage, Qt::Key_D);
    auto* detail = waitFor<app::BillingDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->state()->args().billType, QStringLiteral("Press"));
    // Bill wise hands over the status as received, where the All Bills cards pass its displayed
    // form.
    EXPECT_EQ(detail->state()->args().workStatus.value_or(QString()), QStringLiteral("inprocess"));
    // Queued before leaving the detail, because the return itself starts the lookup that uses it.
    server.queue(kOne, Answer::json(R"({"success":false})"));
    leaveDetail();
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Bill not found"); })) << noticeTexts().join(QLatin1Char('|')).toStdString();
    // The repeated lookup takes the kind now chosen in the box, Washing, while Share and the
    // detail kept to Press, the kind of the bill that was on show.
    EXPECT_EQ(field(server.formFields(server.requestsTo(kOne).last().body), QStringLiteral("billType")), QStringLiteral("Washing"));
    // A bill that is not found clears the old result and brings the opening prompt back.
    EXPECT_TRUE(child<QLabel>(tabPage, "IdlePrompt")->isVisible());
}

// ---- Mobile and date ------------------------------------------------------------------------

TEST_F(SearchTabs, MobileTabListsOpensAndHoldsTheSheetOfTheKindSearched) {
    auto* hub = openHub();
    auto* tabPage = tab<app::MobileNoWiseScreen>(hub, 2);
    auto* mobile = child<QLineEdit>(tabPage, "MobileField");
    type(mobile, QStringLiteral("98765"));
    // The number is too short and the kind is missing. The notice is about the kind, so that is
    // checked first and the number only after it.
    testsupport::keyClick(mobile, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Please select a bill type"); })) << noticeTexts().join(QLatin1Char('|')).toStdString();
    chooseKind(tabPage, QStringLiteral("Dry Clean"));
    testsupport::keyClick(mobile, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Please enter a valid 10-digit mobile number"); })) << noticeTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server.count(kMobile), 0);

    // The two rows name their date differently, date and bill_date, and both are read. The total
    // of 12 is more than the two bills listed, so the summary shows whether it comes from the
    // answer or from a count.
    server.on(kMobile, Answer::json(R"({"success":true,"data":{"client_name":"Meera","total_bills":"12","bills":[
        {"bill_no":"B/1","work_status":"INPROCESS","grand_amt":"100.5","date":"2025-01-10"},
        {"bill_no":"B/2","work_status":"26","grand_amt":"abc","bill_date":"10/01/2025"}]}})"));
    // The country code, space and hyphen are accepted, and just the ten digits go out.
    type(mobile, QStringLiteral("+91 98765-43210"));
    testsupport::keyClick(mobile, Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(kMobile));
    EXPECT_EQ(server.formFields(server.requestsTo(kMobile).last().body),
              (QList<QPair<QString, QString>>{{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                             {QStringLiteral("mobNo"), QStringLiteral("9876543210")},
                                             {QStringLiteral("billType"), QStringLiteral("Dry Clean")}}));
    auto* cards = tabPage->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 2; }));
    EXPECT_EQ(cards->card(0).chips.first().text, QStringLiteral("In Process"));
    // A date with slashes is shown unchanged, and an amount that is no number reads as 0.00.
    EXPECT_EQ(cards->card(1).lines, (QStringList{QStringLiteral("Date: 10/01/2025"), QStringLiteral("Amount: ₹0.00")}));
    // The total of bills is the answer's own 12. The amount is added up from the rows, 100.50 plus
    // 0 for "abc". INPROCESS counts as pending and 26 as delivered.
    EXPECT_EQ(QStringList({child<QLabel>(tabPage, "Summary_TotalBills")->text(), child<QLabel>(tabPage, "Summary_TotalAmount")->text(),
                           child<QLabel>(tabPage, "Summary_Pending")->text(), child<QLabel>(tabPage, "Summary_Delivered")->text()}),
              (QStringList{QStringLiteral("12"), QStringLiteral("₹100.50"), QStringLiteral("1"), QStringLiteral("1")}));

    // Ctrl+P before any sheet loaded: nothing to print.
    shortcut(tabPage, Qt::Key_P);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Bill number is missing."); })) << noticeTexts().join(QLatin1Char('|')).toStdString();

    // Another kind chosen: the cards stay and still open bills of the kind searched.
    chooseKind(tabPage, QStringLiteral("Press"));
    testsupport::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->cardRect(0).center());
    auto* detail = waitFor<app::BillingDetailScreen>();
    ASSERT_NE(detail, nullptr);
    // Neither value comes from the row: the kind is that of the search, and the client's name
    // stands once at the head of the answer.
    EXPECT_EQ(QStringList({detail->state()->args().billType, detail->state()->args().clientName.value_or(QStringLiteral("-"))}),
              (QStringList{QStringLiteral("Dry Clean"), QStringLiteral("Meera")}));
    leaveDetail();
    // The return searches with the kind now in the box. From here on Press is the kind searched,
    // which the sheet's request below confirms.
    ASSERT_TRUE(waitForRequests(kMobile, 2));  // searched again, now for Press
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 2; }));

    // The Menu key holds the card: the sheet loads it with the kind searched.
    server.on(kSheet, Answer::json(R"({"success":true,"data":{"work_status":"Delivered","client_name":"Meera K","tot_qty":"5.0",
        "grand_amt":250,"items":[{"cloth_name":"Saree","qty":"1"}]}})"));
    testsupport::inLoop([&] { cards->setFocus(); });
    testsupport::keyClick(cards, Qt::Key_Menu);
    auto* sheet = overlayNamed("BillSheet");
    ASSERT_NE(sheet, nullptr);
    // The totals bar exists only once the bill has loaded, so its appearance marks the end of the
    // load.
    ASSERT_TRUE(testsupport::waitUntil([&] { return child<QLabel>(sheet, "TotalsBar") != nullptr; }));
    // Here 250 comes as a number and is written 250.0, not with two decimals as on Bill wise.
    EXPECT_EQ(child<QLabel>(sheet, "TotalsBar")->text(), QStringLiteral("Total Qty: 5     Grand Amt: 250.0"));
    EXPECT_EQ(child<QLineEdit>(sheet, "ClientNameField")->text(), QStringLiteral("Meera K"));
    // B/1 shows that the Menu key took the first card, the current one, with no pointer involved.
    EXPECT_EQ(server.formFields(server.requestsTo(kSheet).last().body),
              (QList<QPair<QString, QString>>{{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                             {QStringLiteral("billNo"), QStringLiteral("B/1")},
                                             {QStringLiteral("billType"), QStringLiteral("Press")}}));
    // Print of a 200 answer that is no PDF is refused; Share of a PDF shares the file.
    server.queue(kPrint, Answer::json("{}"));
    click(child<QPushButton>(sheet, "SheetPrint"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Unable to open bill right now. Try again."); })) << noticeTexts().join(QLatin1Char('|')).toStdString();
    // A refused print must not open anything outside the app.
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.isEmpty());
    // The kind is part of the path, so this request needs no billType field.
    const QString sharePath = QStringLiteral("/applications/revudavedaraz/search/get_press_bill_share.php");
    server.queue(sharePath, pdf());
    click(child<QPushButton>(sheet, "SheetShare"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !FakePlugins::instance().shares.isEmpty(); }));
    const QVariantMap share = FakePlugins::instance().shares.last();
    // The message keeps the slash of the bill number, but the file's name has an underscore there,
    // because a slash would make it a folder.
    EXPECT_EQ(share.value(QStringLiteral("text")).toString(), QStringLiteral("Here is your bill: Bill_B/1.pdf"));
    EXPECT_TRUE(share.value(QStringLiteral("paths")).toStringList().value(0).endsWith(QStringLiteral("/Bill_B_1.pdf")));
    EXPECT_EQ(server.formFields(server.requestsTo(sharePath).last().body),
              (QList<QPair<QString, QString>>{{QStringLiteral("billNo"), QStringLiteral("B/1")},
                                             {QStringLiteral("branch_code"), QStringLiteral("BR01")}}));
    testsupport::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app::ModalOverlay::openIn(frame.get()); }));

    // The shortcuts act on the sheet's bill until a new search forgets it.
    server.queue(sharePath, pdf());
    // The sheet is closed by now, yet its bill is still the one that Ctrl+S shares. A fresh reply
    // was queued, as the first was used up.
    shortcut(tabPage, Qt::Key_S);
    ASSERT_TRUE(testsupport::waitUntil([&] { return FakePlugins::instance().shares.size() == 2; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(mobile); }));
    testsupport::keyClick(mobile, Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(kMobile, 3));
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible(); }));
    // The same notice was already shown earlier in this test, so its text alone would not prove
    // that it came again.
    const int before = noticeCount();
    shortcut(tabPage, Qt::Key_S);
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > before; }));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Bill number is missing."));
    // Still two shares fetched: with the bill forgotten, Ctrl+S stops before sending anything.
    EXPECT_EQ(server.count(sharePath), 2);
}

// A search by Return leaves the focus, marked, on the first bill found, and on the number field
// again when none was found.
TEST_F(SearchTabs, AMobileSearchByReturnLeavesTheFocusOnTheFirstBillOrTheField) {
    auto* hub = openHub();
    auto* tabPage = tab<app::MobileNoWiseScreen>(hub, 2);
    // Focus and its mark depend on the window being active, so this is made sure of first.
    ASSERT_TRUE(testsupport::showActive(tabPage->window()));
    auto* mobile = child<QLineEdit>(tabPage, "MobileField");
    chooseKind(tabPage, QStringLiteral("Dry Clean"));
    auto* cards = tabPage->cards();
    server.queue(kMobile, Answer::json(R"({"success":true,"data":{"client_name":"Meera","total_bills":"2","bills":[
        {"bill_no":"B/1","work_status":"INPROCESS","grand_amt":"100.5","date":"2025-01-10"},
        {"bill_no":"B/2","work_status":"26","grand_amt":"20","date":"2025-01-11"}]}})"));
    // The second search is answered with success and an empty list, which is a different case from
    // a failure.
    server.queue(kMobile, Answer::json(R"({"success":true,"data":{"client_name":"","total_bills":"0","bills":[]}})"));
    type(mobile, QStringLiteral("9876543210"));
    testsupport::keyClick(mobile, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 2; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(cards); }));
    // The list must have a current card as well as the focus, otherwise Return or Menu would have
    // no bill to act on.
    EXPECT_EQ(cards->currentIndex().row(), 0);
    const QRect first = cards->cardRect(0);
    // The mark is painted some time after the focus arrives. The result of the wait is ignored on
    // purpose: the check after it measures again and prints both numbers if it fails.
    testsupport::waitUntil([&] { return testsupport::focusMarkPixels(cards) > 2 * first.height(); });
    EXPECT_GT(testsupport::focusMarkPixels(cards), 2 * first.height());  // the current card's mark

    type(mobile, QStringLiteral("9876543211"));
    testsupport::keyClick(mobile, Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(kMobile, 2));
    // The end of loading is part of the condition, because the list may also be hidden while the
    // search is still running.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tabPage->state()->_loading && !cards->isVisible(); }));
    testsupport::waitUntil([&] {
        return testsupport::focusedIn(mobile) && testsupport::focusMarkPixels(mobile) > testsupport::ringPixels(mobile);
    });
    EXPECT_TRUE(testsupport::focusedIn(mobile));
    EXPECT_GT(testsupport::focusMarkPixels(mobile), testsupport::ringPixels(mobile));
}

// A Share whose PDF cannot be fetched says "No internet connection" only when the connectivity check
// says the network is down; a server that closed the connection with the network up could not be
// reached. On Bill wise and on the mobile tab's bill sheet alike.
TEST_F(SearchTabs, AFailedShareOnBillWiseSaysNoInternetOnlyWithTheNetworkDown) {
    auto* hub = openHub();
    auto* wise = tab<app::BillWiseScreen>(hub, 1);
    chooseKind(wise, QStringLiteral("Press"));
    server.on(kOne,
              Answer::json(R"({"success":true,"work_status":"inprocess","bill_date":"2025-03-07","client_name":"Meera",
        "tot_qty":"2","grand_amt":"100","data":[{"cloth_name":"Shirt","work_type":"Normal","qty":2,"rate":"50.00"}]})"));
    auto* serial = child<QLineEdit>(wise, "SerialField");
    type(serial, QStringLiteral("12"));
    testsupport::keyClick(serial, Qt::Key_Return);
    // Share needs a bill that has been found, so the lines table has to be showing before the
    // failures are tried.
    ASSERT_TRUE(testsupport::waitUntil([&] { return child<app::RowTableView>(wise, "LinesTable")->isVisible(); }));
    // The button is looked up again at each call, so the action does not hold on to a widget
    // between the cases.
    shareEachFailure(kOneShare, QStringLiteral("Unable to generate PDF right now. Please try again."),
              [&] { click(child<QPushButton>(wise, "ShareButton")); });

}

TEST_F(SearchTabs, AFailedShareOnTheMobileBillSheetSaysNoInternetOnlyWithTheNetworkDown) {
    auto* hub = openHub();
    auto* mobileTab = tab<app::MobileNoWiseScreen>(hub, 2);
    chooseKind(mobileTab, QStringLiteral("Press"));
    server.on(kMobile, Answer::json(R"({"success":true,"data":{"client_name":"Meera","total_bills":"1","bills":[
        {"bill_no":"B/1","work_status":"INPROCESS","grand_amt":"100.5","date":"2025-01-10"}]}})"));
    auto* mobile = child<QLineEdit>(mobileTab, "MobileField");
    type(mobile, QStringLiteral("9876543210"));
    testsupport::keyClick(mobile, Qt::Key_Return);
    auto* cards = mobileTab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 1; }));
    server.on(kSheet,
              Answer::json(R"({"success":true,"data":{"work_status":"Delivered","client_name":"Meera K","tot_qty":"5.0",
        "grand_amt":250,"items":[{"cloth_name":"Saree","qty":"1"}]}})"));
    testsupport::inLoop([&] { cards->setFocus(); });
    testsupport::keyClick(cards, Qt::Key_Menu);
    auto* sheet = overlayNamed("BillSheet");
    ASSERT_NE(sheet, nullptr);
    // The sheet opens before its bill has loaded, so Share can be used only after this wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return child<QLabel>(sheet, "TotalsBar") != nullptr; }));
    // The sheet words a refused PDF differently from Bill wise, while the two texts about the
    // connection are the same on both.
    shareEachFailure(QStringLiteral("/applications/revudavedaraz/search/get_press_bill_share.php"),
              QStringLiteral("Unable to share bill right now. Try again."),
              [&] { click(child<QPushButton>(sheet, "SheetShare")); });
}

TEST_F(SearchTabs, DateTabErrorsHideItsInputsAndAHeldCardOpensTheSheet) {
    auto* hub = openHub();
    auto* tabPage = tab<app::DateWiseScreen>(hub, 3);
    // The kind has to be chosen while the inputs are visible, since each failure below hides them.
    chooseKind(tabPage, QStringLiteral("Other"));
    // A missing message and a blank one lead to different sentences. A message that reads like a
    // server warning is replaced by a general one. Each expected text differs from the one before
    // it, so a wait cannot end on the previous case's panel.
    const struct {
        const char* name;
        QByteArray body;
        const char* shown;
    } cases[] = {
        {"data a list", R"({"success":true,"data":[]})", "Something went wrong. Please try again."},
        {"no message", R"({"success":false})", "No data available."},
        {"technical message", R"({"success":false,"message":"Warning in x.php line 3"})", "Unable to fetch data right now. Please try again."},
        {"empty message", R"({"success":false,"message":" "})", "No data found."},
    };
    for (const auto& c : cases) {
        server.queue(kDate, Answer::json(c.body));
        // The first case finds the Search button. After a failure the inputs are hidden and
        // child() returns the hidden button, so visibility decides, and the later cases go through
        // Retry.
        QPushButton* go = child<QPushButton>(tabPage, "SearchButton")->isVisible() ? child<QPushButton>(tabPage, "SearchButton")
                                                                                     : nullptr;
        if (go) click(go);
        else click(child<QPushButton>(tabPage, "RetryButton"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return visibleError(tabPage) == QString::fromUtf8(c.shown); }))
            << c.name << ": " << visibleError(tabPage).toStdString();
        EXPECT_FALSE(child<QWidget>(tabPage, "FilterCard")->isVisible()) << c.name;
    }
    // No date was picked at any point, so the tab starts out on today.
    EXPECT_EQ(field(server.formFields(server.requestsTo(kDate).last().body), QStringLiteral("billDate")),
              QDate::currentDate().toString(Qt::ISODate));

    // The bill number has spaces around it, the client's name comes under another key, and there
    // is no date. The card still leads with the client.
    server.on(kDate, Answer::json(R"({"success":true,"data":{"bills":[{"bill_no":" B9 ","work_status":"pending","grand_amt":"10","c_name":"Asha"}]}})"));
    click(child<QPushButton>(tabPage, "RetryButton"));
    auto* cards = tabPage->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 1; }));
    EXPECT_EQ(cards->card(0).lines.first(), QStringLiteral("Client: Asha"));
    // A press held half a second opens the sheet; its load fails, Retry opens a new sheet.
    app::searchkit::BillCardList::setHoldMsForTesting(20);
    // The first load gets an object, the shape the mobile tab accepts, and fails here. The second
    // gets an empty list, which is a valid bill without lines.
    server.queue(kSheet, Answer::json(R"({"success":true,"data":{"items":[]}})"));  // the date tab takes a list only
    server.queue(kSheet, Answer::json(R"({"success":true,"data":[]})"));
    const QPoint at = cards->cardRect(0).center();
    // The button is pressed and not released, so the hold can run its course. A full click would
    // open the detail instead.
    testsupport::inLoop([&] { QTest::mousePress(cards->viewport(), Qt::LeftButton, {}, at); });
    auto* sheet = overlayNamed("BillSheet");
    ASSERT_NE(sheet, nullptr);
    // Released only once the sheet is up. The top screen is checked further down, to show that
    // this release was not taken as a click on the card.
    testsupport::inLoop([&] { QTest::mouseRelease(cards->viewport(), Qt::LeftButton, {}, at); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return child<QPushButton>(sheet, "SheetRetry") != nullptr; }));
    EXPECT_EQ(child<QLabel>(sheet, "SheetFailure")->text(), QStringLiteral("Failed to load bill details."));
    EXPECT_EQ(top<app::SearchScreen>(), hub) << "a held card opens no detail";
    click(child<QPushButton>(sheet, "SheetRetry"));
    ASSERT_TRUE(waitForRequests(kSheet, 2));
    QWidget* second = nullptr;
    // The first sheet may still be open for a moment after Retry, so the overlay has to be a
    // different one and must already show its empty text.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        second = app::ModalOverlay::openIn(frame.get());
        return second && second != sheet && child<QLabel>(second, "NoLines");
    }));
    EXPECT_EQ(child<QLabel>(second, "NoLines")->text(), QStringLiteral("No bill details found."));
    // A bill without lines offers nothing to share, so the button is not made at all.
    EXPECT_EQ(child<QPushButton>(second, "SheetShare"), nullptr);
    // The number goes out with its spaces, exactly as the server gave it, unlike a number typed
    // into a filter, which is trimmed.
    EXPECT_EQ(field(server.formFields(server.requestsTo(kSheet).last().body), QStringLiteral("billNo")), QStringLiteral(" B9 "));
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
