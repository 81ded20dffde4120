// The reports hub opened on one tab against a scripted server, with what
// the report tab tests do there: press "Show", pick in a sheet, type,
// save and read the notices.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "reports/report_frame.h"
#include "reports/report_kit.h"
#include "reports/reports_screen.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace testsupport {

using app::ReportFrame;
using app::ReportState;
using namespace std::chrono_literals;

class ReportTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAppState();
        useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(10);
        ReportState::setShowDelayForTesting(0);
        ReportState::setLimitForTesting(0ms);
        ReportState::setClockForTesting({});
        server.on(app::reportkit::kShopDetailsPath, Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenby Wash House","user_shop_logo":""}})"));
    }
    void TearDown() override {
        frame.reset();
        ReportState::setShowDelayForTesting(300);
        ReportState::setLimitForTesting(0ms);
        ReportState::setClockForTesting({});
    }
    // Opens the hub on its first tab, with `branchCode` and `loginType`.
    app::ReportsScreen* openHub() {
        const QString branch = branchCode, login = loginType;
        frame = std::make_unique<app::MyApp>([branch, login] {
            return new app::ReportsScreen(QStringLiteral("1001"), branch, login, QStringLiteral("Owner"));
        });
        frame->resize(windowWidth, windowHeight);
        EXPECT_TRUE(showActive(frame.get()));
        return frame->navigator()->topAs<app::ReportsScreen>();
    }
    // Opens the hub on the tab and waits for "Show".
    ReportFrame* open(int tab) {
        auto* hub = openHub();
        if (!hub) return nullptr;
        inLoop([&] { hub->selectTab(tab); });
        auto* s = qobject_cast<ReportFrame*>(hub->currentPage());
        EXPECT_NE(s, nullptr);
        if (s) EXPECT_TRUE(waitUntil([&] { return s->showButton()->isVisible(); }));
        return s;
    }
    // The same by the tab's label.
    ReportFrame* open(const QString& label) {
        const int index = int(app::ReportsScreen::tabTitles().indexOf(label));
        EXPECT_GE(index, 0) << label.toStdString();
        return open(index);
    }
    void show(ReportFrame* s) {
        mouseClick(s->showButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !s->state()->isLoading(); }, 10s));
    }
    QList<app::Notice> notices() const { return frame->notices()->history(); }
    void type(QLineEdit* field, const QString& text) {
        inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    app::SelectorSheet* openSheet() {
        app::SelectorSheet* found = nullptr;
        waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) found = sh;
            return found != nullptr;
        });
        return found;
    }
    // Picks `value` in the sheet of the selector `key` by clicking its tile.
    void pickChoice(ReportFrame* s, const QString& key, const QString& value) {
        mouseClick(s->choiceField(key), Qt::LeftButton);
        app::SelectorSheet* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        const QPointer<app::SelectorSheet> closing(sheet);  // deleted once closed
        mouseClick(sheet->findChild<QPushButton*>(value), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return s->state()->choice(key) == value; }));
        ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
    }
    // Tabs to `target` from the focus as it is.
    bool focusOn(QWidget* target) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
    app::Notice save(app::AnimatedGradientButton* button, ReportFrame* s) {
        const int before = int(notices().size());
        mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return notices().size() > before && !s->state()->isLoading(); }, 30s));
        return notices().size() > before ? notices().last() : app::Notice{};
    }
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    static QColor colourOf(ReportFrame* s, int row, int column) {
        return s->table()->rows()->data(s->table()->rows()->index(row, column), Qt::ForegroundRole).value<QColor>();
    }

    ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
    QString branchCode = QStringLiteral("BR01");  // the hub's branch code
    QString loginType = QStringLiteral("Premium");
    int windowWidth = 1100;
    // The window's height: in a window too low for the open filters card, the table and the
    // buttons, "Show" folds the card.
    int windowHeight = 900;
};

}  // namespace testsupport
