/*
 * Runs handover::judge over a table of cases, each pairing a rise in the count with the report's
 * rows before and after a send. The verdict has three states: the hand-over is there, it is not,
 * or it cannot be told. Rows already in the earlier ledger do not count as new, and a new row
 * speaks for the user only when both login and number of pieces match.
 */
#include <gtest/gtest.h>

#include "test_env.h"
#include "tracking/detail_kit.h"
#include "tracking/handover_check.h"

namespace TEST_FILE_SCOPE {

using namespace app;
using handover::Ledger;
using handover::Row;

// A hand-over check of the owner's (1001) piece(s): what the count's rise and the report's rows
// new since the send say of it.
TEST(HandOverCheck, ClaimsARiseOnlyWhenTheReportShowsThisUsersHandOver) {
    const Row older{"2026-12-17 10:00:00", "1002", 1};
    const Row owners{"2026-12-17 23:10:05", "1001", 1};
    const Row staffs{"2026-12-17 23:10:06", "1002", 1};
    const Row ownersTwo{"2026-12-17 23:10:05", "1001", 2};
    // An empty list is a report that was read and had no rows, which is not the same as nullopt,
    // where there is no report.
    const auto ledger = [](QList<Row> rows) { return std::optional<Ledger>(Ledger{{}, {}, {}, std::move(rows)}); };
    const QString unknown = handover::ownerUnknownText(QStringLiteral("bill"), 1);
    // With a rise of 2 for 1 piece sent, new rows of 1002 and 1001 give true, but two equal rows
    // of 1001 give no verdict. When the report shows nothing new, a rise of 1 for 1 expects the
    // owner-unknown text, and a rise of 3 for 1 the count-changed text.
    struct Case {
        const char* name;
        qint64 rise, added;
        std::optional<Ledger> before, now;
        std::optional<bool> there;  // when not unclear
        QString unclear;
    } cases[] = {
        {"the owner's alone", 1, 1, ledger({older}), ledger({older, owners}), true, {}},
        {"the owner's and the staff's", 2, 1, ledger({older}), ledger({older, staffs, owners}), true, {}},
        {"the staff's alone, the same number", 1, 1, ledger({older}), ledger({older, staffs}), false, {}},
        {"the staff's alone, another number", 1, 2, ledger({older}), ledger({older, staffs}), false, {}},
        {"nothing new", 0, 1, ledger({older}), ledger({older}), false, {}},
        {"the owner's of other pieces is not this one", 2, 1, ledger({}), ledger({ownersTwo}), false, {}},
        {"an older hand-over like the owner's is not new", 1, 1, ledger({owners}), ledger({owners, staffs}), false, {}},
        {"the same login twice: one may be another copy's", 2, 1, ledger({}), ledger({owners, owners}), std::nullopt, unknown},
        {"a rise the report does not show", 1, 1, ledger({}), ledger({}), std::nullopt, unknown},
        {"a rise of another number the report does not show", 3, 1, ledger({}), ledger({}), std::nullopt,
         detailkit::countChangedText(QStringLiteral("bill"), 3, 1)},
        {"the report read after more hand-overs than the count", 0, 1, ledger({}), ledger({staffs}), std::nullopt, {}},
        {"the report read again without an answer", 1, 1, ledger({}), std::nullopt, std::nullopt, {}},
        {"no report before the send: exactly these pieces", 1, 1, std::nullopt, std::nullopt, std::nullopt, unknown},
        {"no report before the send: no rise", 0, 1, std::nullopt, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        const WriteCheck::Seen seen =
            handover::judge(QStringLiteral("bill"), c.rise, c.added, QStringLiteral("1001"), c.before, c.now);
        // Checked in every case, as a missing verdict may also come with an empty text.
        EXPECT_EQ(seen.lookAlike, c.unclear) << c.name;
        // Compares optionals, so an undecided result does not pass for false.
        EXPECT_EQ(seen.there, c.there) << c.name;
    }
}

}  // namespace TEST_FILE_SCOPE
