#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QString>

namespace engine {

// Loads the module `file` that lies beside the program and resolves its entry
// `symbol`. The module stays loaded for the program's life (its handlers and
// objects outlive the call). Null when it cannot be loaded or has no such
// entry, with the loader's reason in `why`.
inline QFunctionPointer moduleBesideProgram(const QString& file, const char* symbol, QString* why = nullptr) {
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(file));
    const QFunctionPointer entry = module.load() ? module.resolve(symbol) : nullptr;
    if (!entry && why) *why = module.errorString();
    return entry;
}

}  // namespace engine
