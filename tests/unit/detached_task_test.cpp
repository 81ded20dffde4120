#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <memory>

#include "engine/await_signal.h"
#include "shell/detached_task.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

namespace {

// A coroutine that ends when `gate` is renamed (or goes), with the number it was given.
QCoro::Task<int> waitForGate(QObject* gate, int value) {
    co_await engine::nextSignal(gate, &QObject::objectNameChanged);
    co_return value;
}

QCoro::Task<> waitForGateVoid(QObject* gate, std::shared_ptr<int> ends) {
    co_await engine::nextSignal(gate, &QObject::objectNameChanged);
    ++*ends;
}

}  // namespace

// Work nobody awaits runs to its end; what follows it touches its owner only
// while the owner exists, and the held task is let go once it has ended.
TEST(DetachedTask, RunsToItsEndAndTouchesNoOwnerThatHasGone) {
    struct Case {
        const char* name;
        bool ownerGoesFirst;
        int thenCalls;
    } const cases[] = {
        {"owner alive at the end", false, 1},
        {"owner deleted while the task waits", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = app::detachedTaskCount();
        QObject gate;
        auto* owner = new QObject;
        int calls = 0;
        int got = 0;
        app::startDetached(owner, waitForGate(&gate, 7), [&, owner](int v) {
            ++calls;
            got = v;
            owner->setObjectName(QStringLiteral("touched"));  // would be a use after free if the owner had gone
        });
        EXPECT_EQ(app::detachedTaskCount(), before + 1);
        if (c.ownerGoesFirst) delete owner;
        testsupport::inLoop([&] { gate.setObjectName(QStringLiteral("open")); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::detachedTaskCount() == before; }));
        EXPECT_EQ(calls, c.thenCalls);
        if (c.thenCalls) {
            EXPECT_EQ(got, 7);
            delete owner;
        }
    }
}

TEST(DetachedTask, AVoidTaskIsHeldUntilItEndsAndAReadyOneIsNotHeld) {
    const int before = app::detachedTaskCount();
    auto ends = std::make_shared<int>(0);
    QObject gate;
    app::startDetached(waitForGateVoid(&gate, ends));
    EXPECT_EQ(app::detachedTaskCount(), before + 1);
    testsupport::inLoop([&] { gate.setObjectName(QStringLiteral("open")); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::detachedTaskCount() == before; }));
    EXPECT_EQ(*ends, 1);

    // A task that ended before it was handed over is not kept at all.
    app::startDetached([]() -> QCoro::Task<int> { co_return 1; }());
    EXPECT_EQ(app::detachedTaskCount(), before);
}

}  // namespace TEST_FILE_SCOPE
