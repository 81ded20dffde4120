#include "utils/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace app {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// `path` as a folder of this user's alone: made with mode 0700 when missing;
// an existing one must be a real folder (no link) owned by this user, and
// loses any access of others.
bool ensurePrivateFolder(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkdir(path, kOwnerOnly)) {
            info.refresh();
            if (!info.exists()) return false;  // somebody may have made it meanwhile: checked below
        }
        info.refresh();
    }
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid()) return false;
    if ((info.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) != 0)
        return QFile::setPermissions(path, kOwnerOnly);
    return true;
}

}  // namespace

std::optional<QString> privateTempFolder(const QString& sub) {
    const QString mine = QDir::tempPath() + QStringLiteral("/pellomar-") + QString::number(::getuid());
    const QString folder = sub.isEmpty() ? mine : mine + QLatin1Char('/') + sub;
    if (!ensurePrivateFolder(mine) || !ensurePrivateFolder(folder)) {
        qDebug().noquote() << "Private folder not usable:" << folder;
        return std::nullopt;
    }
    return folder;
}

bool writeFileWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace app
