#include "ui/selector_sheet.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shell/theme.h"
#include "ui/dialog_wait.h"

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
        p.drawText(QRectF(badge.right() + 14, r.top(), r.width() - 110, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   item_.label);
        p.drawText(QRectF(r.right() - 34, r.top(), 24, r.height()), Qt::AlignCenter, QStringLiteral("›"));
    }

private:
    SelectorItem item_;
};

}  // namespace

SelectorSheet::SelectorSheet(const QString& title, const QList<SelectorItem>& items, QWidget* parent,
                             const QString& current)
    : QDialog(parent), current_(current) {
    setObjectName(QStringLiteral("SelectorSheet"));
    setWindowTitle(title);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 10, 20, 20);
    lay->setSpacing(6);
    auto* handle = new QFrame(this);
    handle->setFixedSize(44, 5);
    handle->setObjectName(QStringLiteral("SheetHandle"));
    lay->addWidget(handle, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("SheetTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("look", "selectorTitle");
    lay->addWidget(heading);
    // The tiles scroll when the window is too low for them all.
    tiles_ = new QScrollArea(this);
    tiles_->setObjectName(QStringLiteral("SheetTiles"));
    tiles_->setFrameShape(QFrame::NoFrame);
    tiles_->setWidgetResizable(true);
    tiles_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tiles_->setFocusPolicy(Qt::NoFocus);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("SheetTileColumn"));
    auto* tiles = new QVBoxLayout(column);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(6);
    for (const SelectorItem& item : items) {
        auto* tile = new SelectorTile(item, column);
        const QString value = item.value;
        connect(tile, &QPushButton::clicked, this, [this, value] {
            choice_ = value;
            accept();
        });
        tiles->addWidget(tile);
    }
    tiles_->setWidget(column);
    lay->addWidget(tiles_, 1);
}

void SelectorSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The window below (dimmed) in the corners the rounding leaves: a see-through
    // window shows black there where nothing composites the desktop.
    if (!below_.isNull()) p.drawPixmap(0, 0, below_);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, theme::kSky);
    g.setColorAt(1, theme::kTealLight);
    QPainterPath path;
    const QRectF r = rect();
    path.addRoundedRect(r.adjusted(0, 0, 0, 24), 24, 24);  // rounded top corners only
    p.setClipRect(r);
    p.fillPath(path, g);
}

void SelectorSheet::showEvent(QShowEvent* ev) {
    // Stand on the bottom edge of the window it belongs to.
    if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = host->geometry();
        const int w = std::min(area.width(), 640);
        // As high as its tiles need, but never past the window's top (a
        // margin above it shows the window the sheet belongs to).
        const QMargins m = layout()->contentsMargins();
        const int tilesHeight = tiles_->widget()->sizeHint().height();
        int h = m.top() + m.bottom() + tilesHeight;
        for (int i = 0; i < layout()->count(); ++i)
            if (QWidget* part = layout()->itemAt(i)->widget(); part && part != tiles_)
                h += part->sizeHint().height() + layout()->spacing();
        h = std::min(h, area.height() - 48);
        setGeometry(area.left() + (area.width() - w) / 2, area.bottom() - h + 1, w, h);
        below_ = host->grab(QRect(geometry().topLeft() - area.topLeft(), size()));
    }
    QDialog::showEvent(ev);
    // On the current choice's tile (scrolled into view), else on the first.
    QPushButton* tile =
        current_.isEmpty() ? nullptr : tiles_->widget()->findChild<QPushButton*>(current_, Qt::FindDirectChildrenOnly);
    if (!tile) tile = tiles_->widget()->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (tile) {
        tile->setFocus();
        tiles_->ensureWidgetVisible(tile, 0, 0);
    }
}

QCoro::Task<std::optional<QString>> SelectorSheet::ask(QWidget* parent, QString title, QList<SelectorItem> items,
                                                       QString current) {
    auto* sheet = new SelectorSheet(title, items, parent, current);
    // The window below stands dimmed while the sheet is open, as under the overlays' sheets.
    const QPointer<QWidget> dim(dimWindowBelow(sheet));
    auto chosen = co_await askChoice(sheet);
    delete dim.data();
    co_return chosen;
}

}  // namespace app
