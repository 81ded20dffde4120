// Every area opened from the dashboard and closed again, twenty times over,
// and a day of fifty rounds, against the stand-in server: what a popped
// screen owned (its widgets, its state, what it loaded) is freed, one
// dashboard lives at a time, so the program ends where it started.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

#include "billing/billing_page.h"
#include "login/login_screen.h"
#include "menus/dashboard_dialogs.h"
#include "menus/menus_screen.h"
#include "menus/menus_screen_state.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "ui/area_frame.h"
#include "ui/service_tile.h"

namespace TEST_FILE_SCOPE {

// QtCore's hooks for tools that follow objects (as GammaRay does): called on
// every QObject's construction and destruction.
extern "C" Q_DECL_IMPORT quintptr qtHookData[];

#if defined(__SANITIZE_ADDRESS__)
#define PELLOMAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLOMAR_ASAN 1
#endif
#endif

namespace {

using namespace std::chrono_literals;

// Under AddressSanitizer freed blocks wait in its quarantine and malloc is its
// own: sizes say nothing there, the counts of objects still do.
#ifdef PELLOMAR_ASAN
constexpr bool kJudgeSizes = false;
#else
constexpr bool kJudgeSizes = true;
#endif

constexpr int kAddQObjectHook = 3;     // QHooks::AddQObject
constexpr int kRemoveQObjectHook = 4;  // QHooks::RemoveQObject

// Follows live QObjects while it exists (from any thread).
class ObjectCounter {
public:
    ObjectCounter() {
        {
            // Objects an earlier counter saw may have gone since, unseen.
            std::lock_guard lock(mutex());
            objects().clear();
        }
        oldAdd_ = qtHookData[kAddQObjectHook];
        oldRemove_ = qtHookData[kRemoveQObjectHook];
        qtHookData[kAddQObjectHook] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemoveQObjectHook] = reinterpret_cast<quintptr>(&removed);
    }
    ~ObjectCounter() {
        qtHookData[kAddQObjectHook] = oldAdd_;
        qtHookData[kRemoveQObjectHook] = oldRemove_;
    }
    static qint64 live() {
        std::lock_guard lock(mutex());
        return qint64(objects().size());
    }
    // How many live objects of each class; read on the main thread once the
    // program is settled, when every object counted is fully built.
    static std::map<std::string, int> byClass() {
        std::lock_guard lock(mutex());
        std::map<std::string, int> out;
        for (QObject* o : objects()) ++out[o->metaObject()->className()];
        return out;
    }
    // How many live objects of the class named `name`.
    static int liveOf(const char* name) {
        std::lock_guard lock(mutex());
        int n = 0;
        for (QObject* o : objects()) n += std::strcmp(o->metaObject()->className(), name) == 0;
        return n;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::unordered_set<QObject*>& objects() {
        static std::unordered_set<QObject*> all;
        return all;
    }
    static void added(QObject* o) {
        std::lock_guard lock(mutex());
        objects().insert(o);
    }
    static void removed(QObject* o) {
        std::lock_guard lock(mutex());
        objects().erase(o);
    }
    quintptr oldAdd_, oldRemove_;
};

// The classes with more live objects at `end` than at `start`.
std::string growth(const std::map<std::string, int>& start, const std::map<std::string, int>& end) {
    std::string out;
    for (const auto& [name, n] : end) {
        const auto it = start.find(name);
        const int before = it == start.end() ? 0 : it->second;
        if (n > before) out += name + " +" + std::to_string(n - before) + "; ";
    }
    return out;
}

// Requests of the program still waiting for their answers.
int repliesUnderWay() {
    int n = 0;
    for (QNetworkReply* r : app::ApiClient::instance().network()->findChildren<QNetworkReply*>())
        if (!r->isFinished()) ++n;
    return n + app::ApiClient::instance().readsUnderWayOffThread();
}

// Resident memory in bytes, after handing freed heap back to the system.
qint64 residentBytes() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Bytes the program holds from malloc (small blocks in the arenas and large
// mapped ones), whatever the allocator keeps for reuse.
qint64 allocatedBytes() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// Resident KiB of each mapping of /proc/self/smaps, by name ("[anon]" for unnamed ones).
std::map<std::string, qint64> residentByMapping() {
    std::map<std::string, qint64> out;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    std::string name;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() >= 5 && w[0].contains('-') && !w[0].endsWith(':')) name = w.size() >= 6 ? w[5].toStdString() : "[anon]";
        else if (w.size() >= 2 && w[0] == "Rss:") out[name] += w[1].toLongLong();
    }
    return out;
}

// The mappings whose resident size grew by more than 64 KiB from `a` to `b`.
std::string residentGrowth(const std::map<std::string, qint64>& a, const std::map<std::string, qint64>& b) {
    std::string out;
    for (const auto& [name, kib] : b) {
        const auto it = a.find(name);
        const qint64 d = kib - (it == a.end() ? 0 : it->second);
        if (d > 64) out += name + " +" + std::to_string(d) + " KiB; ";
    }
    return out;
}

class AreaMemoryE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::AnimatedServiceTile::setPulseMsForTesting(1);
    }
    static QAbstractButton* tile(app::MenusScreen* s, const QString& title) {
        for (QAbstractButton* b : s->tiles())
            if (b->text() == title) return b;
        return nullptr;
    }
    // The dashboard on top, its tiles shown and its shop loaded.
    app::MenusScreen* readyDashboard() {
        auto* menus = waitFor<app::MenusScreen>();
        if (!menus) return nullptr;
        const bool ready = testsupport::waitUntil(
            [&] { return menus->tiles().size() == 6 && !menus->state()->_shopName.isEmpty(); }, 10s);
        return ready ? menus : nullptr;
    }
    int dashboards() const { return int(frame->findChildren<app::MenusScreen*>().size()); }
    // Opens the area of `title` from the dashboard, waits for its first load,
    // goes back (by its back arrow, or by Alt+Left where the keyboard focus
    // is), and waits until the area and the dashboard it left are gone: one
    // dashboard, alone on the stack.
    void openAndClose(const QString& title, bool backByKeys = false) {
        QPointer<app::MenusScreen> menus = readyDashboard();
        ASSERT_NE(menus, nullptr) << title.toStdString();
        QPointer<QAbstractButton> areaTile = tile(menus, title);
        ASSERT_NE(areaTile, nullptr) << title.toStdString();
        testsupport::inLoop([&] {
            // A rating prompt up by now (the dashboard was left alone long
            // enough) is answered first, as a user does; then the tile.
            for (auto* d : menus->findChildren<app::StarRatingDialog*>())
                if (d->isVisible()) QTest::mouseClick(d->notNowButton(), Qt::LeftButton);
            if (areaTile) QTest::mouseClick(areaTile, Qt::LeftButton);
        });
        QPointer<QWidget> area;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (area = nav()->top()) != menus.data(); }, 10s)) << title.toStdString();
        // Whatever the area asked on opening has been answered.
        testsupport::pump(30);
        ASSERT_TRUE(testsupport::waitUntil([] { return repliesUnderWay() == 0; })) << title.toStdString();
        QAbstractButton* back = nullptr;
        if (auto* framed = qobject_cast<app::AreaFrame*>(area.data())) back = framed->backButton();
        else if (auto* billing = qobject_cast<app::BillingPage*>(area.data()))
            back = qobject_cast<QAbstractButton*>(billing->backButton());
        ASSERT_NE(back, nullptr) << title.toStdString();
        if (backByKeys) {
            // Where Qt sends a key: the focus widget, else the active window.
            QWidget* focus = QApplication::focusWidget();
            testsupport::keyClick(focus ? focus : frame.get(), Qt::Key_Left, Qt::AltModifier);
        } else {
            testsupport::mouseClick(back, Qt::LeftButton);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return area.isNull(); }, 10s)) << title.toStdString() << " was not deleted";
        ASSERT_NE(readyDashboard(), nullptr) << title.toStdString();
        ASSERT_EQ(nav()->depth(), 1) << "after " << title.toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return dashboards() == 1; }))
            << dashboards() << " dashboards after " << title.toStdString();
    }
    void openEveryArea() {
        for (const QString& title : kAreas) {
            openAndClose(title);
            if (HasFatalFailure()) return;
        }
    }
    // Settled counts: no screen waiting for its deletion, nothing posted left.
    struct Counts {
        qint64 objects, widgets, resident, allocated;
        std::map<std::string, int> classes;
        std::map<std::string, qint64> mappings;
    };
    // `atRest`: counts that are judged wait for the network's idle connections to go.
    Counts settled(bool atRest = true) {
        testsupport::pump(50);
        // On a loaded machine the last dashboard may stay on top long enough
        // for its rating prompt (shown once) to come up while the rounds are
        // measured: it is answered as a user does and counted once gone, so
        // its own widgets are never taken for what a screen kept.
        for (QPointer<app::StarRatingDialog> prompt; (prompt = visiblePrompt());) {
            click(prompt->notNowButton());
            EXPECT_TRUE(testsupport::waitUntil([&] { return prompt.isNull(); })) << "the rating prompt stayed";
            testsupport::pump(50);
        }
        // The network keeps a connection it has left idle for a second (the program's own
        // setting, app/net): its connections, their channels, sockets and timers go then.
        // What the day left is counted once it has let them go, as at rest.
        if (atRest)
            EXPECT_TRUE(testsupport::waitUntil(
                [] { return repliesUnderWay() == 0 && ObjectCounter::liveOf("QHttpNetworkConnection") == 0; }))
                << ObjectCounter::liveOf("QHttpNetworkConnection") << " network connections stay open, "
                << repliesUnderWay() << " requests under way";
        if (emptyPixmapCache_) QPixmapCache::clear();
        const qint64 resident = residentBytes();
        return {ObjectCounter::live(), qint64(QApplication::allWidgets().size()), resident, allocatedBytes(),
                ObjectCounter::byClass(), residentByMapping()};
    }

    app::StarRatingDialog* visiblePrompt() const {
        for (auto* d : frame->findChildren<app::StarRatingDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }

    // Boots the program and signs the owner in.
    void signIn() {
        boot();
        auto* login = waitFor<app::LoginScreen>();
        ASSERT_NE(login, nullptr);
        this->login(login, QStringLiteral("1001"), QStringLiteral("owner"), QStringLiteral("owner@123"));
    }
    // Work started detached ends by itself (a sound, a delayed focus): wait for it, not a clock.
    // The one wait for the user: the rating prompt of a dashboard that stayed
    // on top long enough (on a slow run, the last one); answered as a user does.
    void expectNothingHeld() {
        app::StarRatingDialog* prompt = nullptr;
        const auto endedOrAsked = [&] {
            for (auto* d : frame->findChildren<app::StarRatingDialog*>())
                if (d->isVisible()) prompt = d;
            return prompt || app::detachedTaskCount() == 0;
        };
        ASSERT_TRUE(testsupport::waitUntil(endedOrAsked))
            << app::detachedTaskCount() << " pieces of work started detached never ended";
        if (prompt) click(prompt->notNowButton());
        EXPECT_TRUE(testsupport::waitUntil([] { return app::detachedTaskCount() == 0; }))
            << app::detachedTaskCount() << " pieces of work started detached never ended";
    }
    static void print(const char* label, int round, const Counts& now) {
        std::printf("%s %d: %lld objects, %lld widgets, %lld KiB resident, %lld KiB allocated, %d detached tasks\n",
                    label, round, now.objects, now.widgets, now.resident / 1024, now.allocated / 1024,
                    app::detachedTaskCount());
    }

    const QStringList kAreas{"Manage Clients", "Billing", "Search", "Payments", "Reports", "Settings"};
    bool emptyPixmapCache_ = false;
};

}  // namespace

TEST_F(AreaMemoryE2E, EveryAreaOpenedAndClosedTwentyTimesEndsWhereItStarted) {
    ObjectCounter counter;
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    // The rounds start at once: the first dashboard's start-up work (the unread
    // count, the opening count and its rating prompt) ends when an area covers it.
    ASSERT_NE(readyDashboard(), nullptr);
    // One round first: what is loaded once and kept (fonts, images, plugins) is in the start.
    openEveryArea();
    ASSERT_FALSE(HasFatalFailure());
    const Counts start = settled();
    Counts half{};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        openEveryArea();
        ASSERT_FALSE(HasFatalFailure());
        const Counts now = settled(round == 9);
        print("round", round, now);
        if (round == 9) half = now;
    }
    const Counts end = settled();
    // A screen that kept anything would leave at least 20 objects behind.
    EXPECT_LT(end.objects - start.objects, 20) << "objects " << start.objects << " -> " << end.objects << ": "
                                               << growth(start.classes, end.classes);
    EXPECT_LT(end.widgets - start.widgets, 20) << "widgets " << start.widgets << " -> " << end.widgets;
    // The process also holds the stand-in server (its request log and SQLite's
    // page cache fill as the rounds go): the resident size is judged over the
    // last ten rounds, where a screen that kept a megabyte of what it loaded
    // would add sixty.
    if (kJudgeSizes)
        EXPECT_LE(end.resident - half.resident, 2 << 20)
            << "resident " << start.resident << " -> " << half.resident << " -> " << end.resident;
    // What the program and the server hold from malloc, judged the same way:
    // a round adds about 90 KiB that no screen's objects account for (its cause
    // is still open), while a screen that kept what it loaded would add
    // megabytes. (The resident size also moves with what the allocator keeps
    // and hands back, in steps of about 2 MiB.)
    if (kJudgeSizes)
        EXPECT_LE(end.allocated - half.allocated, 2 << 20)
            << "allocated " << start.allocated << " -> " << half.allocated << " -> " << end.allocated;
    std::printf("resident growth by mapping: %s\n", residentGrowth(start.mappings, end.mappings).c_str());
    expectNothingHeld();
}

// A day at the counter: every area visited in turn, round after round, with
// Payments (whose back arrow cleared the stack even when the others did not)
// only in every tenth round, so the areas whose back arrow builds a new
// dashboard run on their own; back by the arrow and by Alt+Left in turns.
// After every visit one dashboard is left, alone on the stack; after the
// warm-up the live objects, the resident size and what malloc holds stay flat.
TEST_F(AreaMemoryE2E, ADayOfVisitsKeepsOneDashboardAndTheProgramsSize) {
    constexpr int kRounds = 50;
    // Qt's pixmap cache (the style's drawn parts, icons at their sizes) takes
    // about 50 KiB a round here until its bound (10 MiB) evicts the oldest: it
    // is emptied before each measure, so that what is judged is the program's.
    emptyPixmapCache_ = true;
    ObjectCounter counter;
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(readyDashboard(), nullptr);
    openEveryArea();  // the warm-up: what is loaded once and kept is in the start
    ASSERT_FALSE(HasFatalFailure());
    const Counts start = settled();
    Counts half{};
    int visits = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (const QString& title : kAreas) {
            if (title == QLatin1String("Payments") && round % 10 != 9) continue;
            openAndClose(title, ++visits % 2 == 0);
            ASSERT_FALSE(HasFatalFailure()) << title.toStdString() << " in round " << round;
        }
        const Counts now = settled(round == kRounds / 2 - 1);
        if (round % 5 == 4) print("day round", round, now);
        if (round == kRounds / 2 - 1) half = now;
    }
    const Counts end = settled();
    EXPECT_LT(end.objects - start.objects, 20)
        << "objects " << start.objects << " -> " << end.objects << ": " << growth(start.classes, end.classes);
    EXPECT_LT(end.widgets - start.widgets, 20) << "widgets " << start.widgets << " -> " << end.widgets;
    // Judged over the second half of the day, as above: a dashboard kept
    // beneath the next costs about 7 MiB, a screen that kept what it loaded
    // megabytes.
    if (kJudgeSizes) {
        EXPECT_LE(end.resident - half.resident, 2 << 20)
            << "resident " << start.resident << " -> " << half.resident << " -> " << end.resident;
        EXPECT_LE(end.allocated - half.allocated, 2 << 20)
            << "allocated " << start.allocated << " -> " << half.allocated << " -> " << end.allocated;
    }
    std::printf("day: %d visits; resident growth by mapping: %s\n", visits,
                residentGrowth(start.mappings, end.mappings).c_str());
    expectNothingHeld();
}

}  // namespace TEST_FILE_SCOPE
