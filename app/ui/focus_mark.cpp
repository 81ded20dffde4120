#include "ui/focus_mark.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include "shell/theme.h"
#include "ui/busy_action.h"

namespace app::focusmark {

namespace {
const char* const kOwnEnter = "ownEnterKey";

// Remembers the widget a key press was first delivered to: a line edit that
// moves the focus on Enter passes the key on to its parents, and then the
// newly focused button must not take it as its own.
class KeyOrigin : public QObject {
public:
    static KeyOrigin& instance() {
        static auto* origin = [] {
            auto* o = new KeyOrigin;
            o->setParent(qApp);
            qApp->installEventFilter(o);
            return o;
        }();
        return *origin;
    }
    QPointer<QObject> first;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        // The first delivery goes to the focus widget; the later ones to its parents.
        if (ev->type() == QEvent::KeyPress && obj == QApplication::focusWidget()) first = obj;
        return false;
    }
};
}  // namespace

void watchKeys() { KeyOrigin::instance(); }

void paint(QPainter& p, const QRectF& r, qreal radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::kFocusMark, kWidth));
    p.setBrush(Qt::NoBrush);
    const qreal inset = kWidth / 2;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.restore();
}

QString style(const QString& selector) {
    return selector + theme::css(":focus{border:2px solid @focusMark;}");
}

void keepOwnEnter(QWidget* w) { w->setProperty(kOwnEnter, true); }

bool keepsOwnEnter(const QWidget* w) { return w->property(kOwnEnter).toBool(); }

bool activateFocusedButton(QWidget* frame, QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!button || !frame->isAncestorOf(button) || keepsOwnEnter(button)) return false;
    if (KeyOrigin::instance().first != button) return false;  // the key was meant for another widget
    if (BusyAction::isBusy(button)) return true;              // its request runs: the key is taken, and does nothing
    if (!button->isEnabled() || !button->isVisible()) return false;
    button->click();
    return true;
}

namespace {

// Keeps the focused widget inside the area in view: when the focus moves,
// and when the area's view changes size (a hint or button shown below it).
class FocusFollower : public QObject {
public:
    explicit FocusFollower(QScrollArea* area) : QObject(area), area_(area) {
        area->viewport()->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // A click's target is in view already; scrolling it under the pointer
            // between press and release would send the release somewhere else.
            if (inside(now) && QApplication::mouseButtons() == Qt::NoButton) reveal();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::Resize && inside(QApplication::focusWidget())) reveal();
        return false;
    }

private:
    bool inside(QWidget* w) const { return w && area_->widget() && area_->widget()->isAncestorOf(w); }
    // After the layouts that the new focus sets off have settled.
    void reveal() {
        QTimer::singleShot(0, this, [this] {
            QWidget* now = QApplication::focusWidget();
            if (!inside(now)) return;
            // The whole widget, not only a text field's cursor (what ensureWidgetVisible shows).
            const QRect r(now->mapTo(area_->widget(), QPoint(0, 0)), now->size());
            area_->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 16, r.height() / 2 + 16);
        });
    }
    QScrollArea* area_;
};

}  // namespace

void followFocus(QScrollArea* area) { new FocusFollower(area); }

}  // namespace app::focusmark
