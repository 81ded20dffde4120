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

// `sheet` with every @name replaced by that named colour ("#11518a").
QString css(const char* sheet);
QString css(const QString& sheet);

// The one application style sheet: the looks of widgets named by their
// object name (or a dynamic property), in the named colours.
QString styleSheet();
// Sets styleSheet() on the application; once, where it starts.
void apply(QApplication& application);

}  // namespace app::theme
