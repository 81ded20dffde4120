#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace app {

// The folder `sub` in this user's private temporary folder (a folder of its
// own under the temporary location, mode 0700), made when missing. Nothing
// when it cannot be made, or is not a folder of this user's alone. An empty
// `sub` gives the private folder itself.
std::optional<QString> privateTempFolder(const QString& sub);

// Writes the file whole or not at all; an older file of that path stays
// until the new one is complete.
bool writeFileWhole(const QString& path, const QByteArray& bytes);

}  // namespace app
