#pragma once
#include <QByteArray>
#include <QList>

namespace testsupport {

// The client list's answer for a shop of `n` clients, as the server sends it:
// full records of about 500 bytes ("Client Name 000001", ...).
inline QByteArray clientsOf(int n) {
    QByteArray out = R"({"status":"success","data":[)";
    out.reserve(qsizetype(n) * 520 + 64);
    for (int i = 1; i <= n; ++i) {
        const QByteArray k = QByteArray::number(i).rightJustified(6, '0');
        if (i > 1) out += ',';
        out += R"({"c_code":)" + QByteArray::number(i) + R"(,"c_name":"Client Name )" + k +
               R"(","c_country_code":"+91","c_mobileno1":"7000)" + k + R"(","c_mobileno2":"8000)" + k +
               R"(","c_email":"client)" + k +
               R"(@example.com","c_gender":"Female","c_dob":"12-5-1985","c_doa":"3-11-2010","c_houseNo":"12B",)"
               R"("c_aptNam":"Sunrise Apartments","c_buildNo":"Tower 4","c_nearby":"City Hospital",)"
               R"("c_stretNam":"Karve Road","c_landmrk":"Near the mall","c_area":"Kothrud","c_pin":"411038",)"
               R"("c_city":"Pune","c_state":"Maharashtra","c_country":"India","c_gst_no":"27ABCDE1234F1Z5"})";
    }
    return out + "]}";
}

// One hand-over as the shop's report of hand-overs lists it.
struct HandOver {
    const char* user;
    int pieces;
    const char* at;  // its moment, "yyyy-MM-dd HH:mm:ss"
};

// That report's answer for the hand-overs of one bill (`billNo`, of kind `service`) or, with
// `billNo` empty, one booking's (`bookingNo`).
inline QByteArray handOversOf(const QList<HandOver>& rows, const QByteArray& service, const QByteArray& billNo,
                              const QByteArray& bookingNo = {}) {
    QByteArray out = R"({"status":"success","bills":[)";
    for (const HandOver& h : rows) {
        if (!out.endsWith('[')) out += ',';
        out += R"({"delivered_at":")" + QByteArray(h.at) + R"(","service_type":")" + service + R"(","bill_no":")" +
               billNo + R"(","booking_no":")" + bookingNo + R"(","qty_deliv":")" + QByteArray::number(h.pieces) +
               R"(","client_name":"Ravi Kumar","c_code":"7","employee_name":"","user_id":")" + QByteArray(h.user) + R"("})";
    }
    return out + "]}";
}

}  // namespace testsupport
