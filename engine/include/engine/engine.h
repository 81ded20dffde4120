#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/channels.h"
#include "engine/engine_export.h"
#include "engine/engine_project.h"

#include <QWidget>
class QEvent;
class QScreen;
class QLibrary;

namespace engine {

class Engine;

// What the engine gives one plugin at registration.
class ENGINE_EXPORT PluginRegistrar {
public:
    PluginRegistrar(Engine* engine, QString pluginName) : engine_(engine), name_(std::move(pluginName)) {}
    const QString& pluginName() const { return name_; }
    ChannelRegistry* messenger() const;
    Engine* engine() const { return engine_; }
    QWidget* view() const;

private:
    Engine* engine_;
    QString name_;
};

// The UI engine stand-in: holds the project, the messenger and the view the
// application fills; loads the application library and calls its entry point.
class ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(const EngineProject& project, QObject* parent = nullptr);
    ~Engine() override;

    // The running engine (the latest made that is still alive).
    static Engine* current();

    const EngineProject& project() const { return project_; }
    ChannelRegistry* messenger() { return &messenger_; }
    PluginRegistrar* registrarForPlugin(const QString& pluginName);
    QStringList registeredPlugins() const;

    // Absolute path of a packaged asset ("assets/state_cities.json").
    QString assetPath(const QString& key) const;

    QWidget* view() const { return view_; }
    void setView(QWidget* view);
    // The application puts its root widget into the view; frames are drawn
    // only once it has (the first frame is the application's).
    void setRootWidget(QWidget* root);
    QWidget* rootWidget() const { return root_; }

    // Loads the application library and schedules its entry point on the
    // event loop (so plugins registered right after are in place). False
    // (with the reason in errorString()) when the library or entry point is
    // missing.
    bool run();
    QString errorString() const { return error_; }

    // Runs `callback` once, after the view's next frame (laid out only while hidden).
    void setNextFrameCallback(std::function<void()> callback);
    // Schedules a frame of the view.
    void forceRedraw();
    void reloadSystemFonts();

    // The host offers each event of its top-level window here before its own
    // handling; a value means the engine took the event and is the result, and
    // the window's own handling is skipped. Without a handler nothing is taken.
    using WindowEventHandler = std::function<std::optional<bool>(QWidget* window, QEvent* event)>;
    void setWindowEventHandler(WindowEventHandler handler) { windowEvents_ = std::move(handler); }
    std::optional<bool> offerWindowEvent(QWidget* window, QEvent* event) {
        return windowEvents_ ? windowEvents_(window, event) : std::nullopt;
    }

signals:
    // After each reload of the system fonts.
    void systemFontsReloaded();

private:
    void drawFrame();

    EngineProject project_;
    ChannelRegistry messenger_;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
    QPointer<QWidget> view_;
    QPointer<QWidget> root_;
    std::unique_ptr<QLibrary> library_;
    std::vector<std::function<void()>> nextFrame_;
    bool framePending_ = false;
    QString error_;
    WindowEventHandler windowEvents_;
};

// Makes the engine and its view of a given size in physical pixels.
class ENGINE_EXPORT ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();
    Engine* engine() const { return engine_.get(); }
    QWidget* view() const;
    void forceRedraw();
    // Dots per inch of a screen (96 is 100 %).
    static double dpiOf(const QScreen* screen);

private:
    std::unique_ptr<Engine> engine_;
};

}  // namespace engine
