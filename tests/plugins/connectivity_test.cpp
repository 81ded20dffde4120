// The connectivity check reads the kernel's routing table: each interface with
// a usable default route is a connection, named by its kind; none is "none".
// The change events are followed through a real network namespace of our own
// (unshare -rn), where the test may add and remove a default route.
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "connectivity/connectivity_plugin.h"
#include "engine/plugin_channels.h"
#include "plugin_test_support.h"

namespace {

const QByteArray kIpv4Head = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QByteArray v4(const char* iface, const char* dest, const char* flags, int metric, const char* mask) {
    return QByteArray(iface) + '\t' + dest + "\t010200C0\t" + flags + "\t0\t0\t" + QByteArray::number(metric) + '\t' +
           mask + "\t0\t0\t0\n";
}

QByteArray v6(const char* dest, const char* plen, const char* metric, const char* flags, const char* iface) {
    return QByteArray(dest) + ' ' + plen + " 00000000000000000000000000000000 00 fd000000000000000000000000000001 " +
           metric + " 00000001 00000000 " + flags + "     " + iface + '\n';
}

constexpr const char* kZero6 = "00000000000000000000000000000000";

}  // namespace

TEST(ConnectivityRoutes, DefaultRoutesNameTheConnections) {
    const auto kindOf = [](const QString& iface) {
        return iface.startsWith(QLatin1String("wl")) ? QStringLiteral("wifi")
               : iface.startsWith(QLatin1String("ww")) ? QStringLiteral("mobile")
               : iface.startsWith(QLatin1String("tun")) ? QStringLiteral("other")
                                                        : QStringLiteral("ethernet");
    };
    struct Case {
        const char* name;
        QByteArray ipv4, ipv6;
        QStringList kinds;
    } cases[] = {
        {"ethernet default route", kIpv4Head + v4("eth0", "00000000", "0003", 0, "00000000") +
                                       v4("eth0", "000200C0", "0001", 0, "00FFFFFF"),
         {}, {"ethernet"}},
        {"only a local network, no way out", kIpv4Head + v4("eth0", "000200C0", "0001", 0, "00FFFFFF"), {}, {"none"}},
        {"nothing at all", {}, {}, {"none"}},
        {"a default route that is down", kIpv4Head + v4("eth0", "00000000", "0002", 0, "00000000"), {}, {"none"}},
        {"a rejecting default route", kIpv4Head + v4("eth0", "00000000", "0201", 0, "00000000"), {}, {"none"}},
        {"loopback never counts", kIpv4Head + v4("lo", "00000000", "0003", 0, "00000000"),
         v6(kZero6, "00", "ffffffff", "00200200", "lo"), {"none"}},
        {"two connections, the lower metric first",
         kIpv4Head + v4("eth0", "00000000", "0003", 600, "00000000") + v4("wlan0", "00000000", "0003", 100, "00000000"),
         {}, {"wifi", "ethernet"}},
        {"IPv6 only", kIpv4Head, v6("fd000000000000000000000000000000", "40", "00000100", "00000001", "wwan0") +
                                     v6(kZero6, "00", "00000400", "00000003", "wwan0"),
         {"mobile"}},
        {"a kind named once", kIpv4Head + v4("eth0", "00000000", "0003", 0, "00000000"),
         v6(kZero6, "00", "00000400", "00000003", "eth1"), {"ethernet"}},
        {"a VPN's default route", kIpv4Head + v4("tun0", "00000000", "0001", 50, "00000000"), {}, {"other"}},
        {"cut short lines are skipped", kIpv4Head + "eth0\t00000000\t0102\n", "00000000 00 0000\n", {"none"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(netroutes::kindsFromRoutes(c.ipv4, c.ipv6, kindOf), c.kinds) << c.name;
}

TEST(ConnectivityRoutes, AnInterfacesKindComesFromSysfs) {
    struct Case {
        QByteArray uevent;
        bool wireless;
        QByteArray type;
        const char* kind;
    } cases[] = {
        {"DEVTYPE=wlan\nINTERFACE=wlp2s0\n", true, "1\n", "wifi"},
        {"INTERFACE=wlan0\n", true, "1\n", "wifi"},
        {"DEVTYPE=wwan\nINTERFACE=wwan0\n", false, "519\n", "mobile"},
        {"INTERFACE=eth0\nIFINDEX=2\n", false, "1\n", "ethernet"},
        {"INTERFACE=tun0\n", false, "65534\n", "other"},
        {"", false, "", "other"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(netroutes::interfaceKind(c.uevent, c.wireless, c.type), QLatin1String(c.kind)) << c.uevent.data();
}

class ConnectivityNamespace : public PluginTest {};

// Run inside a network namespace of its own (the next test starts it there):
// no way out at first, then a default route through a tunnel device comes and
// goes, and each change arrives as one event.
TEST_F(ConnectivityNamespace, ARouteComingAndGoingIsSent) {
    if (qEnvironmentVariableIsEmpty("PELLOMAR_IN_NET_NAMESPACE")) GTEST_SKIP() << "run by the next test";
    const auto ip = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("ip"), args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(ip({"link", "set", "lo", "up"}));
    QList<QStringList> events;
    QObject context;
    engine_->messenger()->listen(QString::fromLatin1(engine::channels::kConnectivityChanges), &context,
                                 [&](const QVariant& v) { events << v.toStringList(); });
    const engine::ChannelResult first = call(engine::channels::kConnectivity, QStringLiteral("check"));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value.toStringList(), QStringList{"none"});

    ASSERT_TRUE(ip({"tuntap", "add", "t0", "mode", "tun"}));
    ASSERT_TRUE(ip({"link", "set", "t0", "up"}));
    ASSERT_TRUE(ip({"route", "add", "default", "dev", "t0"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 60000));
    EXPECT_EQ(events.last(), QStringList{"other"});
    ASSERT_TRUE(ip({"route", "del", "default", "dev", "t0"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, 60000));
    EXPECT_EQ(events.last(), QStringList{"none"});
    // Let any late netlink message be read: still one event per change.
    QTest::qWait(200);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(ConnectivityNamespace, RunsTheChangeTestInANamespaceOfItsOwn) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) GTEST_SKIP() << "no unshare";
    QProcess probe;
    probe.start(unshare, {"-rn", "true"});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) GTEST_SKIP() << "no user namespaces here";
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLOMAR_IN_NET_NAMESPACE"), QStringLiteral("1"));
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(unshare, {"-rn", QCoreApplication::applicationFilePath(),
                          "--gtest_filter=ConnectivityNamespace.ARouteComingAndGoingIsSent"});
    ASSERT_TRUE(inner.waitForFinished(240000));
    const QByteArray out = inner.readAll();
    EXPECT_EQ(inner.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
