#pragma once
// Pieces the profile tabs share: the title-case rewrite of a name field as
// it is typed, and the size text of a picked file.
#include <QString>

class QLineEdit;

namespace app {

// Each word with its first character upper-cased and the rest lower-cased,
// words joined by one space, leading and trailing white space dropped; one
// space stays at the end when the text ended with white space, so that the
// next word can be typed.
QString toTitleCase(const QString& text);

// Rewrites `edit` to title case on every change the user makes (not on
// setText), with the caret moved by the change in length.
void rewriteToTitleCase(QLineEdit* edit);

// "1023 B", "1 KB", "1.00 MB".
QString formatBytes(qint64 bytes);

}  // namespace app
