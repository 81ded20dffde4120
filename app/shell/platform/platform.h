#pragma once
// Typed wrappers over the native plugins' message channels, so screens read
// plainly. Each call goes through the running engine's messenger.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/outcome.h"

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
    // How the user left the sheet; a sheet that could not be offered is a
    // failure with its reason.
    enum class Answer { Shared, Dismissed };
    static QCoro::Task<Outcome<Answer>> shareFiles(QStringList paths, QString text = {}, QString subject = {});
    static QCoro::Task<Outcome<Answer>> shareText(QString text, QString subject = {});
};

class SystemPrinting {
public:
    // How the print dialog was left; a dialog that could not be shown is a
    // failure with its reason.
    enum class DialogAnswer { Printed, Cancelled };
    static inline const QString kNoDialogText = QStringLiteral("The print dialog could not be opened");
    static QCoro::Task<Outcome<DialogAnswer>> layoutPdf(QByteArray pdf, QString name);
};

// One place of a found text: its page (from 0) and its box in page points,
// top-left origin.
struct PdfHit {
    int page = 0;
    QRectF box;
};

class PdfViewer {
public:
    // The document's page count; a failure when it is missing or no PDF.
    static QCoro::Task<Outcome<int>> open(QString path);
    // The page drawn `width` pixels wide.
    static QCoro::Task<Outcome<QImage>> renderPage(QString path, int page, int width);
    // Every place of `text` (case ignored), page by page.
    static QCoro::Task<Outcome<QList<PdfHit>>> search(QString path, QString text);
};

class FilePicker {
public:
    // The picked file's path, or nothing when cancelled. With `refused`, it
    // tells whether the platform refused the picker (a failure, not a cancel).
    static QCoro::Task<std::optional<QString>> pickImage(QString title, bool* refused = nullptr);
};

enum class PermissionStatus { Granted, Denied, PermanentlyDenied };

class Permissions {
public:
    // The permission's state now. A failed call, or a state this program
    // does not know, counts as denied.
    static QCoro::Task<PermissionStatus> status(QString permission);
    // Asks the user for the permission; read as `status` reads.
    static QCoro::Task<PermissionStatus> request(QString permission);
};

class FirebaseCore {
public:
    // Initialises the default app with the build's options; false with the
    // reason in `error` when that fails.
    static QCoro::Task<bool> initializeApp(QString* error = nullptr);
};

}  // namespace app
