/*
 * Draws the pickers and the small message box of a form: a bottom sheet of choices, an OK dialog
 * and a tile that shows a value and asks to be opened. The sheet and the dialog can be used
 * through static coroutines that create the widget, open it, wait until it closes and delete it,
 * so a caller needs just one co_await. The waits can outlast the parent window, which is why a
 * QPointer is checked after each of them. The tile holds no list of choices: it emits a signal,
 * and its owner calls setValue with the choice.
 */
#include "signin/registration_pickers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "signin/searchable_list_dialog.h"

namespace app {

// ---- bottom sheet -----------------------------------------------------------

namespace {

// One tile of the sheet: the icon badge, the label in white and a chevron.
class SelectorTile : public QPushButton {
public:
    SelectorTile(const SelectorItem& item, QWidget* parent) : QPushButton(parent), item_(item) {
        setObjectName(item.value);
        setAccessibleName(item.label);
        setAutoDefault(true);  // Enter chooses the focused tile
        setFixedHeight(56);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 3, -2, -3);
        // Pointer and focus share the brighter fill, so the outline below, drawn for the focus
        // alone, is what tells a keyboard user which tile Enter will choose.
        QColor fill(255, 255, 255, hasFocus() || underMouse() ? 60 : 30);
        p.setPen(hasFocus() ? QPen(Qt::white, 1.5) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 14, 14);
        const QRectF badge(r.left() + 12, r.center().y() - 18, 36, 36);
        QColor tint = item_.colour;
        tint.setAlphaF(0.2);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(badge);
        p.setPen(item_.colour);
        p.drawText(badge, Qt::AlignCenter, item_.icon);
        p.setPen(Qt::white);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        // The label starts 62 px in (12 margin, 36 badge, 14 gap) and is 110 px narrower than the
        // tile, so it ends 48 px from the right edge, 14 px before the chevron's box.
        p.drawText(QRectF(badge.right() + 14, r.top(), r.width() - 110, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   item_.label);
        p.drawText(QRectF(r.right() - 34, r.top(), 24, r.height()), Qt::AlignCenter, QStringLiteral("›"));
    }

private:
    SelectorItem item_;
};

}  // namespace

SelectorSheet::SelectorSheet(const QString& title, const QList<SelectorItem>& items, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectorSheet"));
    setWindowTitle(title);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 10, 20, 20);
    lay->setSpacing(6);
    auto* handle = new QFrame(this);
    handle->setFixedSize(44, 5);
    handle->setStyleSheet(QStringLiteral("background:rgba(255,255,255,150);border-radius:2px;"));
    lay->addWidget(handle, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("SheetTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("color:white;font-weight:600;font-size:17px;padding:8px 0;"));
    lay->addWidget(heading);
    for (const SelectorItem& item : items) {
        auto* tile = new SelectorTile(item, this);
        const QString value = item.value;
        // choice_ is set before accept(), because closing the dialog is what ends the wait in
        // ask(). Closing in another way, such as Escape, leaves choice_ empty.
        connect(tile, &QPushButton::clicked, this, [this, value] {
            choice_ = value;
            accept();
        });
        lay->addWidget(tile);
    }
}

void SelectorSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1E88E5));
    g.setColorAt(1, QColor(0x26A69A));
    QPainterPath path;
    const QRectF r = rect();
    // The rounded rectangle reaches 24 px below the widget, so its lower corners fall outside the
    // clip and the panel meets the window's edge with square ones.
    path.addRoundedRect(r.adjusted(0, 0, 0, 24), 24, 24);  // rounded top corners only
    p.setClipRect(r);
    p.fillPath(path, g);
}

void SelectorSheet::showEvent(QShowEvent* ev) {
    // Stand on the bottom edge of the window it belongs to.
    if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = host->geometry();
        // A host 1000 px wide gets a 640 px sheet moved in by 180; one 400 px wide gets a sheet of
        // its full width. adjustSize() has to come before height() is read.
        const int w = std::min(area.width(), 640);
        adjustSize();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: with rows 0 to 799
        // and a sheet 300 high, the top is 799 - 300 + 1 = 500 and the last row 799.
        setGeometry(area.left() + (area.width() - w) / 2, area.bottom() - height() + 1, w, height());
    }
    QDialog::showEvent(ev);
    if (QWidget* first = findChild<QPushButton*>()) first->setFocus();
}

// The parameters are taken by value because a coroutine can run on after its caller's statement
// has ended; references could dangle across the wait.
QCoro::Task<std::optional<QString>> SelectorSheet::ask(QWidget* parent, QString title, QList<SelectorItem> items) {
    QPointer<SelectorSheet> sheet = new SelectorSheet(title, items, parent);
    sheet->open();
    co_await untilClosed(sheet);
    // A sheet destroyed along with its parent during the wait counts as closed without a choice.
    if (!sheet) co_return std::nullopt;
    const std::optional<QString> chosen = sheet->choice();
    // Deferred, since this may be running inside the sheet's own closing signal.
    sheet->deleteLater();
    co_return chosen;
}

// ---- message dialog -----------------------------------------------------------

MessageDialog::MessageDialog(const QString& title, const QString& text, bool warning, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(320);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 14);
    auto* top = new QHBoxLayout;
    if (warning) {
        auto* mark = new QLabel(QStringLiteral("⚠"), this);
        mark->setStyleSheet(QStringLiteral("color:#FB8C00;font-size:20px;"));
        top->addWidget(mark);
    }
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("DialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-weight:600;font-size:16px;"));
    top->addWidget(heading, 1);
    lay->addLayout(top);
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("DialogText"));
    body->setTextFormat(Qt::PlainText);  // may hold a server message
    body->setWordWrap(true);
    lay->addWidget(body);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignRight);
}

QCoro::Task<> MessageDialog::show(QWidget* parent, QString title, QString text, bool warning) {
    QPointer<MessageDialog> dialog = new MessageDialog(title, text, warning, parent);
    dialog->open();
    co_await untilClosed(dialog);
    if (dialog) dialog->deleteLater();
}

// ---- picker tile --------------------------------------------------------------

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
    lead->setStyleSheet(QStringLiteral("color:#546E7A;font-size:16px;"));
    row->addWidget(lead);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* caption = new QLabel(label, box_);
    caption->setStyleSheet(QStringLiteral("color:#607D8B;font-size:11px;"));
    col->addWidget(caption);
    value_ = new QLabel(box_);
    value_->setObjectName(QStringLiteral("TileValue"));
    value_->setTextFormat(Qt::PlainText);
    col->addWidget(value_);
    row->addLayout(col, 1);
    auto* arrow = new QLabel(QStringLiteral("▾"), box_);
    arrow->setStyleSheet(QStringLiteral("color:#546E7A;"));
    row->addWidget(arrow);
    outer->addWidget(box_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("TileError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setStyleSheet(QStringLiteral("color:#D32F2F;font-size:11px;padding-left:12px;"));
    error_->hide();
    outer->addWidget(error_);
    // Comes last: setValue() writes value_, and its restyle() reads error_ and styles box_, so all
    // three must exist.
    setValue(QString());
}

void DecoratedPickerTile::setValue(const QString& value) {
    // A blank value and the placeholder's own text both mean that nothing is chosen, so a caller
    // whose unset state is a caption such as "Select Type" can pass it unchanged.
    placeholderShown_ = value.trimmed().isEmpty() || value == placeholder_;
    value_->setText(placeholderShown_ ? placeholder_ : value);
    restyle();
}

QString DecoratedPickerTile::shownText() const { return value_->text(); }

void DecoratedPickerTile::setErrorText(const QString& error) {
    error_->setText(error);
    // The visibility has to be settled before restyle(), which takes the border colour from it.
    error_->setVisible(!error.isEmpty());
    restyle();
}

QString DecoratedPickerTile::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

// An error outranks the focus in the border colour. The idle border is transparent rather than
// absent, so the tile keeps its size when a colour appears, and the #TileBox selector keeps the
// border off the labels inside, which are frames too.
void DecoratedPickerTile::restyle() {
    const QString border = error_->isVisible() ? QStringLiteral("#D32F2F")
                           : hasFocus()        ? QStringLiteral("#00897B")
                                               : QStringLiteral("transparent");
    box_->setStyleSheet(QStringLiteral("#TileBox{background:#F1F5F9;border-radius:10px;border:1.5px solid %1;}").arg(border));
    value_->setStyleSheet(placeholderShown_ ? QStringLiteral("color:#9E9E9E;") : QStringLiteral("color:#212121;"));
}

void DecoratedPickerTile::mouseReleaseEvent(QMouseEvent* ev) {
    QFrame::mouseReleaseEvent(ev);
    // Releasing outside the tile cancels the click, as on a button.
    if (rect().contains(ev->position().toPoint())) emit opened();
}

void DecoratedPickerTile::keyPressEvent(QKeyEvent* ev) {
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) {
        // Accepted so that the key does not travel on to a parent, where it could press a default
        // button.
        ev->accept();
        emit opened();
        return;
    }
    QFrame::keyPressEvent(ev);  // other keys pass on
}

void DecoratedPickerTile::focusInEvent(QFocusEvent* ev) {
    QFrame::focusInEvent(ev);
    restyle();
}

void DecoratedPickerTile::focusOutEvent(QFocusEvent* ev) {
    QFrame::focusOutEvent(ev);
    restyle();
}

}  // namespace app
