// Every way an overlay or a dialog can close hands its answer to its waiter
// exactly once, when the closing input arrives inside the running event loop
// as it does in the program.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/date_picker.h"
#include "ui/dialog_wait.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

namespace {

// An overlay with a "Yes" button that answers 42.
class YesOverlay : public app::ModalOverlay {
public:
    explicit YesOverlay(QWidget* anchor) : ModalOverlay(anchor) {
        auto* col = new QVBoxLayout(card());
        yes = new QPushButton(QStringLiteral("Yes"), card());
        col->addWidget(yes);
        connect(yes, &QPushButton::clicked, this, [this] { finish(42); });
    }
    QPushButton* yes;
};

struct Waiter {
    int resumed = 0;
    QVariant answer;
};

QCoro::Task<> waitFor(app::ModalOverlay* overlay, std::shared_ptr<Waiter> w) {
    const QVariant answer = co_await app::showOverlay(overlay);
    w->answer = answer;
    ++w->resumed;
}

struct Frame {
    app::MyApp frame{[] { return new QWidget; }};
    Frame() {
        frame.resize(800, 600);
        EXPECT_TRUE(testsupport::showActive(&frame));
    }
    QWidget* screen() const { return frame.navigator()->top(); }
};

}  // namespace

TEST(OverlayWait, EachWayOfClosingAnswersOnce) {
    struct Case {
        const char* name;
        std::function<void(Frame&, YesOverlay*)> close;
        QVariant answer;
    } const cases[] = {
        {"button", [](Frame&, YesOverlay* o) { QTest::mouseClick(o->yes, Qt::LeftButton); }, QVariant(42)},
        {"space on the focused button",
         [](Frame&, YesOverlay* o) {
             o->yes->setFocus();
             QTest::keyClick(o->yes, Qt::Key_Space);
         },
         QVariant(42)},
        {"escape", [](Frame&, YesOverlay* o) { QTest::keyClick(o->card(), Qt::Key_Escape); }, QVariant()},
        {"click outside the card", [](Frame&, YesOverlay* o) { QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(3, 3)); },
         QVariant()},
        {"overlay deleted", [](Frame&, YesOverlay* o) { delete o; }, QVariant()},
        {"its screen closed", [](Frame& f, YesOverlay*) { f.frame.navigator()->replace(new QWidget); }, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        auto* overlay = new YesOverlay(f.screen());
        // An overlay goes with the screen that opened it.
        QObject::connect(f.screen(), &QObject::destroyed, overlay, &QObject::deleteLater);
        QPointer<YesOverlay> alive(overlay);
        auto w = std::make_shared<Waiter>();
        waitFor(overlay, w);
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(f.screen()) == overlay; }));
        EXPECT_EQ(w->resumed, 0);
        testsupport::inLoop([&] { c.close(f, overlay); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return w->resumed == 1 && !alive; })) << "resumed " << w->resumed;
        EXPECT_EQ(w->answer, c.answer);
        testsupport::pump(20);
        EXPECT_EQ(w->resumed, 1);
        EXPECT_EQ(app::ModalOverlay::openIn(&f.frame), nullptr);
    }
}

// The label Qt's calendar shows over its days while a date is typed there
// (digits; applied after a pause or by Return, dropped by Escape).
QFrame* typedDateLabel(QCalendarWidget* calendar) {
    for (auto* f : calendar->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QAbstractItemView*>(f) && !f->isHidden()) return f;
    return nullptr;
}

// A date half typed on the picker's days ends as the picker closes, whichever
// way it does: the picker answers the day shown selected, and Qt frees what
// held the typing (it leaked when the calendar went with the label up).
TEST(OverlayWait, ADateBeingTypedOnThePickerEndsAsItCloses) {
    const QDate shown(2025, 6, 15);
    struct Case {
        const char* name;
        std::function<void(Frame&, app::DatePickerOverlay*)> close;
        QVariant answer;
    } const cases[] = {
        {"OK",
         [](Frame&, app::DatePickerOverlay* o) {
             QTest::mouseClick(o->findChild<QPushButton*>(QStringLiteral("DatePickerOk")), Qt::LeftButton);
         },
         QVariant(shown)},
        {"Cancel",
         [](Frame&, app::DatePickerOverlay* o) {
             QTest::mouseClick(o->findChild<QPushButton*>(QStringLiteral("DatePickerCancel")), Qt::LeftButton);
         },
         QVariant()},
        {"click outside the card",
         [](Frame&, app::DatePickerOverlay* o) { QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(3, 3)); }, QVariant()},
        {"its screen closed", [](Frame& f, app::DatePickerOverlay*) { f.frame.navigator()->replace(new QWidget); },
         QVariant()},
        {"picker deleted, as its frame does at exit", [](Frame&, app::DatePickerOverlay* o) { delete o; }, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        auto* picker = new app::DatePickerOverlay(f.screen(), QDate(2025, 1, 1), QDate(2025, 12, 31), shown);
        QPointer<app::DatePickerOverlay> alive(picker);
        auto w = std::make_shared<Waiter>();
        waitFor(picker, w);
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(f.screen()) == picker; }));
        auto* days = picker->calendar()->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(days, nullptr);
        testsupport::keyClick(days, Qt::Key_1);
        QPointer<QFrame> typing = typedDateLabel(picker->calendar());
        ASSERT_TRUE(typing && typing->isVisible()) << "no typed date over the days";
        // Looked at as the picker closes, before anything of it is deleted.
        bool stillTyping = true;
        QObject::connect(picker, &app::ModalOverlay::closed, [&] { stillTyping = typing && !typing->isHidden(); });
        testsupport::inLoop([&] { c.close(f, picker); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return w->resumed == 1 && !alive; }));
        EXPECT_FALSE(stillTyping);
        EXPECT_EQ(w->answer, c.answer);
    }
}

TEST(OverlayWait, AClickInsideTheCardKeepsItOpen) {
    Frame f;
    auto* overlay = new YesOverlay(f.screen());
    auto w = std::make_shared<Waiter>();
    waitFor(overlay, w);
    testsupport::mouseClick(overlay->card(), Qt::LeftButton, {}, QPoint(2, 2));
    testsupport::pump(20);
    EXPECT_EQ(w->resumed, 0);
    EXPECT_EQ(app::ModalOverlay::openIn(&f.frame), overlay);
    testsupport::mouseClick(overlay->yes, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return w->resumed == 1; }));
}

// Tab and Shift+Tab go round the card's buttons, from any of them and in
// both directions, also when the first focus is the button made last (and a
// control of the screen below was made after the card's).
TEST(OverlayWait, TabGoesRoundTheCardsControls) {
    class ThreeButtons : public app::ModalOverlay {
    public:
        explicit ThreeButtons(QWidget* anchor) : ModalOverlay(anchor) {
            auto* col = new QVBoxLayout(card());
            for (const char* label : {"A", "B", "C"}) {
                buttons << new QPushButton(QString::fromLatin1(label), card());
                col->addWidget(buttons.last());
            }
        }
        QList<QPushButton*> buttons;

    protected:
        QWidget* initialFocus() const override { return buttons.last(); }
    };
    Frame f;
    auto* overlay = new ThreeButtons(f.screen());
    auto* below = new QPushButton(QStringLiteral("below"), f.screen());  // after the card in the focus chain
    below->show();
    auto w = std::make_shared<Waiter>();
    waitFor(overlay, w);
    const auto& b = overlay->buttons;
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(b[2]); }));
    const struct {
        int from;
        bool back;
        int to;
    } steps[] = {{2, false, 0}, {0, false, 1}, {1, false, 2}, {0, true, 2}, {2, true, 1}};
    for (const auto& step : steps) {
        b[step.from]->setFocus(Qt::OtherFocusReason);
        testsupport::keyClick(b[step.from], step.back ? Qt::Key_Backtab : Qt::Key_Tab,
                              step.back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(testsupport::focusedIn(b[step.to])) << step.from << (step.back ? " back" : " on");
    }
    testsupport::keyClick(b[0], Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return w->resumed == 1; }));
}

TEST(OverlayWait, NoticesShowAboveAnOpenOverlay) {
    Frame f;
    app::NoticeHost::setDisplayMsForTesting(5000);
    auto* overlay = new YesOverlay(f.screen());
    auto w = std::make_shared<Waiter>();
    waitFor(overlay, w);
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->isVisible(); }));
    testsupport::inLoop([&] { app::showCustomSnackBar(overlay->card(), QStringLiteral("Enter printer IP"), app::NoticeKind::warning); });
    app::NoticeHost* host = f.frame.notices();
    ASSERT_TRUE(host->isVisible());
    // The notice is stacked above the overlay (it lets clicks through, so
    // childAt() would skip it): among its parent's children it comes later.
    const auto stackedAbove = [host](QWidget* w) {
        QWidget* branch = w;
        while (branch && branch->parentWidget() != host->parentWidget()) branch = branch->parentWidget();
        const QObjectList kids = host->parentWidget()->children();
        return branch && kids.indexOf(host) > kids.indexOf(branch);
    };
    EXPECT_TRUE(stackedAbove(overlay));
    // An overlay opened while a notice shows stays beneath it too.
    auto* second = new YesOverlay(overlay->card());
    auto w2 = std::make_shared<Waiter>();
    waitFor(second, w2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return second->isVisible(); }));
    EXPECT_TRUE(stackedAbove(second));
    testsupport::mouseClick(second->yes, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return w2->resumed == 1; }));
    EXPECT_EQ(w->resumed, 0);  // the first one is still open
    app::NoticeHost::setDisplayMsForTesting(4000);
}

TEST(DialogWait, EachWayOfClosingAnswersOnce) {
    struct Case {
        const char* name;
        std::function<void(Frame&, QDialog*)> close;
        int result;
    } const cases[] = {
        {"accepted", [](Frame&, QDialog* d) { d->accept(); }, QDialog::Accepted},
        {"rejected", [](Frame&, QDialog* d) { d->reject(); }, QDialog::Rejected},
        {"escape", [](Frame&, QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, QDialog::Rejected},
        {"enter on its default button",
         [](Frame&, QDialog* d) { QTest::keyClick(d->findChild<QPushButton*>(), Qt::Key_Return); }, QDialog::Accepted},
        {"dialog deleted", [](Frame&, QDialog* d) { delete d; }, QDialog::Rejected},
        {"its screen closed", [](Frame& f, QDialog*) { f.frame.navigator()->replace(new QWidget); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        auto* dialog = new QDialog(f.screen());
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        QPointer<QDialog> alive(dialog);
        int resumed = 0;
        int result = -1;
        [](QDialog* d, int* resumed, int* result) -> QCoro::Task<> {
            *result = co_await app::showAndWait(d);
            ++*resumed;
        }(dialog, &resumed, &result);
        ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
        testsupport::inLoop([&] { c.close(f, dialog); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return resumed == 1 && !alive; })) << "resumed " << resumed;
        EXPECT_EQ(result, c.result);
        testsupport::pump(20);
        EXPECT_EQ(resumed, 1);
    }
}

}  // namespace TEST_FILE_SCOPE
