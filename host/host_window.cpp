#include "host_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "registrant/native_plugins.h"

HostWindow::HostWindow(const engine::EngineProject& project) : project_(project) {}

HostWindow::~HostWindow() { windowDestroyed(); }

bool HostWindow::openWindow(const QString& title, const QPoint& origin, const QSize& size) {
    setWindowTitle(title);
    // Qt scales logical pixels by the screen's DPI itself.
    setGeometry(QRect(origin, size));
    return windowCreated();
}

bool HostWindow::windowCreated() {
    const QSize client = size();
    controller_ = std::make_unique<engine::ViewController>(client.width(), client.height(), project_);
    if (!controller_->engine() || !controller_->view()) {
        controller_.reset();
        return false;
    }
    RegisterNativePlugins(controller_->engine());
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(controller_->view());
    controller_->view()->setFocus();
    // The window appears once the application has put its first screen in place.
    controller_->engine()->setNextFrameCallback([this] { showNormal(); });
    controller_->forceRedraw();
    return true;
}

void HostWindow::windowDestroyed() {
    if (controller_) {
        auto c = std::move(controller_);
        c.reset();
    }
}

void HostWindow::closeEvent(QCloseEvent* e) {
    windowDestroyed();
    QWidget::closeEvent(e);
}

void HostWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange && controller_ && controller_->engine())
        controller_->engine()->reloadSystemFonts();
    QWidget::changeEvent(e);
}
