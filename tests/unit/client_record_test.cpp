// Whether a client record read back holds what a save or update sent: the check after a lost answer
// calls the save its own only then (another copy of the program may have added a client like it).
#include <gtest/gtest.h>

#include "manage_clients/client_record.h"
#include "shell/json_text.h"

namespace TEST_FILE_SCOPE {

namespace {

// A record as read back, under its own c_ names and with the birth date year first. "Andheri" must
// occur exactly once, because a later test swaps it by text replacement to change a single field.
const QByteArray kRecord = R"({"c_code":"41","c_name":"Ravi Kumar","c_mobileno1":"9000012345","c_country_code":"+91",
  "c_mobileno2":"","c_email":"ravi@kumar.in","c_gender":"Male","c_state":"Maharashtra","c_city":"Mumbai",
  "c_dob":"1990-03-05","c_doa":"","c_country":"Bharat","c_area":"Andheri","c_houseNo":"12","c_aptNam":"",
  "c_buildNo":"","c_nearby":"","c_stretNam":"","c_landmrk":"","c_pin":"400053","c_gstNo":""})";

// The same client as the form sends it: other field names, and the birth date day first. The
// values have to match kRecord, or the cases that expect a match fail. The last two fields have no
// counterpart in the record.
app::FormFields sent() {
    return {{"client_name", "Ravi Kumar"},
            {"country_code", "+91"},
            {"whatsapp_no", "9000012345"},
            {"mobile_no", ""},
            {"email", "ravi@kumar.in"},
            {"gender", "Male"},
            {"state", "Maharashtra"},
            {"city", "Mumbai"},
            {"dob", "05-03-1990"},
            {"anniversary", ""},
            {"country", "Bharat"},
            {"area", "Andheri"},
            {"houseno", "12"},
            {"aptname", ""},
            {"buildno", ""},
            {"nearby", ""},
            {"street", ""},
            {"landmark", ""},
            {"pin", "400053"},
            {"gst_no", ""},
            {"user_id", "1001"},
            {"branch_code", "BR01"}};
}

// Returns the sent fields with one value replaced. A name that is not in the list changes nothing
// and raises no error, so a misspelt name in a case would silently test the plain fields.
app::FormFields with(const char* name, const QString& value) {
    app::FormFields f = sent();
    for (auto& [key, v] : f)
        if (key == QLatin1String(name)) v = value;
    return f;
}

}  // namespace

// Dates are compared as days, so "5-3-1990" matches 1990-03-05, and outer blanks are ignored.
// Letter case does count. A value sent where the record is empty is a mismatch, and user_id is not
// compared.
TEST(ClientRecord, HoldsOnlyARecordWithEveryValueSent) {
    const app::RawJson record = *app::RawJson::parseObject(kRecord);
    struct Case {
        const char* name;
        app::FormFields fields;
        bool held;
    } const cases[] = {
        {"every value", sent(), true},
        {"the day as the picker writes it, unpadded", with("dob", "5-3-1990"), true},
        {"blanks around a value", with("area", " Andheri "), true},
        {"another user and branch: no part of the record", with("user_id", "1002"), true},
        {"another area", with("area", "Bandra"), false},
        {"another day", with("dob", "06-03-1990"), false},
        {"a value where the record has none", with("anniversary", "01-01-2015"), false},
        {"the name in other letters", with("client_name", "ravi kumar"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::clientrecord::holds(record, c.fields), c.held) << c.name;
    // An empty RawJson holds nothing, so a record that could not be read never confirms a save.
    EXPECT_FALSE(app::clientrecord::holds(app::RawJson(), sent()));
}

// The equal pair is parsed twice from the same bytes, so the match rests on the values and not on
// a shared object. One changed area is enough to make the sets differ.
TEST(ClientRecord, TheValuesLoadedTellAnotherWritesChange) {
    const app::RawJson loaded = *app::RawJson::parseObject(kRecord);
    QByteArray changed = kRecord;
    changed.replace("Andheri", "Bandra");
    EXPECT_TRUE(app::clientrecord::sameValues(app::clientrecord::valuesOf(loaded),
                                              app::clientrecord::valuesOf(*app::RawJson::parseObject(kRecord))));
    EXPECT_FALSE(app::clientrecord::sameValues(app::clientrecord::valuesOf(loaded),
                                               app::clientrecord::valuesOf(*app::RawJson::parseObject(changed))));
}

}  // namespace TEST_FILE_SCOPE
