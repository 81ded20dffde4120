/*
 * Checks which steps a bill's work status and a booking's status may take, and which texts count
 * as a yes for billing. For bills the received word is normalised first, and that result gives the
 * rank and the colour. The next-step tests try each current status against a whole list of
 * targets, so refused steps are checked along with allowed ones. The functions are called with
 * plain text and no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include "test_env.h"
#include "tracking/status_rules.h"

namespace TEST_FILE_SCOPE {

using namespace app;

// Ranks 0 to 2 follow the work forward; -1 marks a status outside that line, Void included.
// Matching in rank ignores case but does not trim, which is why " In Process" gets -1.
TEST(BillWorkStatusRules, NormaliseRankAndColour) {
    struct Case {
        const char* received;
        const char* normalised;
        int rank;
        // Colours are 0xAARRGGBB, so the leading FF means fully opaque.
        QRgb color;
    } cases[] = {
        {"pending", "In Process", 0, 0xFFFF9800},
        {"PENDING", "In Process", 0, 0xFFFF9800},
        {"  inprocess ", "In Process", 0, 0xFFFF9800},
        {"InProcess", "In Process", 0, 0xFFFF9800},
        {"In Process", "In Process", 0, 0xFFFF9800},
        {"in process", "in process", 0, 0xFFFF9800},  // stays itself, read case-blind
        {"WORKDONE", "Workdone", 1, 0xFF009688},
        {" delivered", "Delivered", 2, 0xFF8BC34A},
        {"void", "Void", -1, 0xFFFF5252},
        {"26", "26", -1, 0xFF11518A},
        {"", "", -1, 0xFF11518A},
        {"Booked", "Booked", -1, 0xFF11518A},
        {" In Process", " In Process", -1, 0xFF11518A},  // unknown words keep their blanks
    };
    for (const Case& c : cases) {
        const QString n = BillWorkStatus::normalize(QString::fromUtf8(c.received));
        EXPECT_EQ(n, QString::fromUtf8(c.normalised)) << c.received;
        EXPECT_EQ(BillWorkStatus::rank(n), c.rank) << c.received;
        EXPECT_EQ(BillWorkStatus::color(n), c.color) << c.received;
    }
}

// A step forward goes up by one rank only: In Process may become Workdone, but not Delivered. Void
// is open from In Process alone.
TEST(BillWorkStatusRules, OnlyTheNextStepOrVoidFromInProcess) {
    const QStringList steps{"In Process", "Workdone", "Delivered", "Void"};
    struct Case {
        const char* current;
        QStringList allowed;
    } cases[] = {
        {"In Process", {"Workdone", "Void"}},
        {" in process ", {"Void"}},  // Void reads the trimmed text, the forward line the text as it is
        {"Workdone", {"Delivered"}},
        {"Delivered", {}},
        {"Void", {}},
        {"26", {}},
        {"", {}},
        {"Booked", {}},
    };
    for (const Case& c : cases)
        for (const QString& step : steps)
            EXPECT_EQ(BillWorkStatus::isNextAllowed(QString::fromUtf8(c.current), step), c.allowed.contains(step))
                << c.current << " -> " << step.toStdString();
}

// Bookings have two steps before the bill's line, Approved and Picked, so In Process has rank 2
// here and not 0. Pending and Rejected lie outside the line and lead nowhere.
TEST(BookingStatusRules, RankAndNextSteps) {
    const QStringList targets{"Pending", "Approved", "Rejected", "Picked", "In Process", "Workdone", "Delivered", "Void"};
    struct Case {
        const char* current;
        int rank;
        QStringList allowed;
    } cases[] = {
        {"Approved", 0, {"Picked"}},
        {"APPROVED", 0, {"Picked"}},
        {"approved ", -1, {}},  // not trimmed
        {"Picked", 1, {"In Process"}},
        {"In Process", 2, {"Workdone", "Void"}},
        {"workdone", 3, {"Delivered"}},
        {"Delivered", 4, {}},
        {"Pending", -1, {}},
        {"Rejected", -1, {}},
        {"Void", -1, {}},
        {"26", -1, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BookingStatus::rank(QString::fromUtf8(c.current)), c.rank) << c.current;
        for (const QString& target : targets)
            EXPECT_EQ(BookingStatus::isNextAllowed(QString::fromUtf8(c.current), target), c.allowed.contains(target))
                << c.current << " -> " << target.toStdString();
    }
}

// Case is ignored but blanks are not trimmed, so " yes" is a no, as is any number other than 1 in
// the table.
TEST(BookingStatusRules, BillFlag) {
    for (const char* yes : {"yes", "Y", "TRUE", "1", "Yes"}) EXPECT_TRUE(BookingStatus::billingYes(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"no", "2", "", " yes", "0", "false"}) EXPECT_FALSE(BookingStatus::billingYes(QString::fromUtf8(no))) << no;
    EXPECT_FALSE(BookingStatus::billingYes(QString()));  // absent
}

}  // namespace TEST_FILE_SCOPE
