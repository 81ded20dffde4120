#include "ui/click_guard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QTimer>
#include <QWindow>

namespace app::clickguard {

namespace {

class DoubleClickGuard : public QObject {
public:
    explicit DoubleClickGuard(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        const QEvent::Type type = ev->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        if (!ev->spontaneous()) return false;
        if (!obj->isWidgetType()) {
            // The window gets the press before the widget under the pointer, which Qt gives the
            // focus (a click focus) before any filter sees it there: what held it before is kept.
            if (type != QEvent::MouseButtonRelease) {
                if (auto* window = qobject_cast<QWindow*>(obj)) {
                    focusBefore_ = QApplication::focusWidget();
                    // And the focus within the window pressed on, which may not be active yet (a
                    // sheet just opened under the pointer): its press must not move it either.
                    windowFocusBefore_ = nullptr;
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (top->windowHandle() == window) {
                            windowFocusBefore_ = top->focusWidget();
                            break;
                        }
                }
            }
            return false;
        }
        auto* w = static_cast<QWidget*>(obj);
        const auto* m = static_cast<const QMouseEvent*>(ev);
        // Qt offers an ignored mouse event to the parents with the same time stamp: the first
        // widget it went to (the innermost one under the pointer) is the one that counts.
        const bool passedUp =
            m->timestamp() == stamp_ && type == stampType_ && first_ && first_ != w && w->isAncestorOf(first_);
        if (passedUp) return false;
        stamp_ = m->timestamp();
        stampType_ = type;
        first_ = w;
        switch (type) {
            case QEvent::MouseButtonPress:
                if (inBurst(m)) {
                    // A third press of the same clicks (a triple click): one press too, already made.
                    burstStamp_ = m->timestamp();
                    pressed_ = nullptr;
                    dropRelease_ = m->button();
                    keepFocus();
                    return true;
                }
                burstStamp_ = 0;
                pressed_ = w;
                dropRelease_ = Qt::NoButton;
                return false;
            case QEvent::MouseButtonDblClick:
                if (pressed_ == w && w->isVisible()) return false;
                // The first click's widget closed or was replaced: this press is not for what lies beneath.
                pressed_ = nullptr;
                dropRelease_ = m->button();
                burstStamp_ = m->timestamp();
                burstAt_ = m->globalPosition().toPoint();
                keepFocus();
                return true;
            default:
                if (dropRelease_ == Qt::NoButton || m->button() != dropRelease_) return false;
                dropRelease_ = Qt::NoButton;
                return true;
        }
    }

private:
    // A dropped press moves no focus: the control Qt gave it to for the press gives it back.
    void keepFocus() {
        if (focusBefore_ && focusBefore_ != QApplication::focusWidget() && focusBefore_->isVisible() &&
            focusBefore_->window()->isActiveWindow()) {
            focusBefore_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The window pressed on was not the active one: the focus it keeps for its activation goes
        // back to what it was before the press.
        if (windowFocusBefore_ && windowFocusBefore_->isVisible() &&
            windowFocusBefore_->window()->focusWidget() != windowFocusBefore_)
            windowFocusBefore_->setFocus(Qt::OtherFocusReason);
    }

    // A press that follows a dropped double click within the double-click time, where it was.
    bool inBurst(const QMouseEvent* m) const {
        if (!burstStamp_ || m->timestamp() < burstStamp_) return false;
        const QStyleHints* hints = QGuiApplication::styleHints();
        return m->timestamp() - burstStamp_ <= quint64(hints->mouseDoubleClickInterval()) &&
               (m->globalPosition().toPoint() - burstAt_).manhattanLength() <= hints->mouseDoubleClickDistance();
    }

    QPointer<QWidget> pressed_;
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> windowFocusBefore_;
    quint64 burstStamp_ = 0;
    QPoint burstAt_;
    Qt::MouseButton dropRelease_ = Qt::NoButton;
    QPointer<QWidget> first_;
    quint64 stamp_ = 0;
    QEvent::Type stampType_ = QEvent::None;
};

// Whether `modal`, open, keeps the keys from the window `w`: an application-modal window from
// every window but those that stand over it, a window-modal one from the windows it belongs to.
bool blocks(const QWindow* modal, const QWindow* w) {
    for (const QWindow* p = w; p; p = p->transientParent())
        if (p == modal) return false;  // the modal window itself, or one opened over it
    if (modal->modality() == Qt::ApplicationModal) return true;
    for (const QWindow* p = modal->transientParent(); p; p = p->transientParent())
        if (p == w) return true;
    return false;
}

// Keeps the activation with the open modal window (a sheet, a question, a dialog). A press on
// the window beneath makes it the active window (Qt asks for that on every press on a window
// that is not active, and with no window manager to refuse, the X server gives it): the second
// press of the double click that opened a sheet, a third press, a click on the dimmed window.
// Qt then drops the blocked window's keys, and the sheet's never come: the active window goes
// back to the modal one, whose own focus widget takes the keys again. And a window of its own
// that closes while active (a sheet, a question, a dialog) hands the activation to the window
// it belongs to: with no window manager nothing else does, and the keys would go nowhere.
class ModalActivation : public QObject {
public:
    explicit ModalActivation(QObject* parent) : QObject(parent) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [](QWindow* now) {
            QWindow* modal = QGuiApplication::modalWindow();
            if (now && modal && modal->isVisible() && blocks(modal, now)) modal->requestActivate();
        });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::Hide || !obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        if (!w->isWindow() || !w->parentWidget() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            return false;
        const bool active = QApplication::activeWindow() == w ||
                            (w->windowHandle() && w->windowHandle() == QGuiApplication::focusWindow());
        // Once the window has gone: activated while it hides, it is still the modal window, which
        // takes the activation back and is left half closed, its answer lost.
        QPointer<QWidget> below = w->parentWidget()->window();
        if (active)
            QTimer::singleShot(0, below, [below] {
                if (below && below->isVisible() && !QApplication::activeWindow()) below->activateWindow();
            });
        return false;
    }
};

}  // namespace

void watch() {
    static QPointer<DoubleClickGuard> guard;
    if (guard || !qApp) return;
    guard = new DoubleClickGuard(qApp);
    qApp->installEventFilter(guard);
    new ModalActivation(guard);
}

}  // namespace app::clickguard
