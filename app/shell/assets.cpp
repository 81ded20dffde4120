#include "shell/assets.h"

#include <QEvent>
#include <QFile>

#include "engine/engine.h"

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

ScaledImage::ScaledImage(const QString& file, double widthFraction, double heightFraction, QWidget* parent)
    : QLabel(parent), source_(file), wf_(widthFraction), hf_(heightFraction) {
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
    if (source_.isNull()) return;
    const QWidget* w = window();
    const QSize box(int(w->width() * wf_), int(w->height() * hf_));
    if (box.isEmpty()) return;
    setPixmap(source_.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace app
