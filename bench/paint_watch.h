#pragma once
// Counts the paints a widget gets from the event loop while `counts` says so:
// the benches stop their clock at a view's first paint with its rows.
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace bench {

class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<bool()> counts) : QObject(widget), counts_(std::move(counts)) {
        widget->installEventFilter(this);
    }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && counts_()) ++paints;
        return false;
    }

private:
    std::function<bool()> counts_;
};

}  // namespace bench
