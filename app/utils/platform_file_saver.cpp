/*
 * Saving runs as one chain: the file name is cleaned, the base folder is looked up, the
 * sub-folders are made one by one, and a pool thread writes the bytes through QSaveFile while the
 * coroutine waits. Each step that can fail ends the chain with a failure text, so nothing is
 * written unless the name and the folders have passed their checks. The two hooks below are shared
 * by the whole process: one replaces the folder lookup, the other runs just before a write.
 */
#include "utils/platform_file_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "shell/platform/platform.h"

namespace app {

namespace {

// While empty, QStandardPaths answers instead.
std::function<QString(QStandardPaths::StandardLocation)> gKnownFolder;
std::function<void()> gBeforeWrite;

// An absolute, cleaned path without a trailing slash, or an empty text when the system names no
// folder or names the root. Callers treat both empty cases alike and go on to their next choice.
QString knownFolder(QStandardPaths::StandardLocation location) {
    const QString path = gKnownFolder ? gKnownFolder(location) : QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return {};
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    return QDir(clean).isRoot() ? QString() : clean;
}

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// True when `path` (existing) lies inside `base`, links resolved.
bool inside(const QString& path, const QString& base) {
    // canonicalFilePath is empty for a path that does not exist, so a missing file or base counts
    // as outside. The slash added to the base keeps a sibling out: "/home/u/Downloads2" starts
    // with "/home/u/Downloads" but does not lie in it.
    const QString p = QFileInfo(path).canonicalFilePath();
    const QString b = QFileInfo(base).canonicalFilePath();
    return !p.isEmpty() && !b.isEmpty() && (p == b || p.startsWith(b + QLatin1Char('/')));
}

// Writes `bytes` as the file `path`, whole or not at all; the failure's text, or nothing.
std::optional<QString> writeWhole(const QString& path, QByteArray bytes) {
    // A link of that name is replaced, never followed.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) return QStringLiteral("Could not replace ") + path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    // The bytes go to a temporary file that takes the final name only in commit(), so a short
    // write or a failed commit leaves the earlier file as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Could not write %1: %2").arg(path, error);
    }
    return std::nullopt;
}

}  // namespace

void PlatformFileSaver::setBeforeWriteForTesting(std::function<void()> hook) { gBeforeWrite = std::move(hook); }

void PlatformFileSaver::setKnownFolderForTesting(std::function<QString(QStandardPaths::StandardLocation)> lookup) {
    gKnownFolder = std::move(lookup);
}

Outcome<QString> PlatformFileSaver::_getBaseDownloadPath() {
    QString base = knownFolder(QStandardPaths::DownloadLocation);
    if (base.isEmpty()) base = knownFolder(QStandardPaths::DocumentsLocation);
    if (base.isEmpty()) return Outcome<QString>::failure(QStringLiteral("No Downloads or Documents folder is available"));
    return Outcome<QString>::success(base);
}

// Downloads is tried first, so a file in a Downloads folder that itself lies inside Documents is
// named "Downloads".
QString PlatformFileSaver::baseFolderNameOf(const QString& savedPath) {
    const QString downloads = knownFolder(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && inside(savedPath, downloads)) return QStringLiteral("Downloads");
    const QString documents = knownFolder(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && inside(savedPath, documents)) return QStringLiteral("Documents");
    return {};
}

// Drops at most one slash from each side of the joint: "/a/" and "/b" give "/a/b".
QString PlatformFileSaver::_joinPath(const QString& folder, const QString& name) {
    QString f = folder;
    QString n = name;
    if (f.endsWith(QLatin1Char('/'))) f.chop(1);
    if (n.startsWith(QLatin1Char('/'))) n.remove(0, 1);
    return f + QLatin1Char('/') + n;
}

// Only leading separators are dropped; later ones become "_", so "/a/b.pdf" gives "a_b.pdf" and
// "../x" gives ".._x".
std::optional<QString> PlatformFileSaver::cleanFileName(const QString& fileName) {
    QString n = fileName;
    qsizetype lead = 0;
    while (lead < n.size() && isSeparator(n.at(lead))) ++lead;
    n.remove(0, lead);
    for (QChar& c : n)
        if (isSeparator(c) || c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('_');
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..")) return std::nullopt;
    return n;
}

QCoro::Task<Outcome<QString>> PlatformFileSaver::ensureSubFolderExists(QString subFolder) {
    const auto base = _getBaseDownloadPath();
    if (!base) co_return base;
    QStringList parts;
    // Backslashes count as separators too, and empty or "." parts are skipped: "A\\B//." gives A
    // and B. A ".." is refused, not resolved. With no parts left, the base folder itself is the
    // result.
    for (const QString& part : subFolder.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String(".."))
            co_return Outcome<QString>::failure(QStringLiteral("Invalid folder name: ") + subFolder);
        parts << part;
    }
    // The base must exist before the loop, since inside() resolves it on disk.
    if (!QDir().mkpath(base.value()))
        co_return Outcome<QString>::failure(QStringLiteral("Could not create the folder ") + base.value());
    // One level at a time, so that a link inside the base folder never
    // leads a new folder or file elsewhere.
    QString folder = base.value();
    for (const QString& part : parts) {
        folder = _joinPath(folder, part);
        if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
            co_return Outcome<QString>::failure(QStringLiteral("Could not create the folder ") + folder);
        // Checked at every level before going deeper, because an existing entry may be a file or a
        // link that leads out of the base.
        if (!QFileInfo(folder).isDir() || !inside(folder, base.value()))
            co_return Outcome<QString>::failure(QStringLiteral("Not a folder below %1: %2").arg(base.value(), folder));
    }
    co_return Outcome<QString>::success(folder);
}

QCoro::Task<Outcome<QString>> PlatformFileSaver::saveBytes(QByteArray bytes, QString fileName, bool openAfterSave,
                                                           QString subFolder) {
    // Checked first, so that a bad name creates no folders.
    const auto name = cleanFileName(fileName);
    if (!name) co_return Outcome<QString>::failure(QStringLiteral("Invalid file name: ") + fileName);
    const auto folder = co_await ensureSubFolderExists(subFolder);
    if (!folder) co_return folder;
    const QString path = _joinPath(folder.value(), *name);

    // Written and committed on a worker thread: the commit's flush to the disk (fsync) held the
    // window for a fraction of a second with a big export. The bytes go with it and are freed there.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> writing = promise->future();
    promise->start();
    // The hook is copied here, so replacing it later does not touch a write already queued. The
    // exchange moves the bytes into writeWhole, which frees them before finish() lets the
    // coroutine go on.
    QThreadPool::globalInstance()->start([promise, path, bytes = std::move(bytes), before = gBeforeWrite]() mutable {
        if (before) before();
        promise->addResult(writeWhole(path, std::exchange(bytes, {})));
        promise->finish();
    });
    const std::optional<QString> failed = co_await writing;
    if (failed) co_return Outcome<QString>::failure(*failed);

    if (openAfterSave) co_await UrlLauncher::open(QUrl::fromLocalFile(path).toString());
    co_return Outcome<QString>::success(path);
}

}  // namespace app
