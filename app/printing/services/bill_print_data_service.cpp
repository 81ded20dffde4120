/*
 * Posts one request for a bill's print data and turns the JSON answer into a BillPrintData or a
 * failure with its text. The fetch deals with time-outs, transport errors and the HTTP status
 * first, so readAnswer sees only bodies of status 200. There the success flag is checked, then the
 * shape of the parts, items and dates, and the remaining fields are filled last. Missing values
 * get defaults, but a part, item or date of the wrong kind fails the whole answer.
 */
#include "printing/services/bill_print_data_service.h"

#include <QDebug>

#include "printing/core/utils/print_format.h"
#include "shell/api_client.h"
#include "shell/safe_net.h"

namespace app {

namespace {

// Shared by all instances and read at the start of each request.
std::chrono::milliseconds gTimeLimit = BillPrintDataService::kTimeLimit;

using Result = Outcome<BillPrintData>;

Result decodeFailure(const QString& detail) { return Result::failure(QStringLiteral("Invalid bill print data: ") + detail); }

// The answer's part `key`: an object, or an empty one when absent or null.
std::optional<JsonValue> objectPart(const JsonValue& answer, const QString& key) {
    // Absent and null give an empty object, so later lookups simply fall back to their defaults;
    // an empty optional means the part has the wrong kind.
    const std::optional<JsonValue> v = answer.find(key);
    if (!v || v->isNull()) return JsonValue::object();
    if (!v->isObject()) return std::nullopt;
    return *v;
}

// The fallback stands in for an absent or null field only; an empty string in the answer stays
// empty.
QString text(const JsonValue& part, const QString& key, const QString& fallback) {
    const std::optional<JsonValue> v = part.find(key);
    return (!v || v->isNull()) ? fallback : v->textForm();
}

// Text that is not a number counts as 0 and does not fail the answer, unlike a bad date.
double number(const JsonValue& part, const QString& key) {
    const std::optional<JsonValue> v = part.find(key);
    if (!v || v->isNull()) return 0;
    if (v->isNumber()) return v->toDouble();
    return printfmt::parseDecimal(v->textForm()).value_or(0);
}

// A date field: absent, null or a string; false when it is another kind.
bool dateText(const JsonValue& part, const QString& key, QString* out) {
    const std::optional<JsonValue> v = part.find(key);
    if (!v || v->isNull()) {
        out->clear();
        return true;
    }
    // Here the output is left untouched, so callers must not use it after false.
    if (!v->isString()) return false;
    *out = v->stringValue();
    return true;
}

}  // namespace

// Stores the limit as given; a test has to set kTimeLimit again itself.
void BillPrintDataService::setTimeLimitForTesting(std::chrono::milliseconds limit) { gTimeLimit = limit; }

// The parameters are taken by value because billId and billNo are used again after the co_await,
// when a caller's own strings might be gone.
QCoro::Task<Outcome<BillPrintData>> BillPrintDataService::fetchBillPrintData(QString billId, QString billNo,
                                                                            QString billType, QString branchCode) {
    const FormFields fields{{QStringLiteral("billType"), billType},
                            {QStringLiteral("bill_id"), billId},
                            {QStringLiteral("billNo"), billNo},
                            {QStringLiteral("branch_code"), branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(baseAddress + kPrintDataPath, fields, gTimeLimit);
    // Tested before the general case so that a time-out gets its own text.
    if (r.failure == ApiFailure::Timeout) co_return Result::failure(SafeNet::kTimeoutText);
    if (!r.answered()) co_return Result::failure(r.errorText.isEmpty() ? SafeNet::kOtherText : r.errorText);
    if (r.status != 200) {
        // The body of an error page may carry server internals: log a little, show none.
        qDebug().noquote() << "Bill print data: HTTP" << r.status << QString::fromUtf8(r.body.left(200));
        co_return Result::failure(QStringLiteral("HTTP %1: Server error").arg(r.status));
    }
    co_return readAnswer(r.body, billId, billNo);
}

Outcome<BillPrintData> BillPrintDataService::readAnswer(const QByteArray& body, const QString& billId,
                                                        const QString& billNo) {
    QString error;
    const auto answer = JsonValue::parse(body, &error);
    if (!answer) {
        // The parser's text quotes the body; the user sees a fixed text, the log a short excerpt.
        qDebug().noquote() << "Bill print data is not JSON:" << error.left(200);
        return decodeFailure(QStringLiteral("the answer is not JSON"));
    }
    if (!answer->isObject()) return decodeFailure(QStringLiteral("the answer is not an object"));

    const std::optional<JsonValue> success = answer->find(QStringLiteral("success"));
    // A missing flag counts as failure too, and this comes before the shape checks, so a refusal
    // reaches the user with the server's message.
    if (!success || !success->isTrue()) {
        const std::optional<JsonValue> message = answer->find(QStringLiteral("message"));
        return Result::failure((!message || message->isNull()) ? kDefaultFailure : message->textForm());
    }

    std::optional<JsonValue> parts[4];
    const QString names[4] = {QStringLiteral("shop"), QStringLiteral("bill"), QStringLiteral("client"), QStringLiteral("totals")};
    // All four parts are checked before any is used, so the references below can be taken without
    // further tests. Their indexes follow the order of names.
    for (int i = 0; i < 4; ++i) {
        parts[i] = objectPart(*answer, names[i]);
        if (!parts[i]) return decodeFailure(QStringLiteral("\"%1\" is not an object").arg(names[i]));
    }
    const JsonValue& shop = *parts[0];
    const JsonValue& bill = *parts[1];
    const JsonValue& client = *parts[2];
    const JsonValue& totals = *parts[3];

    BillPrintData d;
    const std::optional<JsonValue> items = answer->find(QStringLiteral("items"));
    if (items && !items->isNull()) {
        if (!items->isArray()) return decodeFailure(QStringLiteral("\"items\" is not a list"));
        // One bad entry fails the whole bill, so it is not printed with a row missing. Items stay
        // JSON here; the renderers pick out their fields.
        for (const JsonValue& item : items->elements()) {
            if (!item.isObject()) return decodeFailure(QStringLiteral("an item is not an object"));
            d.items << item;
        }
    }

    // The raw dates are kept apart because they still have to be parsed, while the two display
    // texts go straight into the result.
    QString billDate, deliveryDate;
    if (!dateText(bill, QStringLiteral("billDate"), &billDate))
        return decodeFailure(QStringLiteral("\"billDate\" is not text"));
    if (!dateText(bill, QStringLiteral("deliveryDate"), &deliveryDate))
        return decodeFailure(QStringLiteral("\"deliveryDate\" is not text"));
    if (!dateText(bill, QStringLiteral("billDateDisplay"), &d.billDateDisplay))
        return decodeFailure(QStringLiteral("\"billDateDisplay\" is not text"));
    if (!dateText(bill, QStringLiteral("deliveryDateDisplay"), &d.deliveryDateDisplay))
        return decodeFailure(QStringLiteral("\"deliveryDateDisplay\" is not text"));
    // A bill without a date gets this machine's current time; a date that is present but
    // unreadable fails instead.
    if (billDate.isEmpty()) {
        d.billDate = QDateTime::currentDateTime();
    } else {
        const auto parsed = printfmt::parseIsoDateTime(billDate);
        if (!parsed) return decodeFailure(QStringLiteral("invalid bill date: ") + billDate);
        d.billDate = *parsed;
    }
    // Only checked: the printed delivery date is the server's display text.
    if (!deliveryDate.isEmpty() && !printfmt::parseIsoDateTime(deliveryDate))
        return decodeFailure(QStringLiteral("invalid delivery date: ") + deliveryDate);

    // Where the answer leaves out the id or number, the one asked for is used.
    d.billId = text(bill, QStringLiteral("bill_id"), billId);
    d.billNo = text(bill, QStringLiteral("billNo"), billNo);
    d.billTitle = text(*answer, QStringLiteral("billTitle"), QStringLiteral("Dryclean Bill"));
    d.shopName = text(shop, QStringLiteral("name"), {});
    d.shopAddress = text(shop, QStringLiteral("address"), {});
    d.shopArea = text(shop, QStringLiteral("area"), {});
    d.shopCity = text(shop, QStringLiteral("city"), {});
    d.shopContact = text(shop, QStringLiteral("contact"), {});
    // "NA" is not blank, so the receipt prints it when the field is absent or null; an empty
    // string leaves the GSTIN line out.
    d.shopGstNo = text(shop, QStringLiteral("gstNo"), QStringLiteral("NA"));
    d.clientName = text(client, QStringLiteral("name"), {});
    d.clientMobile = text(client, QStringLiteral("mobile"), {});
    d.billAmt = number(totals, QStringLiteral("billAmt"));
    d.gstRate = number(totals, QStringLiteral("gstRate"));
    d.gstAmt = number(totals, QStringLiteral("gstAmt"));
    d.grandAmt = number(totals, QStringLiteral("grandAmt"));
    // These two come from the client part, not from the totals.
    d.pendingAmt = number(client, QStringLiteral("pendingAmt"));
    d.advanceAmt = number(client, QStringLiteral("advanceAmt"));
    return Result::success(std::move(d));
}

}  // namespace app
