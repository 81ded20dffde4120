// The failures of the Details, Status and Job Type reports as one table of
// cases: each screen's error text and notice, by its own success test and
// notice rules, and the offline notice once per spell.
#include <gtest/gtest.h>

#include "report_tab_fixture.h"
#include "reports/report_bills_status.h"
#include "reports/report_details.h"
#include "reports/report_job_types.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using testsupport::Answer;
using namespace std::chrono_literals;

namespace {

// The expected texts are spelled out here instead of being read from the app, so a changed wording
// in the app fails the test.
const QString kNetwork = QStringLiteral("No internet connection. Please check your network and try again.");
const QString kFallback = QStringLiteral("Unable to complete the request. Please try again.");
// Serves only as the error text for a status 500; the notice for that answer is a different
// sentence, written out in the table.
const QString kNotResponding = QStringLiteral("Server is not responding right now. Please try again later.");
const QString kInvalid = QStringLiteral("Invalid server response. Please try again later.");
const QString kTimeout = QStringLiteral("Request timed out. Please try again.");
// Expected when a success answer carries rows of the wrong shape, while kFallback replaces a
// refusal message too technical to show.
const QString kOther = QStringLiteral("Something went wrong. Please try again.");

// What one screen shows after one answer: its error text ("" for none) and
// its notice ("" for none).
struct Outcome {
    QString error, notice;
    // An outcome that gives only two strings expects a warning; the kind is compared only when a
    // notice is expected.
    NoticeKind kind = NoticeKind::warning;
};

// The table fills this by position, so the outcomes must stay in the order details, status,
// jobType.
struct Case {
    const char* name;
    Answer answer;
    Outcome details, status, jobType;
};

class WorkReportFailures : public reporttest::ReportTab {
protected:
    // Opens the tab and makes it ready to ask: the Job Type tab needs both its choices.
    app::ReportFrame* openTab(int screen) {
        // Screens 0, 1 and 2 are hub tabs 1, 2 and 3. The result stays null for another number or
        // when the tab is of another class, which the caller must check.
        app::ReportFrame* s = nullptr;
        if (screen == 0) s = open<app::ReportDetailsScreen>(1);
        if (screen == 1) s = open<app::ReportBillsStausScreen>(2);
        if (screen == 2) {
            s = open<app::ReportJobTypesScreen>(3);
            if (s)
                testsupport::inLoop([s] {
                    // Both choices go straight into the state, so no selector sheet has to open as
                    // it would with pick.
                    s->state()->setChoice(app::ReportJobTypesScreen::kBillType, QStringLiteral("Press"));
                    s->state()->setChoice(app::ReportJobTypesScreen::kJobType, QStringLiteral("Steam Press"));
                });
        }
        return s;
    }
};

// One test runs all 33 passes, 11 answers on 3 screens, so each pass has to leave nothing behind
// for the next.
TEST_F(WorkReportFailures, EachScreenByItsOwnRules) {
    const Outcome none{};
    // The rows pin where the screens differ. "SUCCESS" counts as success for Details and Status,
    // but Job Type treats it as a refusal and shows "No data". A status 500 wins over a body that
    // says success. " No bills today " is shown trimmed. For rows of another shape only Details
    // raises a notice; the other two just set the error text.
    const Case cases[] = {
        {"success in capitals, no rows", Answer::json(R"({"status":"SUCCESS","bills":[]})"),
         {"", "No data found for selected filters."}, {"", "No data found."}, {"No data", "No data"}},
        {"success, rows key missing", Answer::json(R"({"status":"success"})"),
         {"", "No data found for selected filters."}, {"", "No data found."}, {"", "No data found."}},
        {"status 500", Answer::json(R"({"status":"success","bills":[]})", 500),
         {kNotResponding, "Server error. Please try again.", NoticeKind::failure},
         {kNotResponding, "Server error. Please try again.", NoticeKind::failure},
         {kNotResponding, "Server error. Please try again.", NoticeKind::failure}},
        {"not json", Answer::json("<html>"), {kInvalid, kInvalid, NoticeKind::failure},
         {kInvalid, kInvalid, NoticeKind::failure}, {kInvalid, kInvalid, NoticeKind::failure}},
        {"a list is no object", Answer::json(R"([{"status":"success"}])"), {kInvalid, kInvalid, NoticeKind::failure},
         {kInvalid, kInvalid, NoticeKind::failure}, {kInvalid, kInvalid, NoticeKind::failure}},
        {"refusal without message", Answer::json(R"({"status":"error"})"), {"No data", "No data"},
         {"No data", "No data"}, {"No data", "No data"}},
        {"refusal with a plain message", Answer::json(R"({"status":"fail","message":" No bills today "})"),
         {"No bills today", "No bills today"}, {"No bills today", "No bills today"},
         {"No bills today", "No bills today"}},
        {"technical refusal", Answer::json(R"({"status":"fail","message":"Error in report.php"})"),
         {kFallback, kFallback}, {kFallback, kFallback}, {kFallback, kFallback}},
        {"rows of another shape", Answer::json(R"({"status":"success","bills":{"a":1}})"),
         {kOther, kOther, NoticeKind::failure}, {kOther, ""}, {kOther, ""}},
        {"timeout", Answer::silent(), {kTimeout, kTimeout}, {kTimeout, kTimeout}, {kTimeout, kTimeout}},
        {"connection lost", Answer::offline(), {kNetwork, kNetwork}, {kNetwork, kNetwork}, {kNetwork, kNetwork}},
    };
    // Indexed by the same screen number as openTab and the names below, so all three orders must
    // agree.
    const QString paths[] = {app::ReportDetailsScreen::kPath, app::ReportBillsStausScreen::kPath,
                             app::ReportJobTypesScreen::kPath};
    const char* screens[] = {"Details", "Status", "Job Type"};
    for (const Case& c : cases) {
        for (int screen = 0; screen < 3; ++screen) {
            // A failure is labelled with its pass, for example "timeout / Status".
            SCOPED_TRACE(std::string(c.name) + " / " + screens[screen]);
            const Outcome& want = screen == 0 ? c.details : screen == 1 ? c.status : c.jobType;
            server.on(paths[screen], c.answer);
            // A short limit only for the answer that never comes.
            app::ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
            app::ReportFrame* s = openTab(screen);
            ASSERT_NE(s, nullptr);
            show(s);
            // The expected number of requests depends on the answer, so it is computed from it and
            // not fixed at one.
            EXPECT_EQ(server.count(paths[screen]), testsupport::ScriptedServer::sendsOfRead(c.answer));
            EXPECT_EQ(s->state()->errorMessage(), want.error);
            EXPECT_TRUE(s->state()->rows().empty());
            // Lets pending events run first, so that a late or doubled notice is counted too.
            testsupport::pump(20);
            const QList<app::Notice> shown = notices();
            if (want.notice.isEmpty()) {
                // The streamed message is evaluated only when the check fails, so first() is never
                // called on an empty list.
                EXPECT_TRUE(shown.isEmpty()) << shown.first().message.toStdString();
            } else {
                // A wrong count ends the whole test here, because the next lines index the first
                // notice.
                ASSERT_EQ(shown.size(), 1);
                EXPECT_EQ(shown[0].message, want.notice);
                EXPECT_EQ(shown[0].kind, want.kind);
            }
            // A second loss in the same spell warns no more; the panel follows the state.
            if (want.notice == kNetwork) {
                EXPECT_TRUE(s->state()->isOffline());
                show(s);
                testsupport::pump(20);
                // The list still holds the notice from the first loss, so a size of one means the
                // second added none.
                EXPECT_EQ(notices().size(), 1);
                EXPECT_EQ(s->currentContent()->findChild<QWidget*>("ReportOffline") != nullptr, true);
            } else if (!want.error.isEmpty()) {
                // A timeout lands here too: it is an error with its own panel, not an offline
                // spell. Outcomes with an empty error text skip both branches.
                EXPECT_FALSE(s->state()->isOffline());
                EXPECT_NE(s->currentContent()->findChild<QWidget*>("ReportError"), nullptr);
            }
            // Drops the frame and resets the app state, so s must not be used after this.
            close();
            server.clear();
            testsupport::useServer(server.baseUrl());
        }
    }
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
