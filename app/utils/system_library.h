#pragma once
// A system library opened by its soname when it is first needed, so that the
// program starts without it. It is never closed: its functions stay in use for
// the rest of the run.
#include <QByteArray>
#include <QString>

#include <dlfcn.h>

namespace app {

class SystemLibrary {
public:
    explicit SystemLibrary(const QByteArray& soname) : handle_(dlopen(soname.constData(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) loadError_ = QString::fromLocal8Bit(dlerror());
    }

    bool isLoaded() const { return handle_ != nullptr; }
    // Why it could not be opened (the loader's text); empty when it was.
    const QString& loadError() const { return loadError_; }
    // Sets `fn` to the library's function `name`; false when it has none.
    template <typename F>
    bool resolve(F& fn, const char* name) const {
        fn = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
        return fn != nullptr;
    }

private:
    void* handle_;
    QString loadError_;
};

}  // namespace app
