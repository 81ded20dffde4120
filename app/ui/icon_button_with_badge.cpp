/*
 * Shows a count beside an icon by keeping a tool button and its child label in step. The
 * constructor, setCount and resizeEvent all end in render, which derives the tooltip, colour,
 * sizes and badge position from count_. A negative count is stored as given but shown as zero.
 */
#include "ui/icon_button_with_badge.h"

#include <QFontMetrics>
#include <QLabel>

namespace app {

IconButtonWithBadge::IconButtonWithBadge(const QString& icon, int count, std::function<void()> onTap, QColor highlight,
                                         QColor normal, QWidget* parent)
    : QToolButton(parent), icon_(icon), highlight_(highlight), normal_(normal), badge_(new QLabel(this)) {
    setObjectName(QStringLiteral("NotificationBell"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(44, 40);
    badge_->setObjectName(QStringLiteral("NotificationBadge"));
    badge_->setTextFormat(Qt::PlainText);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setMinimumSize(18, 18);
    // Clicks on the badge fall through to the button beneath it.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty std::function would throw when called, so it is not connected.
    if (onTap) connect(this, &QToolButton::clicked, this, [onTap] { onTap(); });
    count_ = count;
    render();
}

void IconButtonWithBadge::setCount(int count) {
    count_ = count;
    render();
}

QString IconButtonWithBadge::badgeText() const {
    const int n = std::max(0, count_);
    if (n == 0) return {};
    return n >= 100 ? QStringLiteral("99+") : QString::number(n);
}

// Asks for the label's own hidden flag, so the answer holds even while the button's window is not
// shown.
bool IconButtonWithBadge::badgeVisible() const { return !badge_->isHidden(); }

QColor IconButtonWithBadge::iconColour() const { return std::max(0, count_) > 0 ? highlight_ : normal_; }

void IconButtonWithBadge::render() {
    const int n = std::max(0, count_);
    setText(icon_);
    setToolTip(n > 0 ? QStringLiteral("Notifications (%1)").arg(n) : QStringLiteral("Notifications"));
    badge_->setText(badgeText());
    badge_->setVisible(n > 0);
    badge_->adjustSize();
    badge_->resize(std::max(18, badge_->width()), std::max(18, badge_->height()));
    // The badge keeps a room of its own at the right, beside the bell, so
    // that a wide count ("99+") never covers the bell.
    const int room = n > 0 ? badge_->width() + 2 : 0;
    QFont glyphFont = font();
    glyphFont.setPixelSize(20);
    const int glyph = QFontMetrics(glyphFont).horizontalAdvance(icon_);
    // With a 20 px glyph and an 18 px badge, room is 20 and the minimum width 52; without a badge
    // it stays at 44.
    setMinimumSize(std::max(44, glyph + 12 + room), 40);
    const QString sheet = QStringLiteral("QToolButton{color:%1;font-size:20px;border:none;padding-right:%2px;}")
                              .arg(iconColour().name())
                              .arg(room);
    // render runs on every resize, and setting a sheet restyles the button and may resize it
    // again, so an unchanged sheet is skipped.
    if (styleSheet() != sheet) setStyleSheet(sheet);
    badge_->move(width() - badge_->width() - 2, 2);
    badge_->raise();
}

void IconButtonWithBadge::resizeEvent(QResizeEvent* e) {
    QToolButton::resizeEvent(e);
    render();
}

}  // namespace app
