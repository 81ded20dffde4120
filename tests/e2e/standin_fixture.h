#pragma once
// The stand-in server on loopback with the demo shop, and the program's
// frame, shared by the end-to-end tests.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <memory>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_summary_screen.h"
#include "ui/cloth_picker.h"
#include "billing/work_type_picker.h"
#include "login/login_screen.h"
#include "shell/animated_gradient_button.h"
#include "ui/modal_overlay.h"
#include "ui/row_table.h"
#include "login/splash_screen.h"
#include "server/server.h"
#include "shell/api_client.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"

namespace e2e {

class StandinFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        // As scripts/demo runs it (the demo shop in a database file, the program's web site on the
        // same port), with the test controls added for the request log and fault instructions.
        ASSERT_TRUE(dataDir.isValid());
        standin::ServerOptions options = standin::demoOptions(dataDir.path().toStdString());
        options.testControls = true;
        options.growClients = growClients;
        options.growBills = growBills;
        server = std::make_unique<standin::StandinServer>(options);
        server->start();
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        testsupport::useServer(url);
        qputenv("PELLOMAR_WEB_URL", url.toUtf8());
        app::SplashScreenState::setDelaysForTesting(0, 50);
        app::LoginScreenState::setReadyDelayForTesting(0);
        app::NoticeHost::setDisplayMsForTesting(10);
    }
    void TearDown() override {
        frame.reset();
        testsupport::pump(100);  // lets the last requests (session end) leave
        server->stop();
    }

    // Starts the program at `first` in an active window.
    void start(std::function<QWidget*()> first) {
        frame = std::make_unique<app::MyApp>(std::move(first));
        frame->resize(1000, 900);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    // Starts the program from its splash screen.
    void boot() {
        start([] { return new app::SplashScreen; });
    }

    app::Navigator* nav() const { return frame->navigator(); }
    template <typename T>
    T* waitFor() {
        T* found = nullptr;
        testsupport::waitUntil([&] { return (found = qobject_cast<T*>(nav()->top())) != nullptr; },
                               std::chrono::seconds(60));
        return found;
    }
    // Everything below works the program as a user does: keys and clicks on
    // its widgets, from inside the running event loop.

    // Replaces the text of `field` by typing `text` into it.
    static void type(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    static void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    void login(app::LoginScreen* screen, const QString& id, const QString& name, const QString& pw) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->loginButton()->isVisible(); }));
        type(screen->userIdField(), id);
        type(screen->loginNameField(), name);
        type(screen->passwordField(), pw);
        testsupport::keyClick(screen->passwordField(), Qt::Key_Return);  // Enter in the password logs in
    }
    // The overlay of type T once it is open.
    template <typename T = app::ModalOverlay>
    T* overlay() {
        T* o = nullptr;
        testsupport::waitUntil([&] { return (o = qobject_cast<T*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; });
        return o;
    }
    // The client by number, then Start Billing; gives the items screen.
    app::BillItemsScreen* openBill(app::BillEntryScreen* entry, const QString& mobile, const QString& expectedName) {
        [&] { ASSERT_TRUE(testsupport::waitUntil([&] { return !entry->deliveryDateValue()->text().isEmpty(); })); }();
        type(entry->mobileField(), mobile);
        click(entry->okButton());
        EXPECT_TRUE(testsupport::waitUntil([&] { return entry->nameField()->text() == expectedName; }))
            << entry->nameField()->text().toStdString();
        click(entry->startBillingButton());
        auto* items = waitFor<app::BillItemsScreen>();
        if (items)
            EXPECT_TRUE(testsupport::waitUntil([&] { return items->clothTile()->isVisible() && items->clothTile()->isEnabled(); }));
        return items;
    }
    // One line: the cloth from the picker (chosen with Enter, or by a click on
    // its row), the quantity typed, Add Cloth clicked; checks the shop's rate
    // and that the line was stored.
    void addLine(app::BillItemsScreen* items, const QString& cloth, const QString& qty, const QString& rate, bool byClick) {
        click(items->clothTile());
        auto* picker = overlay<app::ClothPicker>();
        ASSERT_NE(picker, nullptr) << cloth.toStdString();
        testsupport::inLoop([&] { QTest::keyClicks(picker->searchField(), cloth); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker->shownNames().contains(cloth); }));
        if (byClick)
            click(picker->row(int(picker->shownNames().indexOf(cloth))));
        else {
            ASSERT_EQ(picker->shownNames().first(), cloth);
            testsupport::keyClick(picker->searchField(), Qt::Key_Return);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return items->clothValue()->text() == cloth && items->rateField()->text() == rate; }))
            << cloth.toStdString() << ": " << items->clothValue()->text().toStdString() << " at "
            << items->rateField()->text().toStdString();
        type(items->quantityField(), qty);
        const int before = int(frame->notices()->history().size());
        click(items->addButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame->notices()->history().size() > before; }, std::chrono::seconds(10)));
        EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success)
            << frame->notices()->history().last().message.toStdString();
    }
    // View Bill; gives the summary once its lines are shown.
    app::BillSummaryScreen* viewBill(app::BillItemsScreen* items) {
        click(items->viewBillButton());
        auto* summary = waitFor<app::BillSummaryScreen>();
        if (summary) EXPECT_TRUE(testsupport::waitUntil([&] { return summary->loadedView()->isVisible(); }, std::chrono::seconds(10)));
        return summary;
    }
    // The row's bin, then "Remove" in the dialog.
    void removeLine(app::BillSummaryScreen* summary, int row) {
        app::RowTableView* lines = summary->itemsTable();
        ASSERT_GT(lines->rowCount(), row);
        lines->scrollTo(lines->rows()->index(row, 0));
        testsupport::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->actionRect(row).center());
        auto* dialog = overlay();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->objectName(), QStringLiteral("RemoveItemDialog"));
        click(dialog->findChild<QAbstractButton*>(QStringLiteral("RemoveConfirm")));
    }
    QStringList noticeTexts() const {
        QStringList out;
        for (const auto& n : frame->notices()->history()) out << n.message;
        return out;
    }
    // Requests the server has answered whose path ends with `suffix`.
    int requestsTo(const std::string& suffix) const {
        int n = 0;
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }

    // The next request to `path` loses its answer (the server's test control): "late" (stored,
    // answered after `delayMs`), "cut" (stored, connection closed), "garble" (stored, half the
    // answer), "cut_before" (closed before the server takes it: nothing stored), "late_request"
    // (taken only after `delayMs`), "held_request" (taken only at `release()`, in the order they
    // came), "not_object" (stored, answered `[]`) or "dark" (stored, cut,
    // and every later request cut until `light()`).
    // `times`: that many requests to `path` in turn (none: the next one).
    void loseAnswer(const QString& path, const QString& mode, int delayMs = 0, int times = 0) {
        app::FormFields fields{{QStringLiteral("path"), path}, {QStringLiteral("mode"), mode}};
        if (delayMs > 0) fields.append({QStringLiteral("delay_ms"), QString::number(delayMs)});
        if (times > 0) fields.append({QStringLiteral("times"), QString::number(times)});
        control(QStringLiteral("/__test/lose_answer"), fields);
    }

    // Lets the requests held by "held_request" (and by the let-go holds) go on to be stored.
    void release() { control(QStringLiteral("/__test/release"), {}); }

    // Releases once `arrived` "held_request" requests in all have reached their hold (each then goes
    // on, in the order they came): a release made before a request is held there would leave it
    // waiting for the next one.
    void releaseOnceHeld(long arrived) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return server->heldArrivals() >= arrived; }, std::chrono::seconds(120)))
            << server->heldArrivals() << " of " << arrived << " held";
        release();
    }

    // Ends the "dark" loss: the server takes requests again (test controls are never cut).
    void light() { control(QStringLiteral("/__test/light"), {}); }

    // The next request to `path` finds its kept-alive connection closed as it arrives (the server's
    // test control): nothing of it is read, stored or answered.
    void closeKeptAlive(const QString& path) {
        control(QStringLiteral("/__test/close_kept_alive"), {{QStringLiteral("path"), path}});
    }

    // Posts a test control on a connection of its own, opened for it, and expects 200. Never on
    // the program's connections: the stand-in closes a kept-alive one after 2 s idle, and a post
    // that goes out on it as it closes is lost (a post is not sent again), while a fresh
    // connection is one the server has just accepted.
    void control(const QString& path, const app::FormFields& fields) {
        QByteArray body;
        for (const auto& [key, value] : fields)
            body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        QNetworkAccessManager own;  // its own connections, none kept from an earlier request
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const std::unique_ptr<QNetworkReply> reply(own.post(request, body));
        ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); })) << path.toStdString();
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
            << path.toStdString() << ": " << reply->errorString().toStdString() << " " << reply->readAll().toStdString();
    }

    // A big shop: the demo grown to this many clients and bills before the server starts (set
    // before SetUp).
    int growClients = 0, growBills = 0;
    QTemporaryDir dataDir;  // the demo's data folder
    std::unique_ptr<standin::StandinServer> server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace e2e
