/*
 * Compares a client record from the server with the fields of a form, by way of one table that
 * pairs field names with record keys. holds checks sent fields against a record, valuesOf turns a
 * record into a field list, and sameValues compares two such lists. All three walk kKeys, so a
 * pair added there takes part in each of them.
 */
#include "manage_clients/client_record.h"

#include <QDate>
#include <QDateTime>

namespace app::clientrecord {

namespace {

// A save's or update's field and the key the record gives it under.
struct Key {
    const char* field;
    const char* record;
    // True for values compared as calendar days through dayOf; the rest are compared as trimmed
    // text.
    bool date;
};
constexpr Key kKeys[] = {
    {"client_name", "c_name", false},
    {"country_code", "c_country_code", false},
    {"whatsapp_no", "c_mobileno1", false},
    {"mobile_no", "c_mobileno2", false},
    {"email", "c_email", false},
    {"gender", "c_gender", false},
    {"state", "c_state", false},
    {"city", "c_city", false},
    {"dob", "c_dob", true},
    {"anniversary", "c_doa", true},
    {"country", "c_country", false},
    {"area", "c_area", false},
    {"houseno", "c_houseNo", false},
    {"aptname", "c_aptNam", false},
    {"buildno", "c_buildNo", false},
    {"nearby", "c_nearby", false},
    {"street", "c_stretNam", false},
    {"landmark", "c_landmrk", false},
    {"pin", "c_pin", false},
    {"gst_no", "c_gstNo", false},
};

// A day as the form writes it ("05-03-1990", "5-3-1990") or the record gives it
// ("1990-03-05", with a time or not); other text as it is.
QString dayOf(const QString& text) {
    const QString t = text.trimmed();
    // "5-3-1990" fails the first format, fits the second and comes back as "1990-03-05", the form
    // a record's date is brought to as well.
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("d-M-yyyy")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid()) return d.toString(Qt::ISODate);
    }
    QString iso = t;
    // The size test comes first so that index 10 exists. "1990-03-05 00:00:00" becomes
    // "1990-03-05T00:00:00" for the ISO parser.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (dt.isValid()) return dt.date().toString(Qt::ISODate);
    // Blank text ends here too, so two blank dates count as equal.
    return t;
}

bool same(const QString& stored, const QString& sent, bool date) {
    if (date) return dayOf(stored) == dayOf(sent);
    return stored.trimmed() == sent.trimmed();
}

QString fieldValue(const FormFields& fields, QLatin1String name, bool* found = nullptr) {
    for (const auto& [key, value] : fields)
        if (key == name) {
            if (found) *found = true;
            return value;
        }
    // An absent field and one sent empty both return an empty string; only this flag tells them
    // apart.
    if (found) *found = false;
    return {};
}

}  // namespace

bool holds(const RawJson& record, const FormFields& sent) {
    if (!record.isObject()) return false;
    for (const Key& k : kKeys) {
        bool wasSent = false;
        const QString value = fieldValue(sent, QLatin1String(k.field), &wasSent);
        // A field that was not sent says nothing about the record. One sent empty is still
        // compared.
        if (!wasSent) continue;
        if (!same(record.value(QString::fromLatin1(k.record)).text(), value, k.date)) return false;
    }
    return true;
}

FormFields valuesOf(const RawJson& record) {
    FormFields out;
    for (const Key& k : kKeys)
        out.append({QString::fromLatin1(k.field), record.value(QString::fromLatin1(k.record)).text()});
    return out;
}

bool sameValues(const FormFields& a, const FormFields& b) {
    for (const Key& k : kKeys)
        if (!same(fieldValue(a, QLatin1String(k.field)), fieldValue(b, QLatin1String(k.field)), k.date)) return false;
    return true;
}

}  // namespace app::clientrecord
