// The contact page's suggestion book and about-us tab against a scripted
// server and the fake URL launcher.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "support/about_us_tab.h"
#include "support/contact_us_page.h"
#include "support/suggestion_tab.h"
#include "support/suggestion_tab_state.h"
#include "shell/assets.h"
#include "shell/build_settings.h"
#include "shell/write_check.h"
#include "support_fixture.h"
#include "ui/offline_banner.h"

namespace TEST_FILE_SCOPE {

using namespace supporttest;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;

namespace {

// Runs the suggestion form, the about-us tab and the contact page as live widgets and judges them
// by what comes out: notices, widget contents and the form fields the server received. The base
// harness resets the app state and points the app at the scripted server before a tab is pushed. A
// typical test scripts an answer, fills the form, sends, and then reads the newest notice. Server
// answers, connectivity, launcher and environment variables are state shared between test and app,
// so each is set before the action that should meet it.
const QString kSend = app::support::kSuggestionPath;
const QString kDetail = app::support::kUserDetailPath;
const QString kGreetingTail = QStringLiteral("\nYour suggestions are valuable for us.");

struct SuggestionHarness : Harness {
    QPointer<app::SuggestionTab> tab;
    // The wait ends as soon as the name is no longer the loading label, so a failed lookup ends it
    // too. An empty detail makes the base harness script no answer for the lookup; callers that
    // pass one also pass false, so the constructor returns while the lookup is open and they can
    // script their own answer.
    explicit SuggestionHarness(QByteArray detail = userDetail(), bool waitForName = true) : Harness(std::move(detail)) {
        tab = push(new app::SuggestionTab(QStringLiteral("1001"), QStringLiteral("BR01")));
        if (waitForName)
            EXPECT_TRUE(testsupport::waitUntil([&] { return tab->state()->userName() != app::SuggestionTabState::kLoading; }));
    }
    // Both setters replace the old contents, so a loop can call this again although a refused send
    // left its text in the form.
    void fill(const QString& subject, const QString& text) {
        testsupport::inLoop([&] {
            tab->subjectField()->setText(subject);
            tab->suggestionField()->setPlainText(text);
        });
    }
    // The notice count is taken before the click, so the wait is for a new notice and not for one
    // from an earlier send. A send that posts nothing therefore fails here after the wait's limit;
    // tests that expect silence click the button themselves. Waiting for sending to end keeps the
    // next send from being ignored as a second one.
    void send() {
        const int before = int(notices().size());
        click(tab->sendButton());
        EXPECT_TRUE(waitNotices(before + 1));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !tab->state()->sending(); }));
    }
};

}  // namespace

TEST(SuggestionTab, SendsTheFieldsInOrderAndResetsTheFormAfterSuccess) {
    SuggestionHarness h;
    h.server.on(kSend, Answer::json(R"({"status":"SUCCESS","message":"Thanks for writing"})"));
    // value(0) gives an empty list when no request arrived, so a missing lookup shows up as a
    // mismatch instead of an out-of-range access.
    EXPECT_EQ(h.sent(kDetail).value(0), (Fields{{"userid", "1001"}, {"branch_code", "BR01"}}));
    EXPECT_EQ(h.tab->greeting()->text(), QStringLiteral("Hello Asha Quenby") + kGreetingTail);
    EXPECT_EQ(h.tab->subjectField()->text(), QStringLiteral("Suggestion"));
    EXPECT_EQ(h.tab->priorityField()->currentText(), QStringLiteral("Medium"));
    EXPECT_FALSE(h.tab->sendButton()->isEnabled());  // a blank suggestion cannot be sent

    h.fill(QStringLiteral("   "), QStringLiteral("  Please add dark mode  "));
    // Moves the priority off its default, so the later check for "Medium" proves a reset and the
    // request proves that the choice was sent.
    testsupport::inLoop([&] { h.tab->priorityField()->setCurrentText(QStringLiteral("High")); });
    // Stops the test here if the button is disabled, since a click would then post no notice and
    // send() would wait in vain.
    ASSERT_TRUE(h.tab->sendButton()->isEnabled());
    h.send();
    // An empty subject goes as "Suggestion"; the text trimmed; no branch code.
    EXPECT_EQ(h.sent(kSend).value(0), (Fields{{"user_id", "1001"}, {"user_name", "Asha Quenby"}, {"subject", "Suggestion"},
                                               {"priority", "High"}, {"suges", "Please add dark mode"}}));
    // "SUCCESS" in capitals counts for the send.
    EXPECT_EQ(h.lastNotice().kind, NoticeKind::success);
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Thanks for writing"));
    // The field held three spaces before the send, so finding "Suggestion" here means the form was
    // reset and not merely left alone.
    EXPECT_EQ(h.tab->subjectField()->text(), QStringLiteral("Suggestion"));
    EXPECT_EQ(h.tab->priorityField()->currentText(), QStringLiteral("Medium"));
    EXPECT_TRUE(h.tab->suggestionField()->toPlainText().isEmpty());
}

// Checks both limits at the boundary: 150 and 500 characters pass together, then 151 and 501 fail
// one at a time. The other field is kept at 10 characters in the failing rows, so the warning can
// come from one field alone.
TEST(SuggestionTab, LengthLimitsAtAndPastTheMaximum) {
    SuggestionHarness h;
    h.server.on(kSend, Answer::json(R"({"status":"success","message":"ok"})"));
    struct Case {
        int subject, text;
        QString warning;  // empty: sent
    } cases[] = {
        {150, 500, {}},
        {151, 10, QStringLiteral("Subject too long (max 150 characters).")},
        {10, 501, QStringLiteral("Suggestion too long (max 500 characters).")},
    };
    // The server's count runs over the whole test, so the expected number does too: it becomes 1
    // after the first row and stays 1 through the two refused rows.
    int sent = 0;
    for (const Case& c : cases) {
        h.fill(QString(c.subject, QLatin1Char('s')), QString(c.text, QLatin1Char('t')));
        h.send();
        if (c.warning.isEmpty()) {
            ++sent;
            EXPECT_EQ(h.lastNotice().kind, NoticeKind::success);
        } else {
            EXPECT_EQ(h.lastNotice().message, c.warning);
            EXPECT_EQ(h.lastNotice().kind, NoticeKind::warning);
        }
        EXPECT_EQ(h.server.count(kSend), sent) << c.subject << " " << c.text;
    }
}

// A failed lookup leaves a label such as "Offline" where the name would be. The greeting shows
// that label, but a send must refuse it as a name and make no request.
TEST(SuggestionTab, OnlyARealNameIsSent) {
    const QString refused = QStringLiteral("User details not loaded. Please try again.");
    struct Case {
        const char* what;
        Answer detail;
        QString name;
    } cases[] = {
        {"refused", Answer::json(R"({"status":"error"})"), QStringLiteral("User Not Found")},
        {"no details", Answer::json(R"({"status":"success"})"), QStringLiteral("Unknown User")},
        {"bad status", Answer::json("{}", 500), QStringLiteral("Unable to load user details")},
        {"not an object", Answer::json("[1]"), QStringLiteral("Invalid server response")},
        {"no network", Answer::offline(), QStringLiteral("Offline")},
        {"server closed the connection", Answer::closed(), QStringLiteral("Error")},
    };
    for (const Case& c : cases) {
        // The harness is new for each row, so the request count below belongs to that row alone.
        // The empty detail leaves the lookup to the answer scripted on the next line.
        SuggestionHarness h{QByteArray(), false};
        h.server.on(kDetail, c.detail);
        // The greeting holds no name while the request runs.
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.tab->state()->userName() == c.name; })) << c.what;
        EXPECT_EQ(h.tab->greeting()->text(), QStringLiteral("Hello ") + c.name + kGreetingTail) << c.what;
        h.fill(QStringLiteral("Subject"), QStringLiteral("Text"));
        h.send();
        EXPECT_EQ(h.lastNotice().message, refused) << c.what;
        EXPECT_EQ(h.server.count(kSend), 0) << c.what;
    }
    // Still loading: the greeting has no name and SEND is refused.
    SuggestionHarness pending{QByteArray(), false};
    // The lookup gets no answer, which holds the tab in its loading state while the greeting is
    // read and the send is tried.
    pending.server.on(kDetail, Answer::silent());
    EXPECT_EQ(pending.tab->greeting()->text(), QStringLiteral("Hello ") + kGreetingTail);
    pending.fill(QStringLiteral("Subject"), QStringLiteral("Text"));
    pending.send();
    EXPECT_EQ(pending.lastNotice().message, refused);
}

// One form goes through every kind of answer. The first three rows mark out which server texts are
// replaced: one with a link and one starting with "Warning:" give the fallback text, while the
// words "stack trace" inside an ordinary sentence are shown as they came. A blank message on a
// success also gives the fallback, yet the notice stays a success. The row delayed by 6000 ms
// outlasts the 2500 ms cap set by the base harness, so the app gives up before the answer arrives.
TEST(SuggestionTab, AnswersAndFailuresShowTheirOwnTexts) {
    SuggestionHarness h;
    struct Case {
        Answer answer;
        QString text;
        NoticeKind kind;
    } cases[] = {
        {Answer::json(R"({"status":"error","message":"see https://x.example/a.php"})"), app::SafeNet::kFallbackText, NoticeKind::failure},
        {Answer::json(R"({"status":"error","message":"Warning: stack trace follows"})"), app::SafeNet::kFallbackText, NoticeKind::failure},
        {Answer::json(R"({"status":"error","message":"a stack trace here"})"), QStringLiteral("a stack trace here"), NoticeKind::failure},
        {Answer::json(R"({"status":"error"})"), QStringLiteral("Unable to send suggestion"), NoticeKind::failure},
        {Answer::json(R"({"status":"success","message":"  "})"), app::SafeNet::kFallbackText, NoticeKind::success},
        {Answer::json("{}", 500), QStringLiteral("Server error. Please try again later."), NoticeKind::failure},
        // An unreadable or lost answer (a gateway's 502 too): no read shows a suggestion, so it cannot tell.
        {Answer::json("{}", 502), app::WriteCheck::kStillUnknownText, NoticeKind::failure},
        {Answer::json("not json"), app::WriteCheck::kStillUnknownText, NoticeKind::failure},
        {[] { Answer a; a.delayMs = 6000; return a; }(), app::WriteCheck::kStillUnknownText, NoticeKind::failure},
        {Answer::closed(), app::WriteCheck::kStillUnknownText, NoticeKind::failure},
    };
    for (const Case& c : cases) {
        // Each answer is queued for one send, so no row can meet the answer of the row before it.
        h.server.queue(kSend, c.answer);
        // The form is filled again because the success row in the middle clears it.
        h.fill(QStringLiteral("Subject"), QStringLiteral("Kept text"));
        h.send();
        EXPECT_EQ(h.lastNotice().message, c.text);
        EXPECT_EQ(h.lastNotice().kind, c.kind) << c.text.toStdString();
        // A failed send must leave the text in place so the user can try again without typing it
        // anew.
        if (c.kind != NoticeKind::success) EXPECT_EQ(h.tab->suggestionField()->toPlainText(), QStringLiteral("Kept text"));
    }
}

TEST(SuggestionTab, TheNoInternetWarningShowsOncePerOfflineSpell) {
    SuggestionHarness h;
    // Nothing listens there and the network is down: the connection is refused, nothing was sent.
    testsupport::useServer(QStringLiteral("http://127.0.0.1:1"));
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    h.fill(QStringLiteral("Subject"), QStringLiteral("Text"));
    h.send();
    EXPECT_EQ(h.lastNotice().message, app::SafeNet::kNetworkText);
    EXPECT_EQ(h.lastNotice().kind, NoticeKind::warning);
    EXPECT_TRUE(h.tab->offlineBanner()->isOffline());
    // Counted after the first warning. The next click goes straight to the button because send()
    // would wait for a notice that must not come.
    const int warned = int(h.notices().size());
    testsupport::mouseClick(h.tab->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.tab->state()->sending(); }));
    // Leaves time for a late second warning to appear before the count is compared.
    testsupport::pump(50);
    EXPECT_EQ(h.notices().size(), warned);  // no second warning
    // Any answer ends the spell; the next failure warns again.
    testsupport::useServer(h.server.baseUrl());
    FakePlugins::instance().connectivity = {QStringLiteral("wifi")};
    // The answer is an error on purpose: reaching the server is what ends the offline spell, not a
    // successful send.
    h.server.queue(kSend, Answer::json(R"({"status":"error","message":"No"})"));
    h.send();
    EXPECT_FALSE(h.tab->offlineBanner()->isOffline());
    testsupport::useServer(QStringLiteral("http://127.0.0.1:1"));
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    // send() itself demands one more notice, so the text checked next belongs to a new warning and
    // not to the first spell.
    h.send();
    EXPECT_EQ(h.lastNotice().message, app::SafeNet::kNetworkText);
}

TEST(SuggestionTab, OneSendAtATime) {
    SuggestionHarness h;
    Answer late = Answer::json(R"({"status":"success","message":"ok"})");
    // The delay keeps the first request open while the second click and the Return key arrive.
    late.delayMs = 150;
    h.server.on(kSend, late);
    h.fill(QStringLiteral("Subject"), QStringLiteral("Text"));
    testsupport::mouseClick(h.tab->sendButton(), Qt::LeftButton);
    testsupport::mouseClick(h.tab->sendButton(), Qt::LeftButton);
    testsupport::keyClick(h.tab->sendButton(), Qt::Key_Return);
    ASSERT_TRUE(h.waitNotices(1));
    // Gives a wrongly started second request time to reach the server before the count is read.
    testsupport::pump(100);
    EXPECT_EQ(h.server.count(kSend), 1);
}

TEST(SuggestionTab, KeyboardRoadThroughTheForm) {
    SuggestionHarness h;
    h.server.on(kSend, Answer::json(R"({"status":"success","message":"ok"})"));
    testsupport::inLoop([&] { h.tab->subjectField()->setFocus(Qt::TabFocusReason); });
    testsupport::inLoop([&] {
        // Selects the preset subject so the typed word replaces it.
        QTest::keyClick(h.tab->subjectField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(h.tab->subjectField(), QStringLiteral("Printing"));
    });
    testsupport::keyClick(h.tab->subjectField(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), h.tab->priorityField());
    testsupport::keyClick(h.tab->priorityField(), Qt::Key_Down);  // Medium to High
    testsupport::keyClick(h.tab->priorityField(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), h.tab->suggestionField());
    testsupport::inLoop([&] { QTest::keyClicks(h.tab->suggestionField(), QStringLiteral("Faster receipts")); });
    // Tab has to leave the multi-line field here. A QPlainTextEdit inserts a tab character by
    // default, so this step fails if the field loses its own setting for that.
    testsupport::keyClick(h.tab->suggestionField(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), h.tab->sendButton());
    testsupport::keyClick(h.tab->sendButton(), Qt::Key_Return);
    ASSERT_TRUE(h.waitNotices(1));
    // The indexes follow the order in which the fields are sent: 2 is the subject, 3 the priority
    // and 4 the text.
    EXPECT_EQ(h.sent(kSend).value(0).value(2), (QPair<QString, QString>("subject", "Printing")));
    EXPECT_EQ(h.sent(kSend).value(0).value(3), (QPair<QString, QString>("priority", "High")));
    EXPECT_EQ(h.sent(kSend).value(0).value(4), (QPair<QString, QString>("suges", "Faster receipts")));
}

// The widths show a lower and an upper bound: 100 and 300 both give 140, 500 gives 210 in between,
// and 800 gives 260, the same height the next test finds at 1900. Each height is checked on the
// function and then on a laid-out tab.
TEST(AboutUsTab, BannerHeightFollowsTheWidth) {
    for (const auto& [width, height] : {std::pair{300, 140}, {500, 210}, {800, 260}, {100, 140}}) {
        EXPECT_EQ(app::AboutUsTab::bannerHeight(width), height) << width;
        app::AboutUsTab tab;
        tab.resize(width, 900);
        tab.show();
        // The height is copied into the lambda under a new name because a structured binding
        // cannot be captured directly before C++20.
        ASSERT_TRUE(testsupport::waitUntil([&tab, want = height] { return tab.banner()->height() == want; })) << width;
    }
}

// A wide tab shows the whole picture at its aspect, in the banner's middle:
// each row of it, the top and bottom ones included, is the picture's.
TEST(AboutUsTab, AWideBannerShowsTheWholePicture) {
    app::AboutUsTab tab;
    tab.resize(1900, 900);
    tab.show();
    ASSERT_TRUE(testsupport::waitUntil([&tab] { return tab.banner()->height() == 260; }));
    const QImage shown = tab.banner()->pixmap().toImage();
    const QRect picture = tab.bannerPicture();
    // The rows sampled below are worked out from this height, so the test stops if it is wrong.
    ASSERT_EQ(picture.height(), 260);
    EXPECT_NEAR(picture.center().x(), shown.width() / 2, 1);
    // The source is scaled to the exact size of the drawn picture, so a pixel at x, y in one
    // stands for the same spot in the other.
    const QImage source = QImage(app::Assets::path(QStringLiteral("assets/images/banner.png")))
                              .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // For a height of 260 these are rows 2, 130 and 257: close to the top edge, the middle and
    // close to the bottom edge. A picture cropped in height would differ in the outer rows.
    for (int y : {2, picture.height() / 2, picture.height() - 3}) {
        // Adds up the gray differences of every fifth pixel and compares their average, so small
        // differences from scaling pass while a shifted or cropped picture does not.
        int off = 0, n = 0;
        for (int x = 0; x < picture.width(); x += 5, ++n)
            off += qAbs(qGray(shown.pixel(picture.x() + x, picture.y() + y)) - qGray(source.pixel(x, y)));
        EXPECT_LT(off / n, 10) << y;
    }
}

TEST(AboutUsTab, LinksReachTheLauncherAndAFailedLaunchShowsOnePlainNotice) {
    // Set before the tab is built, so its link takes this address. The label leaves out the
    // scheme, and the launched address gains a closing slash.
    qputenv("PELLOMAR_WEB_URL", "https://www.quenbys.example");
    Harness h;
    auto* tab = h.push(new app::AboutUsTab);
    auto& fake = FakePlugins::instance();
    EXPECT_EQ(tab->siteLink()->text(), QStringLiteral("www.quenbys.example"));
    Harness::click(tab->siteLink());
    ASSERT_TRUE(testsupport::waitUntil([&] { return fake.launchedUrls.size() == 1; }));
    EXPECT_EQ(fake.launchedUrls.last(), QStringLiteral("https://www.quenbys.example/"));
    QStringList labels;
    // The order checked here is also what the indexes 2 and 0 below rely on.
    for (auto* b : tab->socialButtons()) labels << b->text();
    EXPECT_EQ(labels, (QStringList{"Facebook", "Instagram", "Twitter", "YouTube"}));
    Harness::click(tab->socialButtons()[2]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fake.launchedUrls.size() == 2; }));
    EXPECT_EQ(fake.launchedUrls.last(), app::BuildSettings::socialTwitter());
    EXPECT_TRUE(h.notices().isEmpty());

    // From here the launcher reports failure. A different button and the Space key are used, so
    // the keyboard way is covered as well.
    fake.launchSucceeds = false;
    testsupport::keyClick(tab->socialButtons()[0], Qt::Key_Space);
    ASSERT_TRUE(h.waitNotices(1));
    // Waits a little longer so that a second notice for the same failure would be caught by the
    // exact count.
    testsupport::pump(50);
    ASSERT_EQ(h.notices().size(), 1);
    EXPECT_TRUE(h.lastNotice().plain);
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Could not open the link."));
    // The variable belongs to the process and outlives the harness, so it is removed to keep it
    // out of other tests.
    qunsetenv("PELLOMAR_WEB_URL");
}

TEST(AboutUsTab, OnlyWebAddressesAreLaunched) {
    // An address that is not a web address, set before the tab is built. It must be refused before
    // it reaches the launcher, which is why the launcher's list is checked and not just the
    // notice.
    qputenv("PELLOMAR_SOCIAL_YOUTUBE", "file:///etc/passwd");
    Harness h;
    auto* tab = h.push(new app::AboutUsTab);
    Harness::click(tab->socialButtons()[3]);
    ASSERT_TRUE(h.waitNotices(1));
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.isEmpty());
    EXPECT_EQ(h.lastNotice().message, QStringLiteral("Could not open the link."));
    qunsetenv("PELLOMAR_SOCIAL_YOUTUBE");
}

TEST(ContactUsPage, TabsInTheirOrderAndNoticesStayInThePagesFrame) {
    Harness h;
    auto* page = h.push(new app::ContactUsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                               QStringLiteral("Owner")));
    // The page carries a frame of its own inside the harness frame. Its screen is found through
    // that inner navigator.
    auto* screen = qobject_cast<app::ContactUsScreen*>(page->frame()->navigator()->top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->tabLabels(), (QStringList{"Suggestion", "Tickets", "About Us"}));
    EXPECT_EQ(screen->currentTab(), 0);
    auto* tab = qobject_cast<app::SuggestionTab*>(screen->currentPage());
    ASSERT_NE(tab, nullptr);
    // Without a loaded name the send would be refused for that reason instead of for its length.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->nameLoaded(); }));
    Harness::click(tab->sendButton());  // disabled: nothing
    // One character over the limit of 500, so a notice is posted without any server answer being
    // scripted.
    testsupport::inLoop([&] { tab->suggestionField()->setPlainText(QString(501, QLatin1Char('x'))); });
    Harness::click(tab->sendButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->frame()->notices()->history().isEmpty(); }));
    EXPECT_TRUE(h.notices().isEmpty());  // the main frame shows none
}

}  // namespace TEST_FILE_SCOPE
