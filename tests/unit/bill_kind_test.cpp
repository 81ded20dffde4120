/*
 * Pins the fixed facts of each billing kind, and how free-form server text is read as a kind. The
 * first test looks up a record with kinds::of and compares its stored fields and the paths and
 * keys its methods return with literals. The second feeds spellings to matchLoose and checks the
 * text cleaning of stripped. Both walk a table with non-fatal EXPECT checks, so one bad row does
 * not hide the rows after it. The tests share no state and can run in either order.
 */
#include <gtest/gtest.h>

#include "billing/bill_kind.h"

namespace TEST_FILE_SCOPE {

using app::BillKind;
namespace kinds = app::BillKinds;

// The expected paths are whole literals, so a changed fragment shows up here whether it sits in a
// field or in the code that joins the path. File names do not follow the folder name everywhere:
// Washing lives under washing/ but its files say wash, as in washing/get_wash_bill_header.php.
TEST(BillKind, EndpointsKeysAndWordsOfEachKind) {
    const struct {
        BillKind kind;
        const char* billType;
        const char* create;
        const char* header;
        const char* line;
        const char* view;
        const char* remove;
        const char* share;
        const char* types;
        // Delivery days key and work type prefix are separate values and cannot stand in for each
        // other: Washing has "washing" and "wash", Other has "other" and "job". Only Press uses
        // one word for both.
        const char* daysKey;
        const char* prefix;
        const char* rateKey;
        // Compared with case: Press prints as "press" in small letters although its bill type is
        // "Press".
        const char* printType;
        const char* defaultType;
    } cases[] = {
        {BillKind::DryClean, "Dry Clean", "/applications/varorivova/billing/dryclean/create_bill.php",
         "/applications/varorivova/billing/dryclean/get_dryclean_bill_header.php",
         "/applications/varorivova/billing/dryclean/update_dryclean_bill.php",
         "/applications/varorivova/billing/dryclean/view_dryclean_bill_items.php",
         "/applications/varorivova/billing/dryclean/dryclean_item_remove.php",
         "/applications/varorivova/billing/dryclean/get_dryclean_bill_share.php",
         "/applications/varorivova/setting/get_dc_types.php", "dryclean", "dc", "dc_rate", "Dry Clean", "Normal DC"},
        {BillKind::Press, "Press", "/applications/varorivova/billing/press/create_bill.php",
         "/applications/varorivova/billing/press/get_press_bill_header.php",
         "/applications/varorivova/billing/press/update_press_bill.php",
         "/applications/varorivova/billing/press/view_press_bill_items.php",
         "/applications/varorivova/billing/press/press_item_remove.php",
         "/applications/varorivova/billing/press/get_press_bill_share.php",
         "/applications/varorivova/setting/get_press_types.php", "press", "press", "press_rate", "press", "Normal Press"},
        {BillKind::Washing, "Washing", "/applications/varorivova/billing/washing/create_bill.php",
         "/applications/varorivova/billing/washing/get_wash_bill_header.php",
         "/applications/varorivova/billing/washing/update_wash_bill.php",
         "/applications/varorivova/billing/washing/view_wash_bill_items.php",
         "/applications/varorivova/billing/washing/wash_item_remove.php",
         "/applications/varorivova/billing/washing/get_wash_bill_share.php",
         "/applications/varorivova/setting/get_wash_types.php", "washing", "wash", "wash_rate", "Washing", "Normal Wash"},
        {BillKind::Other, "Other", "/applications/varorivova/billing/other/create_bill.php",
         "/applications/varorivova/billing/other/get_other_bill_header.php",
         "/applications/varorivova/billing/other/update_other_bill.php",
         "/applications/varorivova/billing/other/view_other_bill_items.php",
         "/applications/varorivova/billing/other/other_item_remove.php",
         "/applications/varorivova/billing/other/get_other_bill_share.php",
         "/applications/varorivova/setting/get_job_types.php", "other", "job", "job_rate", "Other", "Rafoo"},
    };
    for (const auto& c : cases) {
        const app::BillKindInfo& k = kinds::of(c.kind);
        // Adds the bill type to each failure message below, since the EXPECT lines alone do not
        // tell which row failed.
        SCOPED_TRACE(c.billType);
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(k.billType, QString::fromUtf8(c.billType));
        EXPECT_EQ(k.title, QString::fromUtf8(c.billType));
        EXPECT_EQ(k.createBillPath(), QString::fromUtf8(c.create));
        EXPECT_EQ(k.billHeaderPath(), QString::fromUtf8(c.header));
        EXPECT_EQ(k.addLinePath(), QString::fromUtf8(c.line));
        EXPECT_EQ(k.viewItemsPath(), QString::fromUtf8(c.view));
        EXPECT_EQ(k.removeItemPath(), QString::fromUtf8(c.remove));
        EXPECT_EQ(k.billSharePath(), QString::fromUtf8(c.share));
        EXPECT_EQ(k.workTypesPath, QString::fromUtf8(c.types));
        EXPECT_EQ(k.deliveryDaysKey, QString::fromUtf8(c.daysKey));
        EXPECT_EQ(k.workTypePrefix, QString::fromUtf8(c.prefix));
        // For Other this must be "job_rate", the first entry of the rateKeys list checked after
        // the loop.
        EXPECT_EQ(k.rateKey(), QString::fromUtf8(c.rateKey));
        EXPECT_EQ(k.printBillType, QString::fromUtf8(c.printType));
        // The label text follows from the print type and not from the title, so "press" must give
        // "PRESS" and "Dry Clean" must give "DRY CLEAN".
        EXPECT_EQ(k.labelServiceType, k.printBillType.trimmed().toUpper());
        EXPECT_EQ(k.defaultWorkType, QString::fromUtf8(c.defaultType));
    }
    EXPECT_EQ(kinds::of(BillKind::Other).rateKeys, (QStringList{"job_rate", "other_rate"}));
    EXPECT_EQ(kinds::all(), (QList<BillKind>{BillKind::DryClean, BillKind::Press, BillKind::Washing, BillKind::Other}));
    // List equality counts order. Here Washing comes first, while all() starts with DryClean, so
    // the two lists are not interchangeable.
    EXPECT_EQ(kinds::displayOrder(), (QList<BillKind>{BillKind::Washing, BillKind::DryClean, BillKind::Press, BillKind::Other}));
}

// Letter case, outer blanks, hyphens and underscores make no difference: " DRY_CLEANING " and
// "dry-clean" both give DryClean. Synonyms count too, such as "Iron" for Press and "job" for
// Other. Empty or unknown text gives no kind, so a caller has to handle nullopt instead of getting
// a default.
TEST(BillKind, LooseMatchingOfServerValues) {
    const struct {
        const char* text;
        std::optional<BillKind> kind;
    } cases[] = {
        {"Dry Clean", BillKind::DryClean}, {"dry-clean", BillKind::DryClean}, {" DRY_CLEANING ", BillKind::DryClean},
        {"Dryclean", BillKind::DryClean},  {"Washing", BillKind::Washing},    {"wash", BillKind::Washing},
        {"Press", BillKind::Press},        {"press", BillKind::Press},        {"Iron", BillKind::Press},
        {"Other", BillKind::Other},        {"Other Job", BillKind::Other},    {"job", BillKind::Other},
        {"", std::nullopt},                {"tailoring", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kinds::matchLoose(QString::fromUtf8(c.text)), c.kind) << c.text;
    // Blanks, hyphens and underscores go, wherever they stand, and letters become small; the final
    // x shows that what follows a separator is kept.
    EXPECT_EQ(kinds::stripped(QStringLiteral(" Dry - Clean_x ")), QStringLiteral("drycleanx"));
}

}  // namespace TEST_FILE_SCOPE
