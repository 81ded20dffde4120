#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "printing/core/utils/print_format.h"
#include "shell/json_text.h"
#include "shell/money.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using app::RawJson;
namespace JsonText = app::JsonText;

TEST(JsonTextNumbers, WrittenAsTheirTextForm) {
    struct Case {
        const char* token;
        const char* text;
    } cases[] = {
        {"12", "12"},         {"9876543210", "9876543210"}, {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"12.50", "12.5"},    {"12.0", "12.0"},             {"1500.0", "1500.0"},
        {"1e3", "1000.0"},    {"1.5E2", "150.0"},           {"-0.5", "-0.5"},
        {"0.1", "0.1"},       {"-7", "-7"},                 {"-0.0", "0.0"},
        {"-0", "0"},          {"-0.00", "0.0"},             {"-0e5", "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonText::numberText(QString::fromLatin1(c.token)), QString::fromLatin1(c.text)) << c.token;
}

TEST(JsonTextRaw, KeepsDigitsKeyOrderAndKinds) {
    const QByteArray body =
        R"( {"b":1500.0,"a":1500,"big":9876543210123,"s":"x \"q\" ₹","n":null,"t":true,"l":[1,2.50,"3"],"o":{"z":1,"y":2.0},"a":7} )";
    const auto json = RawJson::parse(body);
    ASSERT_TRUE(json && json->isObject());
    EXPECT_EQ(json->value(u"b").text(), QStringLiteral("1500.0"));
    EXPECT_EQ(json->value(u"a").text(), QStringLiteral("7"));  // a repeated key: the last one
    EXPECT_EQ(json->value(u"big").text(), QStringLiteral("9876543210123"));
    EXPECT_EQ(json->value(u"s").text(), QStringLiteral("x \"q\" ₹"));
    EXPECT_TRUE(json->value(u"n").isNull());
    EXPECT_TRUE(json->value(u"n").isNone());
    EXPECT_EQ(json->value(u"n").text(), QString());
    EXPECT_TRUE(json->value(u"gone").isMissing());
    EXPECT_TRUE(json->value(u"t").isTrue());
    EXPECT_FALSE(json->value(u"s").isTrue());
    EXPECT_EQ(json->value(u"t").text(), QStringLiteral("true"));
    EXPECT_EQ(json->value(u"l").elements().size(), 3u);
    EXPECT_EQ(json->value(u"l").text(), QStringLiteral(R"([1,2.50,"3"])"));
    EXPECT_EQ(json->value(u"o").text(), QStringLiteral(R"({"z":1,"y":2.0})"));
    EXPECT_TRUE(json->value(u"l").value(u"x").isMissing());
    QStringList keys;
    for (const auto& m : json->members()) keys << m.key;
    EXPECT_EQ(keys, (QStringList{"b", "a", "big", "s", "n", "t", "l", "o", "a"}));
    // What the same text loses through QJsonDocument.
    EXPECT_EQ(QJsonDocument::fromJson(body).object().value(QStringLiteral("b")).toVariant().toString(), QStringLiteral("1500"));
}

TEST(JsonTextRaw, RefusesWhatIsNotJson) {
    for (const char* text : {"", "   ", "not json", "{", R"({'a':1})", "[1,]", R"({"a":1} x)", "<html>error</html>", "01"})
        EXPECT_FALSE(RawJson::parse(QByteArray(text))) << text;
    // Nothing may follow the value, a NUL byte included: the reader must not
    // take the text before it for the whole answer.
    for (const QByteArray& text : {QByteArray("{\"status\":\"success\"}\0{\"status\":\"error\"}", 39),
                                   QByteArray("{\"status\":\"success\"}\0", 21), QByteArray("\0{}", 3),
                                   QByteArray("{\"m\":\"a\0b\"}", 11), QByteArray("[1]\n\t \0", 7)}) {
        EXPECT_FALSE(RawJson::parse(text)) << text.toPercentEncoding().toStdString();
        EXPECT_FALSE(app::JsonValue::parse(text)) << text.toPercentEncoding().toStdString();
    }
    EXPECT_TRUE(RawJson::parse("{\"status\":\"success\"} \r\n\t"));
    EXPECT_TRUE(RawJson::parse("{\"m\":\"a\\u0000b\"}"));  // an escaped NUL inside a string is text
    // Malformed UTF-8 inside a string is replaced, not refused.
    const auto json = RawJson::parse(QByteArray("{\"m\":\"a\xff") + "b\"}");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->value(u"m").text(), QStringLiteral("a\uFFFDb"));
    EXPECT_TRUE(RawJson::parse("[1]")->isArray());
    EXPECT_EQ(RawJson::parse("[1]")->value(u"x").kind(), RawJson::Kind::Missing);
}

// A list the screens read row by row: every element an object, or the answer is malformed;
// an absent or null list is an empty one.
TEST(JsonTextRaw, AListOfObjectsOrNothing) {
    struct Case {
        const char* answer;
        int rows;  // -1: malformed
    } cases[] = {
        {R"({"data":[{"a":1},{"b":2}]})", 2},
        {R"({"data":[]})", 0},
        {R"({"data":null})", 0},
        {R"({})", 0},
        {R"({"data":[{"a":1},2]})", -1},
        {R"({"data":[{"a":1},null]})", -1},
        {R"({"data":[[{"a":1}]]})", -1},
        {R"({"data":{"a":1}})", -1},
        {R"({"data":"[]"})", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto list = RawJson::parse(QByteArray(c.answer))->value(u"data").objectList();
        ASSERT_EQ(list.has_value(), c.rows >= 0);
        if (list) EXPECT_EQ(list->size(), c.rows);
    }
    const auto rows = RawJson::parse(R"([{"n":"1.50"},{"n":2}])")->objectList();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->at(0).value(u"n").text(), QStringLiteral("1.50"));
    EXPECT_EQ(rows->at(1).value(u"n").text(), QStringLiteral("2"));
}

TEST(JsonTextFixed, RoundsExactHalvesAwayFromZero) {
    struct Case {
        const char* text;
        int decimals;
        std::optional<QString> out;
    } cases[] = {
        {"12.5", 0, "13"},          {"-12.5", 0, "-13"},        {"12.49", 0, "12"},
        {"12.495", 0, "12"},  // one rounding, on the written digits
        {"13.5", 0, "14"},          {"0.5", 0, "1"},             {"999.5", 0, "1000"},
        {"100", 2, "100.00"},       {"1.005", 2, "1.01"},        {"2.675", 2, "2.68"},
        {"-2.675", 2, "-2.68"},     {"0.125", 2, "0.13"},        {"9.995", 2, "10.00"},
        {"1,500.00", 2, "1500.00"}, {" 7 ", 2, "7.00"},          {"+5", 2, "5.00"},
        {"1e3", 2, "1000.00"},      {"1.5e-1", 1, "0.2"},        {".5", 0, "1"},
        {"5.", 0, "5"},             {"43.75", 2, "43.75"},       {"0", 2, "0.00"},
        {"-0", 2, "0.00"},          {"-0.004", 2, "0.00"},      {"12345678901234567890.5", 0, "12345678901234567891"},
        {"abc", 2, std::nullopt},   {"", 2, std::nullopt},       {"1.2.3", 2, std::nullopt},
        {"1e", 2, std::nullopt},    {"--1", 2, std::nullopt},    {"12 5", 0, std::nullopt},
        {"true", 0, std::nullopt},  {"٣", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonText::fixed(QString::fromUtf8(c.text), c.decimals), c.out) << c.text << " / " << c.decimals;
}

TEST(JsonTextFixed, WholeNumbersCutTowardZero) {
    struct Case {
        const char* text;
        std::optional<qint64> out;
    } cases[] = {
        {"5", 5},    {"5.0", 5},      {"5.9", 5},           {"-2.5", -2},          {"1,500", 1500},
        {"1e2", 100}, {" 12 ", 12},   {"abc", std::nullopt}, {"", std::nullopt},   {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonText::whole(QString::fromUtf8(c.text)), c.out) << c.text;
}

// Every reader of numeric text follows one rule: what one takes, all take,
// with the same value; what one refuses, all refuse.
TEST(NumberRule, OddInputsReadAlikeByEveryReader) {
    struct Case {
        const char* text;
        std::optional<const char*> fixed2;  // JsonText::fixed(text, 2); nothing: no number
        std::optional<qint64> paise;        // Money::parsePaise
        std::optional<qint64> whole;        // JsonText::whole
    } cases[] = {
        {"--3E1", {}, {}, {}},
        {"+-1", {}, {}, {}},
        {"452E-5", "0.00", 0, 0},  // 0.00452, exactly, not through a double
        {"452E-3", "0.45", 45, 0},
        {"4.525E0", "4.53", 453, 4},
        {"-0", "0.00", 0, 0},
        {"-0.00", "0.00", 0, 0},
        {"-0.005", "-0.01", -1, 0},
        {"-0.0049", "0.00", 0, 0},
        {"1,500.00", "1500.00", 150000, 1500},
        {"1,50,000", "150000.00", 15000000, 150000},
        {"1,5", {}, {}, {}},
        {"1,,500", {}, {}, {}},
        {",500", {}, {}, {}},
        {"1500,", {}, {}, {}},
        {"1,500,00", {}, {}, {}},
        {"1.500,00", {}, {}, {}},
        {"12.", "12.00", 1200, 12},
        {".5", "0.50", 50, 0},
        {".", {}, {}, {}},
        {"-", {}, {}, {}},
        {"e5", {}, {}, {}},
        {"1e", {}, {}, {}},
        {"1e+", {}, {}, {}},
        {"1e401", {}, {}, {}},
        {"1e-400", "0.00", 0, 0},
        {"0x10", {}, {}, {}},
        {"NaN", {}, {}, {}},
        {"inf", {}, {}, {}},
        {"1 000", {}, {}, {}},
        {"1_000", {}, {}, {}},
        {" \t7\n ", "7.00", 700, 7},
        {"\u0661\u0662", {}, {}, {}},  // Arabic-Indic digits
        {"\uff11\uff12", {}, {}, {}},  // full-width digits
        {"12\u00a0", "12.00", 1200, 12},  // a no-break space is a blank
        {"00012.50", "12.50", 1250, 12},
        {"92233720368547758.07", "92233720368547758.07", {}, 92233720368547758},  // beyond 18 digits of paise
        {"999999999999999999", "999999999999999999.00", {}, 999999999999999999},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonText::fixed(text, 2), c.fixed2 ? std::optional<QString>(QString::fromUtf8(*c.fixed2)) : std::nullopt);
        EXPECT_EQ(app::Money::parsePaise(text), c.paise);
        EXPECT_EQ(JsonText::whole(text), c.whole);
        // The printing reader takes exactly the same texts.
        EXPECT_EQ(app::printfmt::parseDecimal(text).has_value(), c.fixed2.has_value());
    }
    // The largest exponent is read exactly; one more is no number.
    EXPECT_EQ(JsonText::fixed(u"1e400", 0), QStringLiteral("1") + QString(400, QLatin1Char('0')));
    EXPECT_EQ(app::Money::parsePaise(u"1e400"), std::nullopt);
    EXPECT_EQ(JsonText::fixed(u"1e401", 0), std::nullopt);
}

TEST(NumberRule, ExactProductsNeverWrap) {
    using app::Money;
    struct Case {
        const char* quantity;
        qint64 ratePaise;
        std::optional<qint64> paise;
    } cases[] = {
        {"3", 101, 303},
        {"1.5", 33, 50},  // 49.5 -> 50
        {"0.00005", 10000, 1},  // 0.5 paise: half away from zero, on the exact digits
        {"0.000049999", 10000, 0},
        {"-1.5", 33, -50},
        {"999999999", 99999999999999, {}},  // 10^23 paise: refused, not wrapped
        {"123456789012345", 100000000000000, {}},
        {"92233720368547758", 100, {}},
        {"9223372036854775807", 1, {}},
        {"x", 100, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::multiply(QString::fromUtf8(c.quantity), c.ratePaise), c.paise) << c.quantity << " x " << c.ratePaise;
}

// The reader on the edges of the grammar: what JSON allows is read (and written back compact),
// everything else is refused, whether it stands at the top or deep inside.
TEST(JsonReader, ReadsWhatJsonAllowsAndNothingElse) {
    struct Case {
        QByteArray text;
        std::optional<QByteArray> written;  // nothing: refused
    } cases[] = {
        {R"( { "a" : [ 1 , -0.5e+2 , "x" ] , "b" : { } , "c" : [ ] } )", R"({"a":[1,-0.5e+2,"x"],"b":{},"c":[]})"},
        {R"("\ud83d\ude00 \u00e9\/\b\f\n\r\t\"\\")", "\"\U0001F600 \u00e9/\\b\\f\\n\\r\\t\\\"\\\\\""},
        {R"("a\u0000b")", R"("a\u0000b")"},
        {"\xef\xbb\xbf[1]", "[1]"},  // a byte order mark before the value
        {"[1e308,-1e308,1e-400,0.0e99999]", "[1e308,-1e308,1e-400,0.0e99999]"},
        {"1e309", {}},  // past the range of a double, as Qt refuses it too
        {"-1e309", {}},
        {"[1" + QByteArray(400, '0') + "]", {}},
        {R"("\ud800")", {}},  // a high surrogate alone
        {R"("\udc00")", {}},
        {R"("\ud800\u0041")", {}},
        {R"("\u12")", {}},
        {R"("\x")", {}},
        {"\"a\tb\"", {}},  // a raw control character
        {"\"\xc0\xaf\"", {}},  // an overlong form
        {"\"\xed\xa0\x80\"", {}},  // a surrogate written in UTF-8
        {"\"\xf4\x90\x80\x80\"", {}},  // past U+10FFFF
        {"\"\xe2\x82\"", {}},  // a sequence cut short
        {"\f[]", {}},  // not a JSON blank
        {"[1,2", {}},
        {R"({"a"})", {}},
        {R"({"a":1,})", {}},
        {R"({1:2})", {}},
        {"tru", {}},
        {"[-]", {}},
        {"[.5]", {}},
        {"[1.]", {}},
        {"[01]", {}},
        {"[+1]", {}},
        {"[1e]", {}},
        {"[] []", {}},
    };
    for (const auto& c : cases) {
        const auto v = app::JsonValue::parse(c.text);
        EXPECT_EQ(v ? std::optional(v->toJson()) : std::nullopt, c.written) << c.text.toPercentEncoding().toStdString();
    }
    // Nesting: 512 arrays and objects are read, one more is refused, whichever kind it is.
    const auto nested = [](int depth) {
        QByteArray open, close;
        for (int i = 0; i < depth; ++i) {
            open += i % 2 ? "[" : "{\"k\":";
            close.prepend(i % 2 ? "]" : "}");
        }
        return open + "1" + close;
    };
    EXPECT_TRUE(app::JsonValue::parse(nested(512)));
    EXPECT_FALSE(app::JsonValue::parse(nested(513)));
}

TEST(JsonReader, StringsAndKeysReadOnDemand) {
    const auto v = app::JsonValue::parse(R"({"k\u0041y":1,"kAy":2,"e":"\ufeffx","l":[10,"b",null]})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 4);
    EXPECT_EQ(v->find(u"kAy")->textForm(), QStringLiteral("2"));  // an escaped key is the same key; the last one counts
    EXPECT_EQ(v->find(QLatin1String("kAy"))->textForm(), QStringLiteral("2"));
    EXPECT_EQ(v->members().front().first, QStringLiteral("kAy"));
    EXPECT_FALSE(v->find(u"kay"));
    EXPECT_FALSE(v->find(u"kA"));  // a key's start is not the key
    // Keys outside ASCII, written plain or escaped, found through every kind of view.
    const auto w = app::JsonValue::parse("{\"cl\xc3\xa9\":1,\"r\\u00e9f\":2,\"\xe0\xa4\x95\":3,\"x\":4}");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->find(u"cl\u00e9")->textForm(), QStringLiteral("1"));
    EXPECT_EQ(w->find(QLatin1String("cl\xe9"))->textForm(), QStringLiteral("1"));
    EXPECT_EQ(w->find(QUtf8StringView("cl\xc3\xa9"))->textForm(), QStringLiteral("1"));
    EXPECT_EQ(w->find(u"r\u00e9f")->textForm(), QStringLiteral("2"));
    EXPECT_EQ(w->find(u"\u0915")->textForm(), QStringLiteral("3"));
    EXPECT_EQ(w->find(QUtf8StringView("x"))->textForm(), QStringLiteral("4"));
    EXPECT_FALSE(w->find(u"cle"));
    EXPECT_EQ(v->find(u"e")->stringValue(), QStringLiteral("\ufeffx"));  // U+FEFF is a character of the value
    EXPECT_TRUE(v->find(u"e")->isText(u"\ufeffx"));
    const auto l = *v->find(u"l");
    EXPECT_EQ(l.size(), 3);
    EXPECT_EQ(l.at(0)->textForm(), QStringLiteral("10"));
    EXPECT_TRUE(l.at(1)->isText(u"b"));
    EXPECT_TRUE(l.at(2)->isNull());
    EXPECT_FALSE(l.at(3));
    // Malformed UTF-8 in a key or a value reads as U+FFFD on the lenient road and is refused on the strict one.
    const QByteArray bad = "{\"k\xff\":\"v\xc0\"}";
    EXPECT_FALSE(app::JsonValue::parse(bad));
    const auto raw = RawJson::parse(bad);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->value(u"k\ufffd").text(), QStringLiteral("v\ufffd"));
    EXPECT_EQ(raw->toJson(), QByteArray("{\"k\xef\xbf\xbd\":\"v\xef\xbf\xbd\"}"));
    EXPECT_FALSE(RawJson::parseObject("[{}]"));
    EXPECT_TRUE(RawJson::parseObject(" {} "));
}

}  // namespace TEST_FILE_SCOPE
