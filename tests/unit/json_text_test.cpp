#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "shell/json_text.h"
#include "test_env.h"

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
        {"0.1", "0.1"},       {"-7", "-7"},                 {"-0.0", "-0.0"},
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
    // Malformed UTF-8 inside a string is replaced, not refused.
    const auto json = RawJson::parse(QByteArray("{\"m\":\"a\xff") + "b\"}");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->value(u"m").text(), QStringLiteral("a\uFFFDb"));
    EXPECT_TRUE(RawJson::parse("[1]")->isArray());
    EXPECT_EQ(RawJson::parse("[1]")->value(u"x").kind(), RawJson::Kind::Missing);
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
        {"-0", 2, "0.00"},          {"-0.004", 2, "-0.00"},      {"12345678901234567890.5", 0, "12345678901234567891"},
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
