/*
 * Shows or hides a strip that reports a lost connection. A Look supplies the colours, margins and
 * layout, and decides whether the strip is animated. setOffline is the one entry point after
 * construction: it either switches visibility directly or runs one reused animation that drives
 * the strip's height.
 */
#include "ui/offline_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVariantAnimation>

#include "shell/theme.h"
#include "ui/glyph_icons.h"

namespace app {

namespace {
constexpr int kHeight = 44;
}

OfflineBanner::Look OfflineBanner::Look::rounded() {
    // The values follow the field order of Look; textName is left out and keeps its default.
    return {QStringLiteral("⚠"), theme::kDanger, QStringLiteral("background:rgba(229,57,53,0.12);border-radius:10px;"),
            theme::css("color:@redDeep;font-weight:600;"), QMargins(12, 0, 12, 0), true, false};
}

OfflineBanner::Look OfflineBanner::Look::flat() {
    return {QStringLiteral("⊘"), theme::kDanger, theme::css("background:@dangerFill;"),
            theme::css("color:@danger;font-weight:600;"), QMargins(16, 0, 16, 0), true, false};
}

OfflineBanner::Look OfflineBanner::Look::fixed() {
    return {QStringLiteral("⚠"), theme::kDanger, theme::css("background:@dangerFill;"),
            theme::css("color:@danger;font-weight:600;"), QMargins(12, 0, 12, 0), false, true};
}

OfflineBanner::OfflineBanner(QWidget* parent, const Look& look) : QFrame(parent), animated_(look.animated) {
    setObjectName(QStringLiteral("OfflineBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(look.margins);
    if (look.centred) row->addStretch();
    row->addWidget(glyphLabel(look.icon, look.iconColour, 16, this));
    auto* text = new QLabel(QStringLiteral("No internet connection"), this);
    text->setObjectName(look.textName);
    text->setStyleSheet(look.textStyle);
    // Without centring the text takes all the spare width; with it, the stretches on both sides
    // share that width.
    row->addWidget(text, look.centred ? 0 : 1);
    if (look.centred) row->addStretch();
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and radius on the strip itself, off its child labels.
    setStyleSheet(QStringLiteral("#OfflineBanner{%1}").arg(look.frameStyle));
    hide();
    if (!animated_) {
        setFixedHeight(kHeight);
        return;
    }
    // The first animation starts from this maximum, so the strip grows from nothing.
    setMaximumHeight(0);
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(250);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    // Minimum and maximum move together, which pins the height whatever the layout would give.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        setMaximumHeight(v.toInt());
        setMinimumHeight(v.toInt());
    });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        // Only a finished shrink hides the strip; after growing, offline_ is true and it stays.
        if (!offline_) hide();
    });
}

void OfflineBanner::setOffline(bool offline) {
    if (offline == offline_) return;
    offline_ = offline;
    if (!animated_) {
        setVisible(offline);
        return;
    }
    anim_->stop();
    // Starting from the present height lets a change midway turn round without a jump: at 20 px,
    // going online runs from 20 to 0.
    anim_->setStartValue(maximumHeight());
    anim_->setEndValue(offline ? kHeight : 0);
    if (offline) show();
    anim_->start();
}

}  // namespace app
