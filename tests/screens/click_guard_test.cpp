// A double click made from the window system's events, as a user's reaches the program: its second
// press never acts on what the first click uncovered or put in its place.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "menus/dashboard_dialogs.h"
#include "shell/detached_task.h"
#include "shell/my_app.h"
#include "test_env.h"
#include "ui/dialog_wait.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

namespace {

// Two clicks at one place on the screen, a millisecond apart on the events' clock (Qt makes the
// pair a double click), each sent to the window that is on top there when it comes.
class DoubleClicker {
public:
    explicit DoubleClicker(QPoint global) : global_(global) {}

    // One click: press and release on the window `on` gives.
    void click(const std::function<QWindow*()>& on) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            const int time = ++clock_;
            const QPoint global = global_;
            testsupport::inLoop([&on, global, held, type, time] {
                QWindow* window = on();
                ASSERT_NE(window, nullptr);
                const QPointF local = window->mapFromGlobal(global);
                qt_handleMouseEvent(window, local, QPointF(global), held, Qt::LeftButton, type, Qt::NoModifier, time);
            });
        }
    }
    ~DoubleClicker() { QTest::lastMouseTimestamp = clock_ + 2 * QTest::mouseDoubleClickInterval; }

private:
    QPoint global_;
    int clock_ = QTest::lastMouseTimestamp + 1000;
};

// A question on the frame's overlay layer whose "Yes" answers it.
class Question : public app::ModalOverlay {
public:
    explicit Question(QWidget* anchor) : ModalOverlay(anchor) {
        auto* column = new QVBoxLayout(card());
        yes = new QPushButton(QStringLiteral("Yes"), card());
        yes->setMinimumSize(160, 60);
        column->addWidget(yes);
        connect(yes, &QPushButton::clicked, this, [this] { finish(true); });
    }
    QPushButton* yes;
};

QPoint centreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

}  // namespace

TEST(ClickGuard, TheSecondPressOfADoubleClickNeverActsOnWhatTheFirstClickUncovered) {
    testsupport::resetAppState();
    auto* beneath = new QPushButton(QStringLiteral("Search"));
    beneath->setObjectName(QStringLiteral("Beneath"));
    app::MyApp frame{[beneath] { return beneath; }};
    frame.resize(800, 600);
    ASSERT_TRUE(testsupport::showActive(&frame));
    ASSERT_TRUE(testsupport::waitUntil([&] { return beneath->isVisible() && beneath->width() > 600; }));
    int pressedBeneath = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++pressedBeneath; });
    const auto frameWindow = [&] { return frame.windowHandle(); };

    {
        SCOPED_TRACE("a question on the overlay layer, answered by its button");
        auto* question = new Question(beneath);
        bool answered = false;
        QPointer<Question> open(question);
        app::startDetached(&frame, app::showOverlay(question), [&answered](const QVariant& r) { answered = r.toBool(); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return open && open->yes->isVisible(); }));
        DoubleClicker clicks(centreOf(question->yes));
        clicks.click(frameWindow);
        ASSERT_TRUE(testsupport::waitUntil([&] { return answered; }));
        clicks.click(frameWindow);
        EXPECT_EQ(pressedBeneath, 0);
    }
    {
        SCOPED_TRACE("the dashboard's exit question, a window of its own, answered by Yes");
        auto* dialog = new app::ExitQuestionDialog(beneath);
        int answer = -1;
        app::startDetached(&frame, app::showAndWait(dialog), [&answer](int r) { answer = r; });
        QPushButton* yes = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (auto* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Yes") && b->isVisible()) yes = b;
            return yes != nullptr && dialog->windowHandle() && dialog->windowHandle()->isExposed();
        }));
        // The dialog over the middle of the frame, its Yes above the button beneath.
        dialog->move(frame.geometry().center() - dialog->rect().center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame.geometry().contains(centreOf(yes)); }));
        DoubleClicker clicks(centreOf(yes));
        QPointer<QWindow> dialogWindow = dialog->windowHandle();
        clicks.click([&] { return dialogWindow.data(); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer == QDialog::Accepted; }));
        clicks.click(frameWindow);
        EXPECT_EQ(pressedBeneath, 0);
    }
    {
        SCOPED_TRACE("a button that puts another in its place");
        auto* first = new QPushButton(QStringLiteral("Open"), beneath);
        first->setGeometry(100, 100, 200, 80);
        auto* next = new QPushButton(QStringLiteral("Delete"), beneath);
        next->setGeometry(first->geometry());
        next->hide();
        first->show();
        QObject::connect(first, &QPushButton::clicked, [first, next] {
            first->hide();
            next->show();
        });
        int deleted = 0;
        QObject::connect(next, &QPushButton::clicked, [&] { ++deleted; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return first->isVisible(); }));
        DoubleClicker clicks(centreOf(first));
        clicks.click(frameWindow);
        ASSERT_TRUE(next->isVisible());
        clicks.click(frameWindow);
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(pressedBeneath, 0);
        // A click after the double click's time is a press of its own.
        QTest::lastMouseTimestamp += 2 * QTest::mouseDoubleClickInterval;
        DoubleClicker later(centreOf(next));
        later.click(frameWindow);
        EXPECT_EQ(deleted, 1);
    }
    {
        SCOPED_TRACE("a double click on the same field still selects a word");
        auto* field = new QLineEdit(QStringLiteral("Shirt"), beneath);
        field->setGeometry(100, 300, 300, 40);
        field->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->isVisible(); }));
        DoubleClicker clicks(centreOf(field));
        clicks.click(frameWindow);
        clicks.click(frameWindow);
        EXPECT_EQ(field->selectedText(), QStringLiteral("Shirt"));
        EXPECT_EQ(pressedBeneath, 0);
    }
}

}  // namespace TEST_FILE_SCOPE
