// The booking detail's state: the load and its readers, the rules applied
// to the loaded booking, the status and bill requests.
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/money.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"
#include "tracking/booking_detail_screen.h"
#include "tracking/detail_kit.h"
#include "tracking/handover_check.h"
#include "tracking/status_rules.h"
#include "shell/theme.h"
#include "ui/work_status_colour.h"

namespace app {

using namespace std::chrono_literals;
using detailkit::kException;

namespace {

// Shared by the whole process and not tied to one screen. Zero, the starting value, leaves the
// usual limits in force.
std::chrono::milliseconds gLimitOverride{0};
// Gives the override in place of the caller's own limit when it is above zero, so one setting
// shortens the 20 s and 25 s requests alike. It is read again at each call, so a change reaches
// requests built after it and not those already waiting.
std::chrono::milliseconds limit(std::chrono::milliseconds usual) {
    return gLimitOverride.count() > 0 ? gLimitOverride : usual;
}

// A record that was not loaded and a key that is absent both give none, while a key present with
// empty text gives that empty text. Callers that try a second key on none therefore stop at a
// blank first one.
std::optional<QString> valueOf(const std::optional<BookingRecord>& r, const QString& key) {
    if (!r) return std::nullopt;
    const auto it = r->constFind(key);
    if (it == r->constEnd()) return std::nullopt;
    return *it;
}

// Flattens a JSON object to key and text. Members without a value are dropped, so a later lookup
// finds the key absent and the caller's fallback applies, instead of an empty text standing in for
// it.
BookingRecord recordOf(const RawJson& object) {
    BookingRecord out;
    for (const auto& m : object.members())
        if (!m.value.isNone()) out.insert(m.key, m.value.text());
    return out;
}

// The texts that stand for no record when a field holds JSON inside a string. With "{}" among
// them, such a string gives none in _mapOrFirst, whereas a real empty object there gives an empty
// record.
bool blankish(const QString& t) {
    const QString l = t.trimmed().toLower();
    return l.isEmpty() || l == QLatin1String("[]") || l == QLatin1String("{}") || l == QLatin1String("null");
}

// The booking answer's refusal: `message` and `error`, the non-empty ones.
QString loadRefusal(const RawJson& a) {
    // Collected in this order so the message leads: a message "Denied" with an error "Expired"
    // gives "Denied - Expired", and either one alone is shown without the dash.
    QStringList parts;
    for (const char16_t* key : {u"message", u"error"}) {
        const QString t = a.value(key).text();
        if (!t.isEmpty()) parts << t;
    }
    return parts.isEmpty() ? QStringLiteral("Failed to load") : parts.join(QStringLiteral(" - "));
}

// The fallback is used when `message` has no value. A message present but empty is returned as it
// is, unlike in loadRefusal, which passes over empty texts.
QString messageOr(const RawJson& a, const QString& fallback) {
    const RawJson m = a.value(u"message");
    return m.isNone() ? fallback : m.text();
}

// Money from the server written with two decimals ("0.00" when unreadable).
QString twoDecimals(const QString& text) { return JsonText::fixed(text.trimmed(), 2).value_or(QStringLiteral("0.00")); }

}  // namespace

// Sets the shared override, so it affects each state object in the process until it is set again;
// zero brings the usual limits back.
void BookingDetailScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimitOverride = l; }

// The screen is also the QObject parent, so this state is destroyed with it. That can happen while
// a coroutine below is waiting, which is why they hold a QPointer to themselves and test it after
// each wait before touching a member.
BookingDetailScreenState::BookingDetailScreenState(QWidget* screen, Args args)
    : QObject(screen), screen_(screen), args_(std::move(args)) {}

void BookingDetailScreenState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

// ---- Readers ----------------------------------------------------------------------

std::optional<RawJson> BookingDetailScreenState::_decodeAsMap(const QByteArray& body) {
    // None means the body was not JSON. Other shapes are reduced to an object: in [1,
    // {"status":"ok"}] the second element is taken, and a bare 5 or an array without objects
    // becomes {}, which _safeStatusOk then reads as a refusal without a message.
    auto json = RawJson::parse(body);
    if (!json) return std::nullopt;
    if (json->isObject()) return json;
    if (json->isArray())
        for (const RawJson& e : json->elements())
            if (e.isObject()) return e;
    return RawJson::parse("{}");
}

// Success can be told in two fields, and either is enough: a `status` that does not pass still
// lets `success` decide. `status` is also matched as text in any letter case, so "OK" passes;
// `success` has to satisfy isTrue() itself.
bool BookingDetailScreenState::_safeStatusOk(const RawJson& a) {
    const RawJson status = a.value(u"status");
    if (status.isTrue()) return true;
    const QString s = status.text().toLower();
    if (s == QLatin1String("success") || s == QLatin1String("ok") || s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    return a.value(u"success").isTrue();
}

// Reads one record from a field that may come as an object, as a list, or as a string holding
// either. The string form is parsed and handed back to this same function, so
// "[{\"status\":\"pending\"}]" gives the record with status pending. Numbers, booleans and text
// that does not parse give none.
std::optional<BookingRecord> BookingDetailScreenState::_mapOrFirst(const RawJson& v) {
    if (v.isObject()) return recordOf(v);
    if (v.isArray()) {
        // Just the first element counts: [5, {...}] gives none, although _decodeAsMap would pass
        // over the 5 and take the object.
        const RawJson first = v.at(0);
        if (first.isObject()) return recordOf(first);
        return std::nullopt;
    }
    if (v.isString()) {
        const QString t = v.text().trimmed();
        // Tested before parsing, so a quoted "{}" ends here as none and does not become an empty
        // record.
        if (blankish(t)) return std::nullopt;
        const auto inner = RawJson::parse(t.toUtf8());
        if (!inner) return std::nullopt;
        return _mapOrFirst(*inner);
    }
    return std::nullopt;
}

// The list counterpart of _mapOrFirst: elements that are not objects are dropped, a lone object
// becomes a list of one, and a string is parsed and read again by the same rules. Unreadable input
// gives an empty list, so callers can loop over the result without a check.
QList<BookingRecord> BookingDetailScreenState::_listOfMaps(const RawJson& v) {
    QList<BookingRecord> out;
    if (v.isArray()) {
        for (const RawJson& e : v.elements())
            if (e.isObject()) out << recordOf(e);
    } else if (v.isObject()) {
        out << recordOf(v);
    } else if (v.isString()) {
        const QString t = v.text().trimmed();
        const QString l = t.toLower();
        if (l.isEmpty() || l == QLatin1String("[]") || l == QLatin1String("null")) return out;
        if (const auto inner = RawJson::parse(t.toUtf8())) return _listOfMaps(*inner);
    }
    return out;
}

// Missing, blank, "null" and unreadable values give 0, so a caller cannot tell them from a written
// zero. The quantity sums and itemHasUpdate depend on this to count an absent field as no pieces.
qint64 BookingDetailScreenState::_toInt(const std::optional<QString>& value) {
    // A whole number written with a point ("5.0") is that number; a fraction is cut toward zero.
    if (!value) return 0;
    const QString t = value->trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return 0;
    return JsonText::whole(t).value_or(0);
}

// ---- What the loaded booking says -------------------------------------------------

QString BookingDetailScreenState::statusText() const {
    // The default applies when there is no booking or no status field; a status present but empty
    // is returned empty. Compare rawStatus, which has no default.
    return valueOf(_booking, QStringLiteral("status")).value_or(BookingStatus::kPending);
}

namespace {
// Lower case for comparing, and empty when nothing is loaded. The button rules below use this and
// not statusText(), whose default would make a booking that has not loaded yet look pending and
// offer accept and reject.
QString rawStatus(const std::optional<BookingRecord>& b) { return valueOf(b, QStringLiteral("status")).value_or(QString()).toLower(); }
}  // namespace

bool BookingDetailScreenState::_showAcceptReject() const { return rawStatus(_booking) == QLatin1String("pending"); }
// The statuses from acceptance up to the finished work. Pending is served by accept and reject,
// and delivered, rejected and void have no further progress to offer.
bool BookingDetailScreenState::_showProgressControls() const {
    const QString s = rawStatus(_booking);
    return s == QLatin1String("approved") || s == QLatin1String("picked") || s == QLatin1String("in process") ||
           s == QLatin1String("workdone");
}
bool BookingDetailScreenState::_isDelivered() const { return rawStatus(_booking) == QLatin1String("delivered"); }
bool BookingDetailScreenState::_isRejected() const { return rawStatus(_booking) == QLatin1String("rejected"); }
bool BookingDetailScreenState::_isVoided() const { return rawStatus(_booking) == QLatin1String("void"); }

bool BookingDetailScreenState::_billingYes() const {
    return BookingStatus::billingYes(valueOf(_booking, QStringLiteral("billing_required")).value_or(QString()));
}

// The number on the loaded bill wins over the booking's own fields. Those are tried in the listed
// order, and blank or "null" texts are passed over: bill_no "null" with billNo "A-12" gives
// "A-12". A none here leaves _updateBillStatus without a way to read the bill back.
std::optional<QString> BookingDetailScreenState::_billNo() const {
    const QString fromBill = valueOf(_billing, QStringLiteral("bill_no")).value_or(QString()).trimmed();
    if (!fromBill.isEmpty()) return fromBill;
    for (const char* key : {"bill_no", "billNo", "billno", "bill_number", "bill_print_no"}) {
        const QString t = valueOf(_booking, QString::fromLatin1(key)).value_or(QString()).trimmed();
        if (!t.isEmpty() && t.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0) return t;
    }
    return std::nullopt;
}

// Unlike _billNo, the first field that is not blank decides. With bill_id "0" and billId "55" the
// answer is none, because the zero is taken as saying there is no bill. The Workdone and void
// steps then skip the bill and move the booking alone.
std::optional<QString> BookingDetailScreenState::_billId() const {
    for (const char* key : {"bill_id", "billId", "billid", "billing_id"}) {
        const QString t = valueOf(_booking, QString::fromLatin1(key)).value_or(QString()).trimmed();
        if (t.isEmpty()) continue;
        if (t == QLatin1String("0") || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return std::nullopt;
        return t;
    }
    return std::nullopt;
}

// Matches on a part of the text, and the order of the tests settles mixed names: "Wash & Press" is
// washing because wash is looked for first. Text that matches nothing comes back trimmed and in
// lower case, so callers have to cope with names outside the four.
QString BookingDetailScreenState::_normalizeService(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t.contains(QLatin1String("wash"))) return QStringLiteral("washing");
    if (t.contains(QLatin1String("dry"))) return QStringLiteral("dry clean");
    if (t.contains(QLatin1String("press"))) return QStringLiteral("press");
    if (t.contains(QLatin1String("other"))) return QStringLiteral("other");
    return t;
}

// Narrows a service to three known names, and the rest, blank and "other" included, to "Other"
// with a capital. The three are in lower case, so comparisons with the result must use exactly
// these spellings.
QString BookingDetailScreenState::_normalizeType(const QString& text) {
    const QString s = _normalizeService(text);
    if (s == QLatin1String("washing") || s == QLatin1String("dry clean") || s == QLatin1String("press")) return s;
    return QStringLiteral("Other");
}

// Gathers the booking's own fields first and the items' fields after them, then takes the first
// that normalizes to something. An unknown name also ends the search: "Carpet" on the booking
// gives "carpet" even when an item says press, and _billTypeLabel then turns it into "Washing".
QString BookingDetailScreenState::_detectServiceType() const {
    QStringList candidates;
    for (const char* key : {"server_type", "service_type", "booking_type", "type"}) {
        const QString t = valueOf(_booking, QString::fromLatin1(key)).value_or(QString());
        if (!t.trimmed().isEmpty()) candidates << t;
    }
    for (const BookingRecord& item : _items) {
        // The next key is tried when the one before it is absent, not when it is blank, so an item
        // with an empty service_type adds no candidate even if its `type` is filled.
        std::optional<QString> t = valueOf(item, QStringLiteral("service_type"));
        if (!t) t = valueOf(item, QStringLiteral("type"));
        if (!t) t = valueOf(item, QStringLiteral("server_type"));
        if (t && !t->isEmpty()) candidates << *t;
    }
    for (const QString& c : candidates) {
        const QString s = _normalizeService(c);
        // An item's text made of spaces passes the isEmpty() test above but normalizes to nothing,
        // and is dropped here.
        if (!s.isEmpty()) return s;
    }
    return QStringLiteral("washing");
}

// Differs from _normalizeService in two ways: "iron" counts as Press, and unknown text gives an
// empty string, which tells the caller to fall back to what the booking says.
QString BookingDetailScreenState::_normalizeBillTypeLabel(const std::optional<QString>& text) {
    const QString t = text.value_or(QString()).toLower();
    if (t.contains(QLatin1String("wash"))) return QStringLiteral("Washing");
    if (t.contains(QLatin1String("dry"))) return QStringLiteral("Dry Clean");
    if (t.contains(QLatin1String("press")) || t.contains(QLatin1String("iron"))) return QStringLiteral("Press");
    if (t.contains(QLatin1String("other"))) return QStringLiteral("Other");
    return QString();
}

// Turns the detected service into the label used for bills. "Washing" covers an unknown service as
// well, so the result is never empty and can serve as the last fallback for callers.
QString BookingDetailScreenState::_billTypeLabel() const {
    const QString s = _detectServiceType();
    if (s == QLatin1String("dry clean")) return QStringLiteral("Dry Clean");
    if (s == QLatin1String("press")) return QStringLiteral("Press");
    if (s == QLatin1String("other")) return QStringLiteral("Other");
    return QStringLiteral("Washing");
}

namespace {
// The second spelling is tried when the first is absent; an empty bill_type is returned as it is.
std::optional<QString> billingKind(const std::optional<BookingRecord>& billing) {
    auto t = valueOf(billing, QStringLiteral("bill_type"));
    if (!t) t = valueOf(billing, QStringLiteral("billType"));
    return t;
}
}  // namespace

// The bill's own type outranks the one worked out from the booking: bill_type "Ironing" shows
// "Press" even if the booking says washing.
QString BookingDetailScreenState::billKindLabel() const {
    const QString fromBill = _normalizeBillTypeLabel(billingKind(_billing));
    return fromBill.isEmpty() ? _billTypeLabel() : fromBill;
}

// Bills are looked up by the type's exact text, and Dry Clean is asked for under two spellings;
// other labels have just their own.
QStringList BookingDetailScreenState::_variantsForBillType(const QString& label) {
    if (label == QLatin1String("Dry Clean")) return {QStringLiteral("Dry Clean"), QStringLiteral("Dryclean")};
    return {label};
}

// The types to ask the server for, likeliest first: the loaded bill's, then the booking's. A Dry
// Clean bill on a washing booking gives "Dry Clean", "Dryclean", "Washing". The list is never
// empty, since the booking's label is always added, and the check for repeats saves asking twice
// when both sources agree.
QStringList BookingDetailScreenState::_candidateBillTypesForApi() const {
    QStringList out;
    auto add = [&out](const QString& label) {
        for (const QString& v : _variantsForBillType(label))
            if (!out.contains(v)) out << v;
    };
    const QString fromBill = _normalizeBillTypeLabel(billingKind(_billing).value_or(QString()).trimmed());
    if (!fromBill.isEmpty()) add(fromBill);
    add(_billTypeLabel());
    return out;
}

// The client's record is searched before the booking, each in the listed order. Blank, "null" and
// "0" are skipped. The text comes back trimmed but with its punctuation; _normalizeMobileDigits
// removes that.
std::optional<QString> BookingDetailScreenState::_firstAvailableClientMobileRaw() const {
    QList<std::optional<QString>> candidates;
    for (const char* key : {"c_mobileno1", "c_mobileno2", "c_mobileno", "c_mobile", "c_phone", "phone"})
        candidates << valueOf(_client, QString::fromLatin1(key));
    for (const char* key : {"mobile", "c_mobileno1", "customer_mobile", "cust_mobile"})
        candidates << valueOf(_booking, QString::fromLatin1(key));
    for (const auto& c : candidates) {
        const QString t = c.value_or(QString()).trimmed();
        if (!t.isEmpty() && t.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0 && t != QLatin1String("0"))
            return t;
    }
    return std::nullopt;
}

// Keeps the digits 0 to 9 and drops the rest: "+12 34-56" gives "123456". The explicit range
// leaves out digits of other scripts, which QChar::isDigit would let through. Text without a digit
// gives none and not an empty number.
std::optional<QString> BookingDetailScreenState::_normalizeMobileDigits(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString digits;
    for (QChar c : *text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    if (digits.isEmpty()) return std::nullopt;
    return digits;
}

// Gives a reason just for a void booking, so one left in the record under another status stays
// hidden. The booking's reason comes first and the loaded bill's second; blank text counts as no
// reason.
std::optional<QString> BookingDetailScreenState::voidReasonShown() const {
    if (statusText().toLower() != QLatin1String("void")) return std::nullopt;
    QString reason = valueOf(_booking, QStringLiteral("void_reason")).value_or(QString());
    if (reason.trimmed().isEmpty()) {
        auto fromBill = valueOf(_billing, QStringLiteral("void_reason"));
        // void_note is tried when the bill has no void_reason at all; a blank one is not replaced.
        if (!fromBill) fromBill = valueOf(_billing, QStringLiteral("void_note"));
        reason = fromBill.value_or(QString());
    }
    reason = reason.trimmed();
    if (reason.isEmpty()) return std::nullopt;
    return reason;
}

namespace {
// The items' quantities read as whole numbers, the unreadable ones skipped.
qint64 itemsQuantity(const QList<BookingRecord>& items) {
    qint64 sum = 0;
    for (const BookingRecord& item : items)
        if (const auto q = JsonText::whole(item.value(QStringLiteral("quantity")).trimmed())) sum += *q;
    return sum;
}
}  // namespace

// A sum below 1 gives none, so the caller can tell "nothing to propose" from a real quantity.
// Items with "2", "x" and "3" propose 5.
std::optional<qint64> BookingDetailScreenState::proposedNoBillQuantity() const {
    const qint64 sum = itemsQuantity(_items);
    if (sum < 1) return std::nullopt;
    return sum;
}

// A readable quantity on the booking is used even when it is 0; the items are added up when that
// field is missing or unreadable. An empty quantity with items of 2 and 3 gives 5.
qint64 BookingDetailScreenState::deliveryQuantity() const {
    if (const auto q = JsonText::whole(valueOf(_booking, QStringLiteral("quantity")).value_or(QString()).trimmed())) return *q;
    const qint64 sum = itemsQuantity(_items);
    return sum < 1 ? 0 : sum;
}

// The amount is parsed as whole hundredths and divided once at the end, so 12550 gives 125.5. A
// missing or unreadable amount gives 0.0, which looks the same as a true zero.
double BookingDetailScreenState::deliveryPayable() const {
    const auto paise = Money::parsePaise(valueOf(_booking, QStringLiteral("payable_amt")).value_or(QString()).trimmed());
    return paise ? double(*paise) / 100.0 : 0.0;
}

// True when at least one piece of the item is still to be handed over. A quantity of 5 with
// deliv_qty 3 leaves 2 and is true; 5 of 5 leaves 0 and is false. A missing deliv_qty reads as 0,
// so the item counts as untouched.
bool BookingDetailScreenState::itemHasUpdate(const BookingRecord& item) const {
    const QString s = statusKey();
    if (s != QLatin1String("delivered") && s != QLatin1String("26")) return false;
    return _toInt(valueOf(item, QStringLiteral("quantity"))) - _toInt(valueOf(item, QStringLiteral("deliv_qty"))) >= 1;
}

// Goes through _normalizeType, so the service may come in any spelling that function knows.
// "Other" and unknown services take the last colour; _serviceIcon below has the same order and the
// same fallback, and the two should stay in step.
QRgb BookingDetailScreenState::_typeColor(const QString& service) {
    const QString t = _normalizeType(service);
    if (t == QLatin1String("washing")) return theme::kPurple.rgba();
    if (t == QLatin1String("dry clean")) return theme::kGreen.rgba();
    if (t == QLatin1String("press")) return theme::kAmber.rgba();
    return theme::kBlue.rgba();
}

QString BookingDetailScreenState::_serviceIcon(const QString& service) {
    const QString t = _normalizeType(service);
    if (t == QLatin1String("washing")) return QStringLiteral("🧺");
    if (t == QLatin1String("dry clean")) return QStringLiteral("👔");
    if (t == QLatin1String("press")) return QStringLiteral("♨");
    return QStringLiteral("🛠");
}

QRgb BookingDetailScreenState::_bookingWorkStatusColor(const QString& status) {
    return workStatusColour(status.toLower()).rgba();
}

// A rank of -1 gives an empty bar. Otherwise rank 0 gives 0.2 and rank 4 gives 1.0, so the first
// step already shows some progress. The divisor has to follow the number of ranks if that changes.
double BookingDetailScreenState::_progressPercent(const QString& status) {
    const int r = BookingStatus::rank(status);
    return r == -1 ? 0.0 : (r + 1) / 5.0;
}

// Tries several readings from strict to loose, each one when those before it failed. Missing or
// empty text gives "-", and text no reading accepts is returned as it was written, so the user
// still sees what the server sent.
QString BookingDetailScreenState::_fmtDate(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return QStringLiteral("-");
    const QString t = text->trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        // Built as local midnight, so the conversion further down leaves it alone and a plain date
        // cannot slip to the day before or after.
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) {
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Relabels the clock reading as UTC without shifting it; the next conversion then moves it
        // to local time.
        if (dt.isValid()) dt.setTimeSpec(Qt::UTC);
    }
    if (!dt.isValid()) return *text;
    // Converted before the time is cut off, because the day itself can change: 20:00 UTC on the
    // 5th is 01:30 on the 6th at UTC+5:30.
    if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
    // A fixed English locale keeps month names the same whatever language the system uses.
    return QLocale(QLocale::English).toString(dt, QStringLiteral("dd MMM yyyy"));
}

// Accepts times with or without seconds: "18:05:00" and "18:05" both give "06:05 PM". Missing or
// empty text gives "-", and other text is shown unchanged. There is no zone conversion here.
QString BookingDetailScreenState::_fmtTime(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return QStringLiteral("-");
    QTime t = QTime::fromString(*text, QStringLiteral("HH:mm:ss"));
    if (!t.isValid()) t = QTime::fromString(*text, QStringLiteral("HH:mm"));
    if (!t.isValid()) return *text;
    return QLocale(QLocale::English).toString(t, QStringLiteral("hh:mm AP"));
}

// Joins the address fields in the listed order and leaves blank ones out, so no stray commas
// appear: an area "North" and a city "Hill" with the rest blank give "North, Hill". No client
// gives an empty string.
QString BookingDetailScreenState::_formatAddress(const std::optional<BookingRecord>& client) {
    if (!client) return QString();
    QStringList parts;
    for (const char* key : {"c_houseNo", "c_aptNam", "c_buildNo", "c_nearby", "c_stretNam", "c_landmrk", "c_area", "c_city"}) {
        const QString part = client->value(QString::fromLatin1(key));
        if (!part.trimmed().isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// Maps the server's spellings to one label, which is also what makes two statuses comparable in
// billHolds. Runs of underscores, spaces and hyphens become one space, so "IN_PROCESS" and "in -
// process" both read "In Process". "Cancelled" becomes "Void", empty text becomes "Pending", and
// an unknown status is returned as written.
QString BookingDetailScreenState::billStatusLabel(const QString& workStatus) {
    static const QRegularExpression runs(QStringLiteral("[_\\s\\-]+"));
    const QString t = workStatus.trimmed().toLower().replace(runs, QStringLiteral(" "));
    if (t.contains(QLatin1String("in process")) || t == QLatin1String("inprocess")) return QStringLiteral("In Process");
    if (t.contains(QLatin1String("workdone")) || t.contains(QLatin1String("work done"))) return QStringLiteral("Workdone");
    if (t.contains(QLatin1String("delivered"))) return QStringLiteral("Delivered");
    if (t.contains(QLatin1String("void")) || t.contains(QLatin1String("cancel"))) return QStringLiteral("Void");
    if (t.contains(QLatin1String("pending"))) return QStringLiteral("Pending");
    return workStatus.isEmpty() ? QStringLiteral("Pending") : workStatus;
}

// ---- Load ---------------------------------------------------------------------------

void BookingDetailScreenState::initState() { startDetached(_fetchBooking()); }

// Loads the booking and replaces the loaded data on success. On failure it sets _error and leaves
// the earlier booking, items, client and bill in place. Loads may overlap, and the counter lets
// the newest one win.
QCoro::Task<> BookingDetailScreenState::_fetchBooking() {
    QPointer<BookingDetailScreenState> self(this);
    _loading = true;
    _error.reset();
    // Each load takes the next number and keeps it. If load 2 starts while load 1 waits,
    // generation_ is 2 when load 1 wakes, so load 1 leaves without touching the data or _loading,
    // which now belong to load 2.
    const int generation = ++generation_;
    emit changed();
    const FormFields fields{{QStringLiteral("booking_no"), args_.bookingNo}, {QStringLiteral("branch_code"), args_.branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(kLoadPath, fields, limit(20s));
    // A closed screen, or a newer load whose answer is the one to show.
    if (!self || generation != generation_) co_return;
    if (r.failure == ApiFailure::Timeout) {
        _error = QStringLiteral("Request timed out. Pull to refresh.");
    } else {
        std::optional<RawJson> json;
        const detailkit::AnswerLadder ladder{_safeStatusOk, loadRefusal, false};
        // On success the ladder has filled `json`, which is why it is dereferenced below without a
        // test.
        if (const auto failure = detailkit::answerFailure(r, json, ladder)) {
            _error = *failure;
        } else {
            // An answer without a usable booking stores an empty record, so after a good load
            // _booking holds a value and statusText() gives its default. There is no wait between
            // these four assignments, so readers cannot meet a mix of two loads.
            _booking = _mapOrFirst(json->value(u"booking")).value_or(BookingRecord{});
            _items = _listOfMaps(json->value(u"items"));
            _client = _mapOrFirst(json->value(u"client"));
            _billing = _mapOrFirst(json->value(u"billing"));
        }
    }
    // Reached on failure as well as success, so the loading sign goes away either way.
    _loading = false;
    emit changed();
}

// ---- Status -------------------------------------------------------------------------

namespace {
// A status request's failure as its notice: none when the server took it.
struct StatusOutcome {
    // Also filled when the server answered and refused. Callers test `failure` together with
    // `answer` to tell a refusal, which can be checked against the booking, from an answer that
    // did not arrive.
    std::optional<RawJson> answer;
    std::optional<QString> failure;
    // Timeouts change this to a warning, because the server may have taken the step all the same.
    NoticeKind kind = NoticeKind::failure;
};

// Turns the raw result into something a caller can show. A timeout returns early with no answer
// stored, so the callers' "already done" check is skipped for it; the other failures go through
// the shared ladder.
StatusOutcome readStatusAnswer(const ApiResult& r, const QString& refused) {
    StatusOutcome out;
    if (r.failure == ApiFailure::Timeout) {
        out.failure = SafeNet::kTimeoutText;
        out.kind = NoticeKind::warning;
        return out;
    }
    // `refused` is captured by value and serves when the refusal carries no message of its own.
    const detailkit::AnswerLadder ladder{BookingDetailScreenState::_safeStatusOk,
                                         [refused](const RawJson& a) { return messageOr(a, refused); }, false};
    out.failure = detailkit::answerFailure(r, out.answer, ladder);
    return out;
}
}  // namespace

namespace {

// The booking as the server holds it now, read apart from any screen (a check
// may run after its screen has closed): none when no usable answer came. Its
// failures are quiet: they show nowhere.
QCoro::Task<std::optional<RawJson>> readBooking(FormFields fields) {
    // `fields` was passed by value and lives in the coroutine's frame, so it outlasts a caller
    // that goes away while the request is pending.
    const ApiResult r =
        co_await ApiClient::instance().postRead(BookingDetailScreenState::kLoadPath, fields, limit(20s));
    std::optional<RawJson> json;
    const detailkit::AnswerLadder ladder{BookingDetailScreenState::_safeStatusOk, loadRefusal, false};
    if (detailkit::answerFailure(r, json, ladder)) co_return std::nullopt;
    co_return json;
}

// The booking's status as `answer` gives it, as written.
QString bookingStatusIn(const RawJson& answer) {
    // A missing booking or status gives empty text, which equals none of the named statuses.
    return valueOf(BookingDetailScreenState::_mapOrFirst(answer.value(u"booking")), QStringLiteral("status"))
        .value_or(QString())
        .trimmed();
}

// Whether the booking's status is `status` (lower case); none when it could not be read.
QCoro::Task<std::optional<bool>> bookingStatusIs(FormFields fields, QString status) {
    const std::optional<RawJson> answer = co_await readBooking(fields);
    // An unread booking stays apart from "no". The callers turn it into false, so a failed read
    // lets the original refusal be shown.
    if (!answer) co_return std::nullopt;
    co_return bookingStatusIn(*answer).toLower() == status;
}

// What a status move's check found: the status it asked for (`wanted`, lower
// case; with `noBill`, a booking without a bill), the one the booking had
// before it (`before`), or another one, which another change made.
QCoro::Task<WriteCheck::Seen> bookingMoved(FormFields fields, QString wanted, QString before, bool noBill) {
    // With `before` "approved" and `wanted` "picked": a booking now "Picked" gives true, one still
    // "approved" gives false, and "workdone" gives unclear with a text naming the status found. A
    // failed read gives none, which claims nothing either way.
    const std::optional<RawJson> answer = co_await readBooking(fields);
    if (!answer) co_return std::nullopt;
    const QString now = bookingStatusIn(*answer);
    // An empty `wanted` is an action whose resulting status is not known; without the first test a
    // booking with no status would match it. This comes before the comparison with `before`, so
    // asking for the status the booking already had counts as done.
    if (!wanted.isEmpty() && now.toLower() == wanted) {
        if (!noBill) co_return true;
        // In process with a bill: another copy's move, not this one's.
        const QString billing = valueOf(BookingDetailScreenState::_mapOrFirst(answer->value(u"booking")),
                                        QStringLiteral("billing_required"))
                                    .value_or(QString())
                                    .trimmed();
        if (billing.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0) co_return true;
        co_return WriteCheck::Seen::unclear(detailkit::statusChangedText(QStringLiteral("booking"), now));
    }
    if (now.toLower() == before) co_return false;
    co_return WriteCheck::Seen::unclear(detailkit::statusChangedText(QStringLiteral("booking"), now));
}

// The pieces handed over of the booking's items of `service` (lower case) in `answer`.
qint64 piecesHandedOver(const RawJson& answer, const QString& service) {
    // The service is compared as whole text, without _normalizeService, so `service` must be the
    // item's own wording, trimmed and in lower case. Two matching items with deliv_qty "2" and "3"
    // give 5, and an item without the field adds 0.
    qint64 pieces = 0;
    for (const BookingRecord& item : BookingDetailScreenState::_listOfMaps(answer.value(u"items")))
        if (item.value(QStringLiteral("service_type")).trimmed().toLower() == service)
            pieces += BookingDetailScreenState::_toInt(item.contains(QStringLiteral("deliv_qty"))
                                                           ? std::optional(item.value(QStringLiteral("deliv_qty")))
                                                           : std::nullopt);
    return pieces;
}

// What a hand-over's check found: the pieces of the items of `service`, read
// again, risen since `before` (read just before the send, with the report of
// hand-overs `report`), and whose hand-overs the report shows new since then
// (handover::judge).
QCoro::Task<WriteCheck::Seen> bookingHandedOver(FormFields fields, QString service, qint64 before,
                                                std::optional<handover::Ledger> report, qint64 added, QString user) {
    const std::optional<RawJson> answer = co_await readBooking(fields);
    if (!answer) co_return std::nullopt;
    // Both counts come from piecesHandedOver for the same service, so they can be compared: 4
    // before and 7 now is a rise of 3, which fits `added` of 3. A matching number could still come
    // from another user, so the judgement also gets the user and the report.
    const qint64 rise = piecesHandedOver(*answer, service) - before;
    const QString what = QStringLiteral("booking");
    co_return co_await handover::judgeAgain(what, rise, added, user, report, limit(20s));
}

// What a bill status step's check found in the bill `billNo`, asked under each
// of the bill types `variants` until one finds it: the status `wantedLabel`
// (lower case), the one it had before (`beforeLabel`; empty: not known), or
// another one, which another change made; none when no read could tell.
QCoro::Task<WriteCheck::Seen> billHolds(QString branch, QString billNo, QStringList variants, QString wantedLabel,
                                        QString beforeLabel) {
    // A bill is found under its own type, so the variants are asked one after another and the
    // first that finds it decides the result.
    for (const QString& variant : variants) {
        const FormFields fields{{QStringLiteral("branch_code"), branch},
                                {QStringLiteral("billNo"), billNo},
                                {QStringLiteral("billType"), variant}};
        const std::optional<RawJson> json =
            co_await ApiClient::instance().readObject(BookingDetailScreenState::kBillPath, fields, limit(20s));
        // A failed read ends the search: the bill might have been of this very type, so going on
        // to the next one could not settle the question.
        if (!json) co_return std::nullopt;
        if (!json->value(u"success").isTrue() || json->value(u"data").isNone()) continue;  // not of this type
        const QString now = BookingDetailScreenState::billStatusLabel(json->value(u"work_status").text());
        if (now.toLower() == wantedLabel) co_return true;
        // A pending bill is one in process.
        const auto open = [](const QString& l) { return l == QLatin1String("pending") || l == QLatin1String("in process"); };
        // With the bill known as "pending" and now "In Process", a wanted "workdone" gives false,
        // since the two open labels count as the same state. With no earlier status known, a
        // status other than the wanted one also reads as not saved, because another change cannot
        // be told apart.
        if (beforeLabel.isEmpty() || now.toLower() == beforeLabel || (open(now.toLower()) && open(beforeLabel)))
            co_return false;
        co_return WriteCheck::Seen::unclear(detailkit::statusChangedText(QStringLiteral("bill"), now));
    }
    // Reached when no variant found the bill.
    co_return std::nullopt;
}

}  // namespace

// The pair that names the booking on the server, as _fetchBooking sends it. The checks copy it
// into their own closures, so they do not need this object later.
FormFields BookingDetailScreenState::readFields() const {
    return {{QStringLiteral("booking_no"), args_.bookingNo}, {QStringLiteral("branch_code"), args_.branchCode}};
}

// Status moves and hand-overs use this same target, so the gate sees them as writes to one
// booking. Branch and number are both part of it, since the requests name a booking by the two
// together.
QString BookingDetailScreenState::bookingTarget() const {
    return WriteGate::targetOf(QStringLiteral("booking"), {args_.branchCode, args_.bookingNo});
}

QString BookingDetailScreenState::billTarget() const {
    // The bill's full number where the booking names it; else its id, the only name the booking gives it.
    const QString billNo = _billNo().value_or(QString()).trimmed();
    // The two forms have different kinds, "bill" and "billid", so a bill number and an id with the
    // same digits do not end up as one target.
    if (!billNo.isEmpty()) return WriteGate::targetOf(QStringLiteral("bill"), {args_.branchCode, billNo});
    return WriteGate::targetOf(QStringLiteral("billid"), {args_.branchCode, _billId().value_or(QString())});
}

// Sends an accept or reject and applies the outcome to the shown booking. _busy is set before the
// first wait and cleared on each way out where the object still exists, so a second tap meanwhile
// returns at once. A new exit has to clear it too.
QCoro::Task<> BookingDetailScreenState::_updateStatus(QString action) {
    QPointer<BookingDetailScreenState> self(this);
    if (_busy) co_return;
    _busy = true;
    emit changed();
    const QString a = action.toLower();
    QString sent = action;
    // Several spellings of the two actions are mapped to the names sent to the server; another
    // action goes out as it was given.
    if (a == QLatin1String("approve") || a == QLatin1String("approved") || a == QLatin1String("booking_approved"))
        sent = QStringLiteral("booking_approved");
    else if (a == QLatin1String("reject") || a == QLatin1String("rejected") || a == QLatin1String("booking_rejected"))
        sent = QStringLiteral("booking_rejected");
    const FormFields fields{{QStringLiteral("booking_no"), args_.bookingNo},
                            {QStringLiteral("branch_code"), args_.branchCode},
                            {QStringLiteral("action"), sent},
                            {QStringLiteral("user_id"), args_.userId}};
    // The status this move sets: the booking, read again, shows whether it
    // holds it, still holds the one the last load showed, or holds another,
    // which another copy of the program set. Its buttons stay busy meanwhile.
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const QString before = rawStatus(_booking);
    // Stays empty for another action. bookingMoved can then not report it as done, and the check
    // after a refusal below is skipped, because there is no status to look for.
    const QString wanted = sent == QLatin1String("booking_approved")   ? QStringLiteral("approved")
                           : sent == QLatin1String("booking_rejected") ? QStringLiteral("rejected")
                                                                       : QString();
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = bookingTarget();
    write.description = QStringLiteral("the booking's status");
    write.key = WriteGate::keyOf(fields);
    write.limit = limit(20s);
    // Holds copies and not `this`, so the check can still run after the screen has closed.
    write.look = [read = readFields(), wanted, before] { return bookingMoved(read, wanted, before, false); };
    // A closure, so the gate decides whether and when the request goes out. It owns its copy of
    // the fields for the same reason as the check.
    write.send = [fields] { return ApiClient::instance().postForm(kStatusPath, fields, limit(20s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    // Set when the outcome came from reading the booking and not from the reply, so `r` is not
    // examined here. When the finding is something other than Saved, this branch says nothing
    // itself and just releases the buttons.
    if (outcome.found) {
        // Found on the server: the booking shown as it is now, and said as done
        // (an earlier step found instead of this one is shown by the reload alone).
        if (*outcome.found == WriteFound::Saved) {
            // Loaded before the notice, because the notice names the status of the fresh booking.
            co_await _fetchBooking();
            if (!self) co_return;
            if (!outcome.earlier)
                notice(QStringLiteral("Booking ") + rawStatus(_booking).toUpper(), NoticeKind::success);
        }
        _busy = false;
        emit changed();
        co_return;
    }
    const StatusOutcome out = readStatusAnswer(r, QStringLiteral("Update failed"));
    // A refusal may say the step is made already (from another screen): the booking tells.
    bool doneBefore = false;
    // Both set means the server answered and refused. A timeout or lost answer leaves `answer`
    // empty and goes on to its own notice.
    if (out.failure && out.answer && !wanted.isEmpty()) {
        const FormFields read = readFields();
        doneBefore = (co_await bookingStatusIs(read, wanted)).value_or(false);
        if (!self) co_return;
    }
    if (doneBefore) {
        co_await _fetchBooking();
        if (!self) co_return;
        notice(QStringLiteral("Booking ") + rawStatus(_booking).toUpper(), NoticeKind::success);
    } else if (out.failure) {
        notice(*out.failure, out.kind);
    } else {
        // A plain success is patched into the loaded record without another request. When the
        // server names no new status, the shown one stays as it was.
        const RawJson& answer = *out.answer;
        const QString status = answer.value(u"new_status").isNone()
                                   ? valueOf(_booking, QStringLiteral("status")).value_or(QString())
                                   : answer.value(u"new_status").text();
        if (!_booking) _booking = BookingRecord{};
        _booking->insert(QStringLiteral("status"), status);
        // Fields the answer does not contain keep their loaded values, so a short answer does not
        // wipe the amount or the quantity.
        for (const char16_t* key : {u"billing_required", u"payable_amt", u"quantity"})
            if (answer.contains(QStringView(key))) _booking->insert(QString::fromUtf16(key), answer.value(key).text());
        notice(QStringLiteral("Booking ") + status.toUpper(), NoticeKind::success);
    }
    _busy = false;
    emit changed();
}

// Moves the booking to `newStatus` and returns whether this step took effect. With `force` it runs
// inside Workdone or void, which already hold _busy and reload afterwards, so it neither tests nor
// changes the flag and leaves the reload to them.
QCoro::Task<bool> BookingDetailScreenState::_updateProgressStatus(QString newStatus, std::optional<QString> clientMobile,
                                                                  Progress extra) {
    QPointer<BookingDetailScreenState> self(this);
    if (_busy && !extra.force) co_return false;
    // Cleared at the start so that the callers, which read it after the wait, learn about this
    // step and not an earlier one.
    stepUnsettled_ = false;
    // A forced call runs inside a step that holds the flag until its own end.
    if (!extra.force) {
        _busy = true;
        emit changed();
    }
    FormFields fields{{QStringLiteral("booking_no"), args_.bookingNo},
                      {QStringLiteral("branch_code"), args_.branchCode},
                      {QStringLiteral("action"), QStringLiteral("status_changed")},
                      {QStringLiteral("new_status"), newStatus},
                      {QStringLiteral("user_id"), args_.userId}};
    QString amountText;
    // NaN and infinity cannot be written as money and are sent as "0.00". The text is made once,
    // so the request and the local record further down carry the same amount.
    if (extra.payableAmount)
        amountText = std::isfinite(*extra.payableAmount) ? Money::formatDouble(*extra.payableAmount) : QStringLiteral("0.00");
    // The quantity and amount go out under two names each: a quantity of 5 is sent as quantity=5
    // and no_bill_qty=5. Either is left out when the caller gave none.
    if (extra.noBill) {
        fields.append({QStringLiteral("billing_required"), QStringLiteral("No")});
        if (extra.quantity) fields.append({QStringLiteral("quantity"), QString::number(*extra.quantity)});
        if (extra.payableAmount) fields.append({QStringLiteral("payable_amt"), amountText});
        fields.append({QStringLiteral("no_bill"), QStringLiteral("1")});
        if (extra.quantity) fields.append({QStringLiteral("no_bill_qty"), QString::number(*extra.quantity)});
        if (extra.payableAmount) fields.append({QStringLiteral("no_bill_amount"), amountText});
    }
    // A reason is sent with a void and with no other status, and not when it is blank.
    const QString reason = extra.voidReason.value_or(QString()).trimmed();
    const bool isVoid = newStatus.toLower() == QLatin1String("void");
    if (isVoid && !reason.isEmpty()) fields.append({QStringLiteral("void_reason"), reason});
    const QString mobile = clientMobile.value_or(QString()).trimmed();
    if (!mobile.isEmpty()) fields.append({QStringLiteral("client_mobile"), mobile});
    // The booking, read again, shows whether it holds the new status; the step
    // stays busy meanwhile. The step is the write: a void retyped with its
    // reason is the same void. Built before the co_await: GCC 12 mishandles
    // such temporaries inside one.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = bookingTarget();
    write.description = QStringLiteral("the booking's status");
    write.key = WriteGate::keyOf(fields, {QStringLiteral("void_reason")});
    write.limit = limit(20s);
    // The status is copied now, as the booking was when the step began. Reading it later would
    // compare against a record that a reload may have replaced.
    write.look = [read = readFields(), wanted = newStatus.toLower(), before = rawStatus(_booking), noBill = extra.noBill] {
        return bookingMoved(read, wanted, before, noBill);
    };
    write.send = [fields] { return ApiClient::instance().postForm(kStatusPath, fields, limit(20s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return false;
    const ApiResult& r = outcome.result;
    if (outcome.found) {
        // Found on the server: said as done, and the booking shown as it is now
        // (a forced step's caller loads it at its end). An earlier step found
        // instead of this one is shown by the reload alone, and this step did not happen.
        const bool saved = *outcome.found == WriteFound::Saved;
        // Found, but not as saved: the booking's real state is in doubt. _handleWorkdoneTap and
        // runVoid read this to decide whether to reload.
        stepUnsettled_ = !saved;
        if (saved && !outcome.earlier)
            notice(QStringLiteral("Status updated to ") + newStatus.toUpper(), NoticeKind::success);
        if (saved && !extra.force) {
            co_await _fetchBooking();
            if (!self) co_return false;
        }
        if (!extra.force) _busy = false;
        emit changed();
        // An earlier write found in place of this one is not a success of this step, so the caller
        // gets false although the booking was reloaded.
        co_return saved && !outcome.earlier;
    }
    const StatusOutcome out = readStatusAnswer(r, QStringLiteral("Update failed"));
    // A refused step may say the booking holds it already (sent from another
    // screen, or again after an earlier one beat it): the booking tells.
    bool doneBefore = false;
    // As in _updateStatus, a refusal is checked against the booking, while a lost answer is not.
    // If the booking already holds the wanted status, the step counts as done.
    if (out.failure && out.answer) {
        const FormFields read = readFields();
        doneBefore = (co_await bookingStatusIs(read, newStatus.toLower())).value_or(false);
        if (!self) co_return false;
    }
    bool ok = false;
    if (doneBefore) {
        ok = true;
        notice(QStringLiteral("Status updated to ") + newStatus.toUpper(), NoticeKind::success);
        if (!extra.force) {
            co_await _fetchBooking();
            if (!self) co_return false;
        }
    } else if (out.failure) {
        notice(*out.failure, out.kind);
    } else {
        ok = true;
        const RawJson& answer = *out.answer;
        // Without a status in the answer the one asked for is taken as set. _updateStatus differs
        // here and keeps the shown one, because its action is not itself a status.
        const QString status = answer.value(u"new_status").isNone() ? newStatus : answer.value(u"new_status").text();
        if (!_booking) _booking = BookingRecord{};
        _booking->insert(QStringLiteral("status"), status);
        // The later inserts need a record, and a step can succeed when no load has.
        if (extra.noBill) {
            // The server's figures win, since it may have changed them; what was sent fills in
            // where the answer is silent.
            _booking->insert(QStringLiteral("payable_amt"),
                             answer.contains(u"payable_amt") ? answer.value(u"payable_amt").text() : amountText);
            _booking->insert(QStringLiteral("quantity"), answer.contains(u"quantity")
                                                             ? answer.value(u"quantity").text()
                                                             : (extra.quantity ? QString::number(*extra.quantity) : QString()));
            _booking->insert(QStringLiteral("billing_required"), QStringLiteral("No"));
        }
        // Stored locally so voidReasonShown() has it at once, before a reload.
        if (status.toLower() == QLatin1String("void") && !reason.isEmpty())
            _booking->insert(QStringLiteral("void_reason"), reason);
        notice(QStringLiteral("Status updated to ") + status.toUpper(), NoticeKind::success);
    }
    // A forced step leaves the flag to its caller; clearing it here would enable the buttons
    // before the caller's reload is finished.
    if (!extra.force) _busy = false;
    emit changed();
    co_return ok;
}

// Moves the bill and returns true when it holds the new status, which is the callers' leave to
// move the booking next. It does not touch _busy, so it must be called by a step that holds the
// flag. Failures are told to the user here, and callers need not repeat them.
QCoro::Task<bool> BookingDetailScreenState::_updateBillStatus(QString billId, QString newStatus,
                                                              std::optional<QString> voidReason) {
    QPointer<BookingDetailScreenState> self(this);
    FormFields fields{{QStringLiteral("bill_id"), billId},
                      {QStringLiteral("branch_code"), args_.branchCode},
                      {QStringLiteral("action"), QStringLiteral("work_status_changed")},
                      {QStringLiteral("new_work_status"), newStatus},
                      {QStringLiteral("user_id"), args_.userId}};
    const QString reason = voidReason.value_or(QString()).trimmed();
    if (newStatus.toLower() == QLatin1String("void") && !reason.isEmpty())
        fields.append({QStringLiteral("void_reason"), reason});
    // The bill, read again by the number the booking names (whether or not its
    // sheet was opened), shows whether it holds the new status; the step stays
    // busy meanwhile. Without that number nothing can tell. Built before the
    // co_await: GCC 12 mishandles such temporaries inside one.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    const QString billNo = _billNo().value_or(QString()).trimmed();
    WriteGate::Write write;
    write.target = billTarget();
    write.description = QStringLiteral("the bill's status");
    write.key = WriteGate::keyOf(fields, {QStringLiteral("void_reason")});
    write.limit = limit(20s);
    // Without the number it is held as a write no read shows.
    write.unseen = billNo.isEmpty();
    if (!billNo.isEmpty()) {
        // Comes from the bill loaded with the booking. An absent or blank status is passed on as
        // empty, meaning not known, and is not sent through billStatusLabel, which would turn it
        // into "Pending".
        const QString before = valueOf(_billing, QStringLiteral("work_status")).value_or(QString()).trimmed();
        // Both statuses go through billStatusLabel, as the one read back does in billHolds, so
        // spelling differences do not count as a change. The rest is copied, so the check does not
        // depend on this object.
        write.look = [branch = args_.branchCode, billNo, variants = _candidateBillTypesForApi(),
                      wanted = billStatusLabel(newStatus).toLower(),
                      before = before.isEmpty() ? QString() : billStatusLabel(before).toLower()] {
            return billHolds(branch, billNo, variants, wanted, before);
        };
    }
    write.send = [fields] { return ApiClient::instance().postForm(kBillStatusPath, fields, limit(20s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return false;
    const ApiResult& r = outcome.result;
    if (outcome.found) {
        // An earlier write found instead of this one: the step stops, and its
        // caller's reload shows the bill's booking as it is.
        const bool saved = *outcome.found == WriteFound::Saved && !outcome.earlier;
        if (saved) notice(QStringLiteral("Bill updated to ") + newStatus, NoticeKind::success);
        co_return saved;
    }
    // Ends here, with a warning and without the check that follows a refusal, which needs an
    // answer from the server.
    if (r.failure == ApiFailure::Timeout) {
        notice(QStringLiteral("Bill update timed out. Please try again."), NoticeKind::warning);
        co_return false;
    }
    std::optional<RawJson> json;
    const detailkit::AnswerLadder ladder{
        _safeStatusOk, [](const RawJson& a) { return messageOr(a, QStringLiteral("Bill status update failed")); }, false};
    if (const auto failure = detailkit::answerFailure(r, json, ladder)) {
        // A refused step may say it is made already (sent from another screen,
        // or again after an earlier one beat it): the bill tells.
        bool doneBefore = false;
        // `json` is set when the server's refusal could be parsed, and `look` is empty when the
        // bill's number is unknown; both are needed to ask the bill itself.
        if (json && write.look) {
            const WriteCheck::Look look = write.look;
            // An unread or unclear bill counts as not done, so the refusal is shown. A bill that
            // already holds the status goes on to the success notice below.
            doneBefore = (co_await look()).there.value_or(false);
            if (!self) co_return false;
        }
        if (!doneBefore) {
            notice(*failure, NoticeKind::failure);
            co_return false;
        }
    }
    notice(QStringLiteral("Bill updated to ") + newStatus, NoticeKind::success);
    co_return true;
}

// Moves the bill first and the booking after it, so a bill that fails to move stops the step with
// the booking unchanged. A booking without billing or without a bill id goes straight to its own
// move.
QCoro::Task<> BookingDetailScreenState::_handleWorkdoneTap() {
    QPointer<BookingDetailScreenState> self(this);
    // Tested before the flag is taken, so a tap that does not apply changes nothing and emits
    // nothing.
    if (_busy || !BookingStatus::isNextAllowed(statusText(), BookingStatus::kWorkdone)) co_return;
    // The flag covers the whole step, its reloads included.
    _busy = true;
    emit changed();
    // Read before the first wait, because the reload between the two moves replaces the client and
    // booking records they come from.
    const auto mobile = clientMobileDigits();
    const auto billId = _billId();
    bool sendBooking = true;
    if (_billingYes() && billId) {
        const bool billDone = co_await _updateBillStatus(*billId, BookingStatus::kWorkdone, std::nullopt);
        if (!self) co_return;
        if (!billDone) {
            _busy = false;
            emit changed();
            co_return;
        }
        // Needed before the next decision: rawStatus reads the loaded record, which the bill's
        // move did not update. If the server has set the booking to workdone as well, the second
        // request is not sent.
        co_await _fetchBooking();
        if (!self) co_return;
        // The server may have moved the booking with its bill.
        sendBooking = rawStatus(_booking) != QLatin1String("workdone");
    }
    if (sendBooking) {
        // Built before the co_await: GCC 12 miscompiles a braced temporary inside it.
        const Progress forced{std::nullopt, true};
        // The result is not used: the step shows its own notices, and the reload below shows where
        // the booking stands.
        co_await _updateProgressStatus(BookingStatus::kWorkdone, mobile, forced);
        if (!self) co_return;
        // A step left in doubt keeps the booking as shown: a reload now may fail
        // as its check did and would put a failure panel in its place.
        if (!stepUnsettled_) {
            co_await _fetchBooking();
            if (!self) co_return;
        }
    }
    _busy = false;
    emit changed();
}

// Voids the bill first and then the booking, with the same reason for both. Unlike Workdone there
// is no reload between the two, so the booking's void is sent whether or not the server moved it
// with the bill.
QCoro::Task<> BookingDetailScreenState::runVoid(QString reason) {
    QPointer<BookingDetailScreenState> self(this);
    if (_busy || !BookingStatus::isNextAllowed(statusText(), BookingStatus::kVoid)) co_return;
    _busy = true;
    emit changed();
    const auto mobile = clientMobileDigits();
    const auto billId = _billId();
    if (_billingYes() && billId) {
        const bool billVoided = co_await _updateBillStatus(*billId, BookingStatus::kVoid, reason);
        if (!self) co_return;
        // Stops here so the booking is not marked void while its bill still stands.
        if (!billVoided) {
            _busy = false;
            emit changed();
            co_return;
        }
    }
    const Progress forced{reason, true};  // a local: GCC 12 miscompiles a braced temporary in a co_await
    co_await _updateProgressStatus(BookingStatus::kVoid, mobile, forced);
    if (!self) co_return;
    // A void left in doubt keeps the booking as shown (see the Workdone step).
    if (!stepUnsettled_) {
        co_await _fetchBooking();
        if (!self) co_return;
    }
    _busy = false;
    emit changed();
}

// ---- The booking's bill --------------------------------------------------------------

QCoro::Task<std::optional<bool>> BookingDetailScreenState::tryFetchBillOnce(QString billNo, QString variant,
                                                                             std::optional<QString>& failure) {
    // Asks for the bill under one type. None means the screen has closed, false that this type
    // gave nothing, and true that `sheet` is filled. `failure` refers to a local of the caller,
    // which stays alive because the caller awaits this call.
    QPointer<BookingDetailScreenState> self(this);
    const FormFields fields{{QStringLiteral("branch_code"), args_.branchCode},
                            {QStringLiteral("billNo"), billNo},
                            {QStringLiteral("billType"), variant}};
    const ApiResult r = co_await ApiClient::instance().postRead(kBillPath, fields, limit(20s));
    if (!self) co_return std::nullopt;
    if (r.failure == ApiFailure::Timeout) {
        failure = QStringLiteral("Bill request timed out.");
        co_return false;
    }
    if (!r.answered()) {
        failure = detailkit::platformText(r);
        co_return false;
    }
    if (r.status != 200) {
        failure = QStringLiteral("HTTP ") + QString::number(r.status);
        co_return false;
    }
    const auto json = RawJson::parse(r.body);
    if (!json || !json->isObject()) {
        failure = QStringLiteral("FormatException: Invalid server response.");
        co_return false;
    }
    // Not found leaves `failure` unset. _fetchBill relies on that to tell a wrong type, which is
    // expected while trying variants, from a real error.
    if (!json->value(u"success").isTrue() || json->value(u"data").isNone()) co_return false;  // not found
    const RawJson data = json->value(u"data");
    if (!data.isArray()) {
        failure = QStringLiteral("TypeError: data is not a list");
        co_return false;
    }
    const RawJson& a = *json;
    // Filled as a local and assigned whole at the end, so a failed attempt leaves the sheet as it
    // was and readers do not see it half built.
    BillSheet s;
    s.billNo = billNo;
    for (const RawJson& line : data.elements())
        if (line.isObject()) s.lines << recordOf(line);
    s.billDate = a.value(u"bill_date").text();
    s.delivDate = a.value(u"deliv_date").text();
    const QString at = a.value(u"delivered_at").text().trimmed();
    if (!at.isEmpty()) s.deliveredAt = at;
    // A missing quantity and an unreadable one both end as 0.
    const QString totQty = a.value(u"tot_qty").isNone() ? QStringLiteral("0") : a.value(u"tot_qty").text();
    s.totQty = JsonText::whole(totQty.trimmed()).value_or(0);
    // The rounding call serves as a test of whether the text is a number; its result is thrown
    // away and the server's own text is kept. "12.5" stays "12.5", while "abc" and blank become
    // "0".
    auto amount = [&a](const char16_t* key) {
        const QString t = a.value(key).text().trimmed();
        return JsonText::fixed(t, 0) ? t : QStringLiteral("0");
    };
    s.billAmt = amount(u"bill_amt");
    s.totGstRate = amount(u"tot_gst_rate");
    s.totGstAmt = amount(u"tot_gst_amt");
    s.grandAmt = amount(u"grand_amt");
    // void_note stands in when void_reason is missing from the answer, not when it is blank. A
    // blank result leaves the sheet's reason unset.
    const RawJson reason = a.value(u"void_reason").isMissing() ? a.value(u"void_note") : a.value(u"void_reason");
    const QString r2 = reason.text().trimmed();
    if (!r2.isEmpty()) s.voidReason = r2;
    s.status = billStatusLabel(a.value(u"work_status").text());
    const QString l = s.status.toLower();
    // Chosen by the label from billStatusLabel, so the server's spelling does not matter. A status
    // outside these five keeps the defaults of BillSheet. Each branch is a single statement joined
    // by commas, so something added after a semicolon would fall outside it.
    if (l == QLatin1String("pending")) s.color = theme::kRed.rgba(), s.background = theme::kDangerFill.rgba(), s.icon = QStringLiteral("⏳");
    else if (l == QLatin1String("in process")) s.color = theme::kGold.rgba(), s.background = theme::kAmberFill.rgba(), s.icon = QStringLiteral("⟳");
    else if (l == QLatin1String("workdone")) s.color = theme::kTealMid.rgba(), s.background = theme::kTealTint.rgba(), s.icon = QStringLiteral("⌛");
    else if (l == QLatin1String("delivered")) s.color = theme::kLightGreen.rgba(), s.background = theme::kLightGreenFill.rgba(), s.icon = QStringLiteral("✔✔");
    else if (l == QLatin1String("void")) s.color = theme::kRedAccent.rgba(), s.background = theme::kDangerFill.rgba(), s.icon = QStringLiteral("⊘");
    sheet = s;
    emit changed();
    co_return true;
}

// Tries the bill types in turn until one fills the sheet. Returns a text to show on failure, and
// none both on success and when the screen has closed. The bill number must already be in `sheet`.
QCoro::Task<std::optional<QString>> BookingDetailScreenState::_fetchBill() {
    QPointer<BookingDetailScreenState> self(this);
    const QString billNo = sheet.billNo.value_or(QString()).trimmed();
    if (billNo.isEmpty()) co_return kException + QStringLiteral("Bill number not available.");
    std::optional<QString> remembered;
    for (const QString& variant : _candidateBillTypesForApi()) {
        // Fresh for each variant, so an old failure is not taken for this one's.
        std::optional<QString> failure;
        const std::optional<bool> found = co_await tryFetchBillOnce(billNo, variant, failure);
        if (!self || !found) co_return std::nullopt;
        if (*found) co_return std::nullopt;
        // The latest real failure is kept, and a later "not found" does not erase it: a timeout
        // for "Dry Clean" followed by nothing under "Dryclean" still reports the timeout. The type
        // mismatch text appears when no variant failed outright.
        if (failure) remembered = failure;
    }
    // "Exception: " once, whatever the failure's own text began with.
    QString text = remembered.value_or(QStringLiteral("Failed to load bill (type mismatch)."));
    if (text.startsWith(kException)) text = text.mid(kException.size());
    co_return kException + text;
}

// ---- Delivered quantity ----------------------------------------------------------------

QCoro::Task<> BookingDetailScreenState::_updatePendingDeliveredQtyForItem(qint64 quantity, QString bookingId,
                                                                          QString serviceType) {
    // Has its own flag, apart from _busy, so it guards against a second hand-over and not against
    // a status step. As there, each way out after this must clear it.
    QPointer<BookingDetailScreenState> self(this);
    if (_qtyUpdating) co_return;
    _qtyUpdating = true;
    emit changed();
    FormFields fields{{QStringLiteral("booking_no"), args_.bookingNo}, {QStringLiteral("branch_code"), args_.branchCode}};
    if (!bookingId.trimmed().isEmpty()) fields.append({QStringLiteral("booking_id"), bookingId.trimmed()});
    fields.append({QStringLiteral("service_type"), serviceType.trimmed()});
    // Sent as an addition and not as the new total. A repeat after a lost answer would therefore
    // count the pieces twice, which is what the count and report read below help to prevent.
    fields.append({QStringLiteral("add_qty"), QString::number(quantity)});
    fields.append({QStringLiteral("user_id"), args_.userId});
    // The item's pieces handed over, read just before the send: the booking,
    // read again after a lost answer, shows whether they rose by this write's
    // pieces. Another copy of the program may hand pieces over meanwhile, so an
    // older load is not compared with; without this read nothing is sent.
    // Update stays busy meanwhile. Built before the co_await: GCC 12
    // mishandles such temporaries inside one.
    const FormFields read = readFields();
    // Lower case for comparing with the items; the request keeps the wording as given.
    const QString service = serviceType.trimmed().toLower();
    const std::optional<RawJson> now = co_await readBooking(read);
    if (!self) co_return;
    // And the shop's hand-overs, read after the count: the rows new since then
    // tell this user's hand-over from another copy's (none: a rise of these
    // pieces cannot be claimed).
    std::optional<handover::Ledger> report;
    // Without the count there is nothing to compare later, so the report is not asked for either.
    if (now) {
        const handover::Of of{args_.branchCode, QString(), args_.bookingNo, serviceType.trimmed()};
        const QDate today = QDate::currentDate();
        report = co_await handover::read(of, today, limit(20s));
        if (!self) co_return;
    }
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = bookingTarget();
    write.description = QStringLiteral("the pieces handed over");
    write.key = WriteGate::keyOf(fields);
    write.limit = limit(25s);
    if (now) {
        // With 4 pieces counted now and 3 being added, a later count of 7 is the rise this write
        // would cause. The values are copied, so the check compares with this moment even if the
        // screen reloads meanwhile.
        write.look = [read, service, before = piecesHandedOver(*now, service), report, quantity, user = args_.userId] {
            return bookingHandedOver(read, service, before, report, quantity, user);
        };
    }
    write.send = [fields] { return ApiClient::instance().postForm(kDeliveredQtyPath, fields, limit(25s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    // As in the status steps, the outcome came from reading the server, so the reply is not
    // examined. The reload runs for an earlier write as well, because the shown pieces are out of
    // date either way.
    if (outcome.found) {
        if (*outcome.found == WriteFound::Saved) {
            if (!outcome.earlier)
                notice(QStringLiteral("Delivered quantity updated successfully."), NoticeKind::success);
            co_await _fetchBooking();
            if (!self) co_return;
        }
        _qtyUpdating = false;
        emit changed();
        co_return;
    }
    const QString failed = QStringLiteral("Failed to update delivered qty. Please try again.");
    // The reply is judged from the outside in: timeout, no answer, HTTP status, unreadable body,
    // then what the server says. Each test relies on those before it; the body, for one, is read
    // when the status is 200.
    if (r.failure == ApiFailure::Timeout) {
        notice(SafeNet::kTimeoutText, NoticeKind::warning);
    } else if (!r.answered()) {
        notice(failed, NoticeKind::failure);
    } else if (r.status != 200) {
        notice(QStringLiteral("Server error: ") + QString::number(r.status), NoticeKind::failure);
    } else if (const auto json = _decodeAsMap(r.body); !json) {
        // The `json` declared in this branch's condition stays in scope for the two branches
        // below, which can dereference it because an empty one ends here.
        notice(failed, NoticeKind::failure);
    } else if (_safeStatusOk(*json)) {
        notice(messageOr(*json, QStringLiteral("Delivered quantity updated successfully.")), NoticeKind::success);
        // The pieces are not patched locally: the answer is not searched for new counts, so the
        // reload is what brings them to the screen.
        co_await _fetchBooking();
        if (!self) co_return;
    } else {
        notice(messageOr(*json, QStringLiteral("Failed to update delivered qty")), NoticeKind::failure);
    }
    _qtyUpdating = false;
    emit changed();
}

// Adds up the loaded items of all services, while piecesHandedOver counts one service in a fresh
// answer. A missing or unreadable deliv_qty adds 0.
qint64 BookingDetailScreenState::deliveredPieces() const {
    qint64 n = 0;
    for (const BookingRecord& item : _items)
        n += _toInt(item.contains(QStringLiteral("deliv_qty")) ? std::optional(item.value(QStringLiteral("deliv_qty"))) : std::nullopt);
    return n;
}

// ---- Contact actions -------------------------------------------------------------------

QCoro::Task<> BookingDetailScreenState::_callNumber(QString number) { co_await detailkit::callNumber(screen_, number); }

QCoro::Task<> BookingDetailScreenState::_openWhatsApp(QString number) {
    // A client without a name, or none loaded, passes an empty name.
    co_await detailkit::openWhatsApp(screen_, number, valueOf(_client, QStringLiteral("c_name")).value_or(QString()),
                                     QStringLiteral("booking #") + args_.bookingNo, NoticeKind::warning, true);
}

QCoro::Task<> BookingDetailScreenState::_openMapNavigation(QString address) {
    co_await detailkit::openMapNavigation(screen_, address, NoticeKind::warning);
}

}  // namespace app
