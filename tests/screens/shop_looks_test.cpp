// Looks a shop's users meet at 1280x720 and 1920x1080, with names in
// Devanagari and Tamil: the dashboard's carousel shows one page whole, All
// Bills' status chips stand at one height, the About Us banner shows whole
// at its aspect, and the Tickets tab shows three whole cards.
#include "dashboard_fixture.h"
#include "layout_check.h"
#include "search/all_bills_search.h"
#include "shell/assets.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "support/about_us_tab.h"
#include "support/support_requests.h"
#include "support/tickets_tab.h"
#include "ui/area_frame.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>

namespace TEST_FILE_SCOPE {

using namespace dashtest;

namespace {

// UTF-8 bytes, joined as they are into the JSON answers; a widget's text needs fromUtf8 first.
const QByteArray kDevanagari = "सुनीता शर्मा";
const QByteArray kTamil = "கலைச்செல்வி";

// Runs each test once per window size. GetParam() is that size: openDashboard gives it to the
// window and shotName puts it into the picture's name.
class ShopLooks : public DashboardFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        // Has to run first, as the limits set below replace the ones the fixture puts in place.
        DashboardFixture::SetUp();
        // Every read here is answered: they wait for their answers, with no limit of the fixture's
        // (its 2 s, meant for answers that never come, ran out under the sanitizers at load).
        app::MenusScreenState::setLimitsForTesting(0ms);
        app::NotificationBadgeProvider::setLimitForTesting(0ms);
        app::NotificationsScreenState::setLimitsForTesting(0ms, 0ms);
        server.on(kBroadcasts, Answer::json(R"({"status":"success","messages":[
 {"id":1,"title":")" + kDevanagari + R"( के लिए दिवाली सेल","message":"सभी कपड़ों पर 20% छूट, )" +
                                            kTamil +
                                            R"(","start_at":"2024-01-01 00:00:00"},
 {"id":2,"title":")" + kTamil + R"(: புதிய சேவை","message":"Dry clean in two days","start_at":"2024-01-01 00:00:00"},
 {"id":3,"title":"Closed on Sunday","message":"The shop is closed this Sunday.","start_at":"2024-01-01 00:00:00"}]})"));
    }

    app::UserContext ctx() const {
        return {QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"), QStringLiteral("Owner")};
    }
    // Gives for example looks-Tickets-1280x720, so the runs at different sizes do not write over
    // each other's pictures.
    QString shotName(const QString& screen) const {
        return QStringLiteral("looks-%1-%2x%3").arg(screen).arg(GetParam().width()).arg(GetParam().height());
    }
    // Uses EXPECT because gtest's fatal checks cannot stand in a function that returns a value;
    // after a failure here the test goes on with the pointer it gets.
    app::MenusScreen* openDashboard() {
        app::MenusScreen* s = open({}, GetParam());
        EXPECT_TRUE(testsupport::showActive(frame.get()));
        EXPECT_TRUE(settled(s));
        return s;
    }
    // Pushes `screen` and, for a hub, selects the tab labelled `tab`.
    template <typename T>
    T* openTab(QWidget* screen, const QString& tab) {
        nav()->push(screen);
        // The pushed widget may be the hub itself or hold it somewhere inside, so both are tried.
        auto* hub = qobject_cast<app::AreaFrame*>(screen);
        if (!hub) hub = screen->findChild<app::AreaFrame*>();
        EXPECT_NE(hub, nullptr);
        if (!hub) return nullptr;
        // A label the hub does not have gives -1, which the next check reports together with the
        // label.
        const int i = int(hub->tabLabels().indexOf(tab));
        EXPECT_GE(i, 0) << tab.toStdString();
        testsupport::inLoop([&] { hub->selectTab(i); });
        T* found = nullptr;
        // Searches again until a T is visible, as the page may appear only some time after the tab
        // is selected; hidden ones are passed over. The wait's result is not needed: found stays
        // null when the time runs out, and the callers assert on it.
        testsupport::waitUntil([&] {
            for (T* t : screen->findChildren<T*>())
                if (t->isVisible()) found = t;
            return found != nullptr;
        });
        return found;
    }
    // Lets the window settle and saves its picture.
    void shot(const QString& name) {
        // The result is not checked: if something still loads when the wait runs out, the picture
        // is taken as it is.
        testsupport::waitUntil([&] { return testsupport::stillLoading(frame.get()).isEmpty(); });
        testsupport::pump(100);
        testsupport::saveShot(frame.get(), shotName(name));
    }
};

// A rect of `w` in its window's coordinates.
QRect inWindow(QWidget* w, const QRect& r) { return QRect(w->mapTo(w->window(), r.topLeft()), r.size()); }

}  // namespace

TEST_P(ShopLooks, TheCarouselShowsOnePageWholeAndNothingOfTheNext) {
    app::MenusScreen* s = openDashboard();
    auto* panel = s->broadcastPanel();
    ASSERT_EQ(panel->pageCount(), 3);
    auto* view = panel->findChild<QScrollArea*>();
    ASSERT_NE(view, nullptr);
    // Pages and viewport have different parents, so all are compared in window coordinates. The
    // current page must lie wholly inside the view, and no other page may share a single pixel
    // with it.
    const auto check = [&](int current) {
        const QRect seen = inWindow(view->viewport(), view->viewport()->rect());
        for (int i = 0; i < panel->pageCount(); ++i) {
            const QRect page = inWindow(panel->page(i), panel->page(i)->rect());
            if (i == current)
                EXPECT_TRUE(seen.contains(page))
                    << i << " " << page.x() << "+" << page.width() << " in " << seen.x() << "+" << seen.width();
            else
                EXPECT_FALSE(seen.intersects(page))
                    << i << " peeks in at " << page.x() << " of " << seen.x() << "+" << seen.width();
        }
    };
    check(0);
    shot(QStringLiteral("Carousel0"));
    emit s->state()->broadcastPageAdvanced(1);
    // In the middle of a turn two pages may share the view, so the next check has to wait for its
    // end.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->turning(); }));
    check(1);
    shot(QStringLiteral("Carousel1"));
}

TEST_P(ShopLooks, AllBillsStatusChipsStandAtOneHeight) {
    const QDate today = QDate::currentDate();
    QByteArray rows;
    const char* statuses[] = {"In Process", "pending", "Workdone", "Delivered", "Void", "26"};
    // Gives the bills BR01/2025-26/0000 to 0005, one for each status, with the Tamil name on odd
    // numbers and the Devanagari one on even numbers.
    for (int i = 0; i < 6; ++i)
        rows += QByteArray(i ? "," : "") + R"({"bill_no":"BR01/2025-26/000)" + QByteArray::number(i) +
                R"(","bill_type":"Dry Clean","work_status":")" + statuses[i] +
                R"(","grand_amt":"1250.50","bill_date":")" + today.toString(Qt::ISODate).toUtf8() +
                R"(","client_name":")" + (i % 2 ? kTamil : kDevanagari) + R"("})";
    server.on(app::AllBillSearchScreenState::kPath,
              Answer::json(R"({"success":true,"data":{"bills":[)" + rows + "]}}"));
    openDashboard();
    auto* screen = openTab<app::AllBillSearchScreen>(app::makeSearch(ctx()), QStringLiteral("All Bills"));
    ASSERT_NE(screen, nullptr);
    shot(QStringLiteral("AllBills"));
    QList<QPushButton*> chips;
    for (QPushButton* b : screen->findChildren<QPushButton*>())
        if (b->objectName().startsWith(QLatin1String("StatusChip_")) && b->isVisible()) chips << b;
    // Needs at least two for chips[0] and chips[1] below; four leave something to compare.
    ASSERT_GE(chips.size(), 4);
    const int height = chips[0]->height();
    // The font's line height plus 10 px in all: a font 17 px high gives chips of 27.
    EXPECT_EQ(height, QFontMetrics(chips[0]->font()).height() + 10);
    for (QPushButton* b : chips) EXPECT_EQ(b->height(), height) << b->objectName().toStdString();
    // A text in another script keeps the chip's height.
    for (const QByteArray& text : {kDevanagari, kTamil}) {
        // Another script may come from a fallback font with taller lines, which could raise the
        // button's size hint and with it the chip.
        chips[1]->setText(QString::fromUtf8(text));
        // A changed size hint reaches the layout through posted events, so the loop has to run
        // before the height is read.
        testsupport::pump(20);
        EXPECT_EQ(chips[1]->height(), height) << text.toStdString();
    }
}

TEST_P(ShopLooks, TheAboutUsBannerShowsWholeAtItsAspect) {
    openDashboard();
    auto* tab = openTab<app::AboutUsTab>(app::makeContactUs(ctx()), QStringLiteral("About Us"));
    ASSERT_NE(tab, nullptr);
    // The banner's height follows from the tab's width and is right only after the layout has run,
    // so nothing is measured before the two agree.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return tab->banner()->height() == app::AboutUsTab::bannerHeight(tab->width()); }));
    shot(QStringLiteral("AboutUs"));
    QLabel* banner = tab->banner();
    const QRect picture = tab->bannerPicture();
    // Drawn within the banner, the banner within the window.
    EXPECT_TRUE(banner->rect().contains(picture));
    EXPECT_TRUE(frame->rect().contains(inWindow(banner, banner->rect())));
    // Whole: as tall or as wide as the banner, at the picture's own aspect.
    const QSize source = QImage(app::Assets::path(QStringLiteral("assets/images/banner.png"))).size();
    // An image that cannot be loaded has an empty size, and the ratio below would divide by zero.
    ASSERT_FALSE(source.isEmpty());
    EXPECT_TRUE(picture.height() == banner->height() || picture.width() == banner->width());
    // The picture's sides are whole pixels, so one pixel of width is allowed as error: at 200 px
    // high the ratio may be off by 1 / 200 = 0.005.
    EXPECT_NEAR(double(picture.width()) / picture.height(), double(source.width()) / source.height(),
                1.0 / picture.height());
}

TEST_P(ShopLooks, TheTicketsTabShowsThreeWholeCards) {
    QByteArray tickets;
    // Gives TK-0010 to TK-0015. Numbers 0 and 3 are New and the other four In Progress, while the
    // script changes from card to card.
    for (int i = 0; i < 6; ++i)
        tickets += QByteArray(i ? "," : "") + R"({"ticket_id":)" + QByteArray::number(10 + i) +
                   R"(,"ticket_no":"TK-00)" + QByteArray::number(10 + i) + R"(","subject":")" +
                   (i % 2 ? kTamil : kDevanagari) + R"(: बिल प्रिंट नहीं हो रहा","status":")" +
                   (i % 3 ? "In Progress" : "New") + R"(","priority":"High","created_at":"2025-04-03 10:15:00"})";
    server.on(app::support::kListTicketsPath, Answer::json(R"({"status":"success","tickets":[)" + tickets + "]}"));
    server.on(app::support::kUserDetailPath,
              Answer::json(R"({"status":"success","user_details":{"user_name":")" + kDevanagari + R"("}})"));
    openDashboard();
    auto* tab = openTab<app::TicketsTab>(app::makeContactUs(ctx()), QStringLiteral("Tickets"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->list()->model()->rowCount() == 6; }));
    shot(QStringLiteral("Tickets"));
    // Cards wholly in the list's view, and the list's view within the page's.
    QListView* list = tab->list();
    auto* page = tab->findChild<QScrollArea*>(QStringLiteral("TicketsScroll"));
    ASSERT_NE(page, nullptr);
    // The list's viewport may reach past the edge of the page that scrolls it, so a card counts
    // only inside the part both show.
    const QRect seen =
        inWindow(page->viewport(), page->viewport()->rect()) & inWindow(list->viewport(), list->viewport()->rect());
    int whole = 0;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        // visualRect is in the viewport's coordinates, hence the mapping from list->viewport() and
        // not from the list itself.
        const QRect card = list->visualRect(list->model()->index(row, 0));
        if (seen.contains(inWindow(list->viewport(), card))) ++whole;
    }
    EXPECT_GE(whole, 3) << "in " << seen.height() << " px, a card "
                        << list->visualRect(list->model()->index(0, 0)).height();
}

// Names the runs At1280x720 and At1920x1080; gtest takes only letters, digits and underscores in
// such a name.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ShopLooks, ::testing::Values(QSize(1280, 720), QSize(1920, 1080)),
    [](const ::testing::TestParamInfo<QSize>& info) {
        return QStringLiteral("At%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });

}  // namespace TEST_FILE_SCOPE
