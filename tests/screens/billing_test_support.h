/*
 * Runs the real application frame against a scripted HTTP server, so a test can drive a screen and
 * then check what went over the wire and which notices appeared. Each test gets a new server and
 * frame: SetUp resets the application's state, points it at the server, and only then builds and
 * shows the frame. Tests reach the current page through the navigator, wait for request counts,
 * and read form fields from recorded bodies. Request counts and notices add up during a test.
 */
#pragma once
// A frame, a scripted server and notice helpers shared by the bill screens' tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QTest>

#include <memory>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "menus/menus_screen.h"
#include "scripted_server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/row_table.h"

namespace billtest {

using testsupport::Answer;
using testsupport::ScriptedServer;

// A click on the remove bin of a line, where the summary draws it.
inline void clickBin(app::RowTableView* table, int row) {
    // Scrolls first because the click goes to a position in the viewport.
    table->scrollTo(table->rows()->index(row, 0));
    const QRect bin = table->actionRect(row);
    // A failed assertion leaves this helper only; the calling test runs on.
    ASSERT_FALSE(bin.isEmpty()) << "no bin on row " << row;
    testsupport::mouseClick(table->viewport(), Qt::LeftButton, {}, bin.center());
}

// Keeps the order of the body, so comparing the whole list checks the order too.
inline QStringList names(const QList<QPair<QString, QString>>& fields) {
    QStringList out;
    for (const auto& f : fields) out << f.first;
    return out;
}

inline QString field(const QList<QPair<QString, QString>>& fields, const QString& name) {
    for (const auto& f : fields)
        if (f.first == name) return f.second;
    // The marker tells a field that was not sent from one sent empty.
    return QStringLiteral("<missing>");
}

// What an opener awaiting a page got back, and how often it resumed.
struct PageResult {
    std::optional<QVariant> value;
    int resumed = 0;
};

// Pushes `page` as an opener awaiting its result does.
inline QCoro::Task<> awaitPage(app::Navigator* nav, QWidget* page, std::shared_ptr<PageResult> r) {
    // The coroutine holds its own share of the result, which outlives the suspension.
    r->value = co_await nav->pushForResult(page);
    ++r->resumed;
}

class BillFrame : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(1);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillEntryScreenState::setRequestLimitForTesting(std::chrono::milliseconds(0));
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setRequestLimitForTesting(std::chrono::milliseconds(0));
        app::BillItemsScreen::setFocusDelayForTesting(0);
        // Built last: the address and the delays must be set before the first screen exists.
        frame = std::make_unique<app::MyApp>(
            [] { return new app::MenusScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")); });
        frame->resize(900, 900);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    void TearDown() override { frame.reset(); }

    app::Navigator* nav() const { return frame->navigator(); }
    template <typename T>
    T* top() const { return qobject_cast<T*>(nav()->top()); }

    QStringList noticeTexts() const {
        QStringList out;
        for (const auto& n : frame->notices()->history()) out << n.message;
        return out;
    }
    int noticeCount() const { return int(frame->notices()->history().size()); }
    app::Notice lastNotice() const {
        const auto& h = frame->notices()->history();
        return h.isEmpty() ? app::Notice{} : h.last();
    }
    // Waits until the server has seen `n` requests to `path`.
    bool waitForRequests(const QString& path, int n = 1) {
        // Counts from the start or the last clear, so a reload after opening is request 2.
        return testsupport::waitUntil([&] { return server.count(path) >= n; });
    }
    QList<QPair<QString, QString>> lastFields(const QString& path) const {
        const auto reqs = server.requestsTo(path);
        return reqs.isEmpty() ? QList<QPair<QString, QString>>{} : ScriptedServer::formFields(reqs.last().body);
    }

    // Declared before the frame, so it is destroyed after it.
    ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace billtest
