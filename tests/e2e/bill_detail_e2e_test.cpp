// The demo shop's bills on the detail screen against the stand-in server,
// through widgets and keys only: an in-process bill goes Workdone, another
// is voided with a reason, a delivered one records pieces handed over
// later, and its PDF opens in pdftotext naming the bill.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "fake_plugins.h"
#include "login/login_screen.h"
#include "login/splash_screen.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "tracking/billing_detail_screen.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using testsupport::FakePlugins;

namespace {

// Widgets are found by object name, so renaming one in the detail screen or its dialogs breaks
// these tests. Two tests take bill 0001 from IN PROCESS to WORKDONE on the server, so each needs
// the demo data back in its starting state.
class BillDetailE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        // The instance is shared by the tests of this program. The PDF test waits for launchedUrls
        // to fill, so a URL left by an earlier test would end that wait too soon.
        FakePlugins::instance().reset();
    }
    // The detail of a demo bill, opened as a search opens it.
    app::BillingDetailScreen* openBill(const QString& billNo, const QString& type) {
        start([billNo, type] {
            return app::makeBillDetail(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                                        QStringLiteral("Owner")},
                                       billNo, type);
        });
        auto* s = waitFor<app::BillingDetailScreen>();
        // A view that doesn't load is recorded as a failure, but the screen is still returned: a
        // fatal ASSERT can't be used in a function that returns a value. Null means no screen came
        // up, which callers must check first.
        if (s) EXPECT_TRUE(testsupport::waitUntil([s] { return s->loadedView()->isVisible(); }, 10s));
        return s;
    }
    // A missing label reads as an empty string, so the waits can poll it at any moment and a wrong
    // name fails a comparison instead of crashing.
    static QString label(QWidget* root, const char* name) {
        auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
    // Null when no child has both this name and type T; anything but a push button must name its
    // type, as QtyField does with QLineEdit.
    template <typename T = QPushButton>
    static T* child(QWidget* root, const char* name) {
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    app::ModalOverlay* overlayNamed(const char* name) {
        app::ModalOverlay* o = nullptr;
        testsupport::waitUntil([&] {
            o = app::ModalOverlay::openIn(frame.get());
            return o && o->objectName() == QLatin1String(name) && o->isVisible();
        });
        // The wait may have run out with no overlay or a different one on top, so the name is
        // checked again and the caller gets null instead of the wrong dialog.
        return o && o->objectName() == QLatin1String(name) ? o : nullptr;
    }
};

TEST_F(BillDetailE2E, AnInProcessBillGoesWorkdone) {
    auto* s = openBill(QStringLiteral("BR01/2022-23/0001"), QStringLiteral("Dry Clean"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(label(s, "HeaderStatusChip"), QStringLiteral("IN PROCESS"));
    EXPECT_EQ(label(s, "ClientName"), QStringLiteral("Meera Iyer"));
    click(child(s, "StepWorkdone"));
    // Waiting for _busy to clear as well keeps the F5 below from starting while the step is still
    // running.
    ASSERT_TRUE(testsupport::waitUntil([&] { return label(s, "HeaderStatusChip") == QStringLiteral("WORKDONE") && !s->state()->_busy; }, 10s));
    // The server keeps it: a fresh load says so, and Workdone is no longer offered.
    testsupport::keyClick(s, Qt::Key_F5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->loadedView()->isVisible() && child(s, "StepDelivered"); }, 10s));
    EXPECT_EQ(label(s, "HeaderStatusChip"), QStringLiteral("WORKDONE"));
    EXPECT_FALSE(child(s, "StepWorkdone")->isEnabled());
    EXPECT_TRUE(child(s, "StepDelivered")->isEnabled());
}

// Workdone pressed on a screen opened before another made the step: the
// server refuses it as no longer in process, and the bill, read again, shows
// the step made, so the screen says it is done and shows WORKDONE.
TEST_F(BillDetailE2E, AStepMadeFromAnotherScreenIsShownDoneNotRefused) {
    auto* s = openBill(QStringLiteral("BR01/2022-23/0001"), QStringLiteral("Dry Clean"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(label(s, "HeaderStatusChip"), QStringLiteral("IN PROCESS"));
    // Posted straight through the client, so the open screen isn't told and still offers Workdone.
    const app::ApiResult other = testsupport::run(app::ApiClient::instance().postForm(
        app::BillingDetailScreenState::kWorkdonePath,
        {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
         {QStringLiteral("billNo"), QStringLiteral("BR01/2022-23/0001")},
         {QStringLiteral("billType"), QStringLiteral("Dry Clean")},
         {QStringLiteral("new_status"), QStringLiteral("Workdone")},
         {QStringLiteral("user_id"), QStringLiteral("1001")}},
        60s));
    // Unless this step went through, the click below would be an ordinary Workdone and the test
    // would prove nothing.
    ASSERT_EQ(other.status, 200);
    // Marks where the history stands, so that mid(before) keeps just the notices that follow the
    // click.
    const int before = int(frame->notices()->history().size());
    click(child(s, "StepWorkdone"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return label(s, "HeaderStatusChip") == QStringLiteral("WORKDONE") && !s->state()->_busy; }, 10s));
    QStringList said;
    for (const auto& n : frame->notices()->history().mid(before)) said << n.message;
    EXPECT_TRUE(said.contains(QStringLiteral("Bill WORKDONE"))) << said.join(" | ").toStdString();
    for (const QString& n : said) EXPECT_FALSE(n.contains(QStringLiteral("Only a bill in process"))) << n.toStdString();
}

// Voiding passes through two overlays, the reason and then a confirmation; the bill is void only
// after the second.
TEST_F(BillDetailE2E, APendingBillIsVoidedWithAReason) {
    auto* s = openBill(QStringLiteral("BR01/2022-23/0006"), QStringLiteral("Dry Clean"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(label(s, "HeaderStatusChip"), QStringLiteral("IN PROCESS"));  // stored as "pending"
    click(child(s, "StepVoid"));
    auto* ask = overlayNamed("VoidReasonDialog");
    ASSERT_NE(ask, nullptr);
    testsupport::inLoop([ask] { QTest::keyClicks(ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason")), QStringLiteral("Wrong clothes")); });
    click(child(ask, "VoidSubmit"));
    // Looked up by name because the reason dialog may still be the open overlay for a moment.
    auto* confirm = overlayNamed("ConfirmVoidDialog");
    ASSERT_NE(confirm, nullptr);
    click(child(confirm, "ConfirmVoidYes"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return label(s, "FinalStatusChip") == QStringLiteral("VOID"); }, 10s));
    EXPECT_EQ(label(s, "HeaderVoidReason"), QStringLiteral("ⓘ Reason: Wrong clothes"));
}

TEST_F(BillDetailE2E, ADeliveredBillRecordsMorePiecesAndItsPdfNamesTheBill) {
    auto* s = openBill(QStringLiteral("BR01/2022-23/0003"), QStringLiteral("Press"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(label(s, "HeaderDeliveredQty"), QStringLiteral("Delivered Qty: 3"));
    click(child(s, "UpdateDeliveredQty"));
    auto* dialog = overlayNamed("DeliveredQtyDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = child<QLineEdit>(dialog, "QtyField");
    EXPECT_EQ(field->text(), QStringLiteral("3"));
    // The entry is added to what was already delivered: 3 + 2 = 5. The prefilled 3 must be
    // replaced, since a leftover digit would add 32 or 23 instead.
    type(field, QStringLiteral("2"));
    testsupport::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return label(s, "HeaderDeliveredQty") == QStringLiteral("Delivered Qty: 5"); }, 10s));
    EXPECT_TRUE(noticeTexts().contains(QStringLiteral("Delivered quantity updated successfully.")));

    click(child(s, "DetailPdf"));
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }, 10s));
    // Gives pdftotext a plain path; a URL that isn't a local file would come out empty and fail
    // the name check.
    const QString file = QUrl(FakePlugins::instance().launchedUrls.last()).toLocalFile();
    // The name joins the bill type and number, with each slash turned into an underscore:
    // BR01/2022-23/0003 becomes BR01_2022-23_0003.
    EXPECT_TRUE(file.endsWith(QStringLiteral("Bill_Press_BR01_2022-23_0003.pdf"))) << file.toStdString();
    QProcess pdftotext;
    // The dash sends the text to standard output, where it is read below.
    pdftotext.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // Also false when pdftotext can't be started, so the tool must be installed on the test
    // machine.
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BR01/2022-23/0003"))) << text.toStdString();
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
