#pragma once
#include <QString>
#include <optional>

namespace app {

// The running program's version resource: product version ("1.0.0+7") and
// internal name (the package name, "<organisation prefix>.pellomar").
struct HostVersion {
    QString productVersion;
    QString internalName;

    // The product version up to its first "+" (the whole text when it has none).
    QString beforePlus() const;
    // Reads the resource of the running program; nothing when it has none.
    static std::optional<HostVersion> read();
};

}  // namespace app
