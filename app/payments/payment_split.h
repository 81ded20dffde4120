#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "shell/notices.h"

namespace app {

// The payment modes and their groups.
namespace PaymentMode {
inline const QString kCash = QStringLiteral("Cash");
inline const QString kOnline = QStringLiteral("Online");
inline const QString kCard = QStringLiteral("Card");
inline const QString kCheque = QStringLiteral("Cheque");
inline const QString kFromAdvance = QStringLiteral("From Advance");
inline const QString kMix = QStringLiteral("Mix");
inline const QString kUnpaid = QStringLiteral("Unpaid");
// The seven, in the order of the mode sheet.
const QStringList& all();
// Cash, Online, Card, Cheque: the modes that take money now.
const QStringList& direct();
bool isDirect(const std::optional<QString>& mode);
// "From Advance" and "Mix": the modes that spend the client's advance.
bool isAdvance(const std::optional<QString>& mode);
// The glyph of a mode's tile in the mode sheet ("" for another text).
QString icon(const QString& mode);
}  // namespace PaymentMode

// Where the focus goes after a payment step.
enum class PaymentFocus {
    Unchanged,
    ModeButton,
    PaidField,          // "Current Paid Amount"
    PaidFieldSelected,  // the same, its text selected
    DeliverButton,
};

struct PaymentNotice {
    QString text;
    NoticeKind kind = NoticeKind::help;
    bool operator==(const PaymentNotice&) const = default;
};

// The split of a bill's payment into what is payable now, the client's new
// dues and the client's new advance; the choice of a payment mode; and the
// checks made just before a delivery is sent. Widget-free: a screen feeds it
// the field texts and shows what it answers (the amounts to write, the
// notices to show, where the focus goes).
//
// Amounts are held in paise (rounded half away from zero when read), so the
// comparisons against the advance need no tolerance: a grand total that
// rounds to the advance is covered by it.
class PaymentSplit {
public:
    struct Variant {
        // The amounts sent at delivery: a negative one counts as 0 (the bill
        // payment tab), or goes as it stands (the link screen).
        bool clampNegativesAtDelivery = true;
        // A bill load clears the chosen mode (the tab), or keeps it (the link screen).
        bool loadClearsMode = true;
        // A booking without a bill: "Unpaid" and "From Advance" have splits
        // of their own (calculateValues), a load keeps the mode and the paid
        // amount, every accepted choice but "Mix" recomputes, and the texts
        // speak of a booking.
        bool noBill = false;
    };
    static Variant noBillVariant() { return {true, false, true}; }
    // The minimum time between two cover hints.
    static constexpr qint64 kHintGapMs = 1500;

    PaymentSplit();
    explicit PaymentSplit(Variant variant, std::function<qint64()> clock = {});

    // The field texts. The first three are the bill's, written at load as
    // received; the rest are written by the split in "0.00" form.
    QString grand, previousPending, advance;
    QString payable, paid, currentPending, currentAdvance;
    std::optional<QString> mode;
    bool loaded = false;

    // Empties every amount and the mode; no bill is loaded.
    void clear();
    // A bill's figures: paid "0.00", the rest split as for a fresh bill.
    void load(const QString& grandText, const QString& pendingText, const QString& advanceText);
    // A booking's figures (the no-bill variant): the mode and the paid amount
    // stay as they are, and the split runs for the mode in force.
    QList<PaymentNotice> loadBooking(const QString& payableText, const QString& pendingText, const QString& advanceText);
    // The no-bill split for the mode in force: "Unpaid" owes the whole of
    // payable + dues (also before a load) and keeps the advance; "From
    // Advance" sets the advance against it; any other mode, or none, is
    // calculate().
    QList<PaymentNotice> calculateValues();

    // The split, rewriting payable, current pending and current advance (and
    // paid where it must be reset). Nothing without a bill, in mode
    // "Unpaid", or while the split itself rewrites the paid amount.
    QList<PaymentNotice> calculate();
    // The paid amount as typed, then the split.
    QList<PaymentNotice> setPaid(const QString& text);

    bool advanceCoversTotal() const;
    // The throttled hint that the advance already pays the bill (empty
    // within kHintGapMs of the last one shown).
    QList<PaymentNotice> coverHint();
    // The paid amount takes typing except in mode "From Advance".
    bool paidEditable() const { return mode != PaymentMode::kFromAdvance; }

    // A mode picked in the sheet (none: the sheet closed without a choice).
    struct Choice {
        bool accepted = false;
        QList<PaymentNotice> notices;
        PaymentFocus focus = PaymentFocus::Unchanged;
    };
    Choice choose(const std::optional<QString>& picked);

    // The payment checks at delivery, in order; on success the amounts sent.
    struct Delivery {
        bool ok = false;
        QList<PaymentNotice> notices;
        PaymentFocus focus = PaymentFocus::Unchanged;
        QString paidAmt, pendingAmt, advanceAmt, mop;
    };
    Delivery checkDelivery();
    // The no-bill screen's payment checks, after its own checks and the
    // split: "Online" and "Card" need a paid amount, "Mix" too; "Cash" and
    // "Cheque" may leave it all pending. Negative amounts count as 0.
    Delivery checkNoBillPayment() const;

    // Money text: "," dropped, blanks trimmed, then read exactly to paise
    // (half away from zero); anything that is no number reads as 0.
    static qint64 parseMoney(const QString& text);
    // "0.00": two decimals, no grouping, "-" for a negative amount.
    static QString fmtMoney(qint64 paise);

    // Texts of the payment notices.
    static QString coverHintText();
    static QString noBillCoverHintText();

private:
    void writeSplit(qint64 due, qint64 paidPaise);

    Variant variant_;
    std::function<qint64()> clock_;
    bool guard_ = false;
    std::optional<qint64> lastHintMs_;  // none until the first hint
};

// The bill number parts the payment screens work with.
namespace BillNumber {
// "2025-26" for a day from April 2025 to March 2026.
QString fiscalYearLabel(const QDate& day);
// The serial trimmed, left-padded with "0" to four characters (a longer one stays whole).
QString serialPadded(const QString& serial);
// branch "/" label "/" padded serial.
QString printed(const QString& branchCode, const QString& fyLabel, const QString& serial);
// A file name part: empty gives "unknown", every run of characters other
// than letters, digits, "_", "-" and "." one "_".
QString sanitizeFileName(const QString& text);
}  // namespace BillNumber

// Texts of the payment screens read from a bill's answer.
namespace PaymentText {
// A date shown as "dd-MM-yyyy": a date or date-time with the year first, or
// day, month and year ("3/4/25"; out-of-range days and months roll over);
// empty stays empty; anything else is shown trimmed, as it stands.
QString toDdMmYy(const QString& text);
// A quantity as whole-number text: "" gives "0", an integer itself, a
// decimal rounded half away from zero, else the first run of digits, else "0".
QString normalizeQtyStr(const QString& text);
}  // namespace PaymentText

}  // namespace app
