// A page pushed for a result hands its value back to the waiting push exactly
// once when it closes with popWithResult, and none whichever other way it
// leaves; every leaving is done from inside the running event loop.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

#include "shell/my_app.h"
#include "shell/navigator.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

namespace {

// A page whose "Done" button hands 7 back.
class DonePage : public QWidget {
public:
    DonePage() {
        auto* col = new QVBoxLayout(this);
        done = new QPushButton(QStringLiteral("Done"), this);
        col->addWidget(done);
        connect(done, &QPushButton::clicked, this, [this] { app::Navigator::popWithResult(this, 7); });
    }
    QPushButton* done;
};

struct Waiter {
    int resumed = 0;
    std::optional<QVariant> value;
};

QCoro::Task<> awaitPage(app::Navigator* nav, QWidget* page, std::shared_ptr<Waiter> w) {
    w->value = co_await nav->pushForResult(page);
    ++w->resumed;
}

QWidget* named(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

struct Frame {
    std::unique_ptr<app::MyApp> app{new app::MyApp([] { return named("home"); })};
    app::Navigator* nav() const { return app->navigator(); }
};

TEST(NavigatorResult, EachWayAPageLeavesEndsTheWaitOnce) {
    struct Case {
        const char* name;
        std::function<void(Frame&, DonePage*)> leave;
        std::optional<QVariant> expected;
        const char* topAfter;  // objectName of the top screen after, "" when the frame is gone
    };
    const Case cases[] = {
        {"handed back", [](Frame&, DonePage* p) { p->done->click(); }, QVariant(7), "home"},
        {"plain pop", [](Frame& f, DonePage*) { f.nav()->pop(); }, std::nullopt, "home"},
        {"replaced", [](Frame& f, DonePage*) { f.nav()->replace(named("next")); }, std::nullopt, "next"},
        {"removed under a fresh screen",
         [](Frame& f, DonePage*) { f.nav()->pushAndRemoveUntil(named("fresh"), [](QWidget*) { return false; }); },
         std::nullopt, "fresh"},
        {"deleted from outside", [](Frame&, DonePage* p) { delete p; }, std::nullopt, "home"},
        {"frame destroyed", [](Frame& f, DonePage*) { f.app.reset(); }, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        Frame frame;
        auto* page = new DonePage;
        auto waiter = std::make_shared<Waiter>();
        awaitPage(frame.nav(), page, waiter);
        ASSERT_EQ(frame.nav()->top(), page) << c.name;
        testsupport::pump(20);
        EXPECT_EQ(waiter->resumed, 0) << c.name;  // nothing until the page leaves

        testsupport::inLoop([&] { c.leave(frame, page); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return waiter->resumed > 0; })) << c.name;
        EXPECT_EQ(waiter->value, c.expected) << c.name;
        if (frame.app) EXPECT_EQ(frame.nav()->top()->objectName(), QLatin1String(c.topAfter)) << c.name;
        else EXPECT_STREQ(c.topAfter, "") << c.name;

        // Whatever happens to the frame afterwards, the wait never ends twice.
        if (frame.app) testsupport::inLoop([&] { frame.nav()->push(named("later")); frame.nav()->pop(); });
        frame.app.reset();
        testsupport::pump(20);
        EXPECT_EQ(waiter->resumed, 1) << c.name;
    }
}

TEST(NavigatorResult, OnlyTheTopPageCanHandAValueBack) {
    Frame frame;
    auto* page = new DonePage;
    auto waiter = std::make_shared<Waiter>();
    awaitPage(frame.nav(), page, waiter);
    frame.nav()->push(named("above"));

    // Covered by another screen, the page cannot close itself.
    bool handed = true;
    testsupport::inLoop([&] { handed = app::Navigator::popWithResult(page, 1); });
    EXPECT_FALSE(handed);
    EXPECT_EQ(frame.nav()->top()->objectName(), QStringLiteral("above"));
    testsupport::pump(20);
    EXPECT_EQ(waiter->resumed, 0);

    // Back on top it can; the refused value was never kept.
    testsupport::inLoop([&] { frame.nav()->pop(); });
    testsupport::mouseClick(page->done, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return waiter->resumed == 1; }));
    EXPECT_EQ(waiter->value, std::optional<QVariant>(QVariant(7)));

    // The only screen of a frame has nowhere to go back to.
    Frame alone;
    EXPECT_FALSE(app::Navigator::popWithResult(alone.nav()->top(), 3));
    EXPECT_EQ(alone.nav()->depth(), 1);
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
