#pragma once
#include <QList>
#include <QString>
#include <QtGui/qrgb.h>
#include <optional>

namespace app {

// The four kinds of bill, in their own order. Every bill screen takes one and
// reads every per-kind text, colour, key and path from its constants below.
enum class BillKind { DryClean, Press, Washing, Other };

// The constants of one kind. Texts are shown or sent exactly as written.
struct BillKindInfo {
    BillKind kind;

    // Texts.
    QString billType;           // sent as `bill_type` when the bill is created
    QString title;              // app-bar title of the entry, items and summary screens
    QString tileTitle;          // billing page tile
    QString entryHeading;       // entry screen header card
    QString itemsHeading;       // items screen header card
    QString summaryHeading;     // summary screen header card
    QString workTypeLabel;      // work-type tile on the items screen
    QString itemsRequiredHint;  // required-fields hint of the items screen
    QString noWorkTypeText;     // line validation: no work type chosen

    // Look.
    QRgb accent;           // tiles, headings' icons, field and section icons
    QRgb entryBadgeTint;   // circle behind the entry heading's icon (10 % opacity)
    QString iconName;      // Material icon name
    bool tileIconRounded;  // the billing page draws washing in the plain style

    // Server words and keys.
    QString folder;           // ".../billing/<folder>/..."
    QString word;             // ".../get_<word>_bill_header.php", ...
    QString deliveryDaysKey;  // key in the delivery-days answer
    QString workTypePrefix;   // p of `<p>_type`, `<p>_color`, `<p>_icon_url`, `<p>_rate`

    // Work types.
    QString workTypesPath;
    QString defaultWorkType;    // chosen when the items screen opens and after a stored line
    QString workTypeFallback;   // chosen when the list's first entry has no name
    QString typesFailedText;    // status other than 200
    QString typesInvalidText;   // answer not a JSON object
    QString typesRefusedText;   // refusal without `message` (empty: the message filter's fallback)
    QString typesNoneText;      // `data` not a list
    QString typesUnableText;    // any other failure
    QString typeSheetTitle;     // work-type sheet
    QString typeEmptyTitle;
    QString typeEmptyHint;

    // Cloth rate keys in the rate row, tried in order.
    QStringList rateKeys;

    // Words handed to printing by the summary screens.
    QString printBillType;      // `billType` of the print-data request ("press" in lower case)
    QString labelServiceType;   // service type of a garment label job

    // Endpoints (paths under the server's base address).
    QString createBillPath() const;   // creates a bill of the kind
    QString billHeaderPath() const;   // reads a bill header by bill number
    QString addLinePath() const;      // stores one cloth line
    QString viewItemsPath() const;    // the bill's lines and totals (summary)
    QString removeItemPath() const;   // removes one line (summary)
    QString billSharePath() const;    // the bill PDF to share (summary)
    QString rateKey() const { return rateKeys.first(); }
};

namespace BillKinds {

// The constants of a kind.
const BillKindInfo& of(BillKind kind);
// Enumeration order: dry clean, press, washing, other.
QList<BillKind> all();
// Order of the billing page's tiles and the scaffold's switches: washing, dry clean, press, other.
QList<BillKind> displayOrder();

// Requests shared by the four kinds.
inline const QString kDeliveryDaysPath = QStringLiteral("/applications/revudavedaraz/billing/get_deliv_days.php");
inline const QString kClientLookupPath = QStringLiteral("/applications/revudavedaraz/billing/get_client_detail.php");
inline const QString kClothListPath = QStringLiteral("/applications/revudavedaraz/billing/get_cloths_list.php");
inline const QString kClothRatePath = QStringLiteral("/applications/varorivova/setting/get_cloth_rate.php");
inline const QString kPrintDataBase = QStringLiteral("/applications/varorivova/printing");

// A kind value read from the server, lower-cased with white space, "-" and
// "_" removed ("Dry-Clean" -> "dryclean").
QString stripped(const QString& text);
// Loose reading of a kind value: on the stripped text, "wash" anywhere gives
// washing, else "dry" dry clean, else "press" or "iron" press, else "other"
// or "job" other; anything else nothing. Screens whose rules send every
// unknown value to one kind apply their own default to nothing.
std::optional<BillKind> matchLoose(const QString& text);

}  // namespace BillKinds


}  // namespace app
