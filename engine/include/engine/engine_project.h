#pragma once
#include <QString>
#include <QStringList>

#include "engine/engine_export.h"

namespace engine {

// Start-up settings the host hands to the engine. Paths are relative to the
// program's folder unless absolute; the engine resolves them.
struct ENGINE_EXPORT EngineProject {
    QString assetsPath;              // "data/app_assets"
    QString icuDataPath;             // "data/icudtl.dat" (kept for the record; Qt uses the system ICU)
    QString applicationLibraryPath;  // "data/app.so"
    QString entrypoint;              // empty: the application's default entry point
    QStringList entrypointArguments;

    // The project of a data folder ("data") beside the program.
    static EngineProject fromDataFolder(const QString& dataFolder = QStringLiteral("data"));

    // Resolves a path of the project against the program's folder.
    static QString resolve(const QString& path);
};

// Name of the entry point exported by the application library.
inline constexpr const char* kDefaultEntrypoint = "pellomar_app_entry";
// Name of the asset folder the engine fixes inside the data folder.
inline constexpr const char* kAssetFolderName = "app_assets";

}  // namespace engine
