// The print service and its drivers: a loopback TCP printer, failures within
// their limits, the system print dialog, and refused printer kinds.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../unit/printing_fixture.h"
#include "fake_plugins.h"
#include "printing/drivers/wifi_esc_pos_driver.h"
#include "printing/renderers/bill_esc_pos_renderer.h"
#include "printing/services/print_service.h"
#include "loopback_printer.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using namespace app;
using testsupport::FakePlugins;

namespace {

using testsupport::LoopbackPrinter;

// Builds a wifi printer whose settings can be incomplete. A null ip leaves the "ip" key out, while
// an empty but non-null one stores "", so the tests can tell a missing address from a blank one;
// nullopt leaves "port" out in the same way.
PrinterConfig wifi(const QString& ip, std::optional<int> port) {
    PrinterConfig c;
    c.id = QStringLiteral("p1");
    c.name = QStringLiteral("Counter");
    c.connectionType = ConnectionType::wifi;
    if (!ip.isNull()) c.config.insert(QStringLiteral("ip"), JsonValue::string(ip));
    if (port) c.config.insert(QStringLiteral("port"), JsonValue::integer(*port));
    return c;
}

// Wraps the shared fixture bill and the given printer into a job. The job type keeps its default;
// UnsupportedPrintersAndJobsAreRefused sets it itself.
PrintJob job(PrinterConfig printer) {
    PrintJob j;
    j.data = printtest::fixtureBill();
    j.printerConfig = std::move(printer);
    return j;
}

// Runs the asynchronous print to its end on the event loop and hands back its outcome, so a test
// reads like straight code.
Outcome<void> print(const PrintJob& j) { return testsupport::run(PrintService::instance().print(j)); }

class PrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        // The connect limit is static and SlowConnectStopsAtTheConnectLimit lowers it to 400 ms;
        // without this line later tests would run with that limit too.
        WifiEscPosDriver::setConnectLimitForTesting(WifiEscPosDriver::kConnectLimit);
    }
};

using PrintWifi = PrintServiceTest;
using PrintSystem = PrintServiceTest;

}  // namespace

TEST_F(PrintWifi, WholeReceiptOnOneConnectionThenClosed) {
    LoopbackPrinter printer;
    ASSERT_TRUE(printer.listening);
    // The port is the one the listener really got, so the test does not depend on a fixed port
    // being free.
    const Outcome<void> r = print(job(wifi(QStringLiteral("127.0.0.1"), printer.server.serverPort())));
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_TRUE(r.error().isEmpty());
    // The print can report success before the listener has seen the end of the connection, so wait
    // for the close before looking at the bytes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !printer.connections.isEmpty() && printer.connections[0].closedByClient; }));
    // Another 50 ms of event loop gives a second connection time to show up, which the size check
    // below would then catch.
    testsupport::pump(50);
    ASSERT_EQ(printer.connections.size(), 1);
    // The expected bytes are rendered afresh from the same fixture, so this compares what was sent
    // with what the renderer makes, not with a stored receipt.
    const QByteArray want = BillEscPosRenderer().build(printtest::fixtureBill());
    EXPECT_EQ(printer.connections[0].bytes, want);
    // The ESC/POS paper cut, GS V 1, has to be the last thing sent: a receipt cut short on the way
    // would lack it.
    EXPECT_TRUE(printer.connections[0].bytes.endsWith("\x1d\x56\x01"));
}

TEST_F(PrintWifi, NoPortMeansPort9100) {
    // Another loopback address, so no other listener on 9100 is in the way.
    LoopbackPrinter printer(QHostAddress(QStringLiteral("127.0.0.77")), 9100);
    // The port is fixed by what is tested, so a busy one means the test cannot run, not that it
    // failed.
    if (!printer.listening) GTEST_SKIP() << "127.0.0.77:9100 is not free";
    const Outcome<void> r = print(job(wifi(QStringLiteral("127.0.0.77"), std::nullopt)));
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !printer.connections.isEmpty() && printer.connections[0].closedByClient; }));
    EXPECT_TRUE(printer.connections[0].bytes.endsWith("\x1d\x56\x01"));
}

TEST_F(PrintWifi, FailuresComeBackWithTheirTexts) {
    quint16 deadPort = 0;
    {
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of this block, which leaves a port number that was just free and where a connect is
        // refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        deadPort = probe.serverPort();
    }
    // The helper can only store a whole number as port, so the key is left out first and then
    // added as text.
    PrinterConfig wrongPort = wifi(QStringLiteral("127.0.0.1"), std::nullopt);
    wrongPort.config.insert(QStringLiteral("port"), JsonValue::string(QStringLiteral("9100")));
    // The null address keeps "ip" out, so that the number inserted next is its only value.
    PrinterConfig numericIp = wifi(QString(), 9100);
    numericIp.config.insert(QStringLiteral("ip"), JsonValue::integer(10));
    struct Case {
        const char* name;
        PrinterConfig printer;
        QString message;  // a prefix when it ends with "*"
    } cases[] = {
        {"no ip", wifi(QString(), 9100), "No IP configured for printer"},
        {"empty ip", wifi(QStringLiteral(""), 9100), "No IP configured for printer"},
        {"nothing listens", wifi(QStringLiteral("127.0.0.1"), deadPort),
         QStringLiteral("Connection refused (127.0.0.1:%1)").arg(deadPort)},
        {"port is text", wrongPort, "Printer setting \"port\" is not a whole number"},
        {"ip is a number", numericIp, "Printer setting \"ip\" is not text"},
        {"port out of range", wifi(QStringLiteral("127.0.0.1"), 70000), "Invalid printer port 70000"},
    };
    for (const auto& c : cases) {
        QElapsedTimer t;
        t.start();
        const Outcome<void> r = print(job(c.printer));
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.message) << c.name;
        // Every failure here has to come back promptly, either from checking the settings or from
        // a refused connect, and not by waiting for a timeout.
        EXPECT_LT(t.elapsed(), 2000) << c.name;
    }
}

TEST_F(PrintWifi, SlowConnectStopsAtTheConnectLimit) {
    // A listener whose accept queue is full drops new connection requests,
    // so a connect neither succeeds nor fails: it waits.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from the zeroed struct, so bind picks a free one and getsockname reads it
    // back below.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const quint16 port = ntohs(addr.sin_port);
    QList<QTcpSocket*> fillers;
    // On Linux a backlog of 0 still admits one waiting connection, so a single filler might only
    // just fill the queue; three make sure it is full.
    for (int i = 0; i < 3; ++i) {
        fillers << new QTcpSocket;
        fillers.last()->connectToHost(QHostAddress::LocalHost, port);
    }
    // connectToHost only starts a connect, so the loop has to turn for the fillers to take their
    // places before the print begins.
    testsupport::pump(200);

    WifiEscPosDriver::setConnectLimitForTesting(400ms);
    QElapsedTimer t;
    t.start();
    const Outcome<void> r = print(job(wifi(QStringLiteral("127.0.0.1"), port)));
    const qint64 took = t.elapsed();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QStringLiteral("Connection timed out after 400 ms (127.0.0.1:%1)").arg(port));
    // The lower bound shows that the driver really waited: 400 ms less 20 ms for timer rounding.
    // The upper one leaves room for a slow machine.
    EXPECT_GE(took, 380);
    EXPECT_LT(took, 2500);
    // The fillers have no parent, so nothing else deletes them.
    qDeleteAll(fillers);
    ::close(fd);
}

TEST_F(PrintSystem, PdfGoesToTheDialogAsDocument) {
    PrinterConfig system;
    system.id = QStringLiteral("s");
    system.connectionType = ConnectionType::system;
    const Outcome<void> r = print(job(system));
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(FakePlugins::instance().printJobs.size(), 1);
    const QVariantMap call = FakePlugins::instance().printJobs.first();
    EXPECT_EQ(call.value(QStringLiteral("name")).toString(), QStringLiteral("Document"));
    // A PDF begins with this signature, which shows that the dialog got a document and not ESC/POS
    // bytes.
    EXPECT_TRUE(call.value(QStringLiteral("bytes")).toByteArray().startsWith("%PDF"));
}

TEST_F(PrintSystem, CancelledDialogIsNotAPrint) {
    // Makes the fake dialog answer as if the user had closed it without printing; the driver has
    // to turn that into a failure.
    FakePlugins::instance().printAccepted = false;
    PrinterConfig system;
    system.connectionType = ConnectionType::system;
    const Outcome<void> r = print(job(system));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QStringLiteral("Print cancelled"));
}

TEST_F(PrintSystem, UnsupportedPrintersAndJobsAreRefused) {
    LoopbackPrinter printer;
    struct Case {
        ConnectionType connection;
        PrintJobType type;
        QString message;
    } cases[] = {
        {ConnectionType::bluetooth, PrintJobType::bill, "Printer connection type not supported"},
        {ConnectionType::usb, PrintJobType::bill, "Printer connection type not supported"},
        {ConnectionType::wifi, PrintJobType::label, "Print job type not supported"},
    };
    for (const auto& c : cases) {
        // Every row starts from a working wifi address with a live listener, and the MAC address
        // is added below, so a refusal can only come from the connection or job type and not from
        // a missing setting.
        PrintJob j = job(wifi(QStringLiteral("127.0.0.1"), printer.server.serverPort()));
        j.printerConfig.connectionType = c.connection;
        j.printerConfig.config.insert(QStringLiteral("macAddress"), JsonValue::string(QStringLiteral("AA:BB:CC:DD:EE:FF")));
        j.type = c.type;
        const Outcome<void> r = print(j);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
    }
    // Gives a connection made by mistake time to arrive before the check that there was none.
    testsupport::pump(50);
    EXPECT_TRUE(FakePlugins::instance().printJobs.isEmpty());  // no receipt bytes to the PDF dialog
    EXPECT_TRUE(printer.connections.isEmpty());
}

}  // namespace TEST_FILE_SCOPE
