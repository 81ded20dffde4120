// The typed plugin wrappers against the fake plugins: each way a channel
// can answer comes back as its own value, and a failed call as a failure.
#include <gtest/gtest.h>

#include "fake_plugins.h"
#include "shell/platform/platform.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using app::PermissionStatus;
using app::Permissions;
using app::ShareSheet;
using app::SystemPrinting;
using testsupport::FakePlugins;

// Each row sets up the fake plugin, runs both share calls through the wrapper, and then checks the
// two results and what the fake recorded. An empty answer in a row means that both calls must come
// back as failures.
TEST(PlatformWrappers, ShareSheetTellsSharedDismissedAndFailedApart) {
    struct Case {
        const char* name;
        bool taken;
        bool fails;
        std::optional<ShareSheet::Answer> answer;  // none: a failure
    } cases[] = {
        {"shared", true, false, ShareSheet::Answer::Shared},
        {"dismissed", false, false, ShareSheet::Answer::Dismissed},
        {"no sheet", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        FakePlugins& fake = FakePlugins::instance();
        // The fake is one shared instance, so settings and recorded calls would otherwise carry
        // over from the previous row. The count of exactly two shares below depends on this.
        fake.reset();
        // The "no sheet" row sets both flags and still expects an error, so a failure must win
        // over a share that was taken.
        fake.shareTaken = c.taken;
        fake.shareFails = c.fails;
        const QStringList paths{QStringLiteral("/tmp/bills/Bill_ID_7.pdf")};
        const auto files = testsupport::run(ShareSheet::shareFiles(paths, QStringLiteral("Here it is"), QStringLiteral("Bill 7")));
        const auto text = testsupport::run(ShareSheet::shareText(QStringLiteral("Try the app")));
        // Files and text must give the same outcome, so both results go through the same checks.
        // The list holds pointers, which avoids copying the results.
        for (const auto* r : {&files, &text}) {
            // An ASSERT leaves the whole test, so value() and error() below are read only from a
            // result of the matching kind, and later rows do not run after a mismatch.
            ASSERT_EQ(r->ok(), c.answer.has_value()) << c.name;
            if (c.answer) EXPECT_EQ(r->value(), *c.answer) << c.name;
            else EXPECT_EQ(r->error(), QStringLiteral("No share sheet on this desktop.")) << c.name;
        }
        // Two entries are expected in the failing row too: a call is recorded even when it is
        // answered with an error. The size is asserted first because the lines below index into
        // the list.
        ASSERT_EQ(fake.shares.size(), 2) << c.name;
        EXPECT_EQ(fake.shares[0].value(QStringLiteral("method")).toString(), QStringLiteral("shareFiles"));
        EXPECT_EQ(fake.shares[0].value(QStringLiteral("paths")).toStringList(), paths);
        EXPECT_EQ(fake.shares[0].value(QStringLiteral("text")).toString(), QStringLiteral("Here it is"));
        EXPECT_EQ(fake.shares[0].value(QStringLiteral("subject")).toString(), QStringLiteral("Bill 7"));
        EXPECT_EQ(fake.shares[1].value(QStringLiteral("method")).toString(), QStringLiteral("shareText"));
    }
}

// Status and request must read the same state string alike, so each row checks both against one
// expected value.
TEST(PlatformWrappers, PermissionStatusAndRequestReadTheStates) {
    struct Case {
        const char* state;
        PermissionStatus status;
    } cases[] = {
        {"granted", PermissionStatus::Granted},
        {"denied", PermissionStatus::Denied},
        {"permanentlyDenied", PermissionStatus::PermanentlyDenied},
        {"restricted", PermissionStatus::Denied},  // a state this program does not know
        {"", PermissionStatus::Denied},
    };
    for (const auto& c : cases) {
        FakePlugins& fake = FakePlugins::instance();
        fake.reset();
        fake.permissionStates.insert(QStringLiteral("phone"), QString::fromLatin1(c.state));
        EXPECT_EQ(testsupport::run(Permissions::status(QStringLiteral("phone"))), c.status) << c.state;
        EXPECT_EQ(testsupport::run(Permissions::request(QStringLiteral("phone"))), c.status) << c.state;
        // Only "phone" was given a state, so this shows that the row's state stays with its own
        // permission and that the fake grants one that was not set.
        EXPECT_EQ(testsupport::run(Permissions::status(QStringLiteral("location"))), PermissionStatus::Granted) << c.state;
        // The whole list is compared, so order and number count: another permission call added
        // above must be added here as well.
        EXPECT_EQ(fake.permissionCalls,
                  QStringList({QStringLiteral("status phone"), QStringLiteral("request phone"), QStringLiteral("status location")}));
    }
}

// Follows the same pattern as the share test, with one print call per row and so one recorded job.
TEST(PlatformWrappers, PrintDialogAnswersAndItsFailure) {
    struct Case {
        const char* name;
        bool accepted;
        bool fails;
        std::optional<SystemPrinting::DialogAnswer> answer;  // none: a failure
    } cases[] = {
        {"printed", true, false, SystemPrinting::DialogAnswer::Printed},
        {"cancelled", false, false, SystemPrinting::DialogAnswer::Cancelled},
        {"no dialog", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        FakePlugins& fake = FakePlugins::instance();
        fake.reset();
        fake.printAccepted = c.accepted;
        fake.printFails = c.fails;
        const auto r = testsupport::run(SystemPrinting::layoutPdf(QByteArray("%PDF-1.4"), QStringLiteral("Document")));
        ASSERT_EQ(r.ok(), c.answer.has_value()) << c.name;
        if (c.answer) EXPECT_EQ(r.value(), *c.answer) << c.name;
        else EXPECT_EQ(r.error(), QStringLiteral("no-dialog")) << c.name;  // the code when there is no message
        // The job is recorded for a cancelled or failed dialog too, so its name can be checked in
        // every row.
        ASSERT_EQ(fake.printJobs.size(), 1) << c.name;
        EXPECT_EQ(fake.printJobs[0].value(QStringLiteral("name")).toString(), QStringLiteral("Document"));
    }
}

}  // namespace TEST_FILE_SCOPE
