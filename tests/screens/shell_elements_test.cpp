/*
 * Tests the shell's shared pieces one by one: notices, the advert banner, the gradient button,
 * plugin channels and the navigator. The tests that show notices build an app::MyApp frame, post
 * through showCustomSnackBar and read the result from the frame's NoticeHost and from widgets
 * found by object name. Two pieces of state outlive a test: the notice display time, a static
 * setting that those tests give a value before posting, and the handlers on the shared engine's
 * messenger, which the audio test puts back at its end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "engine/engine.h"
#include "engine/plugin_channels.h"
#include "fake_plugins.h"
#include "shell/animated_gradient_button.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using app::NoticeHost;
using app::NoticeKind;

TEST(Notices, KindsHaveTheirTitlesAndColours) {
    struct Case {
        NoticeKind kind;
        const char* title;
        QRgb colour;
    } cases[] = {
        {NoticeKind::success, "Success", 0xFF2D6A4F},
        {NoticeKind::warning, "Warning", 0xFFFCA652},
        {NoticeKind::help, "Help", 0xFF3282B8},
        {NoticeKind::failure, "Error", 0xFFC72C41},
    };
    // rgba() carries the alpha byte, so each expected value has 0xFF on top: the right hue but
    // partly transparent would fail.
    for (const auto& c : cases) {
        EXPECT_EQ(app::noticeStyle(c.kind).title, QString::fromUtf8(c.title));
        EXPECT_EQ(app::noticeStyle(c.kind).colour.rgba(), c.colour);
    }
}

// Notices queue, each shown for its time. One still queued when the screen
// that posted it has gone (or is covered) stays with it: it never shows over
// the next screen; the one already shown ends its time.
TEST(Notices, QueueOneAfterAnotherEachForItsTimeAndStayWithTheirScreen) {
    // Short enough for two notices in turn, long enough for the gap between them to be measured.
    NoticeHost::setDisplayMsForTesting(150);
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "the screen is left" : "the screen stays");
        app::MyApp frame([] { return new QWidget; });
        frame.resize(800, 600);
        frame.show();
        QElapsedTimer clock;
        clock.start();
        // Pairs each message with the clock's milliseconds when it was shown, so the difference of
        // two entries is the time from one showing to the next.
        QList<QPair<QString, qint64>> shown;
        QObject::connect(frame.notices(), &NoticeHost::noticeShown, [&](const QString&, const QString& message, NoticeKind) {
            shown.append({message, clock.elapsed()});
        });
        QWidget* screen = frame.navigator()->top();
        app::showCustomSnackBar(screen, QStringLiteral("first"), NoticeKind::success);
        app::showCustomSnackBar(screen, QStringLiteral("second"));  // failure by default
        // Comes after both posts, while "first" shows and "second" waits: the two must now meet
        // different fates.
        if (leave) frame.navigator()->replace(new QWidget);
        ASSERT_NE(frame.notices()->current(), nullptr);
        EXPECT_EQ(frame.notices()->current()->message, QStringLiteral("first"));
        // One in both passes: leaving the screen does not take the waiting notice out of the queue
        // at that moment.
        EXPECT_EQ(frame.notices()->queued(), 1);
        // A moment with no current notice between the two would end this wait early, and the count
        // below would find 1 instead of 2.
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame.notices()->current() == nullptr; }));
        ASSERT_EQ(shown.size(), leave ? 1 : 2);
        if (!leave) {
            EXPECT_EQ(shown[1].first, QStringLiteral("second"));
            // Leaves 10 ms of slack below the 150 set above: a gap of 145 passes, one of 100
            // fails.
            EXPECT_GE(shown[1].second - shown[0].second, 140);  // the first stayed its whole time
        }
        // Both passes count two, so the history records what was posted, even a notice that was
        // never shown.
        EXPECT_EQ(frame.notices()->history().size(), 2);
    }
    // The setting is static: left at 150 ms it would carry over to whatever test runs next.
    NoticeHost::setDisplayMsForTesting(4000);
}

TEST(Notices, CloseMarkHidesAtOnceAndMessageIsPlainText) {
    // Far longer than the steps below should take, so a null current notice at the end comes from
    // the close mark and not from the time running out.
    NoticeHost::setDisplayMsForTesting(4000);
    app::MyApp frame([] { return new QWidget; });
    frame.resize(500, 400);
    frame.show();
    app::showCustomSnackBar(frame.navigator()->top(), QStringLiteral("<b>bold</b>"), NoticeKind::help);
    auto* msg = frame.findChild<QLabel*>(QStringLiteral("NoticeMessage"));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->textFormat(), Qt::PlainText);
    auto* close = frame.findChild<QAbstractButton*>(QStringLiteral("NoticeClose"));
    ASSERT_NE(close, nullptr);
    testsupport::mouseClick(close, Qt::LeftButton);
    // Read with no wait: the notice has to be gone when the click returns.
    EXPECT_EQ(frame.notices()->current(), nullptr);
}

TEST(Notices, AButtonUnderANoticeStillTakesItsClickAndTheCloseMarkCloses) {
    NoticeHost::setDisplayMsForTesting(4000);
    // A screen that is one big button: no room is free of it, so the notice
    // floats over it (elsewhere a notice stands clear of every control).
    QPointer<QPushButton> bottom;
    app::MyApp frame([&bottom] {
        auto* screen = new QWidget;
        auto* col = new QVBoxLayout(screen);
        // The layout's default margins would leave a border that belongs to no control, and the
        // notice could stand there.
        col->setContentsMargins(0, 0, 0, 0);
        bottom = new QPushButton(QStringLiteral("Save as PDF"), screen);
        bottom->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        col->addWidget(bottom);
        return screen;
    });
    frame.resize(800, 600);
    ASSERT_TRUE(testsupport::showActive(&frame));
    ASSERT_NE(bottom, nullptr);
    int clicks = 0;
    QObject::connect(bottom, &QPushButton::clicked, [&clicks] { ++clicks; });
    for (NoticeKind kind : {NoticeKind::success, NoticeKind::failure}) {
        app::showCustomSnackBar(frame.navigator()->top(), QStringLiteral("Excel saved: /home/shop/report.xlsx"), kind);
        auto* message = frame.findChild<QLabel*>(QStringLiteral("NoticeMessage"));
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return message->isVisible(); }));
        // A point on the notice's message, over the button: the click reaches the button.
        const QPoint onMessage = message->mapTo(&frame, message->rect().center());
        // Makes sure the notice really lies over the button; otherwise the click would reach the
        // button without proving anything.
        ASSERT_EQ(bottom->rect().contains(bottom->mapFrom(&frame, onMessage)), true);
        const int before = clicks;
        // Sent to the window, so Qt's own hit test picks the receiver. A click sent straight to
        // the button would pass even with the notice in the way.
        testsupport::inLoop([&] { QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, onMessage); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return clicks == before + 1; })) << "the notice took the click";
        EXPECT_NE(frame.notices()->current(), nullptr);
        // The close mark takes its own click, through the window as a user's click comes.
        auto* close = frame.findChild<QAbstractButton*>(QStringLiteral("NoticeClose"));
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->isVisible());
        const QPoint onClose = close->mapTo(&frame, close->rect().center());
        // The mark's centre lies within the message's parent: one part of the notice lets clicks
        // through, another takes them.
        EXPECT_TRUE(message->parentWidget()->rect().contains(message->parentWidget()->mapFrom(&frame, onClose)));
        testsupport::inLoop([&] { QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, onClose); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame.notices()->current() == nullptr; }));
        // Still only the click made on the message: the one on the mark did not also reach the
        // button below it.
        EXPECT_EQ(clicks, before + 1);
        EXPECT_FALSE(close->isVisible());
    }
}

TEST(Notices, LongMessagesAreCutAfterFourOrSixLines) {
    QFont f;
    const QString text = QString(QStringLiteral("word ")).repeated(400);
    // 400 times five characters make 2000, far more than four lines of 200 px hold in a usual
    // font, so the cut has to happen.
    const QString four = app::elideToLines(text, f, 200, 4);
    EXPECT_TRUE(four.endsWith(QStringLiteral("…")));
    EXPECT_LT(four.size(), text.size());
    EXPECT_GT(app::elideToLines(text, f, 200, 6).size(), four.size());
    EXPECT_EQ(app::elideToLines(QStringLiteral("short"), f, 200, 4), QStringLiteral("short"));
    // A server's refusal of many megabytes is cut to what its lines can show
    // before it is laid out, with or without blanks to break at.
    for (const QString& huge : {QString(8'000'000, QLatin1Char('x')), QStringLiteral("a b ").repeated(2'000'000)}) {
        // Both texts are 8,000,000 characters long; the second is "a b " two million times.
        const QString shown = app::elideToLines(huge, f, 300, 6);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
        // Allows 301 characters for a line of 300 px, so 6 * 301 = 1806, and one more for the
        // ellipsis.
        EXPECT_LE(shown.size(), 6 * 301 + 1);
        // Drops the ellipsis, then compares the first 20 characters only: the result must begin as
        // the original does.
        EXPECT_TRUE(huge.startsWith(shown.left(shown.size() - 1).left(20)));
    }
}

TEST(Notices, AHugeMessageShowsCutOnItsCard) {
    testsupport::resetAppState();
    NoticeHost::setDisplayMsForTesting(60000);
    app::MyApp frame([] { return new QWidget; });
    frame.resize(900, 700);
    ASSERT_TRUE(testsupport::showActive(&frame));
    const QString huge = QStringLiteral("Refused ") + QString(10'000'000, QLatin1Char('y'));
    app::showCustomSnackBar(&frame, huge, NoticeKind::failure);
    ASSERT_TRUE(testsupport::waitUntil([&] { return frame.notices()->current() != nullptr; }));
    auto* label = frame.findChild<QLabel*>(QStringLiteral("NoticeMessage"));
    ASSERT_NE(label, nullptr);
    // The endless word has to start right after the blank, neither dropped nor moved behind a line
    // break.
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Refused y")));
    EXPECT_LT(label->text().size(), 6 * 600);
    EXPECT_EQ(frame.notices()->current()->message, huge);  // the notice itself keeps the whole text
}

TEST(BannerAd, TakesNoSpaceWithoutAnAdvert) {
    // The two windows differ only in the banner. Equal hints also rule out the layout's spacing,
    // which a visible widget of zero height would still bring with it.
    auto layoutHeight = [](bool withAd) {
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(new QLabel(QStringLiteral("content")));
        if (withAd) lay->addWidget(new app::QuenbysBannerAd);
        w.show();
        testsupport::pump(20);
        return w.sizeHint();
    };
    EXPECT_EQ(layoutHeight(true), layoutHeight(false));
    app::QuenbysBannerAd ad;
    EXPECT_FALSE(ad.loaded());
    EXPECT_EQ(ad.sizeHint(), QSize(0, 0));
}

TEST(GradientButton, PressLooksAndTapAction) {
    int taps = 0;
    app::AnimatedGradientButton withAction(QStringLiteral("Login"), [&] { ++taps; });
    app::AnimatedGradientButton inert(QStringLiteral("Save as PDF"), nullptr);
    for (auto* b : {&withAction, &inert}) {
        b->resize(200, 60);
        b->show();
        QTest::mousePress(b, Qt::LeftButton);
        EXPECT_TRUE(b->pressedLook());
        // Read right after the press, so the tilt has to be there at once, between 0.04 and 0.06.
        EXPECT_LT(b->currentTilt(), 0.06);
        EXPECT_GT(b->currentTilt(), 0.04);
        QTest::mouseRelease(b, Qt::LeftButton);
        EXPECT_FALSE(b->pressedLook());
    }
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(inert.hasAction());
    // The main Enter key taps a focused button; the keypad's Enter does not.
    testsupport::keyClick(&withAction, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(taps, 1);
    testsupport::keyClick(&withAction, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
}

TEST(Channels, NoHandlerAnswersNotImplementedAtOnce) {
    // A registry of its own, so no handler on the shared engine can answer.
    engine::ChannelRegistry registry;
    engine::MethodChannel ch(&registry, QStringLiteral("nobody/listens"));
    QElapsedTimer t;
    t.start();
    const auto r = testsupport::run(ch.invoke(QStringLiteral("anything")));
    EXPECT_EQ(r.kind, engine::ChannelResult::Kind::NotImplemented);
    EXPECT_LT(t.elapsed(), 200);
}

TEST(Channels, SwappedAudioHandlerSeesTheAssetPath) {
    // Sounds::play is given no messenger and still reaches this one, so a handler set here
    // replaces the one other tests rely on.
    auto* m = testsupport::testEngine()->messenger();
    const QString channel = QString::fromLatin1(engine::channels::kAudio);
    QString seen;
    // Captures seen by reference, so this handler must not stay installed once the test has ended.
    m->setMethodHandler(channel, [&](const QString&, const QVariant& args, engine::ReplyFn reply) {
        seen = args.toMap().value(QStringLiteral("asset")).toString();
        reply(engine::ChannelResult::success(true));
    });
    EXPECT_TRUE(testsupport::run(app::Sounds::play(QStringLiteral("quenbys_dhwani/welcome.wav"))));
    EXPECT_EQ(seen, QStringLiteral("quenbys_dhwani/welcome.wav"));
    // A sound that cannot play is reported as not played, nothing more.
    m->setMethodHandler(channel, [](const QString&, const QVariant&, engine::ReplyFn reply) {
        reply(engine::ChannelResult::error(QStringLiteral("not_found")));
    });
    EXPECT_FALSE(testsupport::run(app::Sounds::play(QStringLiteral("quenbys_dhwani/missing.wav"))));
    // The last handler fails every sound, so the fake plugins' own ones are installed again.
    testsupport::FakePlugins::instance().install(testsupport::testEngine());
}

TEST(Navigator, PushReplacePopAndRemoveUntil) {
    app::MyApp frame([] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("home"));
        return w;
    });
    auto* nav = frame.navigator();
    auto named = [](const char* n) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(n));
        return w;
    };
    // Depth by step: home 1, a 2, b 3, then c takes b's place and it stays 3.
    nav->push(named("a"));
    nav->push(named("b"));
    nav->replace(named("c"));
    EXPECT_EQ(nav->depth(), 3);
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("c"));
    // Uncovers a and not b, since replace removed b instead of covering it.
    EXPECT_TRUE(nav->pop());
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("a"));
    nav->push(named("d"));
    // A predicate that is never true keeps no screen: home, a and d all go.
    nav->pushAndRemoveUntil(named("fresh"), [](QWidget*) { return false; });
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("fresh"));
    EXPECT_FALSE(nav->pop());
    EXPECT_EQ(app::Navigator::of(nav->top()), nav);
}

}  // namespace TEST_FILE_SCOPE
