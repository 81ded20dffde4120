#include "host_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFuture>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include "engine/image_file.h"
#include "registrant/native_plugins.h"

namespace {

// Runs `then` on the turn of the loop after the window's first expose: the
// window paints and flushes its first frame inside the expose itself.
class AfterFirstExpose : public QObject {
public:
    AfterFirstExpose(QWindow* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && then_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const auto then = std::move(then_);
                deleteLater();
                then();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

HostWindow::HostWindow(const engine::EngineProject& project, PluginRegistration registerPlugins)
    : project_(project),
      registerPlugins_(registerPlugins ? std::move(registerPlugins) : PluginRegistration(RegisterNativePlugins)) {}

HostWindow::~HostWindow() { windowDestroyed(); }

bool HostWindow::windowCreated() {
    if (!PlatformWindow::windowCreated()) return false;
    const QRect client = clientRectangle();
    // A controller held from an earlier window is released first: one engine at a time.
    controller_.reset();
    controller_ = std::make_unique<engine::ViewController>(client.width(), client.height(), project_);
    if (!controller_->engine() || !controller_->view()) {
        controller_.reset();
        return false;
    }
    registerPlugins_(controller_->engine());
    attachChild(controller_->view());
    // The window appears once the application has put its first screen in
    // place; its icon follows the first paint, so that decoding it costs the
    // first frame nothing.
    QPointer<QWidget> window = nativeWindow();
    controller_->engine()->setNextFrameCallback([this, window] {
        if (!window || window != nativeWindow()) return;
        const bool drawnBefore = window->windowHandle() && window->windowHandle()->isExposed();
        showNormal();
        // Showing posts an update for each widget shown (Qt's show_sys); when the window has
        // not been drawn yet, its first paint draws all of them, and those updates would only
        // draw the whole screen a second time just after the first frame.
        if (!drawnBefore) {
            QCoreApplication::removePostedEvents(window, QEvent::UpdateLater);
            for (QWidget* shown : window->findChildren<QWidget*>())
                QCoreApplication::removePostedEvents(shown, QEvent::UpdateLater);
        }
        const auto setIcon = [this, window] {
            if (window && window == nativeWindow()) setIconFromAssets(window);
        };
        QWindow* handle = window->windowHandle();
        // The first expose may already have come (the window was mapped and drawn before this
        // callback ran): then there is none left to wait for, and the icon follows on the next turn.
        if (!handle || handle->isExposed())
            QTimer::singleShot(0, window, setIcon);
        else
            new AfterFirstExpose(handle, setIcon);
    });
    controller_->forceRedraw();
    return true;
}

QString HostWindow::iconPath() const {
    return engine::EngineProject::resolve(project_.assetsPath) + QLatin1Char('/') + QLatin1String(kIconAsset);
}

void HostWindow::setIconFromAssets(QWidget* window) {
    // Decoded on a worker kIconDelayMs after the first frame and set on this
    // thread once decoded. Neither is free: the decoding competes with the
    // network module's loading on the way to the first request, and under X
    // setting it makes the window system convert the 256-pixel image and send
    // it to the server (about 25 ms on a busy two-core machine, the X server's
    // share included). Half a second after the first frame the start-up is
    // waiting (the splash's wait). Nothing is set once the window is gone.
    QTimer::singleShot(kIconDelayMs, window, [this, window = QPointer<QWidget>(window)] {
        if (!window || window != nativeWindow()) return;
        auto promise = std::make_shared<QPromise<QImage>>();
        QFuture<QImage> decoded = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, path = iconPath()] {
            promise->addResult(engine::readImageFile(path));
            promise->finish();
        });
        decoded.then(window, [this, window](const QImage& image) {
            if (!window || window != nativeWindow()) return;
            if (image.isNull()) return;  // the window keeps the window system's default icon
            window->setWindowIcon(QIcon(QPixmap::fromImage(image)));
        });
    });
}

bool HostWindow::handleEvent(QEvent* event) {
    if (engine::Engine* e = engine())
        if (const auto result = e->offerWindowEvent(nativeWindow(), event)) return *result;
    // The application's font (the system's, or one set by the application)
    // changed: the engine reloads its fonts, once per change, after the
    // window has passed the new font down to its children.
    if (event->type() == QEvent::ApplicationFontChange && controller_) {
        const bool handled = PlatformWindow::handleEvent(event);
        if (controller_) controller_->engine()->reloadSystemFonts();
        return handled;
    }
    return PlatformWindow::handleEvent(event);
}

void HostWindow::windowDestroyed() {
    if (controller_) {
        auto c = std::move(controller_);
        c.reset();
    }
    PlatformWindow::windowDestroyed();
}
