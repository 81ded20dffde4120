// The bill print data request against a scripted server.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "printing/services/bill_print_data_service.h"
#include "scripted_server.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::BillPrintData;
using app::BillPrintDataService;
using testsupport::Answer;
using testsupport::ScriptedServer;

namespace {

// Both the scripted answer and the request count are looked up under this path, so it has to equal
// the one the service posts to; otherwise the service would miss the scripted answers and
// count(kPath) would stay 0.
const QString kPath = QStringLiteral("/applications/varorivova/printing/get_all_bill_print_data.php");

// Each test gets its own server and service. A test scripts a body, runs one fetch to its end and
// looks at the Outcome: a value when ok(), an error text otherwise.
class PrintDataService : public ::testing::Test {
protected:
    void SetUp() override {
        // The time limit is set through a static call and so outlives a test. Putting it back here
        // keeps the short limit of TransportFailures from leaking into whichever test runs next.
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        BillPrintDataService::setTimeLimitForTesting(BillPrintDataService::kTimeLimit);
    }
    // The default id and number double as expected values: DefaultsForAMinimalAnswer looks for
    // "512" and "BR01/25-26/0042" in the result when the answer names neither, so change them
    // together.
    app::Outcome<BillPrintData> fetch(const QString& id = QStringLiteral("512"), const QString& no = QStringLiteral("BR01/25-26/0042")) {
        return testsupport::run(service.fetchBillPrintData(id, no, QStringLiteral("Dry Clean"), QStringLiteral("BR01")));
    }
    // Scripts the answer first and then fetches. Tests call it repeatedly on one server, which
    // relies on a later on() for the same path taking the place of the earlier one.
    app::Outcome<BillPrintData> answer(const QByteArray& body, int status = 200) {
        server.on(kPath, Answer::json(body, status));
        return fetch();
    }
    // Members are built in this order and destroyed in reverse, so the server is there before the
    // service and outlasts it.
    ScriptedServer server;
    BillPrintDataService service;
};

// The value types are mixed on purpose: ids and phone numbers appear as numbers and as text,
// amounts as text, as a number, with a thousands comma, as null and as a word. ReadsEveryField
// pins what each becomes.
const char* kFull = R"({"success":true,"billTitle":"Dry Clean Bill",
 "shop":{"name":"Kelvo Laundry","address":"12 MG Road","area":"Indiranagar","city":"Bengaluru","contact":9876543210,"gstNo":"29ABCDE1234F1Z5"},
 "bill":{"bill_id":1234,"billNo":"BR01/25-26/0042","billDate":"2025-05-12 14:30:00","billDateDisplay":"12/05/2025",
         "deliveryDate":"2025-05-15","deliveryDateDisplay":"15/05/2025"},
 "client":{"name":"Asha Rao","mobile":"9123456780","pendingAmt":"1,500.00","advanceAmt":0},
 "items":[{"cloth_name":"Shirt","qty":2.0,"rate":50,"amount":100,"extra":"kept"}],
 "totals":{"billAmt":"450.00","gstRate":5,"gstAmt":null,"grandAmt":"abc"}})";

}  // namespace

TEST_F(PrintDataService, SendsTheFormFieldsInOrder) {
    // The smallest body that counts as success is enough here, because only the request is looked
    // at.
    server.on(kPath, Answer::json(R"({"success":true})"));
    ASSERT_TRUE(testsupport::run(service.fetchBillPrintData(QString(), QStringLiteral("BR01/25-26/7"), QStringLiteral("Other Job"),
                                                            QStringLiteral("BR01")))
                    .ok());
    ASSERT_EQ(server.count(kPath), 1);
    const auto request = server.requestsTo(kPath).first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    // One exact string pins the order, the names and the encoding together: a space goes out as
    // %20 and not as "+", "/" as %2F, and the null bill id is still sent as an empty field rather
    // than left out.
    EXPECT_EQ(request.body, QByteArray("billType=Other%20Job&bill_id=&billNo=BR01%2F25-26%2F7&branch_code=BR01"));
}

TEST_F(PrintDataService, ReadsEveryField) {
    const auto r = answer(kFull);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    const BillPrintData& d = r.value();
    EXPECT_EQ(d.billId, QStringLiteral("1234"));
    EXPECT_EQ(d.billNo, QStringLiteral("BR01/25-26/0042"));
    EXPECT_EQ(d.billTitle, QStringLiteral("Dry Clean Bill"));
    EXPECT_EQ(d.shopName, QStringLiteral("Kelvo Laundry"));
    EXPECT_EQ(d.shopAddress, QStringLiteral("12 MG Road"));
    EXPECT_EQ(d.shopArea, QStringLiteral("Indiranagar"));
    EXPECT_EQ(d.shopCity, QStringLiteral("Bengaluru"));
    EXPECT_EQ(d.shopContact, QStringLiteral("9876543210"));  // a number keeps all its digits
    EXPECT_EQ(d.shopGstNo, QStringLiteral("29ABCDE1234F1Z5"));
    EXPECT_EQ(d.clientName, QStringLiteral("Asha Rao"));
    EXPECT_EQ(d.clientMobile, QStringLiteral("9123456780"));
    // The text carries no zone, so it is read as local time, and the result must equal a QDateTime
    // built without a zone.
    EXPECT_EQ(d.billDate, QDateTime(QDate(2025, 5, 12), QTime(14, 30)));
    EXPECT_EQ(d.billDateDisplay, QStringLiteral("12/05/2025"));
    EXPECT_EQ(d.deliveryDateDisplay, QStringLiteral("15/05/2025"));
    // An ASSERT, because the next lines index items[0] and would read past an empty list.
    ASSERT_EQ(d.items.size(), 1);
    // Item values keep the form they had in the JSON: 2.0 stays "2.0" and does not become "2", and
    // a key the service does not know, such as "extra", is passed on too.
    EXPECT_EQ(d.items[0].find(QStringLiteral("qty"))->textForm(), QStringLiteral("2.0"));
    EXPECT_EQ(d.items[0].find(QStringLiteral("extra"))->textForm(), QStringLiteral("kept"));
    // Amounts are read leniently: "450.00" gives 450, the number 5 gives 5, "1,500.00" gives 1500
    // with the comma dropped, and both null and "abc" give 0 without failing the whole answer.
    EXPECT_EQ(d.billAmt, 450.0);
    EXPECT_EQ(d.gstRate, 5.0);
    EXPECT_EQ(d.gstAmt, 0.0);
    EXPECT_EQ(d.grandAmt, 0.0);
    EXPECT_EQ(d.pendingAmt, 1500.0);
    EXPECT_EQ(d.advanceAmt, 0.0);
}

TEST_F(PrintDataService, DefaultsForAMinimalAnswer) {
    // Taken before the request, so that the fallback bill date, which is the current time, can be
    // bracketed between this moment and the one after the answer.
    const QDateTime before = QDateTime::currentDateTime();
    // Covers three kinds of gap at once: empty text (gstNo, billDate), a null list (items) and
    // whole objects that are absent (client, totals).
    const auto r = answer(R"({"success":true,"shop":{"gstNo":""},"bill":{"billDate":""},"items":null})");
    ASSERT_TRUE(r.ok());
    const BillPrintData& d = r.value();
    EXPECT_EQ(d.billId, QStringLiteral("512"));
    EXPECT_EQ(d.billNo, QStringLiteral("BR01/25-26/0042"));
    EXPECT_EQ(d.billTitle, QStringLiteral("Dryclean Bill"));
    EXPECT_EQ(d.shopGstNo, QString());  // only absent or null gives "NA"
    EXPECT_TRUE(d.shopName.isEmpty() && d.clientName.isEmpty() && d.billDateDisplay.isEmpty());
    EXPECT_TRUE(d.items.isEmpty());
    EXPECT_EQ(d.billAmt + d.gstRate + d.gstAmt + d.grandAmt + d.pendingAmt + d.advanceAmt, 0.0);
    // One second of slack on both sides keeps rounding of the clock from failing the test.
    EXPECT_GE(d.billDate, before.addSecs(-1));
    EXPECT_LE(d.billDate, QDateTime::currentDateTime().addSecs(1));
    // A second fetch with no shop object at all, the counterpart of the empty gstNo above, which
    // stays empty.
    EXPECT_EQ(answer(R"({"success":true})").value().shopGstNo, QStringLiteral("NA"));
}

TEST_F(PrintDataService, ZonedDatesAreLocalTime) {
    const auto r = answer(R"({"success":true,"bill":{"billDate":"2025-05-11T19:30:00Z"}})");
    ASSERT_TRUE(r.ok());
    // Checked apart from the instant, since QDateTime compares instants: a value still marked as
    // UTC would pass the next line but would be shown with the wrong clock time outside UTC.
    EXPECT_EQ(r.value().billDate.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(r.value().billDate.toUTC(), QDateTime(QDate(2025, 5, 11), QTime(19, 30), Qt::UTC));
}

TEST_F(PrintDataService, Failures) {
    struct Case {
        QByteArray body;
        int status;
        QString error;
    } cases[] = {
        {R"({"success":"true","message":"Bill not found"})", 200, "Bill not found"},
        {R"({"success":1})", 200, "Failed to load bill print data"},
        {R"({"success":false,"message":null})", 200, "Failed to load bill print data"},
        {R"({"success":false,"message":404})", 200, "404"},
        {"<html>oops /var/www/secret.php</html>", 500, "HTTP 500: Server error"},
        {R"({"success":true})", 201, "HTTP 201: Server error"},
        {"not json", 200, "Invalid bill print data: the answer is not JSON"},
        // The parser's own text would quote the body.
        {R"({"success":true,"shop":{"name":"/var/www/secret.php)", 200, "Invalid bill print data: the answer is not JSON"},
        {QByteArray(200000, '[') + QByteArray(200000, ']'), 200, "Invalid bill print data: the answer is not JSON"},
        {R"([{"success":true}])", 200, "Invalid bill print data: the answer is not an object"},
        {R"({"success":true,"shop":[]})", 200, "Invalid bill print data: \"shop\" is not an object"},
        {R"({"success":true,"items":{}})", 200, "Invalid bill print data: \"items\" is not a list"},
        {R"({"success":true,"items":[{"a":1},3]})", 200, "Invalid bill print data: an item is not an object"},
        {R"({"success":true,"bill":{"billDate":"12-05-2025"}})", 200, "Invalid bill print data: invalid bill date: 12-05-2025"},
        {R"({"success":true,"bill":{"billDate":20250512}})", 200, "Invalid bill print data: \"billDate\" is not text"},
        {R"({"success":true,"bill":{"deliveryDate":"tomorrow"}})", 200, "Invalid bill print data: invalid delivery date: tomorrow"},
        {R"({"success":true,"bill":{"billDateDisplay":12}})", 200, "Invalid bill print data: \"billDateDisplay\" is not text"},
    };
    for (const auto& c : cases) {
        // Every row runs on the same server and replaces the answer of the row before it.
        const auto r = answer(c.body, c.status);
        ASSERT_FALSE(r.ok()) << c.body.toStdString();
        if (c.error.endsWith(QLatin1Char('*')))
            EXPECT_TRUE(r.error().startsWith(c.error.chopped(1))) << r.error().toStdString();
        else
            EXPECT_EQ(r.error(), c.error) << c.body.toStdString();
        // Two bodies in the table hold a server path with this word, one under status 500 and one
        // in cut-off JSON; neither the body nor a parser message quoting it may reach the user.
        EXPECT_FALSE(r.error().contains(QStringLiteral("secret")));
    }
}

TEST_F(PrintDataService, TransportFailures) {
    // A short limit only for the answer that never comes.
    BillPrintDataService::setTimeLimitForTesting(testsupport::kSilenceLimit);
    server.on(kPath, Answer::silent());
    QElapsedTimer t;
    t.start();
    auto r = fetch();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), QStringLiteral("Request timed out. Please try again."));
    // The limit plus 2.7 seconds leaves room for a loaded machine.
    EXPECT_LT(t.elapsed(), (testsupport::kSilenceLimit + 2700ms).count());  // its limit, not the usual one
    EXPECT_EQ(server.count(kPath), 1);  // no retry

    // Back to the usual limit, so that the next failure comes from the closed connection and not
    // from the short timeout.
    BillPrintDataService::setTimeLimitForTesting(BillPrintDataService::kTimeLimit);
    server.on(kPath, Answer::closed());
    r = fetch();
    ASSERT_FALSE(r.ok());
    // Only the presence of a text is required here; its wording is left open.
    EXPECT_FALSE(r.error().isEmpty());
}

}  // namespace TEST_FILE_SCOPE
