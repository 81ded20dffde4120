// Printing records, number and date reading, and the printer store.
#include <gtest/gtest.h>

#include "printing/common/printing_error.h"
#include "printing/core/models/printer_config.h"
#include "shell/json_value.h"
#include "printing/core/utils/print_format.h"
#include "printing/services/printer_config_repository.h"
#include "shell/preferences.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace app;

namespace {

// Makes a record with a network address whatever the connection type. The test of the exact stored
// text relies on these two settings and on ip coming before port.
PrinterConfig printer(const QString& id, const QString& name, PrinterType type = PrinterType::bill,
                      ConnectionType conn = ConnectionType::wifi) {
    PrinterConfig c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.connectionType = conn;
    c.config.insert(QStringLiteral("ip"), JsonValue::string(QStringLiteral("192.168.1.50")));
    c.config.insert(QStringLiteral("port"), JsonValue::integer(9100));
    return c;
}

// Reads the raw text beneath the repository, so a test can check what was really written.
QString stored() { return Preferences::instance().value(PrinterConfigRepository::kKey); }
// Bypasses the repository, so a test can plant text that saveAll would not produce, such as broken
// JSON or records without a config.
void store(const QString& text) { Preferences::instance().setString(PrinterConfigRepository::kKey, text); }

// Order and repeated ids are kept, so a comparison also checks positions and duplicates.
QStringList ids(const QList<PrinterConfig>& list) {
    QStringList out;
    for (const auto& c : list) out << c.id;
    return out;
}

// Clears the application state before each test, so a list stored by one test is not found by the
// next.
class PrintStore : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetAppState(); }
    QList<PrinterConfig> load() {
        auto r = testsupport::run(repo.loadAll());
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        // A failed load has already been reported above; the empty list lets the calling test
        // carry on without touching a value that is not there.
        return r ? r.value() : QList<PrinterConfig>{};
    }
    PrinterConfigRepository repo;
};

}  // namespace

TEST(PrintRecords, NamesReadExactly) {
    // Each text goes through both readers, so a valid connection name doubles as an unknown
    // printer type and the other way round. Unknown types read as bill and unknown connections as
    // system. Case and spaces count: "Wifi" and " wifi" are both unknown.
    struct Case {
        QString text;
        PrinterType type;
        ConnectionType conn;
    } cases[] = {
        {"bill", PrinterType::bill, ConnectionType::system}, {"label", PrinterType::label, ConnectionType::system},
        {"both", PrinterType::both, ConnectionType::system}, {"wifi", PrinterType::bill, ConnectionType::wifi},
        {"bluetooth", PrinterType::bill, ConnectionType::bluetooth}, {"usb", PrinterType::bill, ConnectionType::usb},
        {"system", PrinterType::bill, ConnectionType::system}, {"printer", PrinterType::bill, ConnectionType::system},
        {"Wifi", PrinterType::bill, ConnectionType::system}, {" wifi", PrinterType::bill, ConnectionType::system},
        {"Label", PrinterType::bill, ConnectionType::system}, {"", PrinterType::bill, ConnectionType::system},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrinterTypeX::fromName(c.text), c.type) << c.text.toStdString();
        EXPECT_EQ(ConnectionTypeX::fromName(c.text), c.conn) << c.text.toStdString();
    }
    // These names are the ones written to the store, so they have to match what fromName accepts.
    EXPECT_EQ(PrinterTypeX::name(PrinterType::both), QStringLiteral("both"));
    EXPECT_EQ(ConnectionTypeX::name(ConnectionType::bluetooth), QStringLiteral("bluetooth"));
}

TEST(PrintRecords, ConfigAccessors) {
    struct Case {
        const char* config;
        // An absent or null ip gives no value, while an empty string is kept as an empty string.
        std::optional<QString> ip;
        // 9100 stands in for an absent or null port, but not for one of the wrong kind: "9100" as
        // text, 9100.5 and even 9100.0 are errors, because the JSON value has to be an integer.
        qint64 port;  // -1: throws
        bool ipThrows;
    } cases[] = {
        {R"({})", std::nullopt, 9100, false},
        {R"({"ip":"10.0.0.5"})", QStringLiteral("10.0.0.5"), 9100, false},
        {R"({"ip":"10.0.0.5","port":9101})", QStringLiteral("10.0.0.5"), 9101, false},
        {R"({"ip":null,"port":null})", std::nullopt, 9100, false},
        {R"({"ip":"","port":"9100"})", QString(""), -1, false},
        {R"({"ip":5,"port":9100.5})", std::nullopt, -1, true},
        {R"({"port":9100.0})", std::nullopt, -1, false},
    };
    for (const auto& c : cases) {
        PrinterConfig p;
        p.config = *JsonValue::parse(c.config);
        // The two settings are judged separately: an empty ip reads fine beside a port that
        // throws.
        if (c.ipThrows)
            EXPECT_THROW(p.ip(), PrintingError) << c.config;
        else
            EXPECT_EQ(p.ip(), c.ip) << c.config;
        if (c.port < 0)
            EXPECT_THROW(p.port(), PrintingError) << c.config;
        else
            EXPECT_EQ(p.port(), c.port) << c.config;
        // The non-throwing forms fail where the throwing ones throw, naming the setting.
        const auto ip = p.ipSetting();
        // Both forms have to agree for each row, so a change to one accessor needs the same change
        // in its counterpart.
        EXPECT_EQ(ip.ok(), !c.ipThrows) << c.config;
        if (ip) EXPECT_EQ(ip.value(), c.ip) << c.config;
        else EXPECT_TRUE(ip.error().contains(QStringLiteral("\"ip\""))) << c.config;
        const auto port = p.portSetting();
        EXPECT_EQ(port.ok(), c.port >= 0) << c.config;
        if (port) EXPECT_EQ(port.value(), c.port) << c.config;
        else EXPECT_TRUE(port.error().contains(QStringLiteral("\"port\""))) << c.config;
    }
}

// Unknown type and connection names fall back, and extra keys are ignored. A missing id, or an id
// or name that is not a string, refuses the record. The config may be absent or null, but any
// other value that is not an object is an error and is not treated as empty.
TEST(PrintRecords, ReadingRecords) {
    struct Case {
        const char* json;
        bool ok;
        // The expected type and connection have no meaning in rows that are refused; the loop
        // stops before comparing them.
        PrinterType type;
        ConnectionType conn;
    } cases[] = {
        {R"({"id":"a","name":"n","type":"both","connectionType":"usb"})", true, PrinterType::both, ConnectionType::usb},
        {R"({"id":"a","name":"n","type":"printer","connectionType":"lan","config":null,"extra":1})", true,
         PrinterType::bill, ConnectionType::system},
        {R"({"id":"a","name":"n","type":"label","connectionType":"Wifi","config":{"ip":"1.2.3.4","odd":[1]}})", true,
         PrinterType::label, ConnectionType::system},
        {R"({"id":1,"name":"n","type":"bill","connectionType":"wifi"})", false, {}, {}},
        {R"({"name":"n","type":"bill","connectionType":"wifi"})", false, {}, {}},
        {R"({"id":"a","name":null,"type":"bill","connectionType":"wifi"})", false, {}, {}},
        {R"({"id":"a","name":"n","type":"bill","connectionType":"wifi","config":[]})", false, {}, {}},
        {R"({"id":"a","name":"n","type":"bill","connectionType":"wifi","config":"ip"})", false, {}, {}},
        {R"(["id"])", false, {}, {}},
    };
    for (const auto& c : cases) {
        const auto r = PrinterConfig::fromJson(*JsonValue::parse(c.json));
        EXPECT_EQ(r.ok(), c.ok) << c.json;
        if (!r || !c.ok) continue;
        EXPECT_EQ(r->type, c.type) << c.json;
        EXPECT_EQ(r->connectionType, c.conn) << c.json;
    }
}

TEST(PrintRecords, NumberTextForms) {
    // Integers and decimals stay distinct: 12 remains "12" and 12.0 remains "12.0", while 12.50
    // loses its last zero and 1e3 becomes "1000.0". An integer too long for 64 bits keeps all its
    // digits. Strings come out unchanged, so "12.50" in quotes keeps its zero.
    struct Case {
        const char* json;
        QString text;
    } cases[] = {
        {"12", "12"}, {"12.0", "12.0"}, {"12.50", "12.5"}, {"-3", "-3"}, {"9876543210", "9876543210"},
        {"123456789012345678901234", "123456789012345678901234"}, {"1e3", "1000.0"}, {"0.1", "0.1"},
        {"true", "true"}, {"\"12.50\"", "12.50"}, {"null", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonValue::parse(c.json)->textForm(), c.text) << c.json;
    // The parser is strict: a trailing comma is an error, and so is empty input.
    EXPECT_FALSE(JsonValue::parse("{\"a\":1,}").has_value());
    EXPECT_FALSE(JsonValue::parse("").has_value());
    // Nesting is limited, so a hostile answer cannot exhaust the stack.
    EXPECT_TRUE(JsonValue::parse(QByteArray(100, '[') + QByteArray(100, ']')).has_value());
    // The limit lies somewhere between 100 levels, which parse, and 100000, which are refused even
    // though the brackets balance.
    EXPECT_FALSE(JsonValue::parse(QByteArray(100000, '[') + QByteArray(100000, ']')).has_value());
}

TEST(PrintRecords, DecimalTextAndMoney) {
    // Commas are accepted as digit grouping, in the Indian style too, so "1,50,000" is 150000.
    // "1,5" is refused instead of being guessed as 15 or 1.5. The words NaN and Infinity are no
    // numbers here, so they cannot slip into a sum.
    struct Case {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {"450.00", 450.0}, {" 5.0 ", 5.0}, {"1,500.00", 1500.0}, {"1,50,000", 150000.0}, {"-2.5", -2.5},
        {"12.", 12.0}, {".5", 0.5}, {"1e3", 1000.0}, {"abc", std::nullopt}, {"", std::nullopt}, {"1,5", std::nullopt},
        {"NaN", std::nullopt}, {"Infinity", std::nullopt}, {"12abc", std::nullopt}, {"true", std::nullopt}, {".", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(printfmt::parseDecimal(c.text), c.value) << c.text.toStdString();
    // As a double, 1.005 is slightly below its decimal value, so plain rounding to two places
    // would give 1.00. The expected 1.01 follows the decimal digits, as 2.68 does for 2.675.
    // Negative halves round away from zero.
    struct Fixed {
        double value;
        QString text;
    } fixed[] = {{0, "0.00"}, {12.5, "12.50"}, {1.005, "1.01"}, {2.675, "2.68"}, {-1.005, "-1.01"}, {1500, "1500.00"},
                 {123456789, "123456789.00"}};
    for (const auto& f : fixed) EXPECT_EQ(printfmt::fixed2(f.value), f.text) << f.value;
}

TEST(PrintRecords, IsoDates) {
    const QDateTime local(QDate(2025, 5, 12), QTime(14, 30));
    // 19:30 UTC on 11 May is 01:00 on 12 May at +05:30, so the offset text and the Z text below
    // mean the same instant.
    const QDateTime utcMidnight = QDateTime(QDate(2025, 5, 11), QTime(19, 30), Qt::UTC);
    // Text without a zone is taken as local time, and missing time parts count as zero. A comma
    // can start the fraction, so ",5" adds 500 ms. Impossible values are refused, not rolled over:
    // 30 February does not become a day in March.
    struct Case {
        QString text;
        std::optional<QDateTime> when;
    } cases[] = {
        {"2025-05-12 14:30:00", local},
        {"2025-05-12T14:30", local},
        {"20250512T1430", local},
        {"2025-05-12T14", QDateTime(QDate(2025, 5, 12), QTime(14, 0))},
        {"2025-05-12", QDateTime(QDate(2025, 5, 12), QTime(0, 0))},
        {"2025-05-12T14:30:00.250", QDateTime(QDate(2025, 5, 12), QTime(14, 30, 0, 250))},
        {"2025-05-12T01:00+05:30", utcMidnight},
        {"2025-05-11T19:30:00Z", utcMidnight},
        {"2025-05-11T19:30:00,5Z", utcMidnight.addMSecs(500)},
        {"12-05-2025", std::nullopt},
        {"tomorrow", std::nullopt},
        {"2025-02-30", std::nullopt},
        {"2025-05-12T25:00", std::nullopt},
        {"2025-05-12t14:30", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = printfmt::parseIsoDateTime(c.text);
        // Stops the test on a mismatch, because the lines below dereference both values.
        ASSERT_EQ(got.has_value(), c.when.has_value()) << c.text.toStdString();
        if (!got) continue;
        // Comparing instants keeps the test independent of the time zone of the machine it runs
        // on.
        EXPECT_EQ(got->toMSecsSinceEpoch(), c.when->toMSecsSinceEpoch()) << c.text.toStdString();
        EXPECT_EQ(got->timeSpec(), Qt::LocalTime) << c.text.toStdString();  // shown in local time
    }
}

TEST_F(PrintStore, NothingStoredIsAnEmptyList) {
    EXPECT_TRUE(load().isEmpty());
    // Empty text counts as nothing stored, although the JSON parser itself refuses it, so the
    // repository has to handle it before parsing.
    store(QString());
    EXPECT_TRUE(load().isEmpty());
}

TEST_F(PrintStore, SavedTextKeepsTheRecordKeyOrder) {
    ASSERT_TRUE(testsupport::run(repo.saveAll({printer("p1", "Front \"desk\"")})).ok());
    // Compares the whole text, so key order, the absence of spaces and the escaped quotes are all
    // fixed by this test.
    EXPECT_EQ(stored(), QStringLiteral(R"([{"id":"p1","name":"Front \"desk\"","type":"bill","connectionType":"wifi",)"
                                       R"("config":{"ip":"192.168.1.50","port":9100}}])"));
    // A restart reads back what was written.
    Preferences::instance().reload();
    const auto list = load();
    ASSERT_EQ(list.size(), 1);
    // Equality covers the config as well as the plain fields.
    EXPECT_EQ(list.first(), printer("p1", "Front \"desk\""));
    EXPECT_EQ(list.first().port(), 9100);
}

TEST_F(PrintStore, RoundTripOfEveryKind) {
    QList<PrinterConfig> all;
    // Three types times four connections make twelve printers. Joining the two names gives each
    // its own id, such as "billwifi".
    for (PrinterType t : {PrinterType::bill, PrinterType::label, PrinterType::both})
        for (ConnectionType c : {ConnectionType::system, ConnectionType::wifi, ConnectionType::bluetooth, ConnectionType::usb})
            all << printer(PrinterTypeX::name(t) + ConnectionTypeX::name(c), QStringLiteral("Name, with ; and = é"), t, c);
    // Index 2 is the bluetooth bill printer and index 3 the usb one, since the inner loop runs
    // through the connections first. They cover an empty config and one with an additional key.
    all[2].config = JsonValue::object();
    all[3].config.insert(QStringLiteral("macAddress"), JsonValue::string(QStringLiteral("AA:BB:CC:DD:EE:FF")));
    ASSERT_TRUE(testsupport::run(repo.saveAll(all)).ok());
    // Rereading the preferences makes the comparison use the saved text and not values still held
    // in memory.
    Preferences::instance().reload();
    EXPECT_EQ(load(), all);
}

TEST_F(PrintStore, UpsertKeepsPositionsAndAppendsNewIds) {
    ASSERT_TRUE(testsupport::run(repo.saveAll({printer("a", "A"), printer("b", "B"), printer("c", "C")})).ok());
    // Same id, but a different name, type and connection: the stored record is replaced as a whole
    // and stays second in the list.
    PrinterConfig edited = printer("b", "B2", PrinterType::both, ConnectionType::system);
    ASSERT_TRUE(testsupport::run(repo.upsert(edited)).ok());
    // An id that is not in the list is added at the end.
    ASSERT_TRUE(testsupport::run(repo.upsert(printer("d", "D"))).ok());
    const auto list = load();
    EXPECT_EQ(ids(list), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(list[1], edited);
}

TEST_F(PrintStore, DeleteRemovesEveryMatchAndRewritesOtherwise) {
    // Two records share the id "a" while differing in name and type. Loading does not merge them.
    store(QStringLiteral(R"([{"id":"a","name":"A","type":"bill","connectionType":"wifi"},)"
                         R"({"id":"b","name":"B","type":"bill","connectionType":"wifi"},)"
                         R"({"id":"a","name":"A again","type":"label","connectionType":"system"}])"));
    // Deleting an unknown id is no error and leaves the list, duplicates included, as it was.
    ASSERT_TRUE(testsupport::run(repo.deleteConfig(QStringLiteral("zzz"))).ok());
    EXPECT_EQ(ids(load()), (QStringList{"a", "b", "a"}));
    // The id alone decides, so both records named "a" go, whatever their type.
    ASSERT_TRUE(testsupport::run(repo.deleteConfig(QStringLiteral("a"))).ok());
    EXPECT_EQ(ids(load()), QStringList{"b"});
    // Absent configs are written as empty objects.
    EXPECT_EQ(stored(), QStringLiteral(R"([{"id":"b","name":"B","type":"bill","connectionType":"wifi","config":{}}])"));
}

TEST_F(PrintStore, OldOrUnknownValuesReadAsTheirFallbacks) {
    store(QStringLiteral(R"([{"id":"x","name":"Old","type":"printer","connectionType":"lan"},)"
                         R"({"id":"y","name":"Odd","type":"bill","connectionType":"Wifi","config":null,"colour":"red"}])"));
    // An unfamiliar value falls back within its own record; it neither fails the load nor drops
    // the printer.
    const auto list = load();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].type, PrinterType::bill);
    EXPECT_EQ(list[0].connectionType, ConnectionType::system);
    EXPECT_EQ(list[1].connectionType, ConnectionType::system);
    // A null config acts like an absent one: the default port, no ip and no macAddress.
    EXPECT_EQ(list[1].port(), 9100);
    EXPECT_EQ(list[1].ip(), std::nullopt);
    EXPECT_EQ(list[1].macAddress(), std::nullopt);
}

TEST_F(PrintStore, BrokenTextFailsAndIsNeverOverwritten) {
    // Each text breaks at a different level: the JSON itself, the outer array, an element, a
    // required key and the kind of the config.
    const QString broken[] = {
        QStringLiteral("not json"),
        QStringLiteral(R"({"id":"a"})"),
        QStringLiteral(R"([1])"),
        QStringLiteral(R"([{"id":"a","name":"A","type":"bill"}])"),
        QStringLiteral(R"([{"id":"a","name":"A","type":"bill","connectionType":"wifi","config":[]}])"),
    };
    for (const QString& text : broken) {
        store(text);
        EXPECT_FALSE(testsupport::run(repo.loadAll()).ok()) << text.toStdString();
        // Adding has to load the list first. If a failed load passed for an empty list, the save
        // would leave the new printer alone in the store and lose what was there.
        EXPECT_FALSE(testsupport::run(repo.upsert(printer("n", "New"))).ok()) << text.toStdString();
        EXPECT_FALSE(testsupport::run(repo.deleteConfig(QStringLiteral("a"))).ok()) << text.toStdString();
        // The text must survive all three calls character for character, so that it can still be
        // recovered.
        EXPECT_EQ(stored(), text);
    }
}

}  // namespace TEST_FILE_SCOPE
