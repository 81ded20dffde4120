#pragma once
#include <QString>
#include <QStringView>
#include <optional>

namespace app {

// Money is held as integer paise; rounding is half away from zero.
class Money {
public:
    // The largest amount this program takes: ₹100,000,000,000.00. Bill
    // lines beyond it are refused, by the server too, so no total wraps.
    static constexpr qint64 kMaxPaise = 10'000'000'000'000;

    // Reads decimal text by the one number rule (JsonText::Decimal: "1500",
    // "5.0", "1,500.00", "-12.345", " 7 ", "1e3") exactly, rounding to paise
    // half away from zero. Nothing for text that is no number or an amount
    // beyond 18 digits of paise.
    static std::optional<qint64> parsePaise(QStringView text);
    // The paise of a double, read through its shortest decimal form so that
    // 1.005 rounds to 1.01 as the text "1.005" would.
    static qint64 fromDouble(double value);
    // "0.00": two decimals, no grouping, "-" for negatives.
    static QString format(qint64 paise);
    static QString formatDouble(double value) { return format(fromDouble(value)); }
    // Whole rupees, half away from zero ("12.5" -> 13).
    static qint64 roundToRupees(qint64 paise);
    // A decimal quantity times a rate in paise, exactly, rounded half away
    // from zero once at the end. Nothing when the quantity is no number or
    // the product does not fit.
    static std::optional<qint64> multiply(QStringView quantity, qint64 ratePaise);

    // A bill line, by the rule the server stores it with: the quantity a
    // whole number of 1 to 999999999, the rate a number of 0 or more below
    // 10^9 with at most 6 decimals, both read by the one number rule (only
    // ASCII blanks around them); the amount their exact product, rounded
    // half away from zero to paise once, refused beyond kMaxPaise.
    struct Line {
        enum class Verdict { Ok, BadQuantity, BadRate, TooLarge };
        Verdict verdict = Verdict::Ok;
        qint64 paise = 0;  // when Ok
        bool ok() const { return verdict == Verdict::Ok; }
    };
    static constexpr qint64 kMaxLineQuantity = 999'999'999;
    static Line lineAmount(QStringView quantity, QStringView rate);
    // "Amount must not exceed 100000000000.00.": the refusal of a line
    // beyond kMaxPaise, the same on this side and the server's.
    static QString tooLargeText();
};

// The rupee formatter: "₹", two decimals and the locale's digit grouping.
// "en_US" (the default) groups by three; "en_IN" groups the last three
// digits, then by two.
class RupeeFormat {
public:
    explicit RupeeFormat(const QString& locale = QStringLiteral("en_US"));
    QString format(double value) const;
    QString formatPaise(qint64 paise) const;

private:
    bool indian_ = false;
};

}  // namespace app
