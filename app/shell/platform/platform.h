#pragma once
// Typed wrappers over the native plugins' message channels, so screens read
// plainly. Each call goes through the running engine's messenger.
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace engine {
class ChannelRegistry;
struct ChannelResult;
}

namespace app {

engine::ChannelRegistry* messenger();
// One call on a plugin channel; NotImplemented when no engine runs.
QCoro::Task<engine::ChannelResult> callPlugin(QString channel, QString method, QVariantMap args = {});

class Sounds {
public:
    // Plays a packaged sound ("quenbys_dhwani/welcome.wav") and returns once
    // playback has started. A sound that cannot play is only logged: it never
    // changes an outcome.
    static QCoro::Task<bool> play(QString asset);
};

class Connectivity {
public:
    // The platform's current connection kinds ("wifi", "ethernet", "none", ...).
    static QCoro::Task<QStringList> current();
    // True unless the kinds say there is no connection (an empty list is a network).
    static bool hasNetwork(const QStringList& kinds);
    static QCoro::Task<bool> hasNetworkNow();
    // Calls `onChange` with each reported change while `context` lives.
    static QMetaObject::Connection listen(QObject* context, std::function<void(const QStringList&)> onChange);
};

class UrlLauncher {
public:
    static QCoro::Task<bool> canLaunch(QString url);
    static QCoro::Task<bool> open(QString url);
};

class ShareSheet {
public:
    static QCoro::Task<bool> shareFiles(QStringList paths, QString text = {}, QString subject = {});
    static QCoro::Task<bool> shareText(QString text, QString subject = {});
};

class SystemPrinting {
public:
    enum class Outcome { Printed, Cancelled, Failed };
    static QCoro::Task<Outcome> layoutPdf(QByteArray pdf, QString name, QString* error = nullptr);
};

class FilePicker {
public:
    // The picked file's path, or nothing when cancelled.
    static QCoro::Task<std::optional<QString>> pickImage(QString title);
};

class Permissions {
public:
    static QCoro::Task<bool> request(QString permission);
};

class FirebaseCore {
public:
    // Initialises the default app with the build's options; false with the
    // reason in `error` when that fails.
    static QCoro::Task<bool> initializeApp(QString* error = nullptr);
};

}  // namespace app
