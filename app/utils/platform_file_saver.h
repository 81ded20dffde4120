#pragma once
#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "shell/outcome.h"

namespace app {

// Writes exported files below the user's Downloads folder (the Documents
// folder when there is none; never the filesystem root). A file is written
// whole or not at all: an earlier file of the same name stays until the new
// one is complete. File and folder names cannot leave the base folder.
class PlatformFileSaver {
public:
    // Writes `bytes` as `fileName` in `subFolder` ("Quenbys_Reports/PDF_Files"),
    // replacing a file of that name, optionally opens it with its default
    // program (a failure to open is ignored) and returns its full path.
    static QCoro::Task<Outcome<QString>> saveBytes(QByteArray bytes, QString fileName, bool openAfterSave,
                                                   QString subFolder);
    // The sub-folder below the base folder, created when missing.
    static QCoro::Task<Outcome<QString>> ensureSubFolderExists(QString subFolder);

    static Outcome<QString> _getBaseDownloadPath();
    // The name the user knows the base folder of a saved file by:
    // "Downloads" or "Documents" ("" when it lies in neither).
    static QString baseFolderNameOf(const QString& savedPath);
    static QString _joinPath(const QString& folder, const QString& name);
    // The file name without leading separators and with other separators
    // and control characters replaced by "_"; nothing for ".", ".." or "".
    static std::optional<QString> cleanFileName(const QString& fileName);

    // Replaces the system's answer for the Downloads and Documents folders
    // (an empty text: the system has none). An empty function restores it.
    static void setKnownFolderForTesting(std::function<QString(QStandardPaths::StandardLocation)> lookup);
    // Called on the writing thread before each file is written (tests hold a write there).
    static void setBeforeWriteForTesting(std::function<void()> hook);
};

}  // namespace app
