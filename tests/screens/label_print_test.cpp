// The label sheet and its print flow: labels sent to a loopback label
// printer on one connection, failures and their messages, the stored label
// settings, PDF labels to the print dialog, and the sheet as a user drives it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ui/modal_overlay.h"
#include "fake_plugins.h"
#include "printing/labels/label_print_sheet.h"
#include "printing/labels/printer_socket_sender_io.h"
#include "shell/preferences.h"
#include "loopback_printer.h"
#include "focus_probe.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::LabelPrintJob;
using app::LabelPrintSheet;
using app::NoticeKind;
using app::PrinterMode;
using testsupport::FakePlugins;

namespace {

// A label printer on loopback, where the label sender connects.
class LoopbackLabelPrinter : public testsupport::LoopbackPrinter {
public:
    // With port 0 the system picks a free port and the label sender is pointed at it. A given port
    // is left unannounced, so the sender keeps its own port; PrinterPortIs9100 depends on that.
    explicit LoopbackLabelPrinter(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0)
        : LoopbackPrinter(address, port) {
        if (port == 0) app::printersocket::setPortForTesting(server.serverPort());
    }
    // Puts the test port back to 0, so a later test does not aim at a listener that is gone.
    ~LoopbackLabelPrinter() override { app::printersocket::setPortForTesting(0); }
};

struct Message {
    QString text;
    NoticeKind kind;
};

// The calling screen and the messages it receives.
struct Caller {
    // Held by pointer so that a test can destroy the screen while a print is still under way, as
    // ClosedScreenGetsNoMessage does.
    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
    QList<Message> messages;
    // The callback captures this object, so a Caller must outlive the flow or sheet it was handed
    // to. It also checks that each message names this caller's screen as its context.
    app::LabelMessageCallback callback() {
        return [this](QWidget* context, const QString& text, NoticeKind kind) {
            EXPECT_EQ(context, screen.get());
            messages << Message{text, kind};
        };
    }
    // Gives an empty string when nothing arrived, so a comparison fails cleanly instead of reading
    // an empty list.
    QString last() const { return messages.isEmpty() ? QString() : messages.last().text; }
};

// The default of 3 garments makes three labels in per-garment mode and none of the tests' expected
// texts ambiguous with a single copy.
LabelPrintJob job(int totalQty = 3) {
    LabelPrintJob j;
    j.shopName = QStringLiteral("SAMPLE SHOP");
    j.clientName = QStringLiteral("TEST CLIENT");
    j.serviceType = QStringLiteral("DRY CLEAN");
    j.billNo = QStringLiteral("101");
    j.totalQty = totalQty;
    return j;
}

QString pref(const char* key) { return app::Preferences::instance().value(QString::fromLatin1(key)); }

// Runs the print flow to its end, so messages and preferences can be checked on return. The
// printer's side is separate: its bytes and the closing of its connection arrive through the event
// loop, so callers wait for printer.closed() before reading them.
void flow(Caller& c, int copies, int dpi, const QString& address, PrinterMode mode, bool perGarment, LabelPrintJob j = job()) {
    testsupport::run(LabelPrintSheet::_printLabelsFlow(c.screen.get(), copies, dpi, address, j, mode, perGarment, c.callback()));
}

// One fixture under three aliases: the suites get their own names in the test output while sharing
// the same set-up.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        // Returns the limit to 0 before each test, since SlowConnectStopsAtTheConnectLimit leaves
        // it at 400 ms.
        app::printersocket::setConnectLimitForTesting(0ms);
    }
};
using LabelSend = LabelTest;
using LabelPdfDialog = LabelTest;
using LabelSheetUi = LabelTest;

}  // namespace

TEST_F(LabelSend, OneLabelPerGarmentOnOneConnection) {
    LoopbackLabelPrinter printer;
    ASSERT_TRUE(printer.listening);
    for (PrinterMode mode : {PrinterMode::zpl, PrinterMode::tspl}) {
        SCOPED_TRACE(LabelPrintSheet::modeName(mode).toStdString());
        // The printer serves both modes, so the earlier mode's connection is dropped to make index
        // 0 and the size of 1 speak of this mode alone.
        printer.connections.clear();
        Caller c;
        // The blanks around the address must be trimmed: the message and the stored lbl_ip below
        // are both compared with the bare address.
        flow(c, 1, 203, QStringLiteral(" 127.0.0.1 "), mode, true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return printer.closed(); }));
        // A little more time after the close, so that a second connection, if the sender opened
        // one, would be counted.
        testsupport::pump(30);
        ASSERT_EQ(printer.connections.size(), 1);
        // The expected stream is the three labels back to back, numbered 1 of 3 to 3 of 3 with one
        // copy each, with nothing before, between or after them.
        QByteArray want;
        for (int n = 1; n <= 3; ++n)
            want += (mode == PrinterMode::zpl ? LabelPrintSheet::_buildZplLabel(job(), 1, 203, n, 3)
                                              : LabelPrintSheet::_buildTsplLabel(job(), 1, 203, n, 3)).toUtf8();
        EXPECT_EQ(printer.connections[0].bytes, want);
        EXPECT_EQ(printer.connections[0].bytes.count(mode == PrinterMode::zpl ? "^XZ\n" : "PRINT 1\n"), 3);
        ASSERT_EQ(c.messages.size(), 1);
        EXPECT_EQ(c.last(), "Sent 3 label(s) to 127.0.0.1");
        EXPECT_EQ(c.messages[0].kind, NoticeKind::success);
        EXPECT_EQ(pref("lbl_mode"), LabelPrintSheet::modeName(mode));
        EXPECT_EQ(pref("lbl_dpi"), "203");
        EXPECT_EQ(pref("lbl_ip"), "127.0.0.1");
    }
}

// With the per-garment switch off, the copy count travels inside a single label numbered 1 of 1,
// and the message counts the 4 copies, not the labels sent.
TEST_F(LabelSend, CopiesModeSendsOneLabel) {
    LoopbackLabelPrinter printer;
    Caller c;
    flow(c, 4, 300, QStringLiteral("127.0.0.1"), PrinterMode::zpl, false, job(150));
    ASSERT_TRUE(testsupport::waitUntil([&] { return printer.closed(); }));
    // The job sent has a total of 150 and the expected label is built from one of 3; their
    // equality shows that the total does not reach the label in this mode.
    EXPECT_EQ(QString::fromUtf8(printer.connections[0].bytes), LabelPrintSheet::_buildZplLabel(job(), 4, 300, 1, 1));
    EXPECT_EQ(c.last(), "Sent 4 label(s) to 127.0.0.1");
    EXPECT_EQ(pref("lbl_dpi"), "300");
}

// Serials are padded to two digits, not to the width of the total: 1 gives 01/150, while 99 and
// 150 stand as they are. The quotes in the searched text pin the whole field, so a longer text
// cannot match by accident.
TEST_F(LabelSend, ManyGarmentsNumberEveryLabel) {
    LoopbackLabelPrinter printer;
    Caller c;
    flow(c, 1, 203, QStringLiteral("127.0.0.1"), PrinterMode::tspl, true, job(150));
    ASSERT_TRUE(testsupport::waitUntil([&] { return printer.closed(); }));
    const QString sent = QString::fromUtf8(printer.connections[0].bytes);
    EXPECT_EQ(sent.count("PRINT 1\n"), 150);
    for (const char* serial : {"\"QTY: 01/150\"", "\"QTY: 99/150\"", "\"QTY: 150/150\""})
        EXPECT_EQ(sent.count(serial), 1) << serial;
    EXPECT_EQ(c.last(), "Sent 150 label(s) to 127.0.0.1");
}

TEST_F(LabelSend, FailuresAreReportedAndStoreNothing) {
    // The probe takes a free port and gives it up at the end of its block. Connecting there is
    // then refused at once, which needs no fixed port number.
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        deadPort = probe.serverPort();
    }
    app::printersocket::setPortForTesting(deadPort);
    // The copy counts of 0 and -2 go with the switch off, because only then does the count decide
    // how much is printed. The address of three blanks must be treated as none.
    struct Case {
        const char* name;
        int copies;
        QString address;
        bool perGarment;
        QString message;
        NoticeKind kind;
    } cases[] = {
        {"refused", 1, "127.0.0.1", true, "Print failed: Connection refused", NoticeKind::failure},
        {"no address", 1, "   ", true, "Enter printer IP", NoticeKind::warning},
        {"zero copies", 0, "127.0.0.1", false, "Nothing to print. Total quantity is 0.", NoticeKind::warning},
        {"negative copies", -2, "127.0.0.1", false, "Nothing to print. Total quantity is 0.", NoticeKind::warning},
    };
    for (const Case& k : cases) {
        Caller c;
        flow(c, k.copies, 300, k.address, PrinterMode::tspl, k.perGarment);
        ASSERT_EQ(c.messages.size(), 1) << k.name;
        EXPECT_EQ(c.last(), k.message) << k.name;
        EXPECT_EQ(c.messages[0].kind, k.kind) << k.name;
        // Preferences are not reset between the cases, so a key stored by one case would also fail
        // those after it.
        EXPECT_TRUE(app::Preferences::instance().keys().filter("lbl_").isEmpty()) << k.name;
    }
    app::printersocket::setPortForTesting(0);
}

// The fixed port keeps the constructor from redirecting the sender, so the labels arrive only if
// the sender's own port is 9100.
TEST_F(LabelSend, PrinterPortIs9100) {
    // Another loopback address, so that no other listener on 9100 is in the way.
    LoopbackLabelPrinter printer(QHostAddress(QStringLiteral("127.0.0.78")), 9100);
    // The port may be taken or the address unusable on this machine; that says nothing about the
    // sender, so the test is skipped rather than failed.
    if (!printer.listening) GTEST_SKIP() << "127.0.0.78:9100 is not free";
    Caller c;
    flow(c, 2, 203, QStringLiteral("127.0.0.78"), PrinterMode::zpl, false);
    EXPECT_EQ(c.last(), "Sent 2 label(s) to 127.0.0.78");
    EXPECT_TRUE(testsupport::waitUntil([&] { return printer.closed(); }));
}

TEST_F(LabelSend, SlowConnectStopsAtTheConnectLimit) {
    // A listener whose accept queue is full leaves a new connection waiting.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    // The bind asked for port 0, so the port the system chose has to be read back before anything
    // can connect to it.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // These connections are never accepted and stay open until the test ends, which keeps the
    // queue full while the sender tries.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, ntohs(addr.sin_port));
    }
    // connectToHost only starts a connection; the loop must run for the fillers to take their
    // places before the sender comes.
    testsupport::pump(200);
    app::printersocket::setPortForTesting(ntohs(addr.sin_port));
    app::printersocket::setConnectLimitForTesting(400ms);
    QElapsedTimer t;
    t.start();
    Caller c;
    flow(c, 1, 203, QStringLiteral("127.0.0.1"), PrinterMode::zpl, true);
    // The lower bound leaves 20 ms for a timer that fires slightly early. The upper one shows that
    // the 400 ms limit ended the wait, not the system's much longer connect timeout.
    EXPECT_GE(t.elapsed(), 380);
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_EQ(c.last(), "Print failed: Connection timed out after 400 ms");
    EXPECT_FALSE(app::Preferences::instance().contains("lbl_mode"));
    app::printersocket::setPortForTesting(0);
    ::close(fd);
}

TEST_F(LabelSend, ClosedScreenGetsNoMessage) {
    LoopbackLabelPrinter printer;
    Caller c;
    // The flow is started by hand instead of through flow(), which would finish it before the
    // screen could be destroyed.
    auto task = LabelPrintSheet::_printLabelsFlow(c.screen.get(), 1, 203, "127.0.0.1", job(), PrinterMode::zpl, true,
                                                  c.callback());
    c.screen.reset();  // the screen closes while the labels travel
    testsupport::run(std::move(task));
    EXPECT_TRUE(testsupport::waitUntil([&] { return printer.closed(); }));
    // Checked only after the printer saw the connection close, so the silence is not just a
    // message still to come.
    EXPECT_TRUE(c.messages.isEmpty());
    EXPECT_EQ(pref("lbl_ip"), "127.0.0.1");  // the print itself succeeded
}

TEST_F(LabelPdfDialog, LabelsGoToTheDialogWithoutAnAddress) {
    for (bool accepted : {true, false}) {
        // Each pass needs a fresh state: exactly one print job is expected, and the stored
        // settings must come from this pass.
        testsupport::resetAppState();
        FakePlugins::instance().printAccepted = accepted;
        Caller c;
        flow(c, 1, 203, QString(), PrinterMode::pdf, true, job(2));
        ASSERT_EQ(FakePlugins::instance().printJobs.size(), 1);
        const QVariantMap call = FakePlugins::instance().printJobs.first();
        EXPECT_EQ(call.value("name").toString(), "Document");
        EXPECT_TRUE(call.value("bytes").toByteArray().startsWith("%PDF"));
        // Whatever the user chose in the dialog, it was opened.
        EXPECT_EQ(c.last(), "Opened system print dialog");
        EXPECT_EQ(c.messages[0].kind, NoticeKind::success);
        EXPECT_EQ(pref("lbl_mode"), "pdf");
        // The empty address is stored too. Asking for the key tells a stored empty string from one
        // that was never written.
        EXPECT_TRUE(app::Preferences::instance().contains("lbl_ip"));
        EXPECT_EQ(pref("lbl_ip"), "");
    }
}

namespace {

// Finds a button, choice or check box by its exact text, so a changed caption fails here. On a
// miss it records a failure and returns null, and callers that use the result directly count on
// the text being there.
QAbstractButton* button(QWidget* in, const QString& text) {
    for (QAbstractButton* b : in->findChildren<QAbstractButton*>())
        if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Asks whether the widget would show with its window, so only hiding it or a parent inside the
// window matters. A null widget counts as not shown.
bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }

}  // namespace

TEST_F(LabelSheetUi, ChoicesPrintAndAreRememberedNextTime) {
    LoopbackLabelPrinter printer;
    Caller c;
    c.screen->resize(480, 800);
    c.screen->show();
    // The task stays pending while the sheet is open, so the test can drive the sheet and later
    // use isReady() to see that it closed.
    auto sheetTask = LabelPrintSheet::show(c.screen.get(), job(0), c.callback());
    app::ModalOverlay* sheet = app::ModalOverlay::openIn(c.screen.get());
    ASSERT_TRUE(sheet);
    // Defaults: ZPL at 203 dpi, no address, one label per garment.
    bool titled = false;
    for (QLabel* l : sheet->findChildren<QLabel*>()) titled |= l->text() == "Print Clothes Labels";
    EXPECT_TRUE(titled);
    EXPECT_TRUE(button(sheet, "Zebra (ZPL)")->isChecked());
    EXPECT_TRUE(button(sheet, "203")->isChecked());
    auto* ip = sheet->findChild<QLineEdit*>("labelPrinterIp");
    auto* copies = sheet->findChild<QLineEdit*>("labelCopies");
    auto* perGarment = qobject_cast<QCheckBox*>(button(sheet, "One label per garment"));
    ASSERT_TRUE(ip && copies && perGarment);
    EXPECT_TRUE(perGarment->isChecked());
    // The job's total is 0, yet the sheet counts at least one item; the print below accordingly
    // sends one label, numbered 1 of 1.
    EXPECT_EQ(sheet->findChild<QLabel*>("labelTotalItems")->text(), "Total items: 1");
    EXPECT_FALSE(shown(copies));
    EXPECT_EQ(copies->text(), "1");

    // PDF hides the printer's settings; the switch off shows the copies.
    button(sheet, "System print (PDF)")->click();
    EXPECT_FALSE(shown(ip));
    button(sheet, "TSC/Godex (TSPL)")->click();
    button(sheet, "TSC/Godex (TSPL)")->click();  // a second tap keeps it chosen
    EXPECT_TRUE(button(sheet, "TSC/Godex (TSPL)")->isChecked());
    EXPECT_TRUE(shown(ip));
    perGarment->click();
    EXPECT_TRUE(shown(copies));
    button(sheet, "300")->click();
    // The variable's value is the file the picture is saved to; without it nothing is written.
    if (qEnvironmentVariableIsSet("KEEP_SHEET")) c.screen->grab().save(qEnvironmentVariable("KEEP_SHEET"));

    // No address: a warning, and the sheet stays.
    button(sheet, "Print")->click();
    EXPECT_EQ(c.last(), "Enter printer IP");
    EXPECT_FALSE(sheet->isClosed());

    ip->setText(" 127.0.0.1 ");
    copies->setText("two");  // not a whole number: one copy
    button(sheet, "Print")->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetTask.isReady(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return printer.closed(); }));
    // One comparison covers the choices made above: TSPL, 300 dpi and the single copy that the
    // unreadable count falls back to.
    EXPECT_EQ(QString::fromUtf8(printer.connections[0].bytes), LabelPrintSheet::_buildTsplLabel(job(0), 1, 300, 1, 1));
    // The last message is still the address warning until the print reports, so the text is waited
    // for before it is compared.
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.last().startsWith("Sent"); }));
    EXPECT_EQ(c.last(), "Sent 1 label(s) to 127.0.0.1");

    // The next sheet starts from what was stored, with the switch on again.
    auto again = LabelPrintSheet::show(c.screen.get(), job(), c.callback());
    // The first sheet has closed, so the pointer must be taken anew for the second one.
    sheet = app::ModalOverlay::openIn(c.screen.get());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(button(sheet, "TSC/Godex (TSPL)")->isChecked());
    EXPECT_TRUE(button(sheet, "300")->isChecked());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("labelPrinterIp")->text(), "127.0.0.1");
    // The switch was turned off in the first sheet, so finding it on shows that it is not among
    // the remembered settings.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(button(sheet, "One label per garment"))->isChecked());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("labelCopies")->text(), "1");

    // Cancel prints and stores nothing.
    button(sheet, "Zebra (ZPL)")->click();
    button(sheet, "Cancel")->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return again.isReady(); }));
    testsupport::pump(50);
    // The one connection is the first sheet's. The mode also stays tspl although Zebra was picked
    // before Cancel, so a choice is stored by printing, not by tapping it.
    EXPECT_EQ(printer.connections.size(), 1);
    EXPECT_EQ(pref("lbl_mode"), "tspl");
}

// Enter in the address field prints; the buttons show the focus mark and the
// keypad's Enter on a focused one clicks it.
TEST_F(LabelSheetUi, EnterInTheAddressPrintsAndButtonsShowTheFocus) {
    LoopbackLabelPrinter printer;
    Caller c;
    c.screen->resize(480, 800);
    // Key presses and focus marks need an active window; merely showing the screen would not give
    // its fields the focus.
    ASSERT_TRUE(testsupport::showActive(c.screen.get()));
    auto sheetTask = LabelPrintSheet::show(c.screen.get(), job(1), c.callback());
    app::ModalOverlay* sheet = app::ModalOverlay::openIn(c.screen.get());
    ASSERT_TRUE(sheet);
    auto* ip = sheet->findChild<QLineEdit*>("labelPrinterIp");
    auto* print = sheet->findChild<QPushButton*>("labelPrint");
    auto* cancel = sheet->findChild<QPushButton*>("labelCancel");
    ASSERT_TRUE(ip && print && cancel);
    // Each button is compared with the address field as the other place for the focus. The two
    // actions must gain more than a ring's worth of pixels, while for the 203 choice any gain is
    // enough.
    EXPECT_GT(testsupport::focusMarkGain(print, ip), testsupport::ringPixels(print));
    EXPECT_GT(testsupport::focusMarkGain(cancel, ip), testsupport::ringPixels(cancel));
    EXPECT_GT(testsupport::focusMarkGain(button(sheet, "203"), ip), 0);

    // The mark checks above moved the focus about, so it is put back on the address before Enter
    // is pressed.
    ip->setFocus();
    ip->setText(QStringLiteral("127.0.0.1"));
    testsupport::inLoop([&] { QTest::keyClick(ip, Qt::Key_Return); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetTask.isReady(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return printer.closed(); }));
    EXPECT_EQ(printer.connections.size(), 1);

    // The keypad's Enter on the focused Cancel closes the next sheet.
    auto again = LabelPrintSheet::show(c.screen.get(), job(1), c.callback());
    sheet = app::ModalOverlay::openIn(c.screen.get());
    ASSERT_TRUE(sheet);
    sheet->findChild<QPushButton*>("labelCancel")->setFocus();
    // The key goes to whichever widget really has the focus, not straight to Cancel, so the test
    // also fails if Cancel did not take it.
    testsupport::inLoop([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return again.isReady(); }));
    // Still the one connection from the first sheet: Enter on Cancel closed the second without
    // printing.
    EXPECT_EQ(printer.connections.size(), 1);
}

}  // namespace TEST_FILE_SCOPE
