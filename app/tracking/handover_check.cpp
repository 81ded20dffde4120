#include "tracking/handover_check.h"

#include <QHash>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "tracking/detail_kit.h"

namespace app::handover {

namespace {

// A bill kind or service compared as a word: "Dry Clean", "dryclean" and "DRY CLEAN" are one.
QString wordOf(const QString& text) { return text.simplified().remove(QLatin1Char(' ')).toLower(); }

bool same(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// Whether a report row is a hand-over of `of`.
bool belongs(const RawJson& row, const Of& of) {
    const QString service = row.value(u"service_type").text();
    if (!service.trimmed().isEmpty() && wordOf(service) != wordOf(of.service)) return false;
    if (!of.billNo.isEmpty()) return same(row.value(u"bill_no").text(), of.billNo);
    return same(row.value(u"booking_no").text(), of.bookingNo) && row.value(u"bill_no").text().trimmed().isEmpty();
}

QString keyOf(const Row& r) { return r.at.trimmed() + QLatin1Char('|') + r.user.trimmed().toLower() + QLatin1Char('|') + QString::number(r.pieces); }

}  // namespace

QCoro::Task<std::optional<Ledger>> readAgain(Ledger before, std::chrono::milliseconds limit) {
    const Of& of = before.of;
    FormFields fields{{QStringLiteral("branch_code"), of.branch},
                      {QStringLiteral("fromDate"), before.from.toString(QStringLiteral("yyyy-MM-dd"))},
                      {QStringLiteral("toDate"), before.to.toString(QStringLiteral("yyyy-MM-dd"))},
                      {QStringLiteral("serviceType"), QStringLiteral("All")}};
    if (!of.billNo.isEmpty()) fields.append({QStringLiteral("billNo"), of.billNo.trimmed()});
    if (!of.bookingNo.isEmpty()) fields.append({QStringLiteral("bookingNo"), of.bookingNo.trimmed()});
    const std::optional<RawJson> answer = co_await ApiClient::instance().readObject(kReportPath, fields, limit);
    if (!answer || !answer->value(u"status").isText(u"success")) co_return std::nullopt;
    const RawJson list = answer->value(u"bills");
    if (!list.isArray()) co_return std::nullopt;
    Ledger now{of, before.from, before.to, {}};
    for (const RawJson& row : list.elements()) {
        if (!row.isObject() || !belongs(row, of)) continue;
        const std::optional<qint64> pieces = JsonText::whole(row.value(u"qty_deliv").text().trimmed());
        // A hand-over whose pieces cannot be read tells nothing sure of any.
        if (!pieces) co_return std::nullopt;
        now.rows.append({row.value(u"delivered_at").text(), row.value(u"user_id").text(), *pieces});
    }
    co_return now;
}

QCoro::Task<std::optional<Ledger>> read(Of of, QDate around, std::chrono::milliseconds limit) {
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const Ledger days{std::move(of), around.addDays(-1), around.addDays(1), {}};
    co_return co_await readAgain(days, limit);
}

QString ownerUnknownText(const QString& what, qint64 added) {
    return QStringLiteral("The delivered count rose by %1, as yours would, but nothing shows whose hand-over it was. "
                          "Look at the %2 before sending yours again.")
        .arg(added)
        .arg(what);
}

WriteCheck::Seen judge(const QString& what, qint64 rise, qint64 added, const QString& user,
                       const std::optional<Ledger>& before, const std::optional<Ledger>& now) {
    const auto unexplained = [&]() -> WriteCheck::Seen {
        if (rise == 0) return false;
        return WriteCheck::Seen::unclear(rise == added ? ownerUnknownText(what, added)
                                                       : detailkit::countChangedText(what, rise, added));
    };
    // Without the report as it was before the send, the rise alone can be anyone's.
    if (!before) return unexplained();
    if (!now) return std::nullopt;
    // The rows new since the send: those read now beyond the ones read before.
    QHash<QString, int> seenBefore;
    for (const Row& r : before->rows) ++seenBefore[keyOf(r)];
    int own = 0;
    qint64 others = 0;
    for (const Row& r : now->rows) {
        int& left = seenBefore[keyOf(r)];
        if (left > 0) {
            --left;
            continue;
        }
        if (same(r.user, user) && r.pieces == added)
            ++own;
        else
            others += r.pieces;
    }
    if (own == 1) return true;
    // The same login handed the same pieces over twice since: one may be another copy's.
    if (own > 1) return WriteCheck::Seen::unclear(ownerUnknownText(what, added));
    if (others == rise) return false;
    // The report, read after the count, already holds a hand-over the count did not: read again.
    if (others > rise) return std::nullopt;
    return unexplained();
}

QCoro::Task<WriteCheck::Seen> judgeAgain(QString what, qint64 rise, qint64 added, QString user,
                                         std::optional<Ledger> before, std::chrono::milliseconds limit) {
    std::optional<Ledger> now;
    if (before) {
        now = co_await readAgain(*before, limit);
        if (!now) co_return std::nullopt;
    }
    co_return judge(what, rise, added, user, before, now);
}

}  // namespace app::handover
