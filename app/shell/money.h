#pragma once
#include <QString>
#include <optional>

namespace app {

// Money is held as integer paise; rounding is half away from zero.
class Money {
public:
    // Reads decimal text ("1500", "5.0", "1,500.00", "-12.345", " 7 ") exactly,
    // rounding to paise half away from zero. Nothing for text that is no number.
    static std::optional<qint64> parsePaise(const QString& text);
    // The paise of a double, read through its shortest decimal form so that
    // 1.005 rounds to 1.01 as the text "1.005" would.
    static qint64 fromDouble(double value);
    // "0.00": two decimals, no grouping, "-" for negatives.
    static QString format(qint64 paise);
    static QString formatDouble(double value) { return format(fromDouble(value)); }
    // Whole rupees, half away from zero ("12.5" -> 13).
    static qint64 roundToRupees(qint64 paise);
    // Multiplies a decimal quantity by a rate in paise, half away from zero.
    static std::optional<qint64> multiply(const QString& quantity, qint64 ratePaise);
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
