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

QString deliveredElsewhereText(const QString& at) {
    if (at.isEmpty())
        return QStringLiteral("The bill is delivered now, but nothing shows whether by this delivery or another one. "
                              "Look at the bill before delivering it again.");
    return QStringLiteral("The bill is delivered now, at %1, not at the moment this delivery was sent: it may be "
                          "another one. Look at the bill before delivering it again.")
        .arg(at);
}

namespace {

// A moment as the server writes it ("yyyy-MM-dd HH:mm:ss", or with a "T"); invalid when it is none.
QDateTime momentOf(const QString& text) {
    QString t = text.trimmed();
    if (const qsizetype space = t.indexOf(QLatin1Char(' ')); space > 0 && !t.contains(QLatin1Char('T')))
        t[space] = QLatin1Char('T');
    QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(t, Qt::ISODate);
    return at;
}

}  // namespace

QCoro::Task<WriteCheck::Seen> billDeliveredBy(QString path, FormFields fields, std::chrono::milliseconds limit,
                                              StatusOf statusOf, QDateTime sentAt) {
    const ApiResult r = co_await ApiClient::instance().postRead(path, fields, limit);
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    const auto answer = RawJson::parseObject(r.body);
    if (!answer) co_return std::nullopt;
    const std::optional<QString> status = statusOf(*answer);
    if (!status) co_return std::nullopt;
    if (!isDeliveredStatus(*status)) co_return false;
    // Delivered: when? The moment this delivery sent is the one the server keeps.
    QString branch;
    for (const auto& [key, value] : fields)
        if (key == QLatin1String("branch_code")) branch = value;
    const FormFields detail{{QStringLiteral("branch_code"), branch},
                            {QStringLiteral("billNo"), answer->value(u"bill_no").text().trimmed()},
                            {QStringLiteral("billType"), answer->value(u"bill_type").text().trimmed()}};
    const ApiResult d = co_await ApiClient::instance().postRead(kBillDetailPath, detail, limit);
    if (!d.answered() || d.status != 200) co_return std::nullopt;
    const auto bill = RawJson::parseObject(d.body);
    if (!bill || !bill->value(u"success").isTrue()) co_return std::nullopt;
    const QString shown = bill->value(u"delivered_at").text().trimmed();
    const QDateTime at = momentOf(shown);
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    if (at.isValid() && at.toString(format) == sentAt.toString(format)) co_return true;
    co_return WriteCheck::Seen::unclear(
        deliveredElsewhereText(at.isValid() ? at.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : shown));
}

QString bookingDeliveredElsewhereText(const QString& name, const QString& at) {
    if (name.isEmpty())
        return QStringLiteral("The booking is delivered now, but nothing shows whether by this delivery or another "
                              "one. Look at the booking before delivering it again.");
    return QStringLiteral("The booking was delivered by %1%2, not by this delivery. Look at the booking before "
                          "delivering it again.")
        .arg(name, at.isEmpty() ? QString() : QStringLiteral(" at ") + at);
}

QCoro::Task<WriteCheck::Seen> bookingDeliveredBy(QString path, FormFields fields, std::chrono::milliseconds limit,
                                                 StatusOf statusOf, QString userId, QDate around) {
    const std::optional<bool> delivered = co_await deliveredOnServer(path, fields, limit, statusOf);
    if (!delivered || !*delivered) co_return delivered;
    // Delivered: by whom? The history of status changes names the user of each.
    QString branch, bookingNo;
    for (const auto& [key, value] : fields) {
        if (key == QLatin1String("branch_code")) branch = value;
        if (key == QLatin1String("booking_no")) bookingNo = value;
    }
    const QString day = QStringLiteral("yyyy-MM-dd");
    // The server's day may not be this machine's.
    const FormFields history{{QStringLiteral("branch_code"), branch},
                             {QStringLiteral("fromDate"), around.addDays(-1).toString(day)},
                             {QStringLiteral("toDate"), around.addDays(1).toString(day)},
                             {QStringLiteral("scope"), QStringLiteral("Booking")},
                             {QStringLiteral("reference"), bookingNo}};
    const ApiResult r = co_await ApiClient::instance().postRead(kHistoryPath, history, limit);
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    const auto answer = RawJson::parseObject(r.body);
    if (!answer || answer->value(u"status").text() != QLatin1String("success")) co_return std::nullopt;
    // The last change of this booking (the reference filter matches by part) to delivered.
    const std::optional<QList<RawJson>> rows = answer->value(u"history").objectList();
    if (!rows) co_return std::nullopt;
    std::optional<RawJson> last;
    for (const RawJson& row : *rows)
        if (row.value(u"reference_no").text().trimmed() == bookingNo && isDeliveredStatus(row.value(u"new_status").text()))
            last = row;
    if (!last) co_return WriteCheck::Seen::unclear(bookingDeliveredElsewhereText(QString(), QString()));
    const QString by = last->value(u"changed_by_user_id").text().trimmed();
    if (by == userId.trimmed()) co_return true;
    QString name = last->value(u"changed_by_name").text().trimmed();
    if (name.isEmpty()) name = by.isEmpty() ? QStringLiteral("another user") : by;
    const QDateTime at = momentOf(last->value(u"changed_at").text());
    co_return WriteCheck::Seen::unclear(bookingDeliveredElsewhereText(
        name, at.isValid() ? at.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : last->value(u"changed_at").text().trimmed()));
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
