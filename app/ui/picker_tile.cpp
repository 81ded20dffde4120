/*
 * Displays a chosen value in a framed box and signals when the user wants to change it. The tile
 * holds no picker: it emits opened, and the owner answers by calling setValue. Value, error and
 * focus changes all end in restyle, which derives the border and text colour from the current
 * state.
 */
#include "ui/picker_tile.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

DecoratedPickerTile::DecoratedPickerTile(const QString& icon, const QString& placeholder, const QString& label,
                                         QWidget* parent)
    : QFrame(parent), placeholder_(placeholder) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("TileBox"));
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 6, 12, 6);
    auto* lead = new QLabel(icon, box_);
    lead->setObjectName(QStringLiteral("TileLead"));
    row->addWidget(lead);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* caption = new QLabel(label, box_);
    caption->setObjectName(QStringLiteral("TileCaption"));
    col->addWidget(caption);
    value_ = new QLabel(box_);
    value_->setObjectName(QStringLiteral("TileValue"));
    value_->setTextFormat(Qt::PlainText);
    col->addWidget(value_);
    row->addLayout(col, 1);
    auto* arrow = new QLabel(QStringLiteral("▾"), box_);
    arrow->setObjectName(QStringLiteral("TileArrow"));
    row->addWidget(arrow);
    outer->addWidget(box_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("TileError"));
    error_->setTextFormat(Qt::PlainText);
    // A hidden label takes no room in the layout, so the tile is shorter while there is no error.
    error_->hide();
    outer->addWidget(error_);
    // Puts the placeholder in place and applies the first style; it needs value_, box_ and error_
    // to exist, so it comes last.
    setValue(QString());
}

void DecoratedPickerTile::setValue(const QString& value) {
    // Blank text such as two spaces counts as nothing chosen, and so does a value equal to the
    // placeholder.
    placeholderShown_ = value.trimmed().isEmpty() || value == placeholder_;
    value_->setText(placeholderShown_ ? placeholder_ : value);
    restyle();
}

// Gives the placeholder while nothing is chosen; showsPlaceholder tells the two cases apart.
QString DecoratedPickerTile::shownText() const { return value_->text(); }

void DecoratedPickerTile::setErrorText(const QString& error) {
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    restyle();
}

QString DecoratedPickerTile::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

void DecoratedPickerTile::restyle() {
    // A visible error outranks the focus, so a focused tile with an error keeps the error colour.
    const QString border = error_->isVisible() ? theme::kErrorText.name()
                           : hasFocus()        ? theme::kTeal.name()
                                               : QStringLiteral("transparent");
    // The idle border is transparent rather than absent: its width stays the same, so the content
    // does not shift when the focus arrives.
    box_->setStyleSheet(theme::css("#TileBox{background:@inputFill;border-radius:10px;border:1.5px solid %1;}").arg(border));
    value_->setStyleSheet(placeholderShown_ ? theme::css("color:@muted;") : theme::css("color:@bodyText;"));
}

void DecoratedPickerTile::mouseReleaseEvent(QMouseEvent* ev) {
    QFrame::mouseReleaseEvent(ev);
    // Dragging off the tile before letting go cancels the click.
    if (rect().contains(ev->position().toPoint())) emit opened();
}

void DecoratedPickerTile::keyPressEvent(QKeyEvent* ev) {
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) {
        // Return and the keypad's Enter stop here, so a parent such as a dialog does not act on
        // them too.
        ev->accept();
        emit opened();
        return;
    }
    QFrame::keyPressEvent(ev);  // other keys pass on
}

void DecoratedPickerTile::focusInEvent(QFocusEvent* ev) {
    QFrame::focusInEvent(ev);
    // hasFocus() has already changed when the focus events arrive, so restyle sees the new state
    // here and in focusOutEvent.
    restyle();
}

void DecoratedPickerTile::focusOutEvent(QFocusEvent* ev) {
    QFrame::focusOutEvent(ev);
    restyle();
}

}  // namespace app
