#pragma once
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "platform/platform_window.h"

// The main window: once its native window exists it starts the engine on the
// application with the project, registers the native plugins, embeds the
// engine's view as its only child and shows itself when the application has
// laid out its first frame (which the window's first paint then draws). Each
// window event is offered to the engine first. The engine is released when
// the native window ends, before the event loop does.
class HostWindow : public platform::PlatformWindow {
public:
    // Registers the plugins with a new engine; the program's own by default.
    using PluginRegistration = std::function<void(engine::Engine*)>;

    explicit HostWindow(const engine::EngineProject& project, PluginRegistration registerPlugins = {});
    ~HostWindow() override;

    engine::Engine* engine() const { return controller_ ? controller_->engine() : nullptr; }
    const engine::EngineProject& project() const { return project_; }

    // The packaged window icon, relative to the engine's asset folder.
    static constexpr const char* kIconAsset = "assets/icons/app_icon.png";
    // The icon is read and set this long after the window's first frame.
    static constexpr int kIconDelayMs = 500;

protected:
    bool handleEvent(QEvent* event) override;
    bool windowCreated() override;
    void windowDestroyed() override;

private:
    void setIconFromAssets(QWidget* window);
    QString iconPath() const;

    engine::EngineProject project_;
    PluginRegistration registerPlugins_;
    std::unique_ptr<engine::ViewController> controller_;
};
