// A report tab of the hub against a scripted server: opening the tab, "Show",
// the selector sheets, the notices and the saved files.
#pragma once
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <memory>

#include "reports/report_frame.h"
#include "reports/report_kit.h"
#include "reports/reports_screen.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/selector_sheet.h"

namespace reporttest {

using namespace std::chrono_literals;

class ReportTab : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(10);
        app::ReportState::setShowDelayForTesting(0);
        app::ReportState::setLimitForTesting(0ms);
        server.on(app::reportkit::kShopDetailsPath, testsupport::Answer::json(R"({"status":"error"})"));
    }
    void TearDown() override {
        frame.reset();
        app::ReportState::setShowDelayForTesting(300);
        app::ReportState::setLimitForTesting(0ms);
    }
    // Opens the hub on tab `index` and waits for "Show".
    template <class Screen>
    Screen* open(int index) {
        frame = std::make_unique<app::MyApp>([] {
            return new app::ReportsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                          QStringLiteral("Owner"));
        });
        frame->resize(1100, 900);
        EXPECT_TRUE(testsupport::showActive(frame.get()));
        auto* hub = frame->navigator()->topAs<app::ReportsScreen>();
        if (!hub) return nullptr;
        testsupport::inLoop([&] { hub->selectTab(index); });
        auto* s = qobject_cast<Screen*>(hub->currentPage());
        EXPECT_NE(s, nullptr);
        if (s) EXPECT_TRUE(testsupport::waitUntil([&] { return s->showButton()->isVisible(); }));
        return s;
    }
    void close() {
        frame.reset();
        testsupport::resetAppState();
    }
    void show(app::ReportFrame* s) {
        testsupport::mouseClick(s->showButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 10s));
    }
    QList<app::Notice> notices() const { return frame->notices()->history(); }
    app::SelectorSheet* openSheet() const {
        app::SelectorSheet* sheet = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) sheet = sh;
            return sheet != nullptr;
        }));
        return sheet;
    }
    // Picks `value` on the sheet that `opener` opens.
    void pick(app::ReportFrame* s, QWidget* opener, const QString& key, const QString& value) {
        testsupport::mouseClick(opener, Qt::LeftButton);
        QPointer<app::SelectorSheet> sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        testsupport::mouseClick(sheet->findChild<QPushButton*>(value), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice(key) == value && (!sheet || !sheet->isVisible()); }));
        // The offscreen platform does not always give the window back its activation.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    app::Notice save(app::AnimatedGradientButton* button, app::ReportFrame* s) {
        const int before = int(notices().size());
        testsupport::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return notices().size() > before && !s->state()->isLoading(); }, 30s));
        return notices().size() > before ? notices().last() : app::Notice{};
    }

    testsupport::ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace reporttest
