/*
 * Cleans edited text from inside the field's own textEdited signal, then emits that signal again
 * with the result.
 */
#include "ui/typing_filter.h"

#include <QLineEdit>

namespace app {

void filterTyping(QLineEdit* field, const QRegularExpression& allowed, int maxLength) {
    QObject::connect(field, &QLineEdit::textEdited, field, [field, allowed, maxLength](const QString& typed) {
        QString kept;
        // Each dropped character before the cursor moves it one left: with digits allowed, "1a2"
        // and cursor 3 become "12" and cursor 2.
        int cursor = field->cursorPosition();
        for (int i = 0; i < typed.size(); ++i) {
            if (allowed.match(typed.mid(i, 1)).hasMatch())
                kept += typed.at(i);
            else if (i < field->cursorPosition())
                --cursor;
        }
        if (maxLength > 0 && kept.size() > maxLength) kept.truncate(maxLength);
        // This also ends the recursion: the text emitted below comes back unchanged.
        if (kept == typed) return;
        field->setText(kept);
        field->setCursorPosition(qBound(0, cursor, int(kept.size())));
        // setText does not emit textEdited, so other handlers learn of the cleaned text from here.
        emit field->textEdited(kept);
    });
}

}  // namespace app
