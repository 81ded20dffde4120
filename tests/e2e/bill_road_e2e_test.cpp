// The road of a bill against the stand-in server: log in as the demo owner,
// open a dry-clean bill for a client, add two lines, view the summary, print
// the bill to a loopback receipt printer (read back by an outside ESC/POS
// reader) and its garment labels to a loopback label printer (rendered by an
// outside ZPL renderer).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QAbstractButton>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <algorithm>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_summary_screen.h"
#include "ui/modal_overlay.h"
#include "billing/billing_page.h"
#include "fake_plugins.h"
#include "login/login_screen.h"
#include "login/splash_screen.h"
#include "session/area_screens.h"
#include "menus/menus_screen.h"
#include "printing/labels/printer_socket_sender_io.h"
#include "printing/services/printer_config_repository.h"
#include "shell/preferences.h"
#include "server/server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "loopback_printer.h"
#include "peer_readers.h"
#include "standin_fixture.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using testsupport::FakePlugins;

namespace {

using testsupport::LoopbackPrinter;
using testsupport::receiptLines;

class BillRoadE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::AnimatedServiceTile::setPulseMsForTesting(1);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
    }
};

}  // namespace

TEST_F(BillRoadE2E, DryCleanBillFromLoginToPrintedReceipt) {
    LoopbackPrinter receipt;
    ASSERT_TRUE(receipt.listening);
    boot();

    // Log in as the demo owner.
    auto* login = waitFor<app::LoginScreen>();
    ASSERT_NE(login, nullptr);
    this->login(login, QStringLiteral("1001"), QStringLiteral("owner"), QStringLiteral("owner@123"));
    auto* menus = waitFor<app::MenusScreen>();
    ASSERT_NE(menus, nullptr);

    // Billing, then the dry-clean tile.
    menus->openArea(app::Area::Billing);
    auto* billing = waitFor<app::BillingPage>();
    ASSERT_NE(billing, nullptr);
    app::AnimatedServiceTile* dryClean = nullptr;
    for (auto* tile : billing->tiles())
        if (tile->text() == app::BillKinds::of(app::BillKind::DryClean).tileTitle) dryClean = tile;
    ASSERT_NE(dryClean, nullptr);
    dryClean->click();
    auto* entry = waitFor<app::DryCleanScreen>();
    ASSERT_NE(entry, nullptr);

    // The demo client by WhatsApp number, then a new bill.
    app::BillItemsScreen* items = openBill(entry, QStringLiteral("9123456780"), QStringLiteral("Arjun Mehta"));
    ASSERT_NE(items, nullptr) << noticeTexts().join(" | ").toStdString();
    ASSERT_NE(qobject_cast<app::DryCleanBillingDetailScreen*>(items), nullptr);
    const QString billNo = items->billNoField()->text();
    ASSERT_TRUE(billNo.startsWith(QStringLiteral("BR01/"))) << billNo.toStdString();

    // Two lines at the shop's rates: one cloth chosen by keyboard, one by a click.
    addLine(items, QStringLiteral("Shirt"), QStringLiteral("2"), QStringLiteral("60.00"), false);
    addLine(items, QStringLiteral("Saree"), QStringLiteral("1"), QStringLiteral("150.00"), true);
    EXPECT_EQ(requestsTo(app::BillKinds::of(app::BillKind::DryClean).addLinePath().toStdString()), 2);

    // The summary shows the server's bill.
    auto* summary = viewBill(items);
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(qobject_cast<app::DryCleanBillingSummaryScreen*>(summary), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return summary->printButton()->isVisible(); }));
    EXPECT_EQ(summary->totalQty()->text(), QStringLiteral("Total Qty: 3"));
    EXPECT_EQ(summary->billAmt()->text(), QStringLiteral("Bill Amt: 270.00"));
    const QString grand = summary->grandAmt()->text().mid(QStringLiteral("Grand Amt: ").size());
    ASSERT_FALSE(grand.isEmpty());

    // The receipt printer, stored as the printer settings store it.
    app::PrinterConfig printer;
    printer.id = QStringLiteral("counter");
    printer.name = QStringLiteral("Counter");
    printer.type = app::PrinterType::bill;
    printer.connectionType = app::ConnectionType::wifi;
    printer.config.insert(QStringLiteral("ip"), app::JsonValue::string(QStringLiteral("127.0.0.1")));
    printer.config.insert(QStringLiteral("port"), app::JsonValue::integer(receipt.server.serverPort()));
    app::PrinterConfigRepository::write({printer});

    // Print, Bill Print.
    click(summary->printButton());
    auto* sheet = overlay();
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QWidget*>(QStringLiteral("PrintOptionBill")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Bill printed successfully")); }, 20s))
        << noticeTexts().join(" | ").toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !receipt.connections.isEmpty() && receipt.connections[0].closedByClient; }));
    EXPECT_EQ(receipt.connections.size(), 1);
    // The print is over once its sound has been asked for and the button reads "Print" again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return summary->printButton()->text() == QStringLiteral("Print"); }));
    EXPECT_TRUE(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/printing.wav")));

    // The receipt, read by the outside reader.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) GTEST_SKIP() << "node is not installed";
    const QStringList receiptText = receiptLines(receipt.connections[0].bytes);
    ASSERT_FALSE(receiptText.isEmpty());
    ASSERT_FALSE(receiptText.first().startsWith(QLatin1String("ERROR"))) << receiptText.first().toStdString();
    const QString all = receiptText.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QLatin1String("UNREAD"))) << all.toStdString();
    auto hasLine = [&](const QString& text) {
        return std::any_of(receiptText.begin(), receiptText.end(), [&](const QString& l) { return l.trimmed() == text; });
    };
    EXPECT_TRUE(hasLine(QStringLiteral("Bill No : ") + billNo)) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Grand Total: Rs. ") + grand)) << all.toStdString();
    EXPECT_TRUE(hasLine(QStringLiteral("Name   : Arjun Mehta"))) << all.toStdString();
    // The client's ledger from the same client record: 150.00 still due from earlier bills.
    EXPECT_TRUE(all.contains(QStringLiteral("Previous Pending:")) && all.contains(QStringLiteral("Rs 150.00"))) << all.toStdString();

    // Labels: ZPL to a loopback label printer, one per garment.
    LoopbackPrinter labels;
    ASSERT_TRUE(labels.listening);
    app::printersocket::setPortForTesting(labels.port());
    app::Preferences::instance().setString(QStringLiteral("lbl_mode"), QStringLiteral("zpl"));
    app::Preferences::instance().setInt(QStringLiteral("lbl_dpi"), 203);
    app::Preferences::instance().setString(QStringLiteral("lbl_ip"), QStringLiteral("127.0.0.1"));
    click(summary->printButton());
    sheet = overlay();
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QWidget*>(QStringLiteral("PrintOptionLabel")));
    app::ModalOverlay* labelSheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        labelSheet = app::ModalOverlay::openIn(summary);
        return labelSheet && labelSheet->objectName() == QLatin1String("LabelPrintSheet");
    }));
    QAbstractButton* print = nullptr;
    for (QAbstractButton* b : labelSheet->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String("Print")) print = b;
    ASSERT_NE(print, nullptr);
    click(print);
    ASSERT_TRUE(testsupport::waitUntil([&] { return labels.closed(); }, 20s));
    app::printersocket::setPortForTesting(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Sent 3 label(s) to 127.0.0.1")); }))
        << noticeTexts().join(" | ").toStdString();
    ASSERT_EQ(labels.connections.size(), 1);
    const QByteArray zpl = labels.connections[0].bytes;
    for (int n = 1; n <= 3; ++n) {
        const QString serial = QStringLiteral("0%1/3").arg(n);
        EXPECT_TRUE(zpl.contains(("^FDQTY: " + serial + "^FS").toUtf8())) << serial.toStdString();
    }
    EXPECT_EQ(zpl.count("^FDCLIENT: ARJUN^FS"), 3);
    EXPECT_EQ(zpl.count(("^FDBILL: " + billNo + "^FS").toUtf8()), 3);

    // The outside renderer draws each label, and its QR code reads back as
    // the shop, kind, bill, serial and client.
    QString error;
    const QList<testsupport::RenderedLabel> rendered = testsupport::renderZpl(zpl, 203, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rendered.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        const auto& label = rendered[n - 1];
        EXPECT_GT(label.dark, label.width * label.height / 50) << n;
        EXPECT_EQ(label.qr, QStringLiteral("SHOP|Quenby's Demo Laundry|TYPE|DRY CLEAN|BILL|%1|QTY|0%2/3|CLIENT|ARJUN")
                                .arg(billNo)
                                .arg(n));
    }
}

}  // namespace TEST_FILE_SCOPE
