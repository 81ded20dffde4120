/*
 * Turns a BillKind into its fixed texts, colours, keys and server paths, and turns loosely written
 * text back into a BillKind. The constants sit in one table, built on the first call to table()
 * and only read after that. BillKinds::of hands out references into it, and the path methods of
 * BillKindInfo join an entry's folder and word into a file path. The lookup uses the enum's number
 * as the index, so the enum and the table must keep the same order. In the other direction,
 * matchLoose first passes its text through stripped, then tests for key words in a fixed order.
 */
#include "billing/bill_kind.h"
#include "shell/theme.h"

#include <array>

namespace app {

namespace {

// Puts exactly one slash between the two parts, so neither may bring its own: "press" and
// "create_bill.php" end up as "press/create_bill.php".
QString billing(const QString& folder, const QString& file) {
    return QStringLiteral("/applications/varorivova/billing/") + folder + QLatin1Char('/') + file;
}

// One directory serves all the kinds, so the kind shows only in the file name. That part follows
// workTypePrefix and not word: dry clean asks for "dc" types and other for "job" types. The name
// is read as Latin-1, so keep it to plain ASCII.
QString setting(const char* file) { return QStringLiteral("/applications/varorivova/setting/") + QLatin1String(file); }

// The table is a static inside the function, so it is built on first use, once, even if several
// threads ask at the same moment. No kind's constants can therefore be read before they are filled
// in, whichever source file's globals start first.
const std::array<BillKindInfo, 4>& table() {
    // Entry n must describe the enumerator with value n: Washing is 2 and stands third. The
    // designated names must also follow the field order of BillKindInfo, or the code does not
    // compile. A fifth entry needs the array size raised, but a missing one compiles silently and
    // leaves a last entry with kind DryClean, empty texts and no rateKeys, on which rateKey()
    // would call first() on an empty list. Other is the kind whose values diverge: its badge tint
    // is not its accent, and its default work type is not its fallback.
    static const std::array<BillKindInfo, 4> kinds{{
        {
            .kind = BillKind::DryClean,
            .billType = QStringLiteral("Dry Clean"),
            .title = QStringLiteral("Dry Clean"),
            .tileTitle = QStringLiteral("Dry Cleaning"),
            .entryHeading = QStringLiteral("Create Dry Clean Bill"),
            .itemsHeading = QStringLiteral("Dry Clean Bill Details"),
            .summaryHeading = QStringLiteral("Dry Clean Bill Summary"),
            .workTypeLabel = QStringLiteral("Dry Clean Type *"),
            .itemsRequiredHint = QStringLiteral("Required: Cloth, Dry Clean Type, Quantity, Rate"),
            .noWorkTypeText = QStringLiteral("Please select a Dry Clean type."),
            .accent = theme::kGreen.rgba(),
            .entryBadgeTint = theme::kGreen.rgba(),
            .iconName = QStringLiteral("dry_cleaning"),
            .tileIconRounded = true,
            .folder = QStringLiteral("dryclean"),
            .word = QStringLiteral("dryclean"),
            .deliveryDaysKey = QStringLiteral("dryclean"),
            .workTypePrefix = QStringLiteral("dc"),
            .workTypesPath = setting("get_dc_types.php"),
            .defaultWorkType = QStringLiteral("Normal DC"),
            .workTypeFallback = QStringLiteral("Normal DC"),
            .typesFailedText = QStringLiteral("Failed to load DC types."),
            .typesInvalidText = QStringLiteral("Invalid server response (DC types)."),
            .typesRefusedText = QStringLiteral("Unable to load DC types"),
            .typesNoneText = QStringLiteral("No DC types found."),
            .typesUnableText = QStringLiteral("Unable to load DC types."),
            .typeSheetTitle = QStringLiteral("Select DC Type"),
            .typeEmptyTitle = QStringLiteral("No DC types found"),
            .typeEmptyHint = QStringLiteral("Please add types in kelvo_dc_types"),
            .rateKeys = {QStringLiteral("dc_rate")},
            .printBillType = QStringLiteral("Dry Clean"),
            .labelServiceType = QStringLiteral("DRY CLEAN"),
        },
        {
            .kind = BillKind::Press,
            .billType = QStringLiteral("Press"),
            .title = QStringLiteral("Press"),
            .tileTitle = QStringLiteral("Press"),
            .entryHeading = QStringLiteral("Create Press Bill"),
            .itemsHeading = QStringLiteral("Press Bill Details"),
            .summaryHeading = QStringLiteral("Press Bill Summary"),
            .workTypeLabel = QStringLiteral("Press Type *"),
            .itemsRequiredHint = QStringLiteral("Required: Cloth, Press Type, Quantity, Rate"),
            .noWorkTypeText = QStringLiteral("Please select a Press type."),
            .accent = theme::kAmber.rgba(),
            .entryBadgeTint = theme::kAmber.rgba(),
            .iconName = QStringLiteral("iron"),
            .tileIconRounded = true,
            .folder = QStringLiteral("press"),
            .word = QStringLiteral("press"),
            .deliveryDaysKey = QStringLiteral("press"),
            .workTypePrefix = QStringLiteral("press"),
            .workTypesPath = setting("get_press_types.php"),
            // One spelling at start and after a stored line, so the job-type
            // report finds every press line under the same name.
            .defaultWorkType = QStringLiteral("Normal Press"),
            .workTypeFallback = QStringLiteral("Normal Press"),
            .typesFailedText = QStringLiteral("Failed to load Press types."),
            .typesInvalidText = QStringLiteral("Invalid server response (Press types)."),
            .typesRefusedText = QString(),
            .typesNoneText = QStringLiteral("No Press types found."),
            .typesUnableText = QStringLiteral("Unable to load Press types."),
            .typeSheetTitle = QStringLiteral("Select Press Type"),
            .typeEmptyTitle = QStringLiteral("No Press types found"),
            .typeEmptyHint = QStringLiteral("Please add types press type"),
            .rateKeys = {QStringLiteral("press_rate")},
            .printBillType = QStringLiteral("press"),
            .labelServiceType = QStringLiteral("PRESS"),
        },
        {
            .kind = BillKind::Washing,
            .billType = QStringLiteral("Washing"),
            .title = QStringLiteral("Washing"),
            .tileTitle = QStringLiteral("Washing"),
            .entryHeading = QStringLiteral("Create Washing Bill"),
            .itemsHeading = QStringLiteral("Washing Bill Details"),
            .summaryHeading = QStringLiteral("Washing Bill Summary"),
            .workTypeLabel = QStringLiteral("Wash Type *"),
            .itemsRequiredHint = QStringLiteral("Required: Cloth, Wash Type, Quantity, Rate"),
            .noWorkTypeText = QStringLiteral("Please select a Washing type."),
            .accent = theme::kPurple.rgba(),
            .entryBadgeTint = theme::kPurple.rgba(),
            .iconName = QStringLiteral("local_laundry_service"),
            .tileIconRounded = false,
            .folder = QStringLiteral("washing"),
            .word = QStringLiteral("wash"),
            .deliveryDaysKey = QStringLiteral("washing"),
            .workTypePrefix = QStringLiteral("wash"),
            .workTypesPath = setting("get_wash_types.php"),
            .defaultWorkType = QStringLiteral("Normal Wash"),
            .workTypeFallback = QStringLiteral("Normal Wash"),
            .typesFailedText = QStringLiteral("Failed to load Wash types."),
            .typesInvalidText = QStringLiteral("Invalid server response (Wash types)."),
            .typesRefusedText = QString(),
            .typesNoneText = QStringLiteral("No Wash types found."),
            .typesUnableText = QStringLiteral("Unable to load Wash types."),
            .typeSheetTitle = QStringLiteral("Select Wash Type"),
            .typeEmptyTitle = QStringLiteral("No Wash types found"),
            .typeEmptyHint = QStringLiteral("Please add types in kelvo_wash_types"),
            .rateKeys = {QStringLiteral("wash_rate")},
            .printBillType = QStringLiteral("Washing"),
            .labelServiceType = QStringLiteral("WASHING"),
        },
        {
            .kind = BillKind::Other,
            .billType = QStringLiteral("Other"),
            .title = QStringLiteral("Other"),
            .tileTitle = QStringLiteral("Other Services"),
            .entryHeading = QStringLiteral("Create Other Bill"),
            .itemsHeading = QStringLiteral("Other Bill Details"),
            .summaryHeading = QStringLiteral("Other Bill Summary"),
            .workTypeLabel = QStringLiteral("Other Type *"),
            .itemsRequiredHint = QStringLiteral("Required: Cloth, Other Type, Quantity, Rate"),
            .noWorkTypeText = QStringLiteral("Please select a Other type."),
            .accent = theme::kBlue.rgba(),
            .entryBadgeTint = theme::kPrimary.rgba(),
            .iconName = QStringLiteral("miscellaneous_services"),
            .tileIconRounded = true,
            .folder = QStringLiteral("other"),
            .word = QStringLiteral("other"),
            .deliveryDaysKey = QStringLiteral("other"),
            .workTypePrefix = QStringLiteral("job"),
            .workTypesPath = setting("get_job_types.php"),
            .defaultWorkType = QStringLiteral("Rafoo"),
            .workTypeFallback = QStringLiteral("Normal job"),
            .typesFailedText = QStringLiteral("Failed to load job types."),
            .typesInvalidText = QStringLiteral("Invalid server response (job types)."),
            .typesRefusedText = QString(),
            .typesNoneText = QStringLiteral("No job types found."),
            .typesUnableText = QStringLiteral("Unable to load job types."),
            .typeSheetTitle = QStringLiteral("Select Job Type"),
            .typeEmptyTitle = QStringLiteral("No job types found"),
            .typeEmptyHint = QStringLiteral("Please add types in Job types"),
            // The settings screens call the same rate `other_rate`.
            .rateKeys = {QStringLiteral("job_rate"), QStringLiteral("other_rate")},
            .printBillType = QStringLiteral("Other"),
            .labelServiceType = QStringLiteral("OTHER"),
        },
    }};
    // Returned by reference because of() passes on a reference to one entry, and
    // BillItemsScreenState keeps it as a member. A copy returned here would leave those references
    // dangling.
    return kinds;
}

}  // namespace

// The file name is the same for the four kinds; the folder alone tells them apart.
QString BillKindInfo::createBillPath() const { return billing(folder, QStringLiteral("create_bill.php")); }
// Folder and word are separate fields because they differ for washing: the folder is "washing" but
// the word is "wash", giving "washing/get_wash_bill_header.php". For the other three kinds they
// are equal.
QString BillKindInfo::billHeaderPath() const {
    return billing(folder, QStringLiteral("get_") + word + QStringLiteral("_bill_header.php"));
}
QString BillKindInfo::addLinePath() const {
    return billing(folder, QStringLiteral("update_") + word + QStringLiteral("_bill.php"));
}
QString BillKindInfo::viewItemsPath() const {
    return billing(folder, QStringLiteral("view_") + word + QStringLiteral("_bill_items.php"));
}
// Here the word leads the file name with no verb before it, as in "wash_item_remove.php".
QString BillKindInfo::removeItemPath() const { return billing(folder, word + QStringLiteral("_item_remove.php")); }
QString BillKindInfo::billSharePath() const {
    return billing(folder, QStringLiteral("get_") + word + QStringLiteral("_bill_share.php"));
}

namespace BillKinds {

// The index is not checked, so the kind must be one of the four enumerators; a number cast to
// BillKind from outside has to be checked first. The reference stays valid until the program ends.
const BillKindInfo& of(BillKind kind) { return table()[static_cast<size_t>(kind)]; }

// Written out by hand: a new enumerator does not appear here, or in displayOrder, until it is
// added.
QList<BillKind> all() { return {BillKind::DryClean, BillKind::Press, BillKind::Washing, BillKind::Other}; }

QList<BillKind> displayOrder() { return {BillKind::Washing, BillKind::DryClean, BillKind::Press, BillKind::Other}; }

// Words are joined once their separators are gone, so "Normal Press" becomes "normalpress" and a
// search can no longer rely on word borders. Text made only of separators comes back empty.
QString stripped(const QString& text) {
    QString out;
    // Characters are mostly dropped from here on, so the input's length is normally enough room
    // for one allocation.
    out.reserve(text.size());
    for (const QChar c : text.toLower())
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('_')) out += c;
    return out;
}

// The order of the tests decides when a text names two kinds: "Wash and Press" gives Washing, and
// "Dry Clean, Press" gives DryClean. Moving a line changes such results. The key words must be
// lower case without spaces, "-" or "_", since stripped has removed those from the text.
std::optional<BillKind> matchLoose(const QString& text) {
    const QString s = stripped(text);
    if (s.contains(QLatin1String("wash"))) return BillKind::Washing;
    if (s.contains(QLatin1String("dry"))) return BillKind::DryClean;
    if (s.contains(QLatin1String("press")) || s.contains(QLatin1String("iron"))) return BillKind::Press;
    if (s.contains(QLatin1String("other")) || s.contains(QLatin1String("job"))) return BillKind::Other;
    // Empty text ends here too, as it contains none of the words.
    return std::nullopt;
}

}  // namespace BillKinds

}  // namespace app
