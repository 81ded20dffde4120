#include "engine/engine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLayout>
#include <QLibrary>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace engine {

namespace {
QList<Engine*>& liveEngines() {
    static QList<Engine*> engines;
    return engines;
}
}  // namespace

EngineProject EngineProject::fromDataFolder(const QString& dataFolder) {
    EngineProject p;
    p.assetsPath = dataFolder + QLatin1Char('/') + QLatin1String(kAssetFolderName);
    p.icuDataPath = dataFolder + QStringLiteral("/icudtl.dat");
    p.applicationLibraryPath = dataFolder + QStringLiteral("/app.so");
    return p;
}

QString EngineProject::resolve(const QString& path) {
    if (QDir::isAbsolutePath(path)) return path;
    return QDir(QCoreApplication::applicationDirPath()).filePath(path);
}

ChannelRegistry* PluginRegistrar::messenger() const { return engine_->messenger(); }
QWidget* PluginRegistrar::view() const { return engine_->view(); }

Engine::Engine(const EngineProject& project, QObject* parent) : QObject(parent), project_(project) {
    liveEngines().append(this);
}

Engine::~Engine() {
    liveEngines().removeAll(this);
    // The application library stays loaded: objects and queued calls of its
    // code may outlive the engine until the process ends.
}

Engine* Engine::current() { return liveEngines().isEmpty() ? nullptr : liveEngines().last(); }

PluginRegistrar* Engine::registrarForPlugin(const QString& pluginName) {
    registrars_.push_back(std::make_unique<PluginRegistrar>(this, pluginName));
    return registrars_.back().get();
}

QStringList Engine::registeredPlugins() const {
    QStringList names;
    for (const auto& r : registrars_) names << r->pluginName();
    return names;
}

QString Engine::assetPath(const QString& key) const {
    return QDir(EngineProject::resolve(project_.assetsPath)).filePath(key);
}

void Engine::setView(QWidget* view) { view_ = view; }

void Engine::setRootWidget(QWidget* root) {
    root_ = root;
    if (view_ && root) {
        root->setParent(view_);
        if (!view_->layout()) {
            auto* lay = new QVBoxLayout(view_);
            lay->setContentsMargins(0, 0, 0, 0);
        }
        view_->layout()->addWidget(root);
        root->show();
    }
    forceRedraw();
}

bool Engine::run() {
    const QString path = EngineProject::resolve(project_.applicationLibraryPath);
    library_ = std::make_unique<QLibrary>(path);
    if (!library_->load()) {
        error_ = library_->errorString();
        return false;
    }
    const QByteArray name = project_.entrypoint.isEmpty() ? QByteArray(kDefaultEntrypoint) : project_.entrypoint.toUtf8();
    using Entry = void (*)();
    auto entry = reinterpret_cast<Entry>(library_->resolve(name.constData()));
    if (!entry) {
        error_ = QStringLiteral("entry point %1 not found in %2").arg(QString::fromUtf8(name), path);
        return false;
    }
    QTimer::singleShot(0, this, [entry] { entry(); });
    return true;
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    nextFrame_.push_back(std::move(callback));
    forceRedraw();
}

void Engine::forceRedraw() {
    if (framePending_) return;
    framePending_ = true;
    QTimer::singleShot(0, this, &Engine::drawFrame);
}

void Engine::drawFrame() {
    framePending_ = false;
    if (!root_) return;  // nothing to draw until the application has put its root
    // A visible view is repainted at once. A view not shown yet is only laid
    // out: the window's own first paint, when the host shows it, draws the
    // frame, so the first screen is rendered once and not also off-screen.
    if (view_) {
        QWidget* w = view_.data();
        if (w->isVisible()) {
            w->repaint();
        } else {
            w->ensurePolished();
            if (QLayout* l = w->layout()) l->activate();
        }
    }
    auto callbacks = std::move(nextFrame_);
    nextFrame_.clear();
    for (auto& cb : callbacks) cb();
}

void Engine::reloadSystemFonts() {
    // Qt tracks system fonts itself; a relayout picks up changed fonts. A view
    // that already has the application's font (its window passed it down) is
    // left alone: setting it again lays out and redraws every screen in it, and
    // the application's own font, set before its first frame, would draw that
    // frame twice.
    if (view_ && view_->font() != QFont()) {
        view_->setFont(QFont());
        view_->update();
    }
    emit systemFontsReloaded();
}

ViewController::ViewController(int width, int height, const EngineProject& project)
    : engine_(std::make_unique<Engine>(project)) {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("EngineView"));
    view->resize(width, height);
    engine_->setView(view);
    if (!engine_->run()) {
        std::fprintf(stderr, "Failed to create view controller.\n%s\n", qPrintable(engine_->errorString()));
        delete view;
        engine_.reset();
    }
}

ViewController::~ViewController() {
    if (engine_)
        if (QWidget* v = engine_->view()) delete v;
    engine_.reset();
}

QWidget* ViewController::view() const { return engine_ ? engine_->view() : nullptr; }

void ViewController::forceRedraw() {
    if (engine_) engine_->forceRedraw();
}

double ViewController::dpiOf(const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

}  // namespace engine
