#include "ui/busy_action.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

#include "shell/navigator.h"
#include "ui/modal_overlay.h"

namespace app {

namespace {

// The keys that press a button.
bool pressesButton(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
}

}  // namespace

BusyAction::BusyAction(QAbstractButton* button) : QObject(button), button_(button) {
    setObjectName(QStringLiteral("BusyAction"));
    button->installEventFilter(this);
}

BusyAction* BusyAction::of(const QAbstractButton* button) {
    return button ? button->findChild<BusyAction*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

BusyAction* BusyAction::make(QAbstractButton* button) {
    BusyAction* a = of(button);
    return a ? a : new BusyAction(button);
}

void BusyAction::show(QAbstractButton* button, bool busy, bool enabled, const QString& busyText) {
    if (!button) return;
    BusyAction* a = make(button);
    a->setBusy(busy, busyText);
    const bool on = busy || enabled;
    if (!on && button->isEnabled() && button->window()->focusWidget() == button) {
        // Qt would hand the focus to the next control; it waits on the stand-in instead.
        a->park();
    }
    button->setEnabled(on);
    if (!busy) a->giveFocusBack();
}

bool BusyAction::isBusy(const QAbstractButton* button) {
    const BusyAction* a = of(button);
    return a && a->busy_;
}

void BusyAction::setStandIn(QAbstractButton* button, QWidget* standIn) {
    if (button) make(button)->standIn_ = standIn;
}

void BusyAction::setBusy(bool busy, const QString& busyText) {
    if (busy == busy_) {
        // A new busy text while busy: shown at once.
        if (busy && busyText != busyText_ && !busyText.isEmpty() && button_->text() == busyText_) {
            busyText_ = busyText;
            button_->setText(busyText);
        }
        return;
    }
    busy_ = busy;
    if (busy) {
        // Ahead of the filters installed since (a screen's own Enter): the last installed runs first.
        button_->removeEventFilter(this);
        button_->installEventFilter(this);
        busyText_ = busyText;
        if (!busyText_.isEmpty()) {
            idleText_ = button_->text();
            button_->setText(busyText_);
        }
        ownCursor_ = button_->testAttribute(Qt::WA_SetCursor);
        idleCursor_ = button_->cursor();
        button_->setCursor(Qt::BusyCursor);
        button_->setDown(false);
    } else {
        if (!busyText_.isEmpty() && button_->text() == busyText_) button_->setText(idleText_);
        if (ownCursor_)
            button_->setCursor(idleCursor_);
        else
            button_->unsetCursor();
    }
    // Style sheets may draw the busy look: QPushButton[busy="true"]{...}.
    button_->setProperty("busy", busy);
    button_->style()->unpolish(button_);
    button_->style()->polish(button_);
    button_->update();
}

QWidget* BusyAction::screen() const {
    for (QWidget* p = button_; p; p = p->parentWidget())
        if (auto* overlay = qobject_cast<ModalOverlay*>(p)) return overlay->isClosed() ? nullptr : overlay;
    const Navigator* nav = Navigator::of(button_);
    if (!nav) return button_->window();
    QWidget* top = nav->top();
    return top && top->isAncestorOf(button_) ? top : nullptr;
}

QWidget* BusyAction::standIn() const {
    // A screen covered by another one (a page pushed over it) leaves the focus to that one.
    QWidget* within = screen();
    if (!within) return nullptr;
    if (standIn_ && standIn_->isVisible() && standIn_->isEnabled() && within->isAncestorOf(standIn_)) return standIn_;
    for (QWidget* p = button_->parentWidget(); p; p = p->parentWidget()) {
        if (p->isVisible() && p->isEnabled()) return p;
        if (p == within) break;
    }
    return nullptr;
}

void BusyAction::park() {
    parkedOn_ = standIn();
    if (!parkedOn_) {
        stopHolding();
        return;
    }
    holding_ = true;
    parkedOn_->setFocus(Qt::OtherFocusReason);
    // From now on the focus going anywhere else ends the wait (the park's own focus-in came first).
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void BusyAction::focusTaken(QPointer<QWidget> movedTo, bool cleared) {
    // Still where Qt put it (the next control of the chain, where Return would press it; a page shown
    // in the form's place): it waits on the stand-in. Placed since by the screen or the user: it stays.
    if (!cleared && QApplication::focusWidget() != movedTo.data()) return;
    park();
    giveFocusBack();  // the button may be back already
}

void BusyAction::stopHolding() {
    holding_ = false;
    parkedOn_ = nullptr;
    qApp->removeEventFilter(this);
}

void BusyAction::giveFocusBack() {
    if (!holding_ || busy_ || !button_->isVisible() || !button_->isEnabled()) return;
    // An overlay, popup or dialog opened since keeps the focus it has.
    if (ModalOverlay::openIn(button_) || QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
        stopHolding();
        return;
    }
    QWidget* now = QApplication::focusWidget();
    stopHolding();
    if (!now || now->window() == button_->window()) button_->setFocus(Qt::OtherFocusReason);
}

bool BusyAction::eventFilter(QObject* obj, QEvent* ev) {
    if (obj != button_) {
        // Installed on the application only while the focus is held: the focus going elsewhere ends the wait.
        if (ev->type() == QEvent::FocusIn && holding_ && obj != parkedOn_.data() &&
            static_cast<QFocusEvent*>(ev)->reason() != Qt::ActiveWindowFocusReason)
            stopHolding();
        return false;
    }
    switch (ev->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (busy_ && pressesButton(static_cast<QKeyEvent*>(ev)->key())) {
                ev->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            // A double click's second press (Qt gives it to the widget as this event, in place of
            // a press) is the same action as its first, busy or not: a first request answered
            // before it came has left the button idle, and it would send again.
            ev->accept();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Shortcut:
            if (busy_) {
                ev->accept();
                return true;
            }
            break;
        case QEvent::FocusOut: {
            if (!busy_) break;
            const auto reason = static_cast<QFocusEvent*>(ev)->reason();
            // Hidden or disabled, Qt moves the focus on; a page switched away clears it.
            const bool gone = !button_->isVisible() || !button_->isEnabled();
            const bool cleared = reason == Qt::OtherFocusReason && !QApplication::focusWidget();
            if (gone || cleared) {
                QPointer<QWidget> movedTo = QApplication::focusWidget();
                // After Qt's own move has ended (its focus-in is not the user's).
                QTimer::singleShot(0, this, [this, movedTo, cleared] { focusTaken(movedTo, cleared); });
            }
            break;
        }
        case QEvent::Show:
            if (holding_) QTimer::singleShot(0, this, [this] { giveFocusBack(); });
            break;
        default: break;
    }
    return false;
}

}  // namespace app
