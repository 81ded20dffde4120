#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/write_check.h"

namespace app {

// What the bill and booking deliveries share when an answer is lost or a
// refusal says the work is done already.
namespace delivery {

// A work status the server writes for a delivered bill or booking ("Delivered", or its code 26).
bool isDeliveredStatus(const QString& status);

// A refusal that says the delivery is done already: an earlier send whose answer was lost did it.
bool saysDeliveredAlready(const QString& message);

// Reads the bill or booking with `fields` at `path` and says whether the server
// holds it delivered; none when the read got no usable answer. `statusOf` takes
// the status out of the answer's object (none when the answer does not hold one).
using StatusOf = std::function<std::optional<QString>(const RawJson&)>;
QCoro::Task<std::optional<bool>> deliveredOnServer(QString path, FormFields fields, std::chrono::milliseconds limit,
                                                   StatusOf statusOf);

// What the check of a bill's delivery sent at `sentAt` (the date and time it
// sent, which the server keeps as the bill's moment of delivery) found: the
// bill looked up with `fields` at `path` not delivered (false), or delivered;
// then the bill's own detail (its kind and number from the look-up) tells when:
// at `sentAt`, this delivery (true); at another moment, or none shown, another
// copy of the program may have delivered it (`deliveredElsewhereText`). None
// when a read got no usable answer. The look-up answer's `bill_no` and
// `bill_type` name the bill for its detail.
QCoro::Task<WriteCheck::Seen> billDeliveredBy(QString path, FormFields fields, std::chrono::milliseconds limit,
                                              StatusOf statusOf, QDateTime sentAt);
// What the check of a booking's delivery without a bill found (that request
// sends no moment): the booking read with `fields` at `path` not delivered
// (false), or delivered; then the shop's history of booking status changes
// around `around` tells by whom: this delivery's user `userId` (true), another
// user, or nobody shown (what was found, and that it cannot tell). None when a
// read got no usable answer.
QCoro::Task<WriteCheck::Seen> bookingDeliveredBy(QString path, FormFields fields, std::chrono::milliseconds limit,
                                                 StatusOf statusOf, QString userId, QDate around);
inline const QString kHistoryPath = QStringLiteral("/applications/varorivova/reports/employee_history_report.php");
// What that check says of a booking delivered by `name` at `at` (empty name: nobody shown).
QString bookingDeliveredElsewhereText(const QString& name, const QString& at);
// What that check says of a bill delivered at `at` (empty: no moment shown).
QString deliveredElsewhereText(const QString& at);
// The bill's detail, which holds its moment of delivery.
inline const QString kBillDetailPath = QStringLiteral("/applications/varorivova/search/view_all_bill_details_3.php");

// The request id a delivery to `target` goes with: that of the same delivery (`key`) sent
// before, from whichever screen, while its outcome is not known, else `fresh`. It is kept
// from the send on, so that the server, which takes a delivery once per request id, never
// takes a resend as a second delivery.
QString requestIdFor(const QString& target, const QString& key, const QString& fresh);
void keepRequestId(const QString& target, const QString& key, const QString& requestId);
// The delivery to `target` is settled (stored, or answered): the next one goes with a new id.
void forgetRequestId(const QString& target);

}  // namespace delivery
}  // namespace app
