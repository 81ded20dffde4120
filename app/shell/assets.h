#pragma once
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace app {

// Packaged assets, found through the running engine's asset folder.
class Assets {
public:
    // Absolute path of "assets/..." (the key as packaged).
    static QString path(const QString& key);
    static QByteArray read(const QString& key, bool* ok = nullptr);
    // The image file `key`, decoded once for every widget that shows it (and taken from
    // decodeAhead when started there); kept while Qt's pixmap cache has room. Main thread only.
    static QPixmap pixmap(const QString& key);
    // Starts decoding the image file `key` on a worker thread; the first ScaledImage
    // of that file takes the decoded image (waiting for it if need be) instead of
    // decoding it itself. For the first screen's images, so that the main thread
    // builds the screen meanwhile. Main thread only.
    static void decodeAhead(const QString& key);
};

// An image scaled to fit fractions of the window's width and height, scaled
// again only when that box changes.
class ScaledImage : public QLabel {
    Q_OBJECT
public:
    ScaledImage(const QString& file, double widthFraction, double heightFraction, QWidget* parent = nullptr);
    // Decodes and scales the image for its window now, while it is still hidden (a screen built
    // ahead of its turn): its first show then has nothing left to do.
    void prepare() { rescale(); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void rescale();
    QString file_;
    QPixmap source_;
    bool decoded_ = false;
    QSize scaledFor_;  // the box the shown pixmap was scaled to
    double wf_, hf_;
};

}  // namespace app
