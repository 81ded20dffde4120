/*
 * Places a bill's or booking's status on its line of steps and decides which step may follow.
 * Bills compare positions on that line, while bookings spell out each permitted move. Void lies
 * outside both lines, so it has no rank and is matched by name. Letter case is ignored throughout.
 */
#include "tracking/status_rules.h"
#include "shell/theme.h"

#include <QStringList>

namespace app {

namespace {

int indexIn(const QStringList& line, const QString& text) {
    const QString t = text.toLower();
    for (int i = 0; i < line.size(); ++i)
        if (line[i].toLower() == t) return i;
    return -1;
}

}  // namespace

namespace BillWorkStatus {

// Text matching none of the words comes back as given, spaces and case included.
QString normalize(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("pending") || t == QLatin1String("inprocess")) return kInProcess;
    if (t == QLatin1String("workdone")) return kWorkdone;
    if (t == QLatin1String("delivered")) return kDelivered;
    if (t == QLatin1String("void")) return kVoid;
    return text;
}

int rank(const QString& text) { return indexIn({kInProcess, kWorkdone, kDelivered}, text); }

bool isNextAllowed(const QString& current, const QString& step) {
    const QString c = current.trimmed().toLower();
    const QString s = step.trimmed().toLower();
    if (c == QLatin1String("void") || c == QLatin1String("delivered")) return false;
    // Has to come before the rank test, which would refuse Void because its rank is -1.
    if (s == QLatin1String("void")) return c == QLatin1String("in process");
    const int from = rank(current);
    const int to = rank(step);
    // In Process (0) to Workdone (1) passes, to Delivered (2) does not. Without the -1 tests an
    // unknown current status would allow rank 0, since -1 + 1 is 0.
    return from != -1 && to != -1 && to == from + 1;
}

QRgb color(const QString& status) {
    const QString s = status.toLower();
    if (s == QLatin1String("in process")) return theme::kAmber.rgba();
    if (s == QLatin1String("workdone")) return theme::kTealMid.rgba();
    if (s == QLatin1String("delivered")) return theme::kLightGreen.rgba();
    if (s == QLatin1String("void")) return theme::kRedAccent.rgba();
    return theme::kPrimary.rgba();
}

}  // namespace BillWorkStatus

namespace BookingStatus {

int rank(const QString& status) { return indexIn({kApproved, kPicked, kInProcess, kWorkdone, kDelivered}, status); }

// Delivered, void and unknown statuses reach the last return, so nothing follows them.
bool isNextAllowed(const QString& current, const QString& target) {
    const QString c = current.toLower();
    const QString t = target.toLower();
    if (c == QLatin1String("approved")) return t == QLatin1String("picked");
    if (c == QLatin1String("picked")) return t == QLatin1String("in process");
    if (c == QLatin1String("in process")) return t == QLatin1String("workdone") || t == QLatin1String("void");
    if (c == QLatin1String("workdone")) return t == QLatin1String("delivered");
    return false;
}

// Any other text, empty included, counts as no.
bool billingYes(const QString& billingRequired) {
    const QString b = billingRequired.toLower();
    return b == QLatin1String("yes") || b == QLatin1String("y") || b == QLatin1String("1") || b == QLatin1String("true");
}

}  // namespace BookingStatus

}  // namespace app
