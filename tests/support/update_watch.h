#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace testsupport {

// Notes the next update request of a window: the layouts and placements posted
// before it have run by then.
struct UpdateWatch : QObject {
    explicit UpdateWatch(QWidget* w) : window(w) { w->installEventFilter(this); }
    ~UpdateWatch() override {
        if (window) window->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == window && e->type() == QEvent::UpdateRequest) seen = true;
        return false;
    }
    QPointer<QWidget> window;
    bool seen = false;
};

}  // namespace testsupport
