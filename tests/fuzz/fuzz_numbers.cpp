// The number readers on any text: they agree with each other, never wrap, and the program's
// bill-line rule gives the same amount or the same refusal as the stand-in server's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printing/core/utils/print_format.h"
#include "shell/json_text.h"
#include "shell/money.h"
#include "values.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The stand-in server's verdict on a line, in the program's terms.
app::Money::Line serverLine(const std::string& quantity, const std::string& rate) {
    using Verdict = app::Money::Line::Verdict;
    const auto qty = standin::parseMicros(quantity);
    if (!qty || *qty <= 0 || *qty % 1'000'000 != 0) return {Verdict::BadQuantity};
    const auto r = standin::parseMicros(rate);
    if (!r) return {Verdict::BadRate};
    const auto amount = standin::lineAmountPaise(*qty, *r);
    if (!amount) return {Verdict::TooLarge};
    return {Verdict::Ok, *amount};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    const auto d = app::JsonText::Decimal::read(text);
    const auto fixed2 = app::JsonText::fixed(text, 2);
    const auto paise = app::Money::parsePaise(text);
    const auto number = app::printfmt::parseDecimal(text);
    check(d.has_value() == fixed2.has_value());
    check(number.has_value() == d.has_value() || (d && d->digits.size() - d->scale > 300));
    if (d) {
        // Paise and the two-decimal text say the same amount.
        if (paise) {
            QString digits = *fixed2;
            digits.remove(QLatin1Char('.'));
            check(digits.toLongLong() == *paise);
        }
        check(!fixed2->startsWith(QStringLiteral("-0.00")) || fixed2->size() > 5);
        (void)app::JsonText::whole(text);
        (void)app::Money::multiply(text, 12345);
        (void)app::Money::multiply(text, -9223372036854775807LL - 1);
        (void)app::JsonText::numberText(text);
    }

    // A bill line: quantity before the first line break, rate after it.
    const std::size_t cut = bytes.find('\n');
    const std::string quantity = cut == std::string::npos ? bytes : bytes.substr(0, cut);
    const std::string rate = cut == std::string::npos ? std::string("10") : bytes.substr(cut + 1);
    const app::Money::Line mine = app::Money::lineAmount(QString::fromUtf8(quantity.data(), qsizetype(quantity.size())),
                                                         QString::fromUtf8(rate.data(), qsizetype(rate.size())));
    // Invalid UTF-8 or a NUL never reaches the server's reader: its form parser refuses them.
    const bool clean = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8() == QByteArray::fromStdString(bytes) &&
                       bytes.find('\0') == std::string::npos;
    if (clean) {
        const app::Money::Line theirs = serverLine(quantity, rate);
        check(mine.verdict == theirs.verdict);
        check(!mine.ok() || mine.paise == theirs.paise);
    }
    check(!mine.ok() || (mine.paise >= 0 && mine.paise <= app::Money::kMaxPaise));
    return 0;
}
