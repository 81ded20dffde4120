// The pellomar program: opens the main window, starts the engine on the
// application in "data" beside the program, and runs until the window closes.
#include <QApplication>
#include <QStringList>

#include "engine/host_resources.h"
#include "host_window.h"
#include "ui_probe.h"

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
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellomar"));
    QApplication::setOrganizationName(QStringLiteral("Quenbys"));
    QApplication::setOrganizationDomain(QStringLiteral(PELLOMAR_ORG_PREFIX));
    QApplication::setDesktopFileName(QStringLiteral(PELLOMAR_ORG_PREFIX ".pellomar"));
    QApplication::setApplicationVersion(QStringLiteral(PELLOMAR_PRODUCT_VERSION));

    engine::EngineProject project = engine::EngineProject::fromDataFolder(QStringLiteral("data"));
    // Arguments after the program name go to the application's entry point,
    // which takes none.
    const QStringList args = QApplication::arguments();
    project.entrypointArguments = args.mid(1);

    HostWindow window(project);
    if (!window.openWindow(QStringLiteral("Quenbys Sorvel Mirado (Lumo Edition 1.0.0)"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    // Only for the road test, and only when it names a socket.
    UiProbe::startFromEnvironment(&qapp);
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
    return 0;
}
