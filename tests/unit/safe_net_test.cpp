/*
 * Checks how server answers are read and how failed calls become the words a user sees. Answer
 * bodies are decoded and tested for success, with the success tests run over both Qt's JSON values
 * and RawJson so that the two agree. Failures are built by hand, flags such as networkDown are set
 * on them, and a FailureProfile then decides which text applies. SafeNet is called without an
 * instance; OfflineSpell is the part that remembers earlier calls, so the order of its calls
 * matters.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <iterator>

#include "shell/json_text.h"
#include "shell/safe_net.h"

namespace TEST_FILE_SCOPE {

using app::ApiFailure;
using app::ApiResult;
using app::SafeNet;

TEST(SafeNet, DecodesObjectsAndFirstObjectOfArrays) {
    struct Case {
        // Only an object, or an array whose first element is one, yields a result. Empty arrays,
        // arrays of numbers, bare values, blank bodies, cut-off JSON and HTML all give nothing
        // instead of an empty map.
        const char* body;
        bool yields;
        const char* key;  // a key the result must hold
    } cases[] = {
        {"  \n {\"status\":\"success\"} \n", true, "status"},
        {"[{\"a\":1},{\"b\":2}]", true, "a"},
        {"[]", false, nullptr},
        {"[1,2]", false, nullptr},
        {"\"text\"", false, nullptr},
        {"42", false, nullptr},
        {"null", false, nullptr},
        {"true", false, nullptr},
        {"   ", false, nullptr},
        {"", false, nullptr},
        {"{\"status\":\"succ", false, nullptr},
        {"<html>error</html>", false, nullptr},
    };
    for (const auto& c : cases) {
        const auto r = SafeNet::tryDecodeJsonMap(QByteArray(c.body));
        EXPECT_EQ(r.has_value(), c.yields) << c.body;
        // Rows that yield nothing have a null key, which must not reach the QLatin1String.
        if (r && c.key) EXPECT_TRUE(r->contains(QLatin1String(c.key))) << c.body;
    }
    // The later objects of an array are dropped, not merged into the first.
    const auto first = SafeNet::tryDecodeJsonMap("[{\"a\":1},{\"b\":2}]");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->contains(QStringLiteral("b")));
}

namespace {

// The profiles the screens use, each with the texts it must give.
struct Profile {
    const char* name;
    const app::FailureProfile& profile;
};
// The order is a contract with the two-element columns of the classification table: entry 0 is
// read against column 0 and entry 1 against column 1. A profile added here needs a further column
// there.
const Profile kProfiles[] = {
    {"standard", app::FailureProfile::standard()},
    {"client list", app::FailureProfile::clientList()},
};

// Sets only the kind and the text; tests that need networkDown or tooLarge set them on the result
// afterwards.
app::ApiResult failure(app::ApiFailure kind, const char* text) { return app::ApiResult::failed(kind, QString::fromUtf8(text)); }

}  // namespace

TEST(SafeNet, ClassifiesFailuresByEachProfileAndTheConnectivityCheck) {
    // The expected texts per profile, in the order of kProfiles, with the network down as the
    // connectivity check said when the call failed, then up ("net": no internet, "server": could
    // not reach the server, "timeout", "other"). Only a network that is down turns a screen offline.
    struct Case {
        ApiFailure kind;
        const char* text;
        // The profiles differ in which texts they take for a network problem. With the network
        // down, "OS Error: errno = 113" is "net" under the standard profile but "other" under the
        // client list. A down network alone is not enough either: "SSL handshake failed" stays
        // "other" in both.
        const char* down[2];
        // With the network up no row expects "net": the same failures become "server", "timeout"
        // or "other". The kind counts as well as the words, since a Timeout with the network down
        // is "net", while an Other that says "the read timed out" stays "timeout".
        const char* up[2];
    } cases[] = {
        {ApiFailure::Network, "Operation timed out", {"net", "net"}, {"server", "server"}},
        {ApiFailure::Network, "", {"net", "net"}, {"server", "server"}},
        {ApiFailure::Network, "Connection closed", {"net", "net"}, {"server", "server"}},
        {ApiFailure::Other, "Connection Refused", {"net", "net"}, {"server", "server"}},
        {ApiFailure::Other, "Failed host lookup: 'x'", {"net", "net"}, {"server", "server"}},
        {ApiFailure::Other, "OS Error: errno = 113", {"net", "other"}, {"server", "other"}},
        {ApiFailure::Other, "XMLHttpRequest error", {"net", "other"}, {"server", "other"}},
        {ApiFailure::Other, "connection error; timed out", {"net", "timeout"}, {"server", "timeout"}},
        {ApiFailure::Timeout, "Request timed out after 20000 ms", {"net", "net"}, {"timeout", "timeout"}},
        {ApiFailure::Other, "the read timed out", {"timeout", "timeout"}, {"timeout", "timeout"}},
        {ApiFailure::Other, "SSL handshake failed", {"other", "other"}, {"other", "other"}},
        {ApiFailure::Other, "", {"other", "other"}, {"other", "other"}},
        {ApiFailure::None, "", {"other", "other"}, {"other", "other"}},  // an answer that could not be used
    };
    // A key outside the three named ones falls through to the general text, so a misspelt key in
    // the table would be read as "other".
    auto textFor = [](const std::string& key) {
        return key == "net"       ? SafeNet::kNetworkText
               : key == "server"  ? SafeNet::kUnreachableText
               : key == "timeout" ? SafeNet::kTimeoutText
                                  : SafeNet::kOtherText;
    };
    for (const auto& c : cases)
        for (const bool down : {true, false}) {
            ApiResult r = failure(c.kind, c.text);
            // The kind None stands for an answer that did arrive, so it is never marked as network
            // down. Both passes therefore run the same input, and its two columns are equal.
            r.networkDown = down && c.kind != ApiFailure::None;
            for (size_t i = 0; i < std::size(kProfiles); ++i) {
                const auto& p = kProfiles[i];
                const std::string expected = down ? c.down[i] : c.up[i];
                SCOPED_TRACE(std::string(p.name) + (down ? ", network down: " : ", network up: ") + c.text);
                EXPECT_EQ(SafeNet::isNetworkIssue(r, p.profile), expected == "net");
                EXPECT_EQ(SafeNet::friendlyNetworkMessage(r, p.profile), textFor(expected));
                // A new spell for each combination: one that is already offline gives no second
                // notice, and the assertion that a notice exists would fail.
                app::OfflineSpell spell;
                const auto notice = spell.handle(r, p.profile);
                EXPECT_EQ(spell.isOffline, expected == "net");
                ASSERT_TRUE(notice.has_value());
                EXPECT_EQ(notice->message, textFor(expected));
            }
        }
    // The loop compares against the constants themselves, so it would not notice a change of
    // wording. This pins the actual sentence.
    EXPECT_EQ(SafeNet::kUnreachableText, QStringLiteral("Could not reach the server. Please try again."));
    EXPECT_EQ(SafeNet::friendlyNetworkMessage(SafeNet::unexpectedAnswer()), SafeNet::kOtherText);
}

TEST(SafeNet, AnAnswerAboveItsCapSaysSoWhereTheProfileShowsAWholeList) {
    ApiResult r = failure(ApiFailure::Other, "Answer larger than 134217728 bytes");
    // The kind and text stay those of an ordinary Other failure; this flag marks the answer as one
    // above its cap.
    r.tooLarge = true;
    const QString tooLarge = QStringLiteral("This list is too large to show here. Narrow the search.");
    EXPECT_EQ(SafeNet::friendlyNetworkMessage(r, app::FailureProfile::standardList()), tooLarge);
    EXPECT_EQ(SafeNet::friendlyNetworkMessage(r, app::FailureProfile::clientList()), tooLarge);
    // forList makes a list profile out of one for records: payments gives the general text by
    // itself, as checked below, and the list text once wrapped.
    EXPECT_EQ(SafeNet::friendlyNetworkMessage(r, app::FailureProfile::forList(app::FailureProfile::payments())),
              tooLarge);
    // A record or a look-up keeps the general text.
    EXPECT_EQ(SafeNet::friendlyNetworkMessage(r, app::FailureProfile::standard()), SafeNet::kOtherText);
    EXPECT_EQ(SafeNet::friendlyNetworkMessage(r, app::FailureProfile::payments()), SafeNet::kOtherText);
}

TEST(SafeNet, SanitizesServerMessagesByEachProfile) {
    const QString clientsEmpty = QStringLiteral("Unable to fetch clients right now.");
    const QString clientsTechnical = QStringLiteral("Unable to fetch clients right now. Please try again.");
    struct Case {
        const char* in;
        // The standard profile also rejects PHP style warnings and notices, in any letter case, as
        // well as server paths. The plain word "notice" inside a sentence passes, so ordinary
        // messages are not lost.
        const char* standard;  // nullptr: the profile's text for an empty (in empty) or technical message
        // The client list lets more through, for example "Notice: undefined index", but still
        // replaces links, .php file names, PDOException and "OS Error".
        const char* clients;
    } cases[] = {
        {"  Bill saved for client.  ", "Bill saved for client.", "Bill saved for client."},
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"Warning: mysqli_connect(): failed", nullptr, "Warning: mysqli_connect(): failed"},
        {"WARNING: x", nullptr, "WARNING: x"},
        {"See https://host/x", nullptr, nullptr},
        {"error in login_kirya.php line 4", nullptr, nullptr},
        {"PDOException thrown", nullptr, nullptr},
        {"Notice: undefined index", nullptr, "Notice: undefined index"},
        {"Please read this notice carefully", "Please read this notice carefully", "Please read this notice carefully"},
        {"path /applications/x", nullptr, "path /applications/x"},
        {"stack trace follows", nullptr, "stack trace follows"},
        {"OS Error: 111", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        // The client list has one text for an empty message and another for a technical one, so a
        // null entry needs this to pick between them. The standard profile uses the same fallback
        // for both.
        const bool empty = in.trimmed().isEmpty();
        EXPECT_EQ(SafeNet::sanitizeServerMessage(in), c.standard ? QString::fromUtf8(c.standard) : SafeNet::kFallbackText)
            << c.in;
        EXPECT_EQ(SafeNet::sanitizeServerMessage(in, app::FailureProfile::clientList()),
                  c.clients ? QString::fromUtf8(c.clients) : empty ? clientsEmpty : clientsTechnical)
            << c.in;
    }
}

TEST(SafeNet, OfflineSpellWarnsOncePerSpellAndEndsOnOtherFailures) {
    // One spell goes through all the steps, and their order is the test: lost, lost again, timed
    // out, lost once more gives a warning, nothing, a failure, and a warning again.
    app::OfflineSpell spell;
    ApiResult lost = failure(ApiFailure::Network, "Connection refused");
    lost.networkDown = true;  // as the connectivity check said when it failed
    auto first = spell.handle(lost);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, app::NoticeKind::warning);
    EXPECT_EQ(first->message, SafeNet::kNetworkText);
    EXPECT_TRUE(spell.isOffline);
    EXPECT_FALSE(spell.handle(lost));  // the same spell: no second warning
    // This failure does not have networkDown set, so it counts as being back online: it is
    // reported as a failure and closes the spell.
    const auto other = spell.handle(failure(ApiFailure::Timeout, "timed out"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->kind, app::NoticeKind::failure);
    EXPECT_EQ(other->message, SafeNet::kTimeoutText);
    EXPECT_FALSE(spell.isOffline);
    EXPECT_TRUE(spell.handle(lost));  // a new spell warns again
}

// Each named success test against one table of answer values, written as
// the server writes them.
TEST(SafeNet, SuccessTestsAreVariantsOfOneTest) {
    using namespace app::success;
    struct Variant {
        const char* name;
        const app::SuccessTest& test;
    } variants[] = {
        {"true only", kTrueOnly},
        {"true or \"true\"", kTrueOrTrueText},
        {"true, 1, \"1\" or \"success\"", kTrueOneOrSuccess},
        {"\"success\" exactly", kSuccessText},
        {"\"success\" in any case", kSuccessTextAnyCase},
        {"\"success\" trimmed, any case", kSuccessTextTrimmed},
        {"true or \"success\"", kTrueOrSuccessText},
        {"true or \"success\" in any case", kTrueOrSuccessAnyCase},
    };
    // One column per variant, in the order above: 1 passes, 0 fails.
    struct Case {
        const char* value;
        // One character for each entry of variants, so the string must be exactly as long as that
        // list. For "Success" the row 00001101 passes the fifth, sixth and eighth tests, the ones
        // that ignore letter case; " success " passes only the sixth, which trims.
        const char* passes;
    } cases[] = {
        {"true", "11100011"},
        {"false", "00000000"},
        {"\"true\"", "01000000"},
        {"\"TRUE\"", "00000000"},
        {"1", "00100000"},
        {"\"1\"", "00100000"},
        {"0", "00000000"},
        {"\"success\"", "00111111"},
        {"\"Success\"", "00001101"},
        {"\" success \"", "00000100"},
        {"\"successful\"", "00000000"},
        {"[\"success\"]", "00000000"},
        {"{\"status\":\"success\"}", "00000000"},
        {"null", "00000000"},
        {"\"\"", "00000000"},
    };
    for (const auto& c : cases) {
        // The value is pasted in as raw JSON, so 1 and "1" stay different kinds, as do true and
        // "true".
        const QByteArray doc = QByteArray("{\"v\":") + c.value + "}";
        // The same bytes are read by Qt and by RawJson, and each test must give the same verdict
        // on both, since it accepts either kind of value.
        const QJsonValue qt = QJsonDocument::fromJson(doc).object().value(QStringLiteral("v"));
        const auto raw = app::RawJson::parse(doc);
        ASSERT_TRUE(raw) << c.value;
        for (size_t i = 0; i < std::size(variants); ++i) {
            const bool expected = c.passes[i] == '1';
            EXPECT_EQ(variants[i].test(qt), expected) << variants[i].name << ": " << c.value;
            EXPECT_EQ(variants[i].test(raw->value(u"v")), expected) << variants[i].name << " (raw): " << c.value;
        }
    }
    // A missing value passes none.
    for (const auto& v : variants) EXPECT_FALSE(v.test(QJsonValue(QJsonValue::Undefined))) << v.name;
}

TEST(SafeNet, StatusOrSuccessFlagReadsBothKeys) {
    struct Case {
        // The keys are not interchangeable: a status of true or a success of "true" as text does
        // not count, and the word "success" in another field such as message is ignored.
        const char* answer;
        bool exact;    // status "success" exactly, or success true
        bool trimmed;  // status "success" trimmed in any case, or success true
    } cases[] = {
        {R"({"status":"success"})", true, true},
        {R"({"success":true})", true, true},
        {R"({"success":"true","status":"failed"})", false, false},
        {R"({"status":" SUCCESS "})", false, true},
        {R"({"status":true})", false, false},
        {R"({"status":"error","success":false,"message":"success"})", false, false},
        {R"({})", false, false},
    };
    for (const auto& c : cases) {
        const QJsonObject o = QJsonDocument::fromJson(c.answer).object();
        const auto raw = app::RawJson::parse(c.answer);
        ASSERT_TRUE(raw) << c.answer;
        EXPECT_EQ(SafeNet::statusOrSuccessFlag(o), c.exact) << c.answer;
        EXPECT_EQ(SafeNet::statusOrSuccessFlag(*raw), c.exact) << c.answer;
        // The test passed in replaces only the comparison of the status; a success of true still
        // counts, although the trimmed text test by itself would refuse a boolean.
        EXPECT_EQ(SafeNet::statusOrSuccessFlag(o, app::success::kSuccessTextTrimmed), c.trimmed) << c.answer;
    }
}

// A success notice keeps the server's words only when the filter leaves them as they are.
TEST(SafeNetSuccessText, ServerWordsOnlyWhenTheFilterKeepsThem) {
    const QString own = QStringLiteral("Client added successfully!");
    // What the server said, then what is shown. Losing outer blanks does not count as a change, so
    // " Client saved. " is shown trimmed. A single technical part, such as a link, replaces the
    // whole message with the app's own words rather than being cut out of it.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" Client saved. "), QStringLiteral("Client saved.")},
        {QString(), own},
        {QStringLiteral("   "), own},
        {QStringLiteral("Saved, see https://x.in"), own},
        {QStringLiteral("Notice: undefined index in save.php"), own},
    };
    for (const auto& [said, shown] : cases) EXPECT_EQ(app::SafeNet::successText(said, own), shown) << said.toStdString();
}

}  // namespace TEST_FILE_SCOPE
