#include "session/notification_badge_provider.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <optional>

#include "shell/api_client.h"
#include "shell/safe_net.h"

namespace app {

namespace {
std::chrono::milliseconds gLimit = std::chrono::seconds(20);
}

void NotificationBadgeProvider::setLimitForTesting(std::chrono::milliseconds limit) { gLimit = limit; }

QCoro::Task<> NotificationBadgeProvider::setBranchCode(QString branchCode) {
    branchCode_ = std::move(branchCode);
    co_await refreshUnreadFromServer();
}

QCoro::Task<> NotificationBadgeProvider::refreshUnreadFromServer() {
    if (!branchCode_) co_return;
    QPointer<NotificationBadgeProvider> self(this);
    const int generation = ++generation_;
    const FormFields fields{{QStringLiteral("receiver_type"), QStringLiteral("shop")},
                           {QStringLiteral("receiver_id"), *branchCode_},
                           {QStringLiteral("mark_read"), QStringLiteral("0")}};
    // The whole unread list comes in one answer: as the list screen, read up to a list's cap and
    // counted off the UI thread.
    const ApiResult r =
        co_await ApiClient::instance().postRead(kUnreadPath, fields, gLimit, ApiClient::kListMaxAnswer);
    if (!self || generation != generation_) co_return;  // a newer refresh or a reset decides
    if (!r.answered() || r.status != 200) co_return;
    QFuture<std::optional<int>> counting = QtConcurrent::run([body = r.body]() -> std::optional<int> {
        const auto json = SafeNet::tryDecodeJsonMap(body);
        if (!json) return std::nullopt;
        if (!success::kTrueOrSuccessAnyCase(json->value(u"status"))) return std::nullopt;
        const RawJson list = json->value(u"notifications");
        if (!list.isNone() && !list.isArray()) return std::nullopt;
        return int(list.size());
    });
    const std::optional<int> count = co_await counting;
    if (!self || generation != generation_ || !count) co_return;
    unreadCount_ = *count;
    emit changed();
}

void NotificationBadgeProvider::reset() {
    ++generation_;
    unreadCount_ = 0;
    emit changed();
}

NotificationBadgeProvider& notificationBadgeProvider() {
    static NotificationBadgeProvider* provider = new NotificationBadgeProvider;  // lives for the whole run
    return *provider;
}

}  // namespace app
