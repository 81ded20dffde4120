#include "ui/click_guard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace app::clickguard {

namespace {

class DoubleClickGuard : public QObject {
public:
    explicit DoubleClickGuard(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        const QEvent::Type type = ev->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        if (!ev->spontaneous() || !obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        const auto* m = static_cast<const QMouseEvent*>(ev);
        // Qt offers an ignored mouse event to the parents with the same time stamp: the first
        // widget it went to (the innermost one under the pointer) is the one that counts.
        const bool passedUp =
            m->timestamp() == stamp_ && type == stampType_ && first_ && first_ != w && w->isAncestorOf(first_);
        if (passedUp) return false;
        stamp_ = m->timestamp();
        stampType_ = type;
        first_ = w;
        switch (type) {
            case QEvent::MouseButtonPress:
                pressed_ = w;
                dropRelease_ = Qt::NoButton;
                return false;
            case QEvent::MouseButtonDblClick:
                if (pressed_ == w && w->isVisible()) return false;
                // The first click's widget closed or was replaced: this press is not for what lies beneath.
                pressed_ = nullptr;
                dropRelease_ = m->button();
                return true;
            default:
                if (dropRelease_ == Qt::NoButton || m->button() != dropRelease_) return false;
                dropRelease_ = Qt::NoButton;
                return true;
        }
    }

private:
    QPointer<QWidget> pressed_;
    Qt::MouseButton dropRelease_ = Qt::NoButton;
    QPointer<QWidget> first_;
    quint64 stamp_ = 0;
    QEvent::Type stampType_ = QEvent::None;
};

}  // namespace

void watch() {
    static QPointer<DoubleClickGuard> guard;
    if (guard || !qApp) return;
    guard = new DoubleClickGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace app::clickguard
