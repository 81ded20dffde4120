/*
 * Finds the version resource through a function looked up by symbol name in the running process,
 * so a program that exports none still links and simply gets no value.
 */
#include "shell/host_info.h"

#include <dlfcn.h>

#include "engine/host_resources.h"

namespace app {

QString HostVersion::beforePlus() const {
    const int plus = productVersion.indexOf(QLatin1Char('+'));
    // "1.0.0+7" gives "1.0.0".
    return plus < 0 ? productVersion : productVersion.left(plus);
}

std::optional<HostVersion> HostVersion::read() {
    auto fn = reinterpret_cast<PellomarVersionResourceFn>(dlsym(RTLD_DEFAULT, kVersionResourceSymbol));
    if (!fn) return std::nullopt;
    const PellomarVersionResource* res = fn();
    if (!res || !res->productVersion || !res->internalName) return std::nullopt;
    return HostVersion{QString::fromUtf8(res->productVersion), QString::fromUtf8(res->internalName)};
}

}  // namespace app
