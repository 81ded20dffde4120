#pragma once
#include <QString>

namespace app::theme {

// The face every screen and PDF is set in. Scripts and symbols it lacks
// (Indian scripts, arrows, signs) come from the installed Noto fonts through
// the font fallback, on screen and in the PDFs alike.
inline const QString kFontFamily = QStringLiteral("DejaVu Sans");

}  // namespace app::theme
