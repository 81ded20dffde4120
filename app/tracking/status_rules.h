#pragma once
// The work status of a bill and the status of a customer booking: how a
// received text is read, the forward order, which step may follow which,
// the final states, and the colours the detail screens draw them in. The
// detail screens' states call these; they hold no state of their own.
#include <QRgb>
#include <QString>

namespace app {

namespace BillWorkStatus {

inline const QString kInProcess = QStringLiteral("In Process");
inline const QString kWorkdone = QStringLiteral("Workdone");
inline const QString kDelivered = QStringLiteral("Delivered");
inline const QString kVoid = QStringLiteral("Void");

// "pending"/"inprocess" (any case, blanks around) read as "In Process", and
// "workdone", "delivered", "void" as their written forms; any other text
// stays exactly as received.
QString normalize(const QString& text);
// 0 to 2 along "In Process", "Workdone", "Delivered" (case-blind, not
// trimmed); -1 off that line (void, "26", anything else).
int rank(const QString& text);
// Only the next forward step, or Void from "In Process"; nothing from the
// final states Delivered and Void.
bool isNextAllowed(const QString& current, const QString& step);
QRgb color(const QString& status);

}  // namespace BillWorkStatus

namespace BookingStatus {

inline const QString kPending = QStringLiteral("Pending");
inline const QString kApproved = QStringLiteral("Approved");
inline const QString kRejected = QStringLiteral("Rejected");
inline const QString kPicked = QStringLiteral("Picked");
inline const QString kInProcess = QStringLiteral("In Process");
inline const QString kWorkdone = QStringLiteral("Workdone");
inline const QString kDelivered = QStringLiteral("Delivered");
inline const QString kVoid = QStringLiteral("Void");

// 0 to 4 along "Approved", "Picked", "In Process", "Workdone", "Delivered"
// (case-blind, not trimmed); -1 for every other status.
int rank(const QString& status);
// approved → Picked, picked → In Process, in process → Workdone or Void,
// workdone → Delivered; nothing from any other status.
bool isNextAllowed(const QString& current, const QString& target);
// A booking's `billing_required` text: "yes", "y", "1" or "true" (any case,
// not trimmed) asks for a bill.
bool billingYes(const QString& billingRequired);

}  // namespace BookingStatus

}  // namespace app
