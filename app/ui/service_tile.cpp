/*
 * Draws a card-like button and runs its action after a short pulse. A click starts _onTap as a
 * detached coroutine, which plays one animation twice, to the look's scale and back. The animated
 * value lands in scale_, and paintEvent combines it with the hover and focus state. The Look given
 * at construction supplies sizes, tints and fonts, so both presets share one drawing routine.
 */
#include "ui/service_tile.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <qcoro/qcorotimer.h>

#include "shell/assets.h"
#include "shell/detached_task.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"
#include "ui/tint.h"

namespace app {

namespace {
// Shared by all tiles and read anew for each half of a pulse, both as the animation's duration and
// as the wait, which have to agree.
int gPulseMs = 150;
}

AnimatedServiceTile::Look AnimatedServiceTile::Look::dashboard() {
    // The values are positional and must follow the order of Look's fields. At the top of the
    // pulse the card stands at 1.1 * 0.92 = 1.012 of its size; the icon limit of 1e9 leaves the
    // disc alone to decide the icon's side.
    return {1.1,  0.92, QMargins(4, 4, 4, 4), 18, false, 4,  0.2,  0.05, 0.25, 80, 0.5, 0.12, 0.15, 0.62, 1e9, 18, 20,
            QFont::DemiBold, QFont::Bold, true, theme::kBodyText, false};
}

AnimatedServiceTile::Look AnimatedServiceTile::Look::billing() {
    // Here the icon limit does bite: the largest disc, 96, would give 96 * 0.6 = 57.6, so the icon
    // stops at 54.
    return {1.06, 1.0, QMargins(8, 4, 8, 12), 20, true, 6, 0.20, 0.06, 0, 96, 0.55, 0.14, 0.10, 0.6, 54, 16, 18,
            QFont::Bold, QFont::Bold, false, theme::kBlack87, true};
}

void AnimatedServiceTile::setPulseMsForTesting(int ms) { gPulseMs = ms; }

AnimatedServiceTile::IconPainter AnimatedServiceTile::assetIcon(const QString& assetPath) {
    // An empty function, which paintEvent tests for before it calls.
    if (assetPath.isEmpty()) return {};
    // Loaded once and captured by the painter, which ignores the side asked for; paintEvent does
    // the scaling. A picture that fails to load is null and is skipped there.
    const QPixmap picture(Assets::path(assetPath));
    return [picture](int) { return picture; };
}

AnimatedServiceTile::AnimatedServiceTile(const QString& title, IconPainter icon, QColor colour,
                                         std::function<void()> action, const Look& look, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), colour_(colour), action_(std::move(action)), look_(look),
      anim_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("ServiceTile"));
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    focusmark::ownMark(this);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { startDetached(_onTap()); });
}

QCoro::Task<> AnimatedServiceTile::_onTap() {
    // Taps during a pulse are dropped, not queued.
    if (running_) co_return;
    QPointer<AnimatedServiceTile> self(this);
    running_ = true;
    const std::pair<double, double> halves[] = {{1.0, look_.pulseTo}, {look_.pulseTo, 1.0}};
    for (const auto& [from, to] : halves) {
        // The wait below runs on its own timer, so the first half may not have finished when the
        // second begins; it is stopped before its values change.
        anim_->stop();
        anim_->setDuration(gPulseMs);
        anim_->setStartValue(from);
        anim_->setEndValue(to);
        anim_->start();
        co_await QCoro::sleepFor(std::chrono::milliseconds(gPulseMs));
        // The tile may have been deleted during the wait, and from then on no member may be
        // touched.
        if (!self) co_return;
    }
    // The exact rest scale is set here, not left to the timing of the animation's last step.
    scale_ = 1.0;
    running_ = false;
    update();
    // Checked after the pulse, so a tile hidden in the meantime does not act. running_ is already
    // cleared, so it takes taps again when shown.
    if (look_.onlyWhenVisible && !isVisible()) co_return;
    if (action_) action_();
}

void AnimatedServiceTile::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    hovered_ = true;
    update();
}

void AnimatedServiceTile::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    hovered_ = false;
    update();
}

void AnimatedServiceTile::paintEvent(QPaintEvent*) {
    const Look& l = look_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(l.inset));
    const QPointF c = card.center();
    // Scaling about the centre: without the two moves the card would grow from the widget's top
    // left corner.
    p.translate(c);
    p.scale(scale_ * l.baseScale, scale_ * l.baseScale);
    p.translate(-c);
    p.setPen(Qt::NoPen);
    if (hovered_ && l.layeredShadow) {
        QColor shadow = withAlpha(colour_, 0.25);
        // From the outermost layer inwards, with alpha rising from 0.25 / 4 = 0.0625 to 0.25, so
        // the shadow fades away from the card.
        for (int i = 4; i > 0; --i) {
            shadow.setAlphaF(0.25 / i);
            p.setBrush(shadow);
            p.drawRoundedRect(card.translated(0, l.shadowDrop).adjusted(-i, -i, i, i), l.radius + i, l.radius + i);
        }
    } else if (hovered_) {
        p.setBrush(withAlpha(colour_, 0.25));
        p.drawRoundedRect(card.translated(0, l.shadowDrop), l.radius, l.radius);
    }
    QLinearGradient g(card.topLeft(), card.bottomRight());
    g.setColorAt(0, withAlpha(colour_, l.gradientFrom));
    g.setColorAt(1, withAlpha(colour_, l.gradientTo));
    if (l.borderAlpha > 0) p.setPen(QPen(withAlpha(colour_, l.borderAlpha), 1));
    // The gradient is translucent; the white underneath keeps the hover shadow from showing
    // through it.
    p.setBrush(QColor(Qt::white));
    p.drawRoundedRect(card, l.radius, l.radius);
    p.setBrush(g);
    p.drawRoundedRect(card, l.radius, l.radius);
    if (hasFocus()) focusmark::paint(p, card, l.radius);
    // With the billing look and a card 100 high the disc is min(96, 55) = 55 and starts 14 below
    // the top; the title then starts at 14 + 55 + 6 = 75 and has 23 left.
    const double disc = std::min(l.discMax, card.height() * l.discOfHeight);
    const QRectF discRect(card.center().x() - disc / 2, card.top() + card.height() * l.discTop, disc, disc);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colour_, l.discAlpha));
    p.drawEllipse(discRect);
    if (icon_) {
        const int side = int(std::min(l.iconMax, disc * l.iconOfDisc));
        const QPixmap icon = icon_(side);
        if (!icon.isNull())
            p.drawPixmap(QRectF(discRect.center().x() - side / 2.0, discRect.center().y() - side / 2.0, side, side),
                         icon, QRectF(icon.rect()));
    }
    QFont f = font();
    f.setPixelSize(hovered_ ? l.hoveredTextPixels : l.textPixels);
    f.setWeight(hovered_ ? l.hoveredWeight : l.weight);
    const QRectF textRect(card.left() + 6, discRect.bottom() + 6, card.width() - 12, card.bottom() - discRect.bottom() - 8);
    const QString title = text();
    if (l.shrinkByStep) {
        QFontMetricsF fm(f);
        // A title still too wide at 8 pixels is cut off by the text box.
        while (fm.horizontalAdvance(title) > textRect.width() && f.pixelSize() > 8) {
            f.setPixelSize(f.pixelSize() - 1);
            fm = QFontMetricsF(f);
        }
    } else if (const int w = QFontMetrics(f).horizontalAdvance(title); w > textRect.width()) {
        // For example, a 16 pixel title 150 wide in a box of 100 gets int(10.67) = 10 pixels.
        f.setPixelSize(std::max(8, int(f.pixelSize() * textRect.width() / w)));  // shrink, never grow
    }
    p.setFont(f);
    p.setPen(l.textColour);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, title);
}

}  // namespace app
