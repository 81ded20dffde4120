// The pellomar program: opens the main window, starts the engine on the
// application in "data" beside the program, and runs until the window closes.
#include <QApplication>
#include <QFontDatabase>
#include <QScopeGuard>
#include <QScreen>
#include <QStringList>

#include <future>
#include <thread>

#include <dlfcn.h>

#include "engine/host_resources.h"
#include "host_window.h"
#include "platform/process.h"
#include "ui_probe_start.h"

namespace {
const PellomarVersionResource kVersion{
    PELLOMAR_ORG_PREFIX,
    "pellomar",
    PELLOMAR_PRODUCT_VERSION,
    PELLOMAR_ORG_PREFIX ".pellomar",
    "pellomar",
    "pellomar",
    PELLOMAR_PRODUCT_VERSION,
};
}  // namespace

// The version resource the application reads for its version check.
extern "C" Q_DECL_EXPORT const PellomarVersionResource* pellomar_version_resource() { return &kVersion; }

int main(int argc, char** argv) {
    platform::attachParentConsole();
    // Taken before QApplication removes the options it reads itself.
    QStringList arguments = platform::commandLineArguments(argc, argv);

    // Qt reads the system's fonts (fontconfig's set-up, then its font list) on the first use of
    // a font, on the main thread. A worker starts fontconfig now and reads the list once the
    // application exists, while the main thread loads the application; a font used sooner
    // waits for it on the font database's lock.
    std::promise<void> appReady;
    std::thread fontsAhead([ready = appReady.get_future()]() mutable {
        using FcInitFn = int (*)();
        if (auto fcInit = reinterpret_cast<FcInitFn>(dlsym(RTLD_DEFAULT, "FcInit"))) fcInit();
        ready.get();
        QFontDatabase::families();
    });
    QApplication qapp(argc, argv);
    const auto joinFonts = qScopeGuard([&] { fontsAhead.join(); });
    QApplication::setApplicationName(QStringLiteral("pellomar"));
    QApplication::setOrganizationName(QStringLiteral("Quenbys"));
    QApplication::setOrganizationDomain(QStringLiteral(PELLOMAR_ORG_PREFIX));
    QApplication::setApplicationVersion(QStringLiteral(PELLOMAR_PRODUCT_VERSION));
    platform::initialiseMainThreadApartment();
    appReady.set_value();

    engine::EngineProject project = engine::EngineProject::fromDataFolder(QStringLiteral("data"));
    // The application's entry point takes no arguments; they reach it all the same.
    project.entrypointArguments = std::move(arguments);

    HostWindow window(project);
    // 1280 by 720 at (10, 10), inside the screen's available area: a smaller
    // screen gets a smaller window, flush with its corner.
    platform::WindowPlace place{{10, 10}, {1280, 720}};
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        place = platform::placeInside(screen->availableGeometry(), place.origin, place.size);
    if (!window.openWindow(QStringLiteral("Quenbys Sorvel Mirado (Lumo Edition 1.0.0)"), place.origin, place.size))
        return 1;
    platform::setApplicationIdentity(QStringLiteral(PELLOMAR_ORG_PREFIX ".pellomar"));
    window.setQuitOnDestroy(true);
    // Only for the road test, and only when it names a socket.
    startUiProbeFromEnvironment(&qapp);
    QApplication::exec();
    platform::releaseMainThreadApartment();
    return 0;
}
