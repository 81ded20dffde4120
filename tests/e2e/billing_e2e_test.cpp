// A bill of each kind against the stand-in server over loopback: the entry
// finds the client and creates the bill, the items screen stores three lines
// at the server's rates, the summary shows them with the server's totals,
// removing a line recomputes them, and the shared bill PDF names the bill.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "billing/bill_summary_screen.h"
#include "fake_plugins.h"
#include "server/server.h"
#include "shell/json_text.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "standin_fixture.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using app::BillKind;
using testsupport::FakePlugins;

namespace {

QString pdfToText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class BillingE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        start([] { return new QWidget; });
    }
};

}  // namespace

TEST_F(BillingE2E, EachKindFromEntryToSharedPdf) {
    // Demo rates of Shirt, Saree and Trousers per kind; GST 18 %.
    struct Case {
        BillKind kind;
        const char* shirt;
        const char* saree;
        const char* trousers;
        const char* total3;  // 2 shirts, 1 saree, 3 trousers
        const char* grand3;
        const char* total2;  // the saree removed
        const char* grand2;
    } cases[] = {
        {BillKind::DryClean, "60.00", "150.00", "70.00", "480.00", "566.40", "330.00", "389.40"},
        {BillKind::Press, "10.00", "30.00", "12.00", "86.00", "101.48", "56.00", "66.08"},
        {BillKind::Washing, "30.00", "60.00", "35.00", "225.00", "265.50", "165.00", "194.70"},
        {BillKind::Other, "20.00", "50.00", "25.00", "165.00", "194.70", "115.00", "135.70"},
    };
    const app::UserContext owner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                                 QStringLiteral("Owner")};
    for (const Case& c : cases) {
        const auto& kind = app::BillKinds::of(c.kind);
        SCOPED_TRACE(kind.title.toStdString());
        FakePlugins::instance().shares.clear();
        frame->navigator()->push(app::makeBillEntryScreen(c.kind, owner));
        auto* entry = waitFor<app::BillEntryScreen>();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !entry->deliveryDateValue()->text().isEmpty(); }));

        // The client is found by number; Start Billing creates the bill.
        app::BillItemsScreen* items = openBill(entry, QStringLiteral("9876543210"), QStringLiteral("Meera Iyer"));
        ASSERT_NE(items, nullptr);
        const QString billNo = items->billNoField()->text();
        EXPECT_TRUE(billNo.startsWith(QStringLiteral("BR01/"))) << billNo.toStdString();

        addLine(items, QStringLiteral("Shirt"), QStringLiteral("2"), QLatin1String(c.shirt), false);
        addLine(items, QStringLiteral("Saree"), QStringLiteral("1"), QLatin1String(c.saree), true);
        addLine(items, QStringLiteral("Trousers"), QStringLiteral("3"), QLatin1String(c.trousers), false);

        auto* summary = viewBill(items);
        ASSERT_NE(summary, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return summary->totalQty()->text() == QStringLiteral("Total Qty: 6"); }))
            << summary->totalQty()->text().toStdString();
        EXPECT_EQ(summary->billAmt()->text(), QStringLiteral("Bill Amt: ") + QLatin1String(c.total3));
        EXPECT_TRUE(summary->grandAmt()->text().endsWith(QLatin1String(c.grand3))) << summary->grandAmt()->text().toStdString();

        // Removing the saree (the second line) reloads the lines with new totals.
        const int removals = requestsTo("_item_remove.php");
        removeLine(summary, 1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return summary->totalQty()->text() == QStringLiteral("Total Qty: 5"); }))
            << summary->totalQty()->text().toStdString();
        EXPECT_EQ(summary->billAmt()->text(), QStringLiteral("Bill Amt: ") + QLatin1String(c.total2));
        EXPECT_TRUE(summary->grandAmt()->text().endsWith(QLatin1String(c.grand2))) << summary->grandAmt()->text().toStdString();
        EXPECT_EQ(requestsTo("_item_remove.php"), removals + 1);

        // The shared file is the server's PDF of this bill.
        click(summary->shareButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return FakePlugins::instance().shares.size() == 1; }, std::chrono::seconds(10)));
        const QStringList paths = FakePlugins::instance().shares.first().value("paths").toStringList();
        ASSERT_EQ(paths.size(), 1);
        const QString text = pdfToText(paths.first());
        EXPECT_TRUE(text.contains(billNo)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Meera Iyer"))) << text.toStdString();

        while (frame->navigator()->depth() > 1) frame->navigator()->pop();
    }
}

}  // namespace TEST_FILE_SCOPE
