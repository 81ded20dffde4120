#pragma once
// The one typing filter of the text fields.
#include <QRegularExpression>

class QLineEdit;

namespace app {

// Keeps only the characters that `allowed` matches (one character each),
// and at most `maxLength` of them (0: any number), in whatever is typed or
// pasted into `field`; text the program sets is left as it is. The filter
// replaces the text during the `textEdited` emission, so a handler of
// `textEdited` or `textChanged` beside it reads the field, not the signal's
// argument.
void filterTyping(QLineEdit* field, const QRegularExpression& allowed, int maxLength = 0);

}  // namespace app
