/*
 * Checks the printer's address and port, then sends the receipt through sendRawTcp(). The checks
 * come before any connection, so a bad setting fails at once with its own text.
 */
#include "printing/drivers/wifi_esc_pos_driver.h"

#include "printing/drivers/raw_tcp_send.h"

namespace app {

namespace {
// One value for the whole process: a limit set by a test stays in force for later prints.
std::chrono::milliseconds gConnectLimit = WifiEscPosDriver::kConnectLimit;
}  // namespace

void WifiEscPosDriver::setConnectLimitForTesting(std::chrono::milliseconds limit) { gConnectLimit = limit; }

QCoro::Task<Outcome<void>> WifiEscPosDriver::print(QByteArray bytes, PrinterConfig config) {
    const auto ipSetting = config.ipSetting();
    if (!ipSetting) co_return Outcome<void>::failure(ipSetting.error());
    const auto portSetting = config.portSetting();
    if (!portSetting) co_return Outcome<void>::failure(portSetting.error());
    const std::optional<QString> ip = ipSetting.value();
    const qint64 port = portSetting.value();
    if (!ip || ip->isEmpty()) co_return Outcome<void>::failure(kNoIpText);
    // Must come before the cast to 16 bits, which would wrap 74636 round to 9100.
    if (port < 1 || port > 65535) co_return Outcome<void>::failure(QStringLiteral("Invalid printer port %1").arg(port));
    const QString where = QStringLiteral("%1:%2").arg(*ip).arg(port);

    // Built before the co_await: GCC 12 mishandles braced temporaries in it.
    QList<QByteArray> job;
    job.append(bytes);
    const QString what = QStringLiteral("receipt");
    const std::optional<QString> failure = co_await sendRawTcp(*ip, quint16(port), job, gConnectLimit, kSendLimit, what);
    // The address is added so that the user sees which printer failed.
    if (failure) co_return Outcome<void>::failure(QStringLiteral("%1 (%2)").arg(*failure, where));
    co_return Outcome<void>::success();
}

}  // namespace app
