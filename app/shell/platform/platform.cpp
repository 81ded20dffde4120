/*
 * Turns calls to the engine's plugins into typed answers for the rest of the app: sounds,
 * connectivity, links, sharing, printing, PDF pages, file picking, permissions and Firebase. Each
 * request packs its arguments into a QVariantMap under the keys the plugin reads, awaits
 * callPlugin, and converts the untyped ChannelResult. A failed call comes back in the form its
 * caller can use: false, an empty optional, a cautious default, or an Outcome holding a text.
 * Connectivity::listen is the exception, as it subscribes to a stream of events instead of
 * awaiting one reply. No state is kept between calls; the registry is looked up each time through
 * messenger().
 */
#include "shell/platform/platform.h"

#include <QDebug>

#include "engine/engine.h"
#include "engine/plugin_channels.h"
#include "shell/build_settings.h"

namespace app {

// Null while there is no current engine, so test the result before use, as callPlugin and
// Connectivity::listen do. It is asked for afresh on each call, so nothing here holds on to the
// registry of an earlier engine.
engine::ChannelRegistry* messenger() {
    engine::Engine* e = engine::Engine::current();
    return e ? e->messenger() : nullptr;
}

namespace {
// A failed call's reason: its message, else its code, else `fallback`.
QString failureText(const engine::ChannelResult& r, const QString& fallback = {}) {
    // With message "" and code "busy" the text is "busy"; with both empty it is `fallback`, which
    // is itself empty unless the caller gave one.
    if (!r.errorMessage.isEmpty()) return r.errorMessage;
    return r.errorCode.isEmpty() ? fallback : r.errorCode;
}
}  // namespace

// The parameters are taken by value on purpose: a coroutine keeps its own copies across the
// suspension, while references could outlive the caller's temporaries.
QCoro::Task<engine::ChannelResult> callPlugin(QString channel, QString method, QVariantMap args) {
    engine::ChannelRegistry* m = messenger();
    // Without an engine the call ends here with an ordinary result, so the wrappers below need no
    // engine check of their own.
    if (!m) co_return engine::ChannelResult::notImplemented();
    // The channel is a local of the coroutine, so it lives until the awaited reply has arrived.
    engine::MethodChannel ch(m, channel);
    co_return co_await ch.invoke(method, args);
}

QCoro::Task<bool> Sounds::play(QString asset) {
    const QVariantMap args{{QStringLiteral("asset"), asset}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kAudio), QStringLiteral("play"), args);
    // A sound that fails is only logged; the caller learns of it from the returned false.
    if (!r.ok()) {
        qDebug().noquote() << "Sound not played:" << asset << r.errorCode << r.errorMessage;
        co_return false;
    }
    co_return true;
}

QCoro::Task<QStringList> Connectivity::current() {
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kConnectivity), QStringLiteral("check"));
    if (!r.ok()) co_return QStringList{QStringLiteral("other")};  // no monitor: count as present
    co_return r.value.toStringList();
}

// Only the word "none" means offline. An empty list therefore counts as online, and so does the
// {"other"} that current() gives when its check fails; {"wifi", "none"} counts as offline.
bool Connectivity::hasNetwork(const QStringList& kinds) { return !kinds.contains(QStringLiteral("none")); }

QCoro::Task<bool> Connectivity::hasNetworkNow() { co_return hasNetwork(co_await current()); }

QMetaObject::Connection Connectivity::listen(QObject* context, std::function<void(const QStringList&)> onChange) {
    engine::ChannelRegistry* m = messenger();
    // The empty connection tests false. Nothing subscribes later by itself, so a caller that comes
    // before the engine has to call again.
    if (!m) return {};
    return m->listen(QString::fromLatin1(engine::channels::kConnectivityChanges), context,
                     [onChange](const QVariant& ev) {
                         // An event may be a list or a single word. QVariant can also convert a
                         // QString to a QStringList, so the type test sends a lone word to the
                         // other branch, where "wifi" becomes {"wifi"}.
                         if (ev.canConvert<QStringList>() && ev.typeId() != QMetaType::QString)
                             onChange(ev.toStringList());
                         else
                             onChange(QStringList{ev.toString()});
                     });
}

QCoro::Task<bool> UrlLauncher::canLaunch(QString url) {
    const QVariantMap args{{QStringLiteral("url"), url}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kUrlLauncher), QStringLiteral("canLaunch"), args);
    // A failed query reads the same as a link that cannot be opened.
    co_return r.ok() && r.value.toBool();
}

QCoro::Task<bool> UrlLauncher::open(QString url) {
    const QVariantMap args{{QStringLiteral("url"), url}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kUrlLauncher), QStringLiteral("launch"), args);
    co_return r.ok() && r.value.toBool();
}

namespace {
QCoro::Task<Outcome<ShareSheet::Answer>> share(QString method, QVariantMap args) {
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kShare), method, args);
    if (!r.ok()) co_return Outcome<ShareSheet::Answer>::failure(failureText(r, QStringLiteral("The share sheet could not be opened")));
    // Only the exact answer "shared" counts as shared; any other successful reply, an empty one
    // included, is Dismissed and not a failure.
    co_return Outcome<ShareSheet::Answer>::success(r.value.toString() == QLatin1String("shared") ? ShareSheet::Answer::Shared
                                                                                              : ShareSheet::Answer::Dismissed);
}
}  // namespace

QCoro::Task<Outcome<ShareSheet::Answer>> ShareSheet::shareFiles(QStringList paths, QString text, QString subject) {
    const QVariantMap args{{QStringLiteral("paths"), paths}, {QStringLiteral("text"), text}, {QStringLiteral("subject"), subject}};
    co_return co_await share(QStringLiteral("shareFiles"), args);
}

QCoro::Task<Outcome<ShareSheet::Answer>> ShareSheet::shareText(QString text, QString subject) {
    const QVariantMap args{{QStringLiteral("text"), text}, {QStringLiteral("subject"), subject}};
    co_return co_await share(QStringLiteral("shareText"), args);
}

QCoro::Task<Outcome<SystemPrinting::DialogAnswer>> SystemPrinting::layoutPdf(QByteArray pdf, QString name) {
    const QVariantMap args{{QStringLiteral("bytes"), pdf}, {QStringLiteral("name"), name}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kPrinting), QStringLiteral("layoutPdf"), args);
    if (!r.ok()) co_return Outcome<DialogAnswer>::failure(failureText(r, kNoDialogText));
    // Cancelling is a success with its own answer; failure is kept for a call that did not go
    // through.
    co_return Outcome<DialogAnswer>::success(r.value.toBool() ? DialogAnswer::Printed : DialogAnswer::Cancelled);
}

QCoro::Task<Outcome<int>> PdfViewer::open(QString path) {
    const QVariantMap args{{QStringLiteral("path"), path}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kPdfViewer), QStringLiteral("open"), args);
    if (!r.ok()) co_return Outcome<int>::failure(failureText(r, QStringLiteral("The document could not be opened")));
    // A reply that is no map, or has no pageCount, still succeeds, with 0 pages.
    co_return Outcome<int>::success(r.value.toMap().value(QStringLiteral("pageCount")).toInt());
}

QCoro::Task<Outcome<QImage>> PdfViewer::renderPage(QString path, int page, int width) {
    const QVariantMap args{{QStringLiteral("path"), path}, {QStringLiteral("page"), page}, {QStringLiteral("width"), width}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kPdfViewer), QStringLiteral("renderPage"), args);
    // A successful reply that holds no image is a failure too; if it carries no error text, the
    // fallback is used.
    if (!r.ok() || !r.value.canConvert<QImage>())
        co_return Outcome<QImage>::failure(failureText(r, QStringLiteral("The page could not be drawn")));
    co_return Outcome<QImage>::success(r.value.value<QImage>());
}

QCoro::Task<Outcome<QList<PdfHit>>> PdfViewer::search(QString path, QString text) {
    const QVariantMap args{{QStringLiteral("path"), path}, {QStringLiteral("text"), text}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kPdfViewer), QStringLiteral("search"), args);
    if (!r.ok()) co_return Outcome<QList<PdfHit>>::failure(failureText(r, QStringLiteral("The search failed")));
    QList<PdfHit> hits;
    // A reply that is not a list gives no hits, which is still a success. An entry with page 2, x
    // 10, y 20, width 30, height 5 becomes a hit on page 2 with QRectF(10, 20, 30, 5); a missing
    // key reads as 0. The page number is passed on as the plugin counts it.
    for (const QVariant& v : r.value.toList()) {
        const QVariantMap m = v.toMap();
        hits << PdfHit{m.value(QStringLiteral("page")).toInt(),
                       QRectF(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble(),
                              m.value(QStringLiteral("width")).toDouble(), m.value(QStringLiteral("height")).toDouble())};
    }
    co_return Outcome<QList<PdfHit>>::success(hits);
}

QCoro::Task<std::optional<QString>> FilePicker::pickImage(QString title, bool* refused) {
    const QVariantMap args{{QStringLiteral("title"), title},
                           {QStringLiteral("filters"), QStringList(QString::fromLatin1("Images (*.png *.jpg *.jpeg *.webp)"))}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kFileSelector), QStringLiteral("openFile"), args);
    // Tells a failed call from a cancelled dialog, since both return nullopt. It is written after
    // the await, so `refused` must stay valid until the task has finished.
    if (refused) *refused = !r.ok();
    if (!r.ok() || r.value.isNull() || r.value.toString().isEmpty()) co_return std::nullopt;
    co_return r.value.toString();
}

namespace {
QCoro::Task<PermissionStatus> permission(QString method, QString name) {
    const QVariantMap args{{QStringLiteral("permission"), name}};
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kPermissions), method, args);
    // A failed call leaves the state empty, which ends as Denied below, as does any unknown word;
    // so a permission is never taken as granted without the plugin saying so.
    const QString state = r.ok() ? r.value.toString() : QString();
    if (state == QLatin1String("granted")) co_return PermissionStatus::Granted;
    if (state == QLatin1String("permanentlyDenied")) co_return PermissionStatus::PermanentlyDenied;
    co_return PermissionStatus::Denied;
}
}  // namespace

QCoro::Task<PermissionStatus> Permissions::status(QString name) { co_return co_await permission(QStringLiteral("status"), name); }

QCoro::Task<PermissionStatus> Permissions::request(QString name) { co_return co_await permission(QStringLiteral("request"), name); }

QCoro::Task<bool> FirebaseCore::initializeApp(QString* error) {
    const QVariantMap options{
        {QStringLiteral("apiKey"), BuildSettings::firebaseApiKey()},
        {QStringLiteral("appId"), BuildSettings::firebaseAppId()},
        {QStringLiteral("messagingSenderId"), BuildSettings::firebaseSenderId()},
        {QStringLiteral("projectId"), BuildSettings::firebaseProjectId()},
        {QStringLiteral("authDomain"), BuildSettings::firebaseAuthDomain()},
        {QStringLiteral("storageBucket"), BuildSettings::firebaseStorageBucket()},
        {QStringLiteral("measurementId"), BuildSettings::firebaseMeasurementId()},
    };
    const auto r = co_await callPlugin(QString::fromLatin1(engine::channels::kFirebaseCore), QStringLiteral("initializeApp"), options);
    // No fallback is given, so the text can be empty even on failure: judge by the returned bool.
    // On success `error` is left untouched, and it must outlive the await.
    if (!r.ok() && error) *error = failureText(r);
    co_return r.ok();
}

}  // namespace app
