/*
 * Splits what a client owes into payable, paid, pending and advance, and decides which payment
 * modes may settle it. Amounts are kept as display text and parsed to whole paise for arithmetic,
 * so sums stay exact. With a bill, load() fills the fields, setPaid() and choose() update them,
 * and checkDelivery() recalculates before giving the figures to send. A booking without a bill
 * goes through loadBooking(), calculateValues() and checkNoBillPayment(), which takes the fields
 * as they stand. The amounts mean something only once a load has set the loaded flag. Separate
 * helpers below build bill numbers and tidy date and quantity text.
 */
#include "payments/payment_split.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "shell/json_text.h"
#include "shell/money.h"

namespace app {

namespace PaymentMode {
const QStringList& all() {
    static const QStringList modes{kCash, kOnline, kCard, kCheque, kFromAdvance, kMix, kUnpaid};
    return modes;
}
const QStringList& direct() {
    static const QStringList modes{kCash, kOnline, kCard, kCheque};
    return modes;
}
// No mode chosen yet counts as neither direct nor advance, so the callers need no test of their
// own.
bool isDirect(const std::optional<QString>& mode) { return mode && direct().contains(*mode); }
bool isAdvance(const std::optional<QString>& mode) { return mode && (*mode == kFromAdvance || *mode == kMix); }
QString icon(const QString& mode) {
    static const QHash<QString, QString> icons{
        {kCash, QStringLiteral("₹")},        {kOnline, QStringLiteral("▦")}, {kCard, QStringLiteral("💳")},
        {kCheque, QStringLiteral("🧾")},     {kFromAdvance, QStringLiteral("🐷")}, {kMix, QStringLiteral("⑂")},
        {kUnpaid, QStringLiteral("⊘")},
    };
    // An unknown mode gives an empty string.
    return icons.value(mode);
}
}  // namespace PaymentMode

namespace {
const QString kZero = QStringLiteral("0.00");
}

PaymentSplit::PaymentSplit() : PaymentSplit(Variant{}) {}

// The clock only times the gap between cover hints; passing one lets that gap be driven without
// waiting, and an empty function falls back to the system time.
PaymentSplit::PaymentSplit(Variant variant, std::function<qint64()> clock)
    : variant_(variant), clock_(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

// Grouping commas go first, so "1,250.50" reads as 125050 paise. Text that cannot be read counts
// as 0, so callers cannot tell it from a real zero.
qint64 PaymentSplit::parseMoney(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char(','));
    return Money::parsePaise(t.trimmed()).value_or(0);
}

QString PaymentSplit::fmtMoney(qint64 paise) { return Money::format(paise); }

QString PaymentSplit::coverHintText() {
    return QStringLiteral("Advance already covers the full bill amount.\nPlease use 'From Advance' or 'Mix Payment'.");
}

QString PaymentSplit::noBillCoverHintText() {
    return QStringLiteral("Advance already covers the full amount.\nPlease use 'From Advance' or 'Mix Payment'.");
}

// With loaded false, calculate() leaves the emptied fields alone until the next load. The time of
// the last cover hint is kept, so clearing does not let the hint repeat early.
void PaymentSplit::clear() {
    grand.clear();
    previousPending.clear();
    advance.clear();
    payable.clear();
    paid.clear();
    currentPending.clear();
    currentAdvance.clear();
    mode.reset();
    loaded = false;
}

void PaymentSplit::load(const QString& grandText, const QString& pendingText, const QString& advanceText) {
    grand = grandText;
    previousPending = pendingText;
    advance = advanceText;
    paid = kZero;
    // Negative when the advance exceeds the dues: 1000 + 200 - 1500 gives -300, shown as payable
    // 0.00 and a current advance of 300.00.
    const qint64 due = parseMoney(grand) + parseMoney(previousPending) - parseMoney(advance);
    if (due > 0) {
        payable = currentPending = fmtMoney(due);
        currentAdvance = kZero;
    } else {
        payable = currentPending = kZero;
        currentAdvance = fmtMoney(-due);
    }
    if (variant_.loadClearsMode) mode.reset();
    loaded = true;
}

// Unlike load(), keeps the paid amount and the mode, so loading the booking again recalculates
// around the user's entries. The loaded flag must be set before calculateValues(), which otherwise
// skips the split.
QList<PaymentNotice> PaymentSplit::loadBooking(const QString& payableText, const QString& pendingText,
                                               const QString& advanceText) {
    grand = payableText;
    previousPending = pendingText;
    advance = advanceText;
    loaded = true;
    return calculateValues();
}

QList<PaymentNotice> PaymentSplit::calculateValues() {
    const QString m = mode.value_or(QString()).trimmed();
    const qint64 t = parseMoney(grand) + parseMoney(previousPending), a = parseMoney(advance);
    // Unpaid leaves the advance untouched: dues of 1000 with an advance of 300 give payable and
    // pending 1000 and a current advance of 300. It must be handled here because calculate() does
    // nothing in this mode.
    if (m.compare(PaymentMode::kUnpaid, Qt::CaseInsensitive) == 0) {
        payable = fmtMoney(t);
        currentPending = fmtMoney(std::max<qint64>(t, 0));
        currentAdvance = fmtMoney(std::max<qint64>(a, 0));
        return {};
    }
    // The advance is used up first and the paid amount plays no part: dues of 1000 against an
    // advance of 300 leave 700 pending, and an advance of 1500 leaves 500 of it.
    if (m.compare(PaymentMode::kFromAdvance, Qt::CaseInsensitive) == 0) {
        if (loaded) {
            payable = currentPending = fmtMoney(std::max<qint64>(t - a, 0));
            currentAdvance = fmtMoney(std::max<qint64>(a - t, 0));
        }
        return {};
    }
    return calculate();
}

// Neither recalculates nor changes a field, so the split must be up to date before the call.
// Negative figures are sent as zero. Only Online, Card and Mix need a paid amount here, and
// without a chosen mode the check passes with an empty mop.
PaymentSplit::Delivery PaymentSplit::checkNoBillPayment() const {
    Delivery d;
    const qint64 paidPaise = std::max<qint64>(parseMoney(paid), 0);
    const qint64 pendingPaise = std::max<qint64>(parseMoney(currentPending), 0);
    const qint64 advancePaise = std::max<qint64>(parseMoney(currentAdvance), 0);
    if ((mode == PaymentMode::kOnline || mode == PaymentMode::kCard) && paidPaise <= 0) {
        d.notices.append({QStringLiteral("For ") + *mode + QStringLiteral(", Paid Amount should be greater than 0."), NoticeKind::help});
        d.focus = PaymentFocus::PaidField;
        return d;
    }
    if (mode == PaymentMode::kMix && paidPaise <= 0) {
        d.notices.append({QStringLiteral("For Mix payment, Current Paid Amount must be greater than 0."), NoticeKind::warning});
        d.focus = PaymentFocus::PaidFieldSelected;
        return d;
    }
    d.ok = true;
    d.paidAmt = fmtMoney(paidPaise);
    d.pendingAmt = fmtMoney(pendingPaise);
    d.advanceAmt = fmtMoney(advancePaise);
    d.mop = mode.value_or(QString());
    return d;
}

// An advance equal to the dues counts as covering them, since nothing is left to collect. Before a
// load the empty fields would compare as 0 <= 0, hence the test of the loaded flag.
bool PaymentSplit::advanceCoversTotal() const {
    if (!loaded) return false;
    return parseMoney(grand) + parseMoney(previousPending) <= parseMoney(advance);
}

// Gives an empty list when the last hint is more recent than kHintGapMs, so typing does not repeat
// it on each key. The time moves only when a hint is given, so suppressed calls do not prolong the
// silence.
QList<PaymentNotice> PaymentSplit::coverHint() {
    const qint64 now = clock_();
    if (lastHintMs_ && now - *lastHintMs_ < kHintGapMs) return {};
    lastHintMs_ = now;
    return {{variant_.noBill ? noBillCoverHintText() : coverHintText(), NoticeKind::help}};
}

// Due may be negative when the advance is larger than the dues. Due 900 with 500 paid leaves 400
// pending; due -100 with 50 paid gives payable 0 and a current advance of 150. Pending and advance
// are thus never both above zero.
void PaymentSplit::writeSplit(qint64 due, qint64 paidPaise) {
    payable = fmtMoney(due > 0 ? due : 0);
    if (paidPaise >= due) {
        currentPending = kZero;
        currentAdvance = fmtMoney(paidPaise - due);
    } else {
        currentPending = fmtMoney(due - paidPaise);
        currentAdvance = kZero;
    }
}

QList<PaymentNotice> PaymentSplit::calculate() {
    QList<PaymentNotice> notices;
    // Unpaid is left out because the formula below takes the advance off the dues, which would
    // overwrite the figures choose() or calculateValues() wrote for that mode.
    if (!loaded || mode == PaymentMode::kUnpaid || guard_) return notices;
    qint64 paidPaise = parseMoney(paid);
    if (paidPaise < 0) {
        paid = kZero;
        notices.append({QStringLiteral("Paid amount cannot be negative."), NoticeKind::help});
        paidPaise = 0;
    }
    const qint64 g = parseMoney(grand), p = parseMoney(previousPending), a = parseMoney(advance);
    // A direct payment has nothing to settle once the advance covers the dues, so the paid amount
    // goes back to zero. Mix is not direct and keeps it, adding it to the advance.
    if (PaymentMode::isDirect(mode) && g + p <= a && paidPaise > 0) {
        guard_ = true;
        paid = kZero;
        guard_ = false;
        notices += coverHint();
        paidPaise = 0;
    }
    writeSplit(g + p - a, paidPaise);
    return notices;
}

// The typed text is stored as it is, but calculate() may replace it with 0.00, so paid can differ
// from the text passed in.
QList<PaymentNotice> PaymentSplit::setPaid(const QString& text) {
    paid = text;
    return calculate();
}

// A refused choice leaves the mode and amounts unchanged, with accepted false. The notices may
// then be empty, as the cover hint can be held back, so the caller must go by accepted. A
// cancelled sheet is refused silently.
PaymentSplit::Choice PaymentSplit::choose(const std::optional<QString>& picked) {
    Choice c;
    if (!picked) return c;
    const qint64 paidPaise = parseMoney(paid);
    if (PaymentMode::isDirect(picked) && advanceCoversTotal()) {
        c.notices = coverHint();
        return c;
    }
    // From Advance takes no money now, so a paid amount already typed is refused rather than
    // dropped. The order decides which single notice appears: paid amount, then load, then missing
    // advance.
    if (*picked == PaymentMode::kFromAdvance) {
        if (paidPaise > 0) {
            c.notices.append({QStringLiteral("You have entered a paid amount. Please use Mix Payment option."), NoticeKind::warning});
            return c;
        }
        if (!loaded) {
            c.notices.append({variant_.noBill ? QStringLiteral("Please load a booking first.") : QStringLiteral("Please load a bill first."),
                              NoticeKind::help});
            return c;
        }
        if (parseMoney(advance) <= 0) {
            c.notices.append({QStringLiteral("Advance amount does not exist"), NoticeKind::warning});
            return c;
        }
    }
    // Direct modes need the amount typed before the mode is picked.
    if (PaymentMode::isDirect(picked) && paidPaise <= 0) {
        c.notices.append({QStringLiteral("Paid amount must be greater than 0 for ") + *picked + QStringLiteral(" payment."),
                          NoticeKind::warning});
        return c;
    }
    c.accepted = true;
    mode = picked;
    if (variant_.noBill) {
        // Returns before recalculating, so the split stays as it was until a paid amount is
        // entered in the field that gets the focus.
        if (*picked == PaymentMode::kMix) {
            c.focus = PaymentFocus::PaidFieldSelected;
            return c;
        }
        if (*picked == PaymentMode::kFromAdvance || *picked == PaymentMode::kUnpaid) paid = kZero;
        c.notices += calculateValues();
        c.focus = PaymentFocus::DeliverButton;
        return c;
    }
    if (*picked == PaymentMode::kFromAdvance) {
        paid = kZero;
        c.notices += calculate();
    }
    c.focus = *picked == PaymentMode::kMix ? PaymentFocus::PaidFieldSelected : PaymentFocus::DeliverButton;
    // calculate() skips Unpaid, so its figures are written here: the full dues pending, with the
    // advance kept whole.
    if (*picked == PaymentMode::kUnpaid) {
        paid = kZero;
        currentAdvance = kZero;
        const qint64 s = parseMoney(grand) + parseMoney(previousPending);
        currentPending = payable = fmtMoney(s > 0 ? s : 0);
        currentAdvance = fmtMoney(parseMoney(advance));
    }
    return c;
}

// Refusals come back with ok false and the field to focus; the notices can be empty when the cover
// hint is held back. Unpaid, or no mode at all, is also refused while the advance covers the dues.
PaymentSplit::Delivery PaymentSplit::checkDelivery() {
    Delivery d;
    if (advanceCoversTotal() && !PaymentMode::isAdvance(mode)) {
        d.notices = coverHint();
        d.focus = PaymentFocus::ModeButton;
        return d;
    }
    if (mode == PaymentMode::kFromAdvance && parseMoney(advance) <= 0) {
        d.notices.append({QStringLiteral("Advance amount does not exist"), NoticeKind::warning});
        d.focus = PaymentFocus::ModeButton;
        return d;
    }
    // Must run before the amounts are read, as it brings pending and advance in line with the paid
    // text and may reset that text to zero.
    d.notices += calculate();
    qint64 paidPaise = parseMoney(paid), pendingPaise = parseMoney(currentPending), advancePaise = parseMoney(currentAdvance);
    // Negatives can still stand here: for Unpaid, choose() copies the advance with its sign and
    // calculate() does not touch it.
    if (variant_.clampNegativesAtDelivery) {
        paidPaise = std::max<qint64>(paidPaise, 0);
        pendingPaise = std::max<qint64>(pendingPaise, 0);
        advancePaise = std::max<qint64>(advancePaise, 0);
    }
    if ((mode == PaymentMode::kOnline || mode == PaymentMode::kCard) && paidPaise <= 0) {
        d.notices.append({QStringLiteral("For ") + *mode + QStringLiteral(", Paid Amount should be greater than 0."), NoticeKind::help});
        d.focus = PaymentFocus::PaidField;
        return d;
    }
    if (mode == PaymentMode::kMix && paidPaise <= 0) {
        d.notices.append({QStringLiteral("For Mix payment, Current Paid Amount must be greater than 0."), NoticeKind::warning});
        d.focus = PaymentFocus::PaidFieldSelected;
        return d;
    }
    d.ok = true;
    d.paidAmt = fmtMoney(paidPaise);
    d.pendingAmt = fmtMoney(pendingPaise);
    d.advanceAmt = fmtMoney(advancePaise);
    d.mop = mode.value_or(QString());
    return d;
}

// ---------------------------------------------------------------------------

namespace BillNumber {
// The year runs from April to March: 31 March 2025 gives "2024-25" and 1 April 2025 gives
// "2025-26". Dropping the first two digits of the end year expects four-digit years.
QString fiscalYearLabel(const QDate& day) {
    const int y = day.year();
    const int start = day.month() <= 3 ? y - 1 : y;
    return QString::number(start) + QLatin1Char('-') + QString::number(start + 1).mid(2);
}

// Pads without cutting: "7" becomes "0007", while "12345" stays whole.
QString serialPadded(const QString& serial) { return serial.trimmed().rightJustified(4, QLatin1Char('0')); }

QString printed(const QString& branchCode, const QString& fyLabel, const QString& serial) {
    return branchCode + QLatin1Char('/') + fyLabel + QLatin1Char('/') + serialPadded(serial);
}

// A run of other characters becomes one underscore, so "AB/2024-25/0007" gives "AB_2024-25_0007".
// Different texts can therefore end up with the same name.
QString sanitizeFileName(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("unknown");
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_\\-.]+"));
    QString out = text;
    return out.replace(other, QStringLiteral("_"));
}
}  // namespace BillNumber

namespace PaymentText {
QString toDdMmYy(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return t;
    static const QString shown = QStringLiteral("dd-MM-yyyy");
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (dt.isValid()) {
        // A time with a zone is shown as the local day: 2024-05-03T20:00:00Z reads 04-05-2024 at
        // UTC+5:30.
        if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
        return dt.toString(shown);
    }
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) return d.toString(shown);
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})[-/](\\d{2,4})$"));
    const auto m = dmy.match(t);
    if (m.hasMatch()) {
        const int day = m.captured(1).toInt(), month = m.captured(2).toInt();
        int year = m.captured(3).toInt();
        // Only two-digit years are moved into the 2000s, so "24" means 2024.
        if (m.captured(3).size() == 2) year += 2000;
        // Out-of-range days and months run on into the next month or year.
        const QDate rolled = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
        // "31-02-24" starts from 1 January 2024, moves to 1 February, then 30 days on, giving
        // 02-03-2024.
        if (rolled.isValid()) return rolled.toString(shown);
    }
    // Text in no known form is returned trimmed rather than lost.
    return t;
}

QString normalizeQtyStr(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("0");
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    if (integer.match(t).hasMatch()) {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        // Rewriting the number drops a plus sign and leading zeros, so "+007" gives "7". Digits
        // too long for 64 bits fall through to the steps below.
        if (ok) return QString::number(v);
    }
    if (const auto d = JsonText::Decimal::read(t)) {
        if (const auto whole = d->scaled(0)) return QString::number(*whole);
    }
    // Last resort for text with words in it: the first run of digits is taken without its sign, so
    // "Qty 12 of 30" gives "12", and text without digits gives "0".
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = digits.match(t);
    return m.hasMatch() ? m.captured(0) : QStringLiteral("0");
}
}  // namespace PaymentText

}  // namespace app
