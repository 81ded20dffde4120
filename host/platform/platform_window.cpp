#include "platform/platform_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace platform {

namespace {
int gLiveWindows = 0;
}  // namespace

// The native window: a top-level widget whose events go to its owner first.
class NativeWindow : public QWidget {
public:
    explicit NativeWindow(PlatformWindow* owner) : owner_(owner) {
        // The owner decides when the loop ends (quit-on-destroy), not Qt's
        // count of open windows.
        setAttribute(Qt::WA_QuitOnClose, false);
        owner_->window_ = this;
    }
    ~NativeWindow() override {
        // Deleted by someone else (the application object at exit): the owner
        // learns that its window is gone while its children still stand.
        if (PlatformWindow* owner = std::exchange(owner_, nullptr)) owner->nativeWindowGone();
    }
    void detach() { owner_ = nullptr; }
    bool defaultEvent(QEvent* e) { return QWidget::event(e); }

protected:
    bool event(QEvent* e) override { return owner_ ? owner_->handleEvent(e) : QWidget::event(e); }

private:
    PlatformWindow* owner_;
};

PlatformWindow::PlatformWindow() { ++gLiveWindows; }

PlatformWindow::~PlatformWindow() {
    --gLiveWindows;
    // A destructor does not reach a derived window's override: its own
    // destructor has released what it held.
    if (window_) {
        auto* w = static_cast<NativeWindow*>(window_.data());
        w->detach();
        window_ = nullptr;
        delete w;
    }
    delete retired_.data();
}

int PlatformWindow::liveCount() { return gLiveWindows; }

WindowPlace placeInside(const QRect& area, WindowPoint origin, WindowSize size) {
    const int width = std::min(size.width, area.width());
    const int height = std::min(size.height, area.height());
    const int x = std::max(area.left(), std::min(area.left() + origin.x, area.right() + 1 - width));
    const int y = std::max(area.top(), std::min(area.top() + origin.y, area.bottom() + 1 - height));
    return {{x, y}, {width, height}};
}

bool PlatformWindow::openWindow(const QString& title, WindowPoint origin, WindowSize size) {
    endNativeWindow(false);
    // The loop ends only when a window with quit-on-destroy ends, never because
    // the last visible window was closed (a dialog of the application, say).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto* w = new NativeWindow(this);
    w->setWindowTitle(title);
    // The origin is the window's outer corner, as a window manager places it.
    w->move(origin.x, origin.y);
    w->resize(size.width, size.height);
    applySystemTheme(w);
    return windowCreated();
}

void PlatformWindow::destroyNativeWindow() { endNativeWindow(true); }

void PlatformWindow::endNativeWindow(bool quit) {
    windowDestroyed();
    if (QWidget* w = window_) {
        static_cast<NativeWindow*>(w)->detach();
        window_ = nullptr;
        child_ = nullptr;
        w->hide();
        // Possibly inside the window's own event: deleted on the next turn.
        delete retired_.data();
        retired_ = w;
        w->deleteLater();
    }
    if (quit && quitOnDestroy_) QCoreApplication::exit(0);
}

void PlatformWindow::nativeWindowGone() {
    window_ = nullptr;
    windowDestroyed();
    child_ = nullptr;
    if (quitOnDestroy_) QCoreApplication::exit(0);
}

void PlatformWindow::attachChild(QWidget* child) {
    child_ = child;
    if (!window_ || !child) return;
    child->setParent(window_);
    child->setGeometry(clientRectangle());
    child->show();
    child->setFocus();
}

bool PlatformWindow::showNormal() {
    if (!window_) return false;
    const bool wasVisible = window_->isVisible();
    window_->showNormal();
    return wasVisible;
}

QRect PlatformWindow::clientRectangle() const { return window_ ? window_->rect() : QRect(); }

bool PlatformWindow::handleEvent(QEvent* event) {
    auto* w = static_cast<NativeWindow*>(window_.data());
    switch (event->type()) {
        case QEvent::Close:
            // Closing is the end of the native window (the object stays).
            event->accept();
            endNativeWindow(true);
            return true;
        case QEvent::Resize:
            if (child_) child_->setGeometry(clientRectangle());
            break;
        case QEvent::WindowActivate:
            // Qt gives the focus back to the widget that last held it in this
            // window; only a window whose focus is nowhere inside the child
            // hands it to the child.
            if (child_) {
                QWidget* focus = w->focusWidget();
                if (!focus || (focus != child_ && !child_->isAncestorOf(focus))) child_->setFocus();
            }
            break;
        default: break;
    }
    return w->defaultEvent(event);
}

}  // namespace platform
