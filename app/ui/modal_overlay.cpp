#include "ui/modal_overlay.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>

#include <engine/await_signal.h>

#include "shell/notices.h"
#include "ui/click_guard.h"
#include "ui/focus_mark.h"
#include "shell/theme.h"

namespace app {

QWidget* ModalOverlay::frameOf(const QWidget* anyWidget) {
    // The application frame is the widget that holds the notice area: overlays
    // go there as its children, so that notices can stay above them.
    for (const QWidget* p = anyWidget; p; p = p->parentWidget())
        if (p->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly)) return const_cast<QWidget*>(p);
    return anyWidget ? anyWidget->window() : nullptr;
}

ModalOverlay::ModalOverlay(QWidget* anchor) : QWidget(frameOf(anchor)), card_(new QFrame(this)) {
    setObjectName(QStringLiteral("ModalOverlay"));
    card_->setObjectName(QStringLiteral("OverlayCard"));
    card_->setFocusPolicy(Qt::StrongFocus);
    previousFocus_ = QApplication::focusWidget();
    if (previousFocus_) previousName_ = previousFocus_->objectName();
    anchor_ = anchor;
    focusmark::watchKeys();
    clickguard::watch();
    parentWidget()->installEventFilter(this);
    // An overlay belongs to the screen that opened it: when that screen goes
    // (popped, replaced), the overlay closes unanswered with it.
    if (anchor && anchor != parentWidget())
        anchorWatch_ = connect(anchor, &QObject::destroyed, this, [this] { finish(); });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (closed_ || !isVisible() || !now) return;
        if (now != this && !isAncestorOf(now) && !isAbove(now))
            if (QWidget* w = initialFocus()) w->setFocus();
    });
    hide();
}

ModalOverlay::~ModalOverlay() {
    // QWidget's destructor still moves the focus and deletes children after
    // this one has run: nothing may call back into this overlay by then.
    disconnect(focusWatch_);
    disconnect(anchorWatch_);
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    // Whoever waits for the overlay learns that it has gone.
    if (!closed_) {
        closed_ = true;
        emit closed(QVariant());
    }
}

bool ModalOverlay::isAbove(const QWidget* w) const {
    // A widget of another overlay opened over this one may hold the focus.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* other = qobject_cast<const ModalOverlay*>(p))
            return other != this && other->parentWidget() == parentWidget() && !other->isClosed();
    return false;
}

bool ModalOverlay::focusNextPrevChild(bool next) { return focusmark::moveFocusWithin(this, next); }

ModalOverlay* ModalOverlay::openIn(const QWidget* anyWidget) {
    QWidget* frame = frameOf(anyWidget);
    if (!frame) return nullptr;
    const auto all = frame->findChildren<ModalOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->isClosed()) return *it;
    return nullptr;
}

void ModalOverlay::open() {
    place();
    show();
    raise();
    // Notices of the frame stay readable above the overlay.
    if (auto* notices = parentWidget()->findChild<NoticeHost*>(QString(), Qt::FindDirectChildrenOnly)) notices->raise();
    if (QWidget* w = initialFocus()) w->setFocus();
}

void ModalOverlay::finish(const QVariant& result) {
    if (closed_) return;
    closed_ = true;
    // The answer goes out before anything else happens to the overlay; the
    // waiter keeps it (see engine::nextSignal), so the deletion below cannot
    // take it away, whichever the event loop runs first.
    emit closed(result);
    hide();
    // The control it came from takes the focus back; one made anew in its place meanwhile (a screen
    // that rebuilt its content while the overlay was open) takes it under the same name.
    if (previousFocus_ && previousFocus_->isVisible())
        previousFocus_->setFocus();
    else if (QWidget* again = sameNamedInAnchor())
        again->setFocus();
    else if (previousFocus_)
        previousFocus_->setFocus();
    deleteLater();
}

QWidget* ModalOverlay::sameNamedInAnchor() const {
    if (!anchor_ || previousName_.isEmpty()) return nullptr;
    QWidget* found = nullptr;
    for (QWidget* w : anchor_->findChildren<QWidget*>(previousName_))
        if (w != previousFocus_ && w->isVisible() && w->isEnabled()) found = w;
    return found;
}

QRect ModalOverlay::cardGeometry(const QRect& area) const {
    QSize s = card_->sizeHint().expandedTo(card_->minimumSizeHint());
    s = s.boundedTo(area.size() - QSize(32, 32));
    QRect r(QPoint(0, 0), s);
    r.moveCenter(area.center());
    return r;
}

void ModalOverlay::place() {
    setGeometry(parentWidget()->rect());
    card_->setGeometry(cardGeometry(rect()));
}

bool ModalOverlay::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == parentWidget() && ev->type() == QEvent::Resize) place();
    return QWidget::eventFilter(obj, ev);
}

void ModalOverlay::mousePressEvent(QMouseEvent* e) {
    if (!card_->geometry().contains(e->position().toPoint())) finish();
}

void ModalOverlay::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        finish();
        return;
    }
    // Enter on a focused button of the card clicks it, whatever frame holds the overlay.
    if (focusmark::activateFocusedButton(this, e)) return;
    QWidget::keyPressEvent(e);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::kBlack43);
}

QCoro::Task<QVariant> showOverlay(ModalOverlay* overlay) {
    QPointer<ModalOverlay> guard(overlay);
    if (!guard) co_return QVariant();
    guard->open();
    const auto r = co_await engine::nextSignal(guard.data(), &ModalOverlay::closed);
    co_return r.first();
}

}  // namespace app
