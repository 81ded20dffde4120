/*
 * Paints a rounded button whose whole look follows from a few flags and two animations. Setters,
 * hover events and animation ticks store a value and ask for a repaint; paintEvent alone turns
 * those values into scale, colours, label or dots. Mouse clicks and the main Enter take separate
 * paths to the owner's callbacks. Being inactive is a flag of its own and not Qt's disabled state,
 * so the button still gets focus and keys then.
 */
#include "billing/bill_action_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "billing/bill_kind.h"
#include "shell/theme.h"
#include "ui/busy_action.h"
#include "ui/focus_mark.h"

namespace app {

BillActionButton::BillActionButton(const QString& label, double entryScale, QWidget* parent)
    : QAbstractButton(parent), entryFrom_(entryScale), entryAnim_(new QVariantAnimation(this)),
      busyAnim_(new QVariantAnimation(this)) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    focusmark::keepOwnEnter(this);  // the main Enter only (keyPressEvent)
    focusmark::ownMark(this);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    setFont(f);
    // The elastic curve overshoots its end value, so entry_ rises above 1.0 for a moment before it
    // settles there.
    entryAnim_->setDuration(800);
    entryAnim_->setStartValue(entryScale);
    entryAnim_->setEndValue(1.0);
    entryAnim_->setEasingCurve(QEasingCurve::OutElastic);
    connect(entryAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        entry_ = v.toDouble();
        update();
    });
    // The phase steps through 0, 1 and 2, about 300 ms each; paintEvent folds an end value of 3
    // back to 0.
    busyAnim_->setDuration(900);
    busyAnim_->setStartValue(0);
    busyAnim_->setEndValue(3);
    busyAnim_->setLoopCount(-1);
    connect(busyAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toInt();
        update();
    });
    // The flags are tested here because Qt still reports clicks on a button that is merely
    // inactive.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (active_ && !busy_ && onClick) onClick();
    });
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void BillActionButton::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    update();
}

void BillActionButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    // Busy, it keeps the focus and takes the keys and clicks; its dots are its busy look.
    BusyAction::show(this, busy, isEnabled(), QString());
    if (busy)
        busyAnim_->start();
    else
        busyAnim_->stop();
    update();
}

QSize BillActionButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 48, 50};
}

void BillActionButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return && !(e->modifiers() & Qt::KeypadModifier)) {
        // Without onEnter the key counts as consumed even when nothing is clicked, so it does not
        // travel on to the parent.
        const bool consumed = onEnter ? onEnter() : true;
        if (!onEnter && active_ && !busy_ && onClick) onClick();
        if (consumed) {
            e->accept();
            return;
        }
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Enter) {  // the keypad's Enter passes on
        e->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void BillActionButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void BillActionButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void BillActionButton::showEvent(QShowEvent* e) {
    // The entry runs on the first show alone; entry_ is set beforehand so the first frame is
    // already drawn small.
    if (!entered_) {
        entered_ = true;
        entry_ = entryFrom_;
        entryAnim_->start();
    }
    QAbstractButton::showEvent(e);
}

void BillActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the shadow, which sits 3 px lower. At a height of 50, r is 41
    // high and the radius 20.5, which makes the ends half circles.
    const QRectF r = QRectF(rect()).adjusted(4, 3, -4, -6);
    const double scale = entry_ * (isDown() ? 0.97 : hovered_ ? 1.02 : 1.0);
    // Moving the centre to the origin and back makes the scale grow from the middle, not from the
    // top left corner.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());
    const double radius = qMin(30.0, r.height() / 2);
    QColor shadow(0, 0, 0, active_ ? 60 : 25);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(r.translated(0, 3), radius, radius);
    if (active_) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, theme::kPrimary);
        g.setColorAt(1, theme::kAccent);
        p.setBrush(g);
    } else {
        QColor grey(Qt::gray);
        grey.setAlphaF(0.55);
        p.setBrush(grey);
    }
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) focusmark::paint(p, r, radius);
    if (busy_) {  // three bouncing dots
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i) {
            // With phase_ at 1 the middle dot is drawn 4 px higher and its neighbours stay on the
            // line.
            const double lift = (i == phase_ % 3) ? -4 : 0;
            p.drawEllipse(QPointF(r.center().x() + (i - 1) * 14, r.center().y() + lift), 4, 4);
        }
        return;
    }
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

}  // namespace app
