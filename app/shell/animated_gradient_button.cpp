/*
 * Paints a gradient push button whose scale, tilt and glow follow the pointer and the press. The
 * button's signals and the enter and leave events pick a target look and pass it to animateTo,
 * which blends towards it and repaints. The grow-in of the first show runs on a second animation
 * with its own factor, so both can run at once; painting multiplies the two scales.
 */
#include "shell/animated_gradient_button.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace app {

namespace {
struct Look {
    double scale, tilt, glow;
};
}  // namespace

AnimatedGradientButton::AnimatedGradientButton(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    focusmark::keepOwnEnter(this);  // the main Enter only (keyPressEvent)
    focusmark::ownMark(this);
    QFont f = font();
    f.setPointSize(12);  // 16 px
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    setFont(f);
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(200);
    entryAnim_ = new QVariantAnimation(this);
    entryAnim_->setDuration(800);
    entryAnim_->setStartValue(0.8);
    entryAnim_->setEndValue(1.0);
    // This curve overshoots its end value, so entry_ goes slightly above 1.0 before it settles.
    entryAnim_->setEasingCurve(QEasingCurve::OutElastic);
    connect(entryAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        entry_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] {
        pressedLook_ = true;
        animateTo(0.95, 0.05, hovered_ ? 1.0 : 0.0);
    });
    // The target depends on where the pointer is now: still over the button it returns to the
    // lifted 1.05 with glow, otherwise to the plain 1.0.
    connect(this, &QAbstractButton::released, this, [this] {
        pressedLook_ = false;
        animateTo(hovered_ ? 1.05 : 1.0, 0.0, hovered_ ? 1.0 : 0.0);
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void AnimatedGradientButton::setLabel(const QString& label) {
    setText(label);
    update();
}

QSize AnimatedGradientButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Painting insets the body by 12 px each way, so a label 100 px wide gives a hint of 164 and a
    // body of 152, 26 px of room on each side.
    return {fm.horizontalAdvance(text()) + 64, fm.height() + 28};
}

void AnimatedGradientButton::animateTo(double scale, double tilt, double glow) {
    anim_->stop();
    // Each call connects a new handler; without this the earlier ones would keep writing their old
    // targets.
    anim_->disconnect();
    // Starting from the look of this moment avoids a jump when a blend is interrupted: from 1.02
    // towards 0.95, the scale is 0.985 halfway.
    const Look from{scale_, tilt_, glow_};
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this, from, scale, tilt, glow](const QVariant& v) {
        const double t = v.toDouble();
        scale_ = from.scale + (scale - from.scale) * t;
        tilt_ = from.tilt + (tilt - from.tilt) * t;
        glow_ = from.glow + (glow - from.glow) * t;
        update();
    });
    // The final look holds even if the animation never runs (hidden windows).
    scale_ = scale;
    tilt_ = tilt;
    glow_ = glow;
    anim_->start();
}

void AnimatedGradientButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    // While pressed, only hovered_ is noted; the released handler then chooses the look from it.
    if (!pressedLook_) animateTo(1.05, tilt_, 1.0);
    QAbstractButton::enterEvent(e);
}

void AnimatedGradientButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    if (!pressedLook_) animateTo(1.0, tilt_, 0.0);
    QAbstractButton::leaveEvent(e);
}

void AnimatedGradientButton::showEvent(QShowEvent* e) {
    if (!entered_) {
        entered_ = true;
        entryAnim_->start();
    }
    QAbstractButton::showEvent(e);
}

void AnimatedGradientButton::keyPressEvent(QKeyEvent* e) {
    // The main Enter key activates a focused button; the keypad's Enter does not.
    if ((e->key() == Qt::Key_Return) && !(e->modifiers() & Qt::KeypadModifier) && isEnabled()) {
        // click() also emits pressed and released, so the key runs the same look changes as the
        // mouse.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void AnimatedGradientButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(6, 4, -6, -8);
    // Moving the origin to the centre and back makes the turn and the scaling pivot there, not on
    // the top left corner. The tilt is in radians: 0.05 is about 2.9 degrees.
    p.translate(r.center());
    p.rotate(tilt_ * 180.0 / 3.14159265358979);
    p.scale(currentScale(), currentScale());
    p.translate(-r.center());
    if (glow_ > 0.01) {
        QColor glow(0x64, 0xB5, 0xF6);
        // Widest layer first; the layers overlap, so the glow is densest next to the body and
        // fades outwards.
        for (int i = 5; i > 0; --i) {
            glow.setAlphaF(0.05 * glow_ * i);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawRoundedRect(r.translated(0, 4).adjusted(-i, -i, i, i), 10 + i, 10 + i);
        }
    }
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, theme::kPrimary);
    g.setColorAt(1, theme::kAccent);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 10, 10);
    if (hasFocus()) focusmark::paint(p, r, 10);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

}  // namespace app
