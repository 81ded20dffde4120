/*
 * Works out, for a delivery whose answer was lost, whether the server now holds the bill or
 * booking as delivered and whether this delivery did it. Both checks begin with the same status
 * read. If that says delivered, a bill is settled by comparing its moment of delivery with the one
 * sent, a booking by the user named in its history of status changes. The request ids at the end
 * sit in one table for the whole process, so a resend from another screen can find the id of the
 * first send.
 */
#include "payments/delivery_check.h"

#include <QHash>
#include <QPair>

namespace app::delivery {

namespace {

// A moment as the server writes it ("yyyy-MM-dd HH:mm:ss", or with a "T"); invalid when it is none.
QDateTime momentOf(const QString& text) {
    QString t = text.trimmed();
    // Only the first space is replaced, so "yyyy-MM-dd 10:20:30" gets its "T" between date and
    // time, and a text that has a "T" already stays as it is.
    if (const qsizetype space = t.indexOf(QLatin1Char(' ')); space > 0 && !t.contains(QLatin1Char('T')))
        t[space] = QLatin1Char('T');
    QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(t, Qt::ISODate);
    return at;
}

// A moment as the checks' texts show it: "dd-MM-yyyy HH:mm:ss", or as the server wrote it when it reads as none.
QString shownMoment(const QString& text) {
    const QDateTime at = momentOf(text);
    return at.isValid() ? at.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : text.trimmed();
}

// The first field of that name wins. A missing field gives an empty text, which callers cannot
// tell from a field that was filled in empty.
QString fieldOf(const FormFields& fields, QLatin1String name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return QString();
}

// The bill or booking read with `fields` at `path`, and whether it reads delivered; none without a usable answer.
struct StatusRead {
    RawJson answer;
    bool delivered = false;
};
QCoro::Task<std::optional<StatusRead>> readStatus(QString path, FormFields fields, std::chrono::milliseconds limit,
                                                  StatusOf statusOf) {
    std::optional<RawJson> answer = co_await ApiClient::instance().readObject(path, fields, limit);
    if (!answer) co_return std::nullopt;
    const std::optional<QString> status = statusOf(*answer);
    if (!status) co_return std::nullopt;
    // The answer travels with the verdict because `billDeliveredBy` still needs the bill's number
    // and kind from it.
    co_return StatusRead{std::move(*answer), isDeliveredStatus(*status)};
}

}  // namespace

// Case and outer spaces do not matter: " DELIVERED " counts. Any other text, an empty one
// included, reads as not delivered.
bool isDeliveredStatus(const QString& status) {
    const QString s = status.trimmed().toLower();
    return s == QLatin1String("delivered") || s == QLatin1String("26");
}

bool saysDeliveredAlready(const QString& message) {
    return message.contains(QLatin1String("already delivered"), Qt::CaseInsensitive);
}

QCoro::Task<std::optional<bool>> deliveredOnServer(QString path, FormFields fields, std::chrono::milliseconds limit,
                                                   StatusOf statusOf) {
    const std::optional<StatusRead> read = co_await readStatus(path, fields, limit, statusOf);
    if (!read) co_return std::nullopt;
    co_return read->delivered;
}

QString deliveredElsewhereText(const QString& at) {
    if (at.isEmpty())
        return QStringLiteral("The bill is delivered now, but nothing shows whether by this delivery or another one. "
                              "Look at the bill before delivering it again.");
    return QStringLiteral("The bill is delivered now, at %1, not at the moment this delivery was sent: it may be "
                          "another one. Look at the bill before delivering it again.")
        .arg(at);
}

QCoro::Task<WriteCheck::Seen> billDeliveredBy(QString path, FormFields fields, std::chrono::milliseconds limit,
                                              StatusOf statusOf, QDateTime sentAt) {
    const std::optional<StatusRead> read = co_await readStatus(path, fields, limit, statusOf);
    if (!read) co_return std::nullopt;
    if (!read->delivered) co_return false;
    // Delivered: when? The moment this delivery sent is the one the server keeps.
    const FormFields detail{{QStringLiteral("branch_code"), fieldOf(fields, QLatin1String("branch_code"))},
                            {QStringLiteral("billNo"), read->answer.value(u"bill_no").text().trimmed()},
                            {QStringLiteral("billType"), read->answer.value(u"bill_type").text().trimmed()}};
    const std::optional<RawJson> bill = co_await ApiClient::instance().readObject(kBillDetailPath, detail, limit);
    // The bill is known to be delivered here, but not when, so the result is none: false would
    // claim that it is not delivered.
    if (!bill || !bill->value(u"success").isTrue()) co_return std::nullopt;
    const QString shown = bill->value(u"delivered_at").text();
    const QDateTime at = momentOf(shown);
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Both moments are compared as text down to the second, so a sent 10:20:30.417 matches a kept
    // 10:20:30. Comparing the values themselves would fail on the milliseconds.
    if (at.isValid() && at.toString(format) == sentAt.toString(format)) co_return true;
    co_return WriteCheck::Seen::unclear(deliveredElsewhereText(shownMoment(shown)));
}

QString bookingDeliveredElsewhereText(const QString& name, const QString& at) {
    if (name.isEmpty())
        return QStringLiteral("The booking is delivered now, but nothing shows whether by this delivery or another "
                              "one. Look at the booking before delivering it again.");
    // Both parts go in with one `arg` call, so a "%2" inside a user's name is not taken for the
    // place of the moment.
    return QStringLiteral("The booking was delivered by %1%2, not by this delivery. Look at the booking before "
                          "delivering it again.")
        .arg(name, at.isEmpty() ? QString() : QStringLiteral(" at ") + at);
}

QCoro::Task<WriteCheck::Seen> bookingDeliveredBy(QString path, FormFields fields, std::chrono::milliseconds limit,
                                                 StatusOf statusOf, QString userId, QDate around) {
    const std::optional<bool> delivered = co_await deliveredOnServer(path, fields, limit, statusOf);
    // None and false pass through unchanged; only a delivered booking needs the second read.
    if (!delivered || !*delivered) co_return delivered;
    // Delivered: by whom? The history of status changes names the user of each.
    const QString bookingNo = fieldOf(fields, QLatin1String("booking_no"));
    const QString day = QStringLiteral("yyyy-MM-dd");
    // The server's day may not be this machine's.
    const FormFields history{{QStringLiteral("branch_code"), fieldOf(fields, QLatin1String("branch_code"))},
                             {QStringLiteral("fromDate"), around.addDays(-1).toString(day)},
                             {QStringLiteral("toDate"), around.addDays(1).toString(day)},
                             {QStringLiteral("scope"), QStringLiteral("Booking")},
                             {QStringLiteral("reference"), bookingNo}};
    const std::optional<RawJson> answer = co_await ApiClient::instance().readObject(kHistoryPath, history, limit);
    if (!answer || answer->value(u"status").text() != QLatin1String("success")) co_return std::nullopt;
    // The last change of this booking (the reference filter matches by part) to delivered.
    const std::optional<QList<RawJson>> rows = answer->value(u"history").objectList();
    // An answer without a list is unusable and gives none; an empty list goes on and ends as
    // unclear below.
    if (!rows) co_return std::nullopt;
    std::optional<RawJson> last;
    // Each match replaces the one before, so the row listed last wins, whatever its `changed_at`
    // says. The exact comparison drops bookings that the filter let in by part, such as 112 when
    // 12 was asked for.
    for (const RawJson& row : *rows)
        if (row.value(u"reference_no").text().trimmed() == bookingNo && isDeliveredStatus(row.value(u"new_status").text()))
            last = row;
    if (!last) co_return WriteCheck::Seen::unclear(bookingDeliveredElsewhereText(QString(), QString()));
    const QString by = last->value(u"changed_by_user_id").text().trimmed();
    if (by == userId.trimmed()) co_return true;
    QString name = last->value(u"changed_by_name").text().trimmed();
    // The name falls back to the user id, then to fixed words. It is thus never empty here, and
    // the text does not claim that nobody is shown.
    if (name.isEmpty()) name = by.isEmpty() ? QStringLiteral("another user") : by;
    co_return WriteCheck::Seen::unclear(bookingDeliveredElsewhereText(name, shownMoment(last->value(u"changed_at").text())));
}

namespace {
// By target: the delivery's key and its request id.
QHash<QString, QPair<QString, QString>>& keptIds() {
    // Built on first use and kept until the program ends. No lock guards it, so its callers must
    // share one thread.
    static QHash<QString, QPair<QString, QString>> ids;
    return ids;
}
}  // namespace

// With key K1 and id R1 kept for a target, K1 gets R1 back, while K2 gets `fresh`. Nothing is
// stored here: the caller must pass the id it uses to `keepRequestId`.
QString requestIdFor(const QString& target, const QString& key, const QString& fresh) {
    const auto it = keptIds().constFind(target);
    return it != keptIds().cend() && it->first == key ? it->second : fresh;
}

// A target holds one entry, so a delivery with another key replaces the pair kept before.
void keepRequestId(const QString& target, const QString& key, const QString& requestId) {
    keptIds().insert(target, qMakePair(key, requestId));
}

void forgetRequestId(const QString& target) { keptIds().remove(target); }

}  // namespace app::delivery
