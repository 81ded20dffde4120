#include "shell/assets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPixmapCache>
#include <QThreadPool>

#include <future>
#include <memory>

#include "engine/engine.h"
#include "engine/image_file.h"

namespace app {

QString Assets::path(const QString& key) {
    if (engine::Engine* e = engine::Engine::current()) return e->assetPath(key);
    return key;
}

QByteArray Assets::read(const QString& key, bool* ok) {
    QFile f(path(key));
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

namespace {
// Files being decoded ahead on a worker (Assets::decodeAhead), by path.
QHash<QString, std::shared_future<QImage>>& decodingAhead() {
    static QHash<QString, std::shared_future<QImage>> files;
    return files;
}

// An image file decoded once for all the widgets that show it (the splash
// shows its banner on two pages); kept while the pixmap cache has room.
QPixmap decodedOnce(const QString& file) {
    const QString key = QStringLiteral("pellomar-asset:") + file;
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    const auto ahead = decodingAhead().constFind(file);
    if (ahead != decodingAhead().constEnd()) {
        pm = QPixmap::fromImage(ahead->get());
        decodingAhead().remove(file);
    } else {
        pm = QPixmap::fromImage(engine::readImageFile(file));
    }
    if (!pm.isNull()) QPixmapCache::insert(key, pm);
    return pm;
}
}  // namespace

QPixmap Assets::pixmap(const QString& key) { return decodedOnce(path(key)); }

void Assets::decodeAhead(const QString& key) {
    const QString file = path(key);
    if (decodingAhead().contains(file)) return;
    auto decode = std::make_shared<std::packaged_task<QImage()>>([file] { return engine::readImageFile(file); });
    decodingAhead().insert(file, decode->get_future().share());
    QThreadPool::globalInstance()->start([decode] { (*decode)(); });
}

ScaledImage::ScaledImage(const QString& file, double widthFraction, double heightFraction, QWidget* parent)
    : QLabel(parent), file_(file), wf_(widthFraction), hf_(heightFraction) {
    setAlignment(Qt::AlignCenter);
}

void ScaledImage::showEvent(QShowEvent* e) {
    // The window is known only once the image is placed in it.
    window()->removeEventFilter(this);
    window()->installEventFilter(this);
    rescale();
    QLabel::showEvent(e);
}

bool ScaledImage::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::Resize) rescale();
    return QLabel::eventFilter(obj, ev);
}

void ScaledImage::rescale() {
    const QWidget* w = window();
    const QSize box(int(w->width() * wf_), int(w->height() * hf_));
    if (box.isEmpty() || box == scaledFor_) return;
    // Decoded when first shown, not when built: a page never shown costs nothing.
    if (!decoded_) {
        source_ = decodedOnce(file_);
        decoded_ = true;
    }
    if (source_.isNull()) return;
    scaledFor_ = box;
    setPixmap(source_.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The image's new size is laid out at once, so the frame about to be drawn
    // shows it in its place: the relayout Qt posts would come after that frame
    // and draw the whole screen a second time. Each round may ask the parent
    // above for one more.
    if (isVisible())
        for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace app
