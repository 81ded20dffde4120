#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"

namespace app::handover {

// Pieces handed over after a delivery are counted on the bill or the booking's
// item, which says how many but not who handed them over: the owner's copy of
// the program and the staff's may both have. The shop's report of hand-overs
// lists each one with its moment, its pieces and its user; a check reads it
// just before the send and again after a lost answer, and the rows new since
// then tell whose a rise was.

inline const QString kReportPath = QStringLiteral("/applications/revudavedaraz/reports/pending_clothes_deliveries_report.php");

// Whose hand-overs: one bill's (its number and kind) or one booking's items of a service.
struct Of {
    QString branch;
    QString billNo;     // empty for a booking
    QString bookingNo;  // empty for a bill
    QString service;    // the bill's kind or the item's service
};

// One hand-over as the report shows it.
struct Row {
    QString at;
    QString user;
    qint64 pieces = 0;
    bool operator==(const Row&) const = default;
};

// The hand-overs of one bill or item over a few days around a send (the server's
// day may not be this machine's), as read at one moment.
struct Ledger {
    Of of;
    QDate from, to;
    QList<Row> rows;
};

// Reads the hand-overs of `of` from the day before `around` to the day after;
// none when no usable answer came. Quiet: its failures show nowhere.
QCoro::Task<std::optional<Ledger>> read(Of of, QDate around, std::chrono::milliseconds limit);
// Reads the same hand-overs, over the same days, again.
QCoro::Task<std::optional<Ledger>> readAgain(Ledger before, std::chrono::milliseconds limit);

// What the check of a hand-over of `added` pieces by `user` found, the count of
// pieces having risen by `rise` since `before` was read (just before the send;
// none: the report could not be read then) and the report now reading `now`:
//  - this user's hand-over of these pieces among the new rows: true;
//  - new rows of other users explaining the whole rise (or no rise and none): false;
//  - more new rows than the count shows (read a moment later): none, read again;
//  - a rise the report does not explain: what was found, and that it cannot
//    tell whose it was (`countChangedText`, or `ownerUnknownText` for a rise of
//    exactly these pieces).
// `what` names the record in the texts: "bill" or "booking".
WriteCheck::Seen judge(const QString& what, qint64 rise, qint64 added, const QString& user,
                       const std::optional<Ledger>& before, const std::optional<Ledger>& now);

// The check's second half, once the count has been read again and found risen
// by `rise`: reads the report again (when it could be read before the send,
// `before`) and judges; none when that read gives no usable answer.
QCoro::Task<WriteCheck::Seen> judgeAgain(QString what, qint64 rise, qint64 added, QString user,
                                         std::optional<Ledger> before, std::chrono::milliseconds limit);

// A rise of exactly this write's pieces that nothing shows the author of.
QString ownerUnknownText(const QString& what, qint64 added);

}  // namespace app::handover
