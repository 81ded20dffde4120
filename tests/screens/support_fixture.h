#pragma once
// A frame and a scripted server for the support screens: the contact page's
// tabs, the ticket detail page and the manual.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "fake_plugins.h"
#include "scripted_server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/write_check.h"
#include "support/support_requests.h"
#include "test_env.h"

namespace supporttest {

using namespace std::chrono_literals;

inline QByteArray userDetail(const QByteArray& name = "Asha Quenby") {
    return R"({"status":"success","user_details":{"user_id":"1001","user_name":")" + name + R"("}})";
}

struct Harness {
    testsupport::ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};

    explicit Harness(QByteArray detail = userDetail()) {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(1);
        app::support::setLimitCapForTesting(2500ms);  // short, yet long enough for a loaded machine
        app::WriteCheck::setSpacingForTesting(10ms);     // the reads of a check after a lost answer
        if (!detail.isEmpty()) server.on(app::support::kUserDetailPath, testsupport::Answer::json(detail));
        frame.resize(800, 1200);
        EXPECT_TRUE(testsupport::showActive(&frame));
    }
    ~Harness() {
        app::support::setLimitCapForTesting(0ms);
        app::WriteCheck::setSpacingForTesting(2500ms);
    }

    template <typename T>
    T* push(T* screen) {
        frame.navigator()->push(screen);
        return screen;
    }
    QList<app::Notice> notices() const { return frame.notices()->history(); }
    QStringList noticeTexts() const {
        QStringList out;
        for (const app::Notice& n : notices()) out << n.message;
        return out;
    }
    app::Notice lastNotice() const { return notices().isEmpty() ? app::Notice{} : notices().last(); }
    bool waitNotices(int count, std::chrono::milliseconds limit = 10000ms) {
        return testsupport::waitUntil([&] { return notices().size() >= count; }, limit);
    }
    // The decoded form fields of the requests to `path`.
    QList<QList<QPair<QString, QString>>> sent(const QString& path) const {
        QList<QList<QPair<QString, QString>>> out;
        for (const auto& r : server.requestsTo(path)) out << testsupport::ScriptedServer::formFields(r.body);
        return out;
    }
    static void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

using Fields = QList<QPair<QString, QString>>;

}  // namespace supporttest
