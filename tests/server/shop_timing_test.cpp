// The shop-timing endpoints over loopback: one timing row per shop that save and update both
// write, holidays and closures with ids given on add, deletes by id or by the keys a row shows
// (never without either), closures kept as whole days, and the refusals.
#include "server_fixture.h"

namespace {

// This must stay above the paths below: they are built from it at start-up, and objects in one
// file are initialised in the order they are defined.
const std::string kFolder = "/applications/varorivova/setting/";
const std::string kGetTiming = kFolder + "get_shop_timing.php";
const std::string kSaveTiming = kFolder + "save_shop_timing.php";
const std::string kUpdateTiming = kFolder + "update_shop_timing.php";
const std::string kGetHolidays = kFolder + "get_holidays.php";
const std::string kAddHoliday = kFolder + "add_holiday.php";
const std::string kDeleteHoliday = kFolder + "delete_holiday.php";
const std::string kGetClosures = kFolder + "get_temp_closures.php";
const std::string kAddClosure = kFolder + "add_temp_close.php";
const std::string kDeleteClosure = kFolder + "delete_temp_closure.php";

// Times and days are plain text so that malformed ones can be sent too. The branch travels as
// user_branch_code here, not as the branch_code of the settings forms.
Fields timing(const char *open, const char *close, const char *lunchStart, const char *lunchEnd, const char *days,
              const char *branch = "BR01") {
    return {{"user_branch_code", branch}, {"open_time", open},   {"close_time", close},
            {"lunch_start", lunchStart},  {"lunch_end", lunchEnd}, {"working_days", days}};
}

}  // namespace

// Adds a reader for the three lists: these endpoints are read by GET with the branch in the query,
// while their writes are form posts.
class ServerShopTiming : public ServerTest {
protected:
    // The branch is appended to the query as it stands, which suits plain codes such as BR01.
    Answer read(const std::string &path, const char *branch = "BR01") {
        return get(path + "?user_branch_code=" + branch);
    }
};

TEST_F(ServerShopTiming, SaveAndUpdateBothWriteTheShopsOneTiming) {
    const Answer none = read(kGetTiming);
    // A shop without a timing gets an error rather than empty fields, and the message tells it
    // apart from a shop that does not exist, checked at the end of this test.
    EXPECT_EQ(none.text("status"), "error");
    EXPECT_EQ(none.text("message"), "Timing not set");

    // An update before any save creates the timing; a second save replaces it.
    EXPECT_EQ(post(kUpdateTiming, timing("9:05", "19:30:00", "", "", "Mon,Tue")).text("status"), "success");
    // Times are brought to one form before they are stored: "9:05" gains its leading zero and its
    // seconds.
    EXPECT_EQ(read(kGetTiming).at("/data/open_time"), "09:05:00");
    const Answer saved = post(kSaveTiming, timing("08:00:00", "20:00:00", "13:00:00", "14:00:00", "Sun,Mon,tue"));
    EXPECT_EQ(saved.text("status"), "success") << saved.body;
    EXPECT_EQ(saved.text("message"), "Shop timing saved successfully.");
    const Answer now = read(kGetTiming);
    // Comparing the whole object shows that the save replaced every field of the earlier update,
    // the empty lunch included. The days keep the text as sent, down to the lower-case "tue". The
    // two literals are joined into one by the compiler.
    EXPECT_EQ(now.at("/data"), R"({"close_time":"20:00:00","lunch_end":"14:00:00","lunch_start":"13:00:00",)"
                               R"("open_time":"08:00:00","working_days":"Sun,Mon,tue"})");

    // The opening time is tried empty, at hour 24, at minute 60 and without minutes. Then follow a
    // lunch start that is no clock time, a day list holding nothing but a comma and spaces, and an
    // unknown branch. An empty lunch is valid, so the rows leave it empty where they test
    // something else.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {timing("", "20:00:00", "", "", "Mon"), "Enter the opening and closing time as HH:mm."},
        {timing("24:00:00", "20:00:00", "", "", "Mon"), "Enter the opening and closing time as HH:mm."},
        {timing("09:60", "20:00:00", "", "", "Mon"), "Enter the opening and closing time as HH:mm."},
        {timing("9", "20:00:00", "", "", "Mon"), "Enter the opening and closing time as HH:mm."},
        {timing("09:00", "20:00:00", "1pm", "", "Mon"), "Enter the lunch break as HH:mm, or leave it empty."},
        {timing("09:00", "20:00:00", "", "", " , "), "Choose at least one working day."},
        {timing("09:00", "20:00:00", "", "", "Mon", "BR99"), "Unknown shop."},
    };
    for (const Bad &b : bad) {
        const Answer a = post(kUpdateTiming, b.fields);
        EXPECT_EQ(a.text("status"), "error") << b.message;
        EXPECT_EQ(a.text("message"), b.message);
    }
    // No refused row opens at 08:00, so the value can only be that of the last accepted save.
    EXPECT_EQ(read(kGetTiming).at("/data/open_time"), "08:00:00");  // refusals changed nothing
    EXPECT_EQ(read(kGetTiming, "BR99").text("message"), "Unknown shop.");
}

TEST_F(ServerShopTiming, HolidaysAreAddedWithIdsAndDeletedByIdOrDate) {
    const Answer seeded = read(kGetHolidays);
    ASSERT_EQ(seeded.text("status"), "success");
    // The fixture seeds one holiday with id 1. The whole array is compared, so a stray row or an
    // extra key fails here.
    EXPECT_EQ(seeded.at("/data"), R"([{"holiday_date":"2027-01-26","holiday_name":"Republic Day","id":1}])");

    // The name is sent with spaces around it and must come back trimmed in the list below.
    const Answer added = post(kAddHoliday, {{"user_branch_code", "BR01"}, {"holiday_name", " Diwali "},
                                            {"holiday_date", "2026-11-08"}});
    ASSERT_EQ(added.text("status"), "success") << added.body;
    // The id from the answer is kept as text, to be matched against the list and used for the
    // delete.
    const std::string id = added.at("/id");
    EXPECT_NE(id, "1");
    EXPECT_EQ(post(kAddHoliday, {{"user_branch_code", "BR01"}, {"holiday_name", "Holi"}, {"holiday_date", "2027-03-22"}})
                  .text("status"),
              "success");
    const Answer list = read(kGetHolidays);
    EXPECT_EQ(list.size("/data"), 3u);
    // Diwali was added after the seeded row but comes first, because 2026-11-08 precedes
    // 2027-01-26: the list follows dates, not ids.
    EXPECT_EQ(list.at("/data/0/holiday_name") + " " + list.at("/data/0/holiday_date") + " " + list.at("/data/0/id"),
              "Diwali 2026-11-08 " + id);  // in date order

    // The second row's date has the right form but names a day that February lacks, so a check of
    // the pattern alone would let it pass. The third reuses Diwali's date under another name: a
    // shop has one holiday per date, whatever it is called.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {{{"user_branch_code", "BR01"}, {"holiday_name", "  "}, {"holiday_date", "2027-01-01"}},
         "Holiday name is required."},
        {{{"user_branch_code", "BR01"}, {"holiday_name", "X"}, {"holiday_date", "2027-02-30"}},
         "Enter the holiday date as yyyy-MM-dd."},
        {{{"user_branch_code", "BR01"}, {"holiday_name", "Again"}, {"holiday_date", "2026-11-08"}},
         "A holiday is already set on that date."},
        {{{"user_branch_code", "BR99"}, {"holiday_name", "X"}, {"holiday_date", "2027-01-01"}}, "Unknown shop."},
    };
    for (const Bad &b : bad) EXPECT_EQ(post(kAddHoliday, b.fields).text("message"), b.message);

    // A delete that names nothing is refused and deletes nothing.
    const Answer nothing = post(kDeleteHoliday, {{"user_branch_code", "BR01"}});
    EXPECT_EQ(nothing.text("status"), "error");
    EXPECT_EQ(nothing.text("message"), "Say which holiday to delete.");
    // Three is the seeded holiday plus the two added ones, so this also shows that none of the
    // refused adds left a row.
    EXPECT_EQ(read(kGetHolidays).size("/data"), 3u);

    // The same delete is sent twice: the first removes the row, the second must say that it was
    // not found instead of reporting success again.
    EXPECT_EQ(post(kDeleteHoliday, {{"user_branch_code", "BR01"}, {"holiday_id", id}}).text("status"), "success");
    EXPECT_EQ(post(kDeleteHoliday, {{"user_branch_code", "BR01"}, {"holiday_id", id}}).text("message"),
              "Holiday not found.");
    // By the date a row shows; another shop's delete cannot reach this shop's holiday.
    EXPECT_EQ(post(kDeleteHoliday, {{"user_branch_code", "BR02"}, {"holiday_date", "2027-03-22"}}).text("status"),
              "error");
    // This succeeds only if the BR02 attempt just before left the row in place.
    EXPECT_EQ(post(kDeleteHoliday, {{"user_branch_code", "BR01"}, {"holiday_date", "2027-03-22"}}).text("status"),
              "success");
    EXPECT_EQ(read(kGetHolidays).at("/data/0/holiday_name"), "Republic Day");
    EXPECT_EQ(read(kGetHolidays).size("/data"), 1u);
}

TEST_F(ServerShopTiming, AClosureCoversWholeDaysItsLastIncluded) {
    // No closures reads as an empty list, unlike a missing timing, which is an error.
    EXPECT_EQ(read(kGetClosures).at("/data"), "[]");
    // The client sends the last day as the midnight it begins at.
    const Answer added = post(kAddClosure, {{"user_branch_code", "BR01"}, {"reason", "Renovation"},
                                            {"close_start", "2026-03-10 00:00:00"}, {"close_end", "2026-03-12 00:00:00"}});
    ASSERT_EQ(added.text("status"), "success") << added.body;
    EXPECT_EQ(post(kAddClosure, {{"user_branch_code", "BR01"}, {"reason", "Staff shortage"},
                                 {"close_start", "2026-04-01 00:00:00"}, {"close_end", "2026-04-01 00:00:00"}})
                  .text("status"),
              "success");  // one day: start and end alike
    const Answer list = read(kGetClosures);
    // Both rows must exist before they are indexed, and the id of row 1 is needed for the last
    // delete.
    ASSERT_EQ(list.size("/data"), 2u);
    EXPECT_EQ(list.at("/data/0/id"), added.at("/id"));
    EXPECT_EQ(list.at("/data/0/reason"), "Renovation");
    EXPECT_EQ(list.at("/data/0/close_start"), "2026-03-10 00:00:00");
    // The end was posted as 2026-03-12 00:00:00 and is moved to the last second of that day. The
    // start is left at its midnight, so the closure spans three full days, the 10th to the 12th.
    EXPECT_EQ(list.at("/data/0/close_end"), "2026-03-12 23:59:59");  // shut until the last day ends

    // The rows cover an empty reason, an end one day before its start, and a start written day
    // first. Equal start and end are no error, as the one-day closure above shows.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {{{"user_branch_code", "BR01"}, {"reason", ""}, {"close_start", "2026-03-10 00:00:00"},
          {"close_end", "2026-03-10 00:00:00"}},
         "Reason is required."},
        {{{"user_branch_code", "BR01"}, {"reason", "X"}, {"close_start", "2026-03-10 00:00:00"},
          {"close_end", "2026-03-09 00:00:00"}},
         "End date cannot be before start date."},
        {{{"user_branch_code", "BR01"}, {"reason", "X"}, {"close_start", "10-03-2026"}, {"close_end", "2026-03-10"}},
         "Enter the start and end as yyyy-MM-dd HH:mm:ss."},
    };
    for (const Bad &b : bad) EXPECT_EQ(post(kAddClosure, b.fields).text("message"), b.message);

    EXPECT_EQ(post(kDeleteClosure, {{"user_branch_code", "BR01"}}).text("message"),
              "Say which temporary closure to delete.");
    // Start and end together identify a closure, so a start that matches a row is still refused
    // without its end.
    EXPECT_EQ(post(kDeleteClosure, {{"user_branch_code", "BR01"}, {"close_start", "2026-03-10 00:00:00"}}).text("status"),
              "error");  // one bound alone names nothing
    // By the bounds a row shows, as the list gave them.
    EXPECT_EQ(post(kDeleteClosure, {{"user_branch_code", "BR01"}, {"close_start", "2026-03-10 00:00:00"},
                                    {"close_end", "2026-03-12 23:59:59"}})
                  .text("status"),
              "success");
    // The list was read before either delete, so its row 1 is still the second closure and its id
    // still valid.
    EXPECT_EQ(post(kDeleteClosure, {{"user_branch_code", "BR01"}, {"temp_close_id", list.at("/data/1/id")}})
                  .text("status"),
              "success");
    EXPECT_EQ(read(kGetClosures).at("/data"), "[]");
}
