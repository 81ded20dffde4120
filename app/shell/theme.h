#pragma once
#include <QColor>
#include <QString>

class QApplication;

namespace app::theme {

// The named colours of the application. Style sheets write them as
// @name (the constant's name without its k, e.g. @primary); see css().

// The brand: bars, headings, primary buttons, and the gradient's two ends.
inline const QColor kPrimary{0x11, 0x51, 0x8A};
inline const QColor kAccent{0x00, 0xBF, 0xA6};
// The far end of the job-type sheet's gradient.
inline const QColor kFern{0x3B, 0x7A, 0x57};
// Blues of the forms and dialogs.
inline const QColor kAction{0x19, 0x76, 0xD2};
inline const QColor kSky{0x1E, 0x88, 0xE5};
inline const QColor kDeepBlue{0x15, 0x65, 0xC0};
inline const QColor kInfoFill{0xE3, 0xF2, 0xFD};
// A field's focus ring on the forms.
inline const QColor kTeal{0x00, 0x89, 0x7B};
// Text.
inline const QColor kInk{0x26, 0x32, 0x38};
inline const QColor kBodyText{0x21, 0x21, 0x21};
inline const QColor kSubtext{0x5F, 0x6B, 0x7A};
inline const QColor kMuted{0x9E, 0x9E, 0x9E};
inline const QColor kSlate{0x60, 0x7D, 0x8B};
inline const QColor kSlateDark{0x54, 0x6E, 0x7A};
inline const QColor kSlateDeep{0x45, 0x5A, 0x64};
// Lines and fills.
inline const QColor kFieldBorder{0xCF, 0xD8, 0xE3};
inline const QColor kCardBorder{0xE3, 0xE8, 0xEF};
inline const QColor kDivider{0xCF, 0xD8, 0xDC};
inline const QColor kFieldFill{0xF4, 0xF6, 0xF9};
inline const QColor kInputFill{0xF1, 0xF5, 0xF9};
inline const QColor kPageTint{0xF3, 0xF6, 0xFA};
inline const QColor kFormBack{0xEE, 0xF2, 0xF7};
// States.
inline const QColor kDanger{0xC6, 0x28, 0x28};
inline const QColor kErrorText{0xD3, 0x2F, 0x2F};
inline const QColor kDangerFill{0xFF, 0xEB, 0xEE};
inline const QColor kWarning{0xEF, 0x6C, 0x00};
inline const QColor kAmber{0xFF, 0x98, 0x00};
inline const QColor kSuccess{0x4C, 0xAF, 0x50};
// The mark around the widget that has the keyboard's focus.
inline const QColor kFocusMark{0xFF, 0x8F, 0x00};
// The light edge inside the focus mark, so it shows on an amber control too.
inline const QColor kFocusMarkEdge{0xFF, 0xFF, 0xFF, 200};

// Hues of statuses, work types, payment modes and chips (lists, reports, detail screens).
inline const QColor kRed{0xF4, 0x43, 0x36};
inline const QColor kRedAccent{0xFF, 0x52, 0x52};
inline const QColor kRedLight{0xE5, 0x73, 0x73};
inline const QColor kRedDeep{0xB7, 0x1C, 0x1C};
inline const QColor kCrimson{0xC7, 0x2C, 0x41};
inline const QColor kPinkAccent{0xFF, 0x40, 0x81};
inline const QColor kPurple{0x9C, 0x27, 0xB0};
inline const QColor kPurpleMid{0x8E, 0x24, 0xAA};
inline const QColor kPurpleDark{0x6A, 0x1B, 0x9A};
inline const QColor kOrchid{0xAB, 0x47, 0xBC};
inline const QColor kIndigo{0x3F, 0x51, 0xB5};
inline const QColor kIndigoDeep{0x1A, 0x23, 0x7E};
inline const QColor kNavy{0x0D, 0x47, 0xA1};
inline const QColor kNightBlue{0x0D, 0x3B, 0x66};
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kBlueLight{0x64, 0xB5, 0xF6};
inline const QColor kSkyAccent{0x40, 0xC4, 0xFF};
inline const QColor kCyanDark{0x00, 0x83, 0x8F};
inline const QColor kTealMid{0x00, 0x96, 0x88};
inline const QColor kTealLight{0x26, 0xA6, 0x9A};
inline const QColor kTealDark{0x00, 0x79, 0x6B};
inline const QColor kSeaGreen{0x00, 0x89, 0x6F};
inline const QColor kGreen{0x4C, 0xAF, 0x50};
inline const QColor kGreenMid{0x38, 0x8E, 0x3C};
inline const QColor kGreenDark{0x2E, 0x7D, 0x32};
inline const QColor kGreenDeep{0x1B, 0x5E, 0x20};
inline const QColor kLightGreen{0x8B, 0xC3, 0x4A};
inline const QColor kLimeGreen{0x9C, 0xCC, 0x65};
inline const QColor kLimeAccent{0xB2, 0xFF, 0x59};
inline const QColor kMint{0xB9, 0xF6, 0xCA};
inline const QColor kGold{0xFF, 0xC1, 0x07};
inline const QColor kGoldAccent{0xFF, 0xD7, 0x40};
inline const QColor kAmberDark{0xFF, 0x8F, 0x00};
inline const QColor kApricot{0xFF, 0xA7, 0x26};
inline const QColor kOrangeDark{0xF5, 0x7C, 0x00};
inline const QColor kOrangeDeep{0xE6, 0x51, 0x00};
inline const QColor kBrown{0x5D, 0x40, 0x37};
inline const QColor kBrownLight{0x8D, 0x6E, 0x63};
inline const QColor kWhatsApp{0x25, 0xD3, 0x66};
// Light fills behind a status, a chip or a note.
inline const QColor kRedFill{0xFF, 0xCD, 0xD2};
inline const QColor kOrangeFill{0xFF, 0xF3, 0xE0};
inline const QColor kOrangeLight{0xFF, 0xE0, 0xB2};
inline const QColor kAmberFill{0xFF, 0xF8, 0xE1};
inline const QColor kGreenFill{0xC8, 0xE6, 0xC9};
inline const QColor kGreenTint{0xE8, 0xF5, 0xE9};
inline const QColor kLightGreenFill{0xF1, 0xF8, 0xE9};
inline const QColor kTealFill{0xB2, 0xDF, 0xDB};
inline const QColor kTealTint{0xE0, 0xF2, 0xF1};
inline const QColor kCyanFill{0xB2, 0xEB, 0xF2};
inline const QColor kLightBlueFill{0xE1, 0xF5, 0xFE};
inline const QColor kBlueNoteFill{0xE8, 0xF3, 0xFF};
inline const QColor kLavenderFill{0xF3, 0xE8, 0xFF};
inline const QColor kNoteFill{0xF1, 0xF1, 0xF1};
inline const QColor kSheetHeadFill{0xE8, 0xF0, 0xFE};
// Greys and blue-greys: text, lines, stripes and disabled looks.
inline const QColor kNearBlack{0x1B, 0x1B, 0x1B};
inline const QColor kCharcoal{0x1F, 0x29, 0x37};
inline const QColor kGraphite{0x33, 0x33, 0x33};
inline const QColor kHeadingInk{0x1B, 0x27, 0x33};
inline const QColor kDarkGrey{0x55, 0x55, 0x55};
inline const QColor kGrey700{0x61, 0x61, 0x61};
inline const QColor kGrey600{0x75, 0x75, 0x75};
inline const QColor kCoolGrey{0x6B, 0x72, 0x80};
inline const QColor kSlateGrey{0x47, 0x55, 0x69};
inline const QColor kSlateLight{0x78, 0x90, 0x9C};
inline const QColor kSlateMuted{0x94, 0xA3, 0xB8};
inline const QColor kClearMark{0x60, 0x6B, 0x7A};
inline const QColor kPlaceholder{0x8A, 0x94, 0xA3};
inline const QColor kChevron{0x8A, 0x96, 0xA3};
inline const QColor kGrey400{0xBD, 0xBD, 0xBD};
inline const QColor kGrey300{0xE0, 0xE0, 0xE0};
inline const QColor kGrey200{0xEE, 0xEE, 0xEE};
inline const QColor kLightGrey{0xEA, 0xEA, 0xEA};
inline const QColor kGrey100{0xF5, 0xF5, 0xF5};
inline const QColor kBlueGrey200{0xB0, 0xBE, 0xC5};
inline const QColor kBlueGrey50{0xEC, 0xEF, 0xF1};
inline const QColor kDisabledFill{0xB0, 0xB7, 0xBF};
inline const QColor kPillBorder{0xC9, 0xD3, 0xDF};
inline const QColor kChipBorder{0xC5, 0xD3, 0xE3};
inline const QColor kTileBorder{0xDD, 0xE3, 0xEA};
inline const QColor kTicketBorder{0xE2, 0xE8, 0xF0};
inline const QColor kCardLine{0xE6, 0xEB, 0xF1};
inline const QColor kFocusNavy{0x0B, 0x2F, 0x52};
// Backgrounds of pages, sheets and tiles.
inline const QColor kDetailBack{0xE3, 0xF3, 0xF6};
inline const QColor kDashboardBack{0xEE, 0xF3, 0xF8};
inline const QColor kSplashBack{0xEC, 0xEF, 0xF4};
inline const QColor kSheetBack{0xF7, 0xF9, 0xFC};
inline const QColor kLabelSheetBack{0xF4, 0xF7, 0xFB};
inline const QColor kOptionFill{0xF5, 0xF8, 0xFB};
inline const QColor kRowsBack{0xF2, 0xF4, 0xF7};
inline const QColor kRowStripe{0xF3, 0xF5, 0xF8};
inline const QColor kTileHover{0xF5, 0xF8, 0xFC};
// The notices' kinds.
inline const QColor kNoticeSuccess{0x2D, 0x6A, 0x4F};
inline const QColor kNoticeWarning{0xFC, 0xA6, 0x52};
inline const QColor kNoticeHelp{0x32, 0x82, 0xB8};
// See-through shades (alpha) over pictures and pages; not for style sheets, which drop the alpha.
inline const QColor kWhite70{0xFF, 0xFF, 0xFF, 178};
inline const QColor kWhite59{0xFF, 0xFF, 0xFF, 150};
inline const QColor kBlack35{0x00, 0x00, 0x00, 90};
inline const QColor kBlack43{0x00, 0x00, 0x00, 110};
inline const QColor kBlack54{0x00, 0x00, 0x00, 138};
inline const QColor kBlack87{0x00, 0x00, 0x00, 222};
inline const QColor kMatchCurrent{0xFF, 0x8C, 0x00, 130};
inline const QColor kMatchOther{0xFF, 0xEB, 0x3B, 110};

// `sheet` with every @name replaced by that named colour ("#11518a").
QString css(const char* sheet);
QString css(const QString& sheet);

// The one application style sheet: the looks of widgets named by their
// object name (or a dynamic property), in the named colours.
QString styleSheet();
// Sets the application's font and styleSheet(); once, where it starts.
void apply(QApplication& application);
// The two halves of apply(): the font before any widget is made, then the sheet.
void applyFont(QApplication& application);
// The faces of the Indian scripts set beside kFontFamily: copies of the Noto
// faces whose ascent and descent are DejaVu Sans's, so that a name in any of
// them stands on the same baseline as Latin text in a table cell or PDF row.
// apply() loads them, once. The program's start leaves them for later
// (deferScriptFaces(): the splash shows no such text, and adding them makes
// Qt read its font list again): the splash loads them once its routing wait
// runs, after the version check, and ensureScriptFaces() (which
// ensureStyleSheet() calls) loads them before anything else is shown.
void loadScriptFaces();
void deferScriptFaces();
void ensureScriptFaces();
// True from deferScriptFaces() until they are loaded.
bool scriptFacesDeferred();
void applyStyleSheet(QApplication& application);
// The program's start draws its splash before the style sheet is parsed (no rule touches the
// splash): deferStyleSheet() leaves the sheet for ensureStyleSheet(), which the navigator, the
// notices and the splash call before they show anything else. Without a deferral it does nothing
// but ensureScriptFaces().
void deferStyleSheet();
void ensureStyleSheet();

}  // namespace app::theme
