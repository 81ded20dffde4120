/*
 * Text helpers for profile forms: one rewrites a name field in title case as the user types, the
 * other words a file's size. The rewrite hangs on textEdited, which setText doesn't emit, so its
 * own correction can't trigger it again.
 */
#include "settings/profile_kit.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace app {

QString toTitleCase(const QString& text) {
    if (text.isEmpty()) return text;
    const bool trailing = text.back().isSpace();
    const QString core = text.trimmed();
    // White space alone gives an empty text, not the one trailing space kept after a word.
    if (core.isEmpty()) return QString();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = core.split(blanks, Qt::SkipEmptyParts);
    for (QString& w : words) w = w.left(1).toUpper() + w.mid(1).toLower();
    QString out = words.join(QLatin1Char(' '));
    if (trailing) out += QLatin1Char(' ');
    return out;
}

void rewriteToTitleCase(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
        // The field's own text: another handler may have changed it during this emission.
        const QString typed = edit->text();
        const QString titled = toTitleCase(typed);
        if (titled == typed) return;
        // "ab  cd" with the caret at 6 becomes "Ab Cd", one character shorter, so the caret lands
        // at 5.
        const int caret = edit->cursorPosition() + int(titled.size()) - int(typed.size());
        edit->setText(titled);
        edit->setCursorPosition(std::clamp(caret, 0, int(titled.size())));
    });
}

QString formatBytes(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    // Rounds to the nearest whole KB, so 1536 bytes give "2 KB" and 1048575 bytes still give "1024
    // KB".
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(qRound64(double(bytes) / 1024.0));
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 2);
}

}  // namespace app
