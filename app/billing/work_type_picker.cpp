/*
 * Shows a bottom sheet with the work types held by the bill items state and finishes with the name
 * that is picked. The state's changed signal drives rebuild, which swaps the content between a
 * loading label, a tile per type and an empty card with Retry. Dragging the header changes the
 * height fraction, which cardGeometry turns into a rectangle on the bottom edge. Tiles pass their
 * key events through the sheet's event filter before handling them.
 */
#include "billing/work_type_picker.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/bill_items_screen.h"
#include "shell/detached_task.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"
#include "billing/bill_look.h"
#include "shell/json_as_text.h"
#include "ui/tint.h"
#include "ui/modal_overlay.h"
#include "ui/remote_image.h"
#include "ui/work_type_tile.h"

namespace app {

// ---- Sheet ------------------------------------------------------------------------

namespace {
// The sheet's header: a handle to drag its height and the title on a gradient.
class SheetHeader : public QWidget {
public:
    SheetHeader(WorkTypeSheet* sheet, QWidget* parent) : QWidget(parent), sheet_(sheet) {
        setCursor(Qt::SizeVerCursor);
        setMinimumHeight(64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, theme::kNightBlue);
        g.setColorAt(1, theme::kSeaGreen);
        QPainterPath path;
        // The shape reaches 20 px below the widget and is clipped to it, so only the top corners
        // come out round.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
        p.setClipRect(rect());
        p.fillPath(path, g);
        p.setBrush(theme::kWhite59);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(width() / 2.0 - 22, 8, 44, 5), 2.5, 2.5);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Global coordinates are needed because the header moves with the card while it is
        // dragged; a local position would shift under a still pointer.
        startY_ = e->globalPosition().y();
        startFraction_ = sheet_->heightFraction();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton) || sheet_->height() <= 0) return;
        // Upward movement is positive and measured from the press, so rounding doesn't add up over
        // many moves. On an 800 px high sheet, 80 px up from 0.45 gives 0.55.
        const double dy = startY_ - e->globalPosition().y();
        sheet_->setHeightFraction(startFraction_ + dy / sheet_->height());
    }

private:
    WorkTypeSheet* sheet_;
    double startY_ = 0;
    double startFraction_ = 0.45;
};
}  // namespace

WorkTypeSheet::WorkTypeSheet(QWidget* anchor, BillItemsScreenState* state) : ModalOverlay(anchor), state_(state) {
    setObjectName(QStringLiteral("WorkTypeSheet"));
    card()->setStyleSheet(theme::css("#OverlayCard{background:@sheetBack;border-top-left-radius:20px;border-top-right-radius:20px;}"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new SheetHeader(this, card());
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(20, 20, 20, 10);
    title_ = new QLabel(state->kind().typeSheetTitle, header);
    title_->setObjectName(QStringLiteral("SheetTitle"));
    hl->addWidget(title_);
    col->addWidget(header);
    auto* scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    content_ = new QWidget(scroll);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(14, 12, 14, 12);
    contentLayout_->setSpacing(8);
    scroll->setWidget(content_);
    col->addWidget(scroll, 1);
    // The first fill is done by hand, since the signal reports only later changes.
    rebuild();
    connect(state, &BillItemsScreenState::changed, this, &WorkTypeSheet::rebuild);
}

bool WorkTypeSheet::showsSpinner() const { return spinner_ != nullptr; }

QWidget* WorkTypeSheet::initialFocus() const {
    if (!tiles_.isEmpty()) return tiles_.first();
    if (retry_) return retry_;
    return ModalOverlay::initialFocus();
}

bool WorkTypeSheet::eventFilter(QObject* obj, QEvent* ev) {
    // On a tile: the arrows move between the tiles (no wrap-around) and the
    // main Enter key chooses the focused one.
    if (ev->type() == QEvent::KeyPress) {
        // The filter also sees the parent frame's events: only a tile is looked up.
        auto* tile = qobject_cast<WorkTypeTile*>(obj);
        const int at = tile ? tiles_.indexOf(tile) : -1;
        if (at >= 0) {
            const auto* k = static_cast<QKeyEvent*>(ev);
            if (k->key() == Qt::Key_Return && !(k->modifiers() & Qt::KeypadModifier)) {
                tiles_[at]->click();
                return true;
            }
            if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
                const int next = at + (k->key() == Qt::Key_Down ? 1 : -1);
                if (next >= 0 && next < tiles_.size()) tiles_[next]->setFocus(Qt::TabFocusReason);
                // At the first and last tile the key is consumed too, though the focus stays where
                // it is.
                return true;
            }
        }
    }
    return ModalOverlay::eventFilter(obj, ev);
}

// The card is placed at once, so the sheet follows the pointer during a drag.
void WorkTypeSheet::setHeightFraction(double fraction) {
    fraction_ = qBound(0.30, fraction, 0.75);
    card()->setGeometry(cardGeometry(rect()));
}

// The width stops at 720 and is centred. For an area of 1000 by 800 at the origin and a fraction
// of 0.5 the result is x 140, y 400, 720 by 400. QRect::bottom() is the last row inside the area
// (799), hence the + 1.
QRect WorkTypeSheet::cardGeometry(const QRect& area) const {
    const int h = int(area.height() * fraction_);
    const int w = qMin(area.width(), 720);
    return {area.left() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h};
}

void WorkTypeSheet::rebuild() {
    if (!state_) return;
    // Rebuilt only when what the sheet shows has changed.
    const bool loading = state_->isLoadingTypes;
    // While loading, the spinner alone decides, because the list isn't on show then. built_ forces
    // the first pass: an empty list equals the initial shown_, and the sheet would stay blank.
    const bool same = built_ && (loading ? spinner_ != nullptr : (!spinner_ && shown_ == state_->workTypes));
    if (same) return;
    built_ = true;
    shown_ = state_->workTypes;
    // A layout item doesn't own its widget, so both are deleted. For the trailing stretch widget()
    // is null, which delete accepts.
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointed at widgets just deleted; initialFocus, eventFilter and the next comparison
    // read them, so they are reset before anything new is built.
    tiles_.clear();
    retry_ = nullptr;
    spinner_ = nullptr;
    const BillKindInfo& k = state_->kind();
    if (loading) {
        spinner_ = new QLabel(QStringLiteral("Loading…"), content_);
        spinner_->setObjectName(QStringLiteral("SheetSpinner"));
        spinner_->setAlignment(Qt::AlignCenter);
        contentLayout_->addWidget(spinner_);
    } else if (!state_->workTypes.isEmpty()) {
        // The prefix selects the field names: a prefix of "abc" would read abc_type, abc_icon_url
        // and abc_color.
        const QString p = k.workTypePrefix;
        for (const QJsonObject& t : state_->workTypes) {
            const QString name = jsonAsText(t.value(p + QStringLiteral("_type"))).trimmed();
            const QString icon = jsonAsText(t.value(p + QStringLiteral("_icon_url"))).trimmed();
            const QRgb colour = WorkTypeLook::parseHexColor(jsonAsText(t.value(p + QStringLiteral("_color"))));
            auto* tile = new WorkTypeTile(serviceIconOf(k.kind), colour, icon, name, content_);
            // The trimmed name is captured by value, so a tile keeps its own result even if the
            // state's list changes later.
            connect(tile, &QAbstractButton::clicked, this, [this, name] { finish(name); });
            tile->setFocusPolicy(Qt::StrongFocus);
            tile->installEventFilter(this);
            contentLayout_->addWidget(tile);
            tiles_ << tile;
        }
    } else {
        auto* empty = new QFrame(content_);
        empty->setObjectName(QStringLiteral("EmptyTypes"));
        auto* ec = new QVBoxLayout(empty);
        auto* t = new QLabel(k.typeEmptyTitle, empty);
        t->setObjectName(QStringLiteral("EmptyTitle"));
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        ec->addWidget(t, 0, Qt::AlignHCenter);
        auto* hint = new QLabel(k.typeEmptyHint, empty);
        hint->setObjectName(QStringLiteral("EmptyHint"));
        ec->addWidget(hint, 0, Qt::AlignHCenter);
        retry_ = new QPushButton(QStringLiteral("Retry"), empty);
        retry_->setObjectName(QStringLiteral("TypesRetry"));
        connect(retry_, &QPushButton::clicked, this, [this] {
            // The state pointer is copied first, so nothing after finish() reads a member of the
            // sheet. The new fetch belongs to the state and runs on without this sheet.
            QPointer<BillItemsScreenState> state = state_;
            finish();
            if (state) startDetached(state->fetchWorkTypes());
        });
        ec->addWidget(retry_, 0, Qt::AlignHCenter);
        contentLayout_->addWidget(empty);
    }
    // The stretch takes the spare height, so a few tiles stay together at the top.
    contentLayout_->addStretch();
    // The focus was on a tile that has gone: give it to what now stands first.
    if (isVisible() && !isClosed())
        if (QWidget* w = initialFocus()) w->setFocus();
}

}  // namespace app
