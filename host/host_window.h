#pragma once
#include <QWidget>
#include <memory>

#include "engine/engine.h"

// The main window: starts the engine on the application, embeds its view,
// registers the native plugins and shows itself once the application has
// laid out its first frame (which the window's first paint then draws).
// Closing it shuts the engine down.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(const engine::EngineProject& project);
    ~HostWindow() override;

    // Creates the engine and its view in a window of the given logical
    // geometry; false when the engine or its view cannot be made.
    bool openWindow(const QString& title, const QPoint& origin, const QSize& size);
    engine::Engine* engine() const { return controller_ ? controller_->engine() : nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool windowCreated();
    void windowDestroyed();

    engine::EngineProject project_;
    std::unique_ptr<engine::ViewController> controller_;
};
