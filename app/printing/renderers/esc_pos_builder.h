#pragma once
#include <QByteArray>
#include <QString>

namespace app {

// The few ESC/POS commands a receipt uses. Stateless.
class EscPosBuilder {
public:
    QByteArray center() const { return QByteArray("\x1b\x61\x01", 3); }   // ESC a 1
    QByteArray left() const { return QByteArray("\x1b\x61\x00", 3); }     // ESC a 0
    QByteArray boldOn() const { return QByteArray("\x1b\x45\x01", 3); }   // ESC E 1
    QByteArray boldOff() const { return QByteArray("\x1b\x45\x00", 3); }  // ESC E 0
    QByteArray cut() const { return QByteArray("\x1d\x56\x01", 3); }      // GS V 1, partial cut
    // The text followed by LF. Each character outside printable ASCII is
    // sent as "?", so no text can carry a printer command or print as a
    // character of the printer's code page.
    QByteArray text(const QString& text) const;
    void appendText(QByteArray& out, const QString& text) const;
};

}  // namespace app
