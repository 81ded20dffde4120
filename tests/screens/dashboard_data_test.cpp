// The dashboard's data: the user and shop details in the drawer and app
// bar, the pictures the server names, and the broadcast carousel.
#include "dashboard_fixture.h"

#include "menus/dashboard_dialogs.h"

#include <QBuffer>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <QImage>
#include <QLabel>

namespace TEST_FILE_SCOPE {

using namespace dashtest;

namespace {

class DashboardDetails : public DashboardFixture {};
class DashboardCarousel : public DashboardFixture {};

QByteArray png(int side) {
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

Answer image(const QByteArray& bytes) {
    Answer a = Answer::json(bytes);
    a.contentType = "image/png";
    return a;
}

QByteArray broadcasts(int n) {
    QByteArray list;
    for (int i = 0; i < n; ++i)
        list += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"title":"T)" + QByteArray::number(i) +
                R"(","message":"M)" + QByteArray::number(i) + R"(","start_at":"2024-01-01 00:00:00"})";
    return R"({"status":"Success","messages":[)" + list + "]}";
}

// What reaches timers and widgets while it is installed: timer events by
// receiver, and the widgets painted (paint events; the update requests that
// schedule them always go to the top-level window, whatever is painted).
class EventTally : public QObject {
public:
    EventTally() { qApp->installEventFilter(this); }
    ~EventTally() override { qApp->removeEventFilter(this); }
    void clear() {
        timers.clear();
        painted.clear();
        paints.clear();
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Timer && o != ignored)
            ++timers[QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('/') + o->objectName()];
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            painted.insert(static_cast<QWidget*>(o));
            ++paints[static_cast<QWidget*>(o)];
        }
        return false;
    }
    QMap<QString, int> timers;
    QSet<QWidget*> painted;
    QHash<QWidget*, int> paints;
    QObject* ignored = nullptr;
};

// Runs the event loop until a single-shot timer ends the stretch; the tally
// leaves that timer out. A running animation or repeating timer shows up as
// events however slowly the stretch passes.
void quietStretch(EventTally& tally, std::chrono::milliseconds length) {
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    tally.ignored = &end;
    tally.clear();
    end.start(length);
    loop.exec();
    tally.ignored = nullptr;
}

QStringList namesOf(const QSet<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* w : widgets) out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName();
    out.sort();
    return out;
}

}  // namespace

TEST_F(DashboardDetails, DetailsFillTheDrawerAndTheAvatar) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->_userName == QLatin1String("ravi kumar"); }));
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kDetails).first().body),
              (QList<QPair<QString, QString>>{{"userid", "1001"}, {"branch_code", "BR01"}}));
    const QString drawer = s->drawerText();
    EXPECT_TRUE(drawer.contains(QStringLiteral("Sparkle <b>Laundry</b>")));  // server text stays plain
    EXPECT_TRUE(drawer.contains(QStringLiteral("Start Date: 05-03-2024")));
    EXPECT_TRUE(drawer.contains(QStringLiteral("User ID: 1001")));
    EXPECT_EQ(s->avatar()->text(), QStringLiteral("R"));  // no_image.png is no photo
    EXPECT_FALSE(s->state()->_shopLogoUrl.has_value());   // an empty logo name keeps the placeholder
    for (QLabel* l : s->findChildren<QLabel*>())
        if (l->text().contains(QLatin1String("<b>"))) EXPECT_EQ(l->textFormat(), Qt::PlainText);
}

TEST_F(DashboardDetails, AnswersThatAreNoSuccessChangeNothing) {
    for (const Answer& a : {Answer::json(R"({"status":"Success","user_details":{"user_name":"x"}})"),
                            Answer::json(R"({"status":"success","user_details":"x"})"),
                            Answer::json(R"({"status":"success","user_details":{"user_name":"x"}})", 500),
                            Answer::json("oops"), Answer::silent()}) {
        server.queue(kDetails, a);
        auto* s = open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kDetails) == 1; }));
        testsupport::pump(a.never ? int(kLimit.count()) + 200 : 60);
        EXPECT_TRUE(s->state()->_userName.isEmpty());
        EXPECT_EQ(s->avatar()->text(), QStringLiteral("U"));
        server.clear();
    }
}

TEST_F(DashboardDetails, PicturesComeOnlyFromTheServersOwnAddressAndWithinTheCap) {
    server.on(QStringLiteral("/applications/user_photos/me.png"), image(png(40)));
    server.on(QStringLiteral("/pics/big.png"), image(QByteArray(4 * 1024 * 1024, 'x')));
    server.on(QStringLiteral("/applications/user_logos/logo.png"), image(png(60)));
    struct Case {
        QString photo;
        QString fetchedPath;  // empty: nothing fetched
        bool shown;
    } cases[] = {
        {"me.png", "/applications/user_photos/me.png", true},
        {"/applications/user_photos/me.png", "/applications/user_photos/me.png", true},
        {server.baseUrl() + "/applications/user_photos/me.png", "/applications/user_photos/me.png", true},
        {"http://tracker.example/me.png", "", false},
        {"/pics/big.png", "/pics/big.png", false},
        {"NO_IMAGE.PNG", "", false},
    };
    for (const auto& c : cases) {
        server.clear();
        const QString body = QStringLiteral(R"({"status":"success","user_details":{"user_name":"asha","user_photo":"%1"},)"
                                            R"("shop_details":{"user_shopNm":"S","user_shop_logo":"logo.png"}})")
                                 .arg(c.photo);
        server.queue(kDetails, Answer::json(body.toUtf8()));
        auto* s = open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->_userName == QLatin1String("asha"); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count("/applications/user_logos/logo.png") == 1; }));
        if (!c.fetchedPath.isEmpty()) ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(c.fetchedPath) == 1; }));
        // A picture that is refused or fails leaves the initial in its place.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return c.shown ? s->avatar()->showingPicture() : s->avatar()->text() == QLatin1String("A");
        })) << c.photo.toStdString();
        testsupport::pump(30);
        EXPECT_EQ(s->avatar()->showingPicture(), c.shown) << c.photo.toStdString();
        EXPECT_EQ(*s->state()->_shopLogoUrl, server.baseUrl() + "/applications/user_logos/logo.png");
        for (const auto& r : server.requests()) EXPECT_FALSE(r.path.contains(QLatin1String("tracker")));
    }
}

TEST_F(DashboardCarousel, TwoMessagesAlternateOnTheInterval) {
    app::MenusScreenState::setCarouselIntervalForTesting(30ms);
    server.on(kBroadcasts, Answer::json(broadcasts(2)));
    auto* s = open();
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->broadcastPanel()->pageTitles(), (QStringList{"T0", "T1"}));
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kBroadcasts).first().body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"user_id", "1001"}}));
    QList<int> seen;
    QObject::connect(s->state(), &app::MenusScreenState::broadcastPageAdvanced, s, [&](int i) { seen << i; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() >= 3; }));
    // The carousel may have turned before the watch began: it alternates from wherever it stood.
    const int first = seen[0];
    EXPECT_EQ(seen.mid(0, 3), (QList<int>{first, 1 - first, first}));
}

TEST_F(DashboardCarousel, PanelAndTimerFollowTheAnswer) {
    app::MenusScreenState::setCarouselIntervalForTesting(30ms);
    struct Case {
        QByteArray body;
        int status;
        int pages;
        bool timer;
    } cases[] = {
        {broadcasts(1), 200, 1, false},
        {broadcasts(3), 200, 3, true},
        {R"({"status":"success","messages":{"a":{"title":"x"}}})", 200, 0, false},
        {R"({"status":"success","messages":[{"title":"  ","message":" hi "},7,"x"]})", 200, 1, false},
        {broadcasts(3), 500, 0, false},
        {R"({"status":"error","messages":[{"title":"x"}]})", 200, 0, false},
    };
    for (const auto& c : cases) {
        server.queue(kBroadcasts, Answer::json(c.body, c.status));
        auto* s = open();
        ASSERT_TRUE(settled(s));
        EXPECT_EQ(s->state()->_broadcasts.size(), c.pages) << c.body.constData();
        EXPECT_EQ(s->broadcastPanel()->isVisible(), c.pages > 0);
        EXPECT_EQ(s->state()->carouselRunning(), c.timer) << c.body.constData();
    }
}

TEST_F(DashboardCarousel, DismissStopsItAndACoveringScreenPausesIt) {
    app::MenusScreenState::setCarouselIntervalForTesting(30ms);
    server.on(kBroadcasts, Answer::json(broadcasts(2)));
    auto* s = open();
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->state()->carouselRunning());
    s->openArea(app::Area::Search);
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->depth() == 2; }));
    EXPECT_FALSE(s->state()->carouselRunning());
    nav()->pop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->carouselRunning(); }));
    click(s->broadcastPanel()->dismissButton());
    EXPECT_FALSE(s->state()->carouselRunning());
    EXPECT_TRUE(s->state()->_broadcasts.isEmpty());
    EXPECT_FALSE(s->broadcastPanel()->isVisible());
    // The next resume loads them again, silently.
    app::AppLifecycle::instance().notify(app::AppLifecycleState::resumed);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->carouselRunning(); }));
    EXPECT_EQ(server.count(kBroadcasts), 2);
}

TEST_F(DashboardCarousel, TappingAPageShowsTheWholeMessage) {
    server.on(kBroadcasts,
              Answer::json(R"({"status":"success","messages":[{"title":" ","message":"  Closed on <i>Sunday</i>  "}]})"));
    auto* s = open();
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->broadcastPanel()->pageTitles(), QStringList{"Announcement"});
    QWidget* page = s->broadcastPanel()->page(0);
    testsupport::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 20));
    QPointer<app::BroadcastDialog> dialog = waitDialog<app::BroadcastDialog>(s);
    ASSERT_NE(dialog, nullptr);
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("BroadcastDialogTitle"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("BroadcastDialogMessage"));
    EXPECT_EQ(title->text(), QStringLiteral("Announcement"));
    EXPECT_EQ(message->text(), QStringLiteral("Closed on <i>Sunday</i>"));
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    click(dialog->findChild<QAbstractButton*>(QStringLiteral("Close")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !dialog || !dialog->isVisible(); }));
}

TEST_F(DashboardCarousel, APageTurnRepaintsThePanelAloneAndThenAllIsQuiet) {
    server.on(kBroadcasts, Answer::json(broadcasts(3)));
    auto* s = open();
    ASSERT_TRUE(settled(s));
    auto* panel = s->broadcastPanel();
    ASSERT_EQ(panel->pageCount(), 3);
    ASSERT_TRUE(s->state()->carouselRunning());
    // What repaints the whole screen comes first: the details (the drawer and the
    // avatar) and the window's activation; then whatever they left to draw is drawn.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->_userName.isEmpty(); }));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->turning(); }));
    frame->repaint();

    // A turn, as the carousel's tick makes it: only the panel and what is in it repaint.
    EventTally tally;
    emit s->state()->broadcastPageAdvanced(1);
    ASSERT_TRUE(panel->turning());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->turning(); }));
    QSet<QWidget*> outside;
    for (QWidget* w : tally.painted)
        if (w != panel && !panel->isAncestorOf(w)) outside.insert(w);
    // The turn is seen: the panel, or the cover over its pages, is drawn.
    EXPECT_TRUE(tally.painted.contains(panel) ||
                tally.painted.contains(panel->findChild<QWidget*>(QStringLiteral("BroadcastTurnCover"))));
    EXPECT_TRUE(outside.isEmpty()) << namesOf(outside).join(u' ').toStdString();
    // The pages' texts are drawn for the turn and when the pages come back, not in every frame.
    for (QLabel* l : panel->findChildren<QLabel*>(QStringLiteral("BroadcastText")))
        EXPECT_LE(tally.paints.value(l), 2) << l->text().toStdString();

    // Between turns (the carousel's next tick is an hour away here) nothing
    // runs: no animation frame, no timer, no repaint.
    quietStretch(tally, 400ms);
    EXPECT_TRUE(tally.timers.isEmpty()) << QStringList(tally.timers.keys()).join(u' ').toStdString();
    EXPECT_TRUE(tally.painted.isEmpty()) << namesOf(tally.painted).join(u' ').toStdString();
}

}  // namespace TEST_FILE_SCOPE
