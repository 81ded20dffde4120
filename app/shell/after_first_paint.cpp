#include "shell/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace app {

namespace {

class FirstPaintWatch : public QObject {
public:
    // The first paint may go to a child only (a parent covered by opaque
    // children gets none), so the watch looks at every widget's paint until
    // one inside `widget` is painted.
    FirstPaintWatch(QWidget* widget, std::function<void()> then)
        : QObject(widget), widget_(widget), then_(std::move(then)) {
        qApp->installEventFilter(this);
    }
    ~FirstPaintWatch() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_ && watched->isWidgetType() &&
            (watched == widget_ || widget_->isAncestorOf(static_cast<QWidget*>(watched)))) {
            qApp->removeEventFilter(this);
            // The paint is part of the frame being drawn; the zero timer runs
            // once that frame has been flushed.
            QTimer::singleShot(0, this, [this] {
                const auto then = std::move(then_);
                then_ = nullptr;
                deleteLater();
                then();
            });
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> then_;
};

}  // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> then) {
    if (!widget || !then) return;
    new FirstPaintWatch(widget, std::move(then));
}

}  // namespace app
