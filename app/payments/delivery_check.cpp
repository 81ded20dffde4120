#include "payments/delivery_check.h"

#include <QHash>
#include <QPair>

namespace app::delivery {

bool isDeliveredStatus(const QString& status) {
    const QString s = status.trimmed().toLower();
    return s == QLatin1String("delivered") || s == QLatin1String("26");
}

bool saysDeliveredAlready(const QString& message) {
    return message.contains(QLatin1String("already delivered"), Qt::CaseInsensitive);
}

QCoro::Task<std::optional<bool>> deliveredOnServer(QString path, FormFields fields, std::chrono::milliseconds limit,
                                                   StatusOf statusOf) {
    const ApiResult r = co_await ApiClient::instance().postRead(path, fields, limit);
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    const auto answer = RawJson::parseObject(r.body);
    if (!answer) co_return std::nullopt;
    const std::optional<QString> status = statusOf(*answer);
    if (!status) co_return std::nullopt;
    co_return isDeliveredStatus(*status);
}

namespace {
// By target: the delivery's key and its request id.
QHash<QString, QPair<QString, QString>>& keptIds() {
    static QHash<QString, QPair<QString, QString>> ids;
    return ids;
}
}  // namespace

QString requestIdFor(const QString& target, const QString& key, const QString& fresh) {
    const auto it = keptIds().constFind(target);
    return it != keptIds().cend() && it->first == key ? it->second : fresh;
}

void keepRequestId(const QString& target, const QString& key, const QString& requestId) {
    keptIds().insert(target, qMakePair(key, requestId));
}

void forgetRequestId(const QString& target) { keptIds().remove(target); }

}  // namespace app::delivery
