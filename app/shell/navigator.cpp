#include "shell/navigator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QVariant>
#include <utility>

#include <engine/await_signal.h>

#include "shell/theme.h"

namespace app {

namespace {
// Rides on a screen pushed for a result: carries the value the screen hands
// back, and tells its waiter when the screen leaves the stack. Being the
// screen's child, it goes with the screen, which ends the wait with none.
class PageResult : public QObject {
    Q_OBJECT
public:
    explicit PageResult(QWidget* page) : QObject(page) {}
    static PageResult* of(const QWidget* page) {
        return page ? page->findChild<PageResult*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    std::optional<QVariant> value;

signals:
    void left(std::optional<QVariant> value);
};
// The system back request (Alt+Left, or the Back key) and the reload (F5) of
// the top screen, wherever the keyboard focus is on it.
//
// Back is taken before the focused widget sees the key, since scroll areas,
// tab bars and tables read Alt+Left as plain Left: it clicks the top screen's
// back arrow (a button named "BackButton" or called "Back"), the highest one
// when there are several, so that it runs exactly what the arrow runs. A
// screen without such an arrow keeps the key for itself.
//
// F5 is taken only when nothing on the way from the focus to the stack took
// it (a tab bar in the app bar is not inside the tab's page): it goes to the
// screen part that reloads on F5 (`reloadsOnF5` set), or clicks a shown
// "Refresh" button.
//
// Tab and Shift+Tab leave every table and list for the next and previous
// control, and the arrows move inside it: a table's own cell-by-cell Tab
// (QTableView's default) wraps from its last cell to its first and keeps
// the keyboard in for good.
class ScreenKeys : public QObject {
public:
    ScreenKeys(Navigator* nav, QWidget* container) : QObject(nav), nav_(nav), container_(container) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Qt then moves the focus on, as from any other control.
            if (auto* view = qobject_cast<QAbstractItemView*>(o); view && view->tabKeyNavigation())
                view->setTabKeyNavigation(false);
            return false;
        }
        const bool back = key->key() == Qt::Key_Back ||
                          (key->key() == Qt::Key_Left && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier);
        const bool reload = key->key() == Qt::Key_F5 && !(key->modifiers() & ~Qt::KeypadModifier);
        if (!back && !reload) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow() && !QApplication::focusWidget()) {
            // Nothing has the focus (the focused field went with its tab): the
            // window gets the key, and it is the innermost screen's on top.
            QWidget* top = innermostTop(w);
            if (Navigator::of(top) != nav_ || key->isAutoRepeat()) return false;
            return back ? onScreen(top) && goBack() : reloadTop(key);
        }
        if (back) return onScreen(w) && goBack();
        if (w == container_ && !key->isAutoRepeat()) return reloadTop(key);
        return false;
    }

private:
    static bool isOverlay(const QWidget* w) { return w->inherits("app::ModalOverlay"); }

    // The screen on top of the window's navigator, or of the navigator of
    // its own that this screen holds, and so on inwards.
    static QWidget* innermostTop(QWidget* window) {
        QWidget* at = window;
        for (;;) {
            QWidget* next = nullptr;
            for (QWidget* c : at->findChildren<QWidget*>()) {
                auto* nav = qobject_cast<Navigator*>(c->property("appNavigator").value<QObject*>());
                if (nav && c->isVisible() && nav->top() && nav->top() != at && at->isAncestorOf(nav->top())) {
                    next = nav->top();
                    break;
                }
            }
            if (!next) return at;
            at = next;
        }
    }

    // `w` is a widget of this stack's top screen, outside any overlay.
    bool onScreen(QWidget* w) const {
        QWidget* top = nav_->top();
        if (!top || !container_ || w->window() != container_->window() || Navigator::of(w) != nav_) return false;
        if (w != top && !top->isAncestorOf(w)) return false;
        for (QWidget* p = w; p && p != top; p = p->parentWidget())
            if (isOverlay(p)) return false;
        // Overlays stand over the whole frame, beside the screens.
        for (QWidget* child : w->window()->findChildren<QWidget*>())
            if (isOverlay(child) && child->isVisible()) return false;
        return true;
    }

    template <typename Test>
    QWidget* highest(Test test) const {
        QWidget* top = nav_->top();
        QWidget* best = nullptr;
        QPoint bestAt;
        for (QWidget* c : top->findChildren<QWidget*>()) {
            if (!c->isVisible() || !c->isEnabled() || c->window() != top->window() || !test(c)) continue;
            const QPoint at = c->mapTo(top, QPoint(0, 0));
            if (!best || at.y() < bestAt.y() || (at.y() == bestAt.y() && at.x() < bestAt.x())) {
                best = c;
                bestAt = at;
            }
        }
        return best;
    }

    bool goBack() const {
        auto* arrow = qobject_cast<QAbstractButton*>(highest([](QWidget* c) {
            return qobject_cast<QAbstractButton*>(c) &&
                   (c->objectName() == QLatin1String("BackButton") || c->toolTip() == QLatin1String("Back") ||
                    c->accessibleName() == QLatin1String("Back"));
        }));
        if (!arrow) return false;
        arrow->click();
        return true;
    }

    bool reloadTop(QKeyEvent* key) const {
        QWidget* top = nav_->top();
        if (!top || !top->isVisible()) return false;
        // The top screen itself may read F5 (a page pushed as a screen of its own).
        QList<QWidget*> candidates{top};
        candidates += top->findChildren<QWidget*>();
        for (QWidget* c : candidates) {
            if (!c->property("reloadsOnF5").toBool() || !c->isVisible()) continue;
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(c, &copy);
            return true;
        }
        auto* refresh = qobject_cast<QAbstractButton*>(highest([](QWidget* c) {
            return qobject_cast<QAbstractButton*>(c) &&
                   (c->accessibleName() == QLatin1String("Refresh") || c->toolTip().startsWith(QLatin1String("Refresh")) ||
                    static_cast<QAbstractButton*>(c)->text().endsWith(QLatin1String("Refresh")));
        }));
        if (!refresh) return false;
        refresh->click();
        return true;
    }

    Navigator* nav_;
    QPointer<QWidget> container_;
};
}  // namespace

namespace {
// Whether `w` is on a screen of a navigator's stack that another screen
// covers (at any depth of navigators). A screen not yet pushed is not.
bool underAnotherScreen(QWidget* w) {
    QWidget* below = nullptr;  // the widget on the path just under `p`
    for (QWidget* p = w; p; below = p, p = p->parentWidget()) {
        auto* nav = qobject_cast<Navigator*>(p->property("appNavigator").value<QObject*>());
        if (!nav || nav->container() != p || !below) continue;
        auto* stack = qobject_cast<QStackedLayout*>(p->layout());
        if (stack && stack->indexOf(below) >= 0 && below != nav->top()) return true;
    }
    return false;
}

// The keyboard stays on what the user sees: a screen covered by another (its
// widgets hidden under the stack's top) that asks for the focus, say after a
// check of its write ended, does not take it; the focus stays where it was.
void keepFocusInView() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        if (!now || now->isVisible() || !underAnotherScreen(now)) return;
        if (old && old->isVisible() && old->isEnabled() && old->window() == now->window())
            old->setFocus(Qt::OtherFocusReason);
        else
            now->clearFocus();
    });
}
}  // namespace

Navigator::Navigator(QWidget* container, QObject* parent) : QObject(parent), container_(container) {
    keepFocusInView();
    layout_ = new QStackedLayout(container);
    layout_->setContentsMargins(0, 0, 0, 0);
    container->setProperty("appNavigator", QVariant::fromValue(static_cast<QObject*>(this)));
    new ScreenKeys(this, container);
}

Navigator* Navigator::of(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property("appNavigator");
        if (v.isValid())
            if (auto* nav = qobject_cast<Navigator*>(v.value<QObject*>())) return nav;
    }
    return nullptr;
}

Navigator* Navigator::outermost(const QWidget* w) {
    Navigator* found = nullptr;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property("appNavigator");
        if (v.isValid())
            if (auto* nav = qobject_cast<Navigator*>(v.value<QObject*>())) found = nav;
    }
    return found;
}

QWidget* Navigator::top() const {
    for (int i = stack_.size() - 1; i >= 0; --i)
        if (stack_[i]) return stack_[i];
    return nullptr;
}

QList<QWidget*> Navigator::screens() const {
    QList<QWidget*> out;
    for (const auto& s : stack_)
        if (s) out << s;
    return out;
}

void Navigator::push(QWidget* screen) {
    stack_.append(screen);
    layout_->addWidget(screen);
    showTop();
}

QCoro::Task<std::optional<QVariant>> Navigator::pushForResult(QWidget* screen) {
    auto* result = new PageResult(screen);
    push(screen);
    const auto r = co_await engine::nextSignal(result, &PageResult::left);
    co_return r ? std::get<0>(*r.args) : std::nullopt;
}

bool Navigator::popWithResult(QWidget* page, QVariant value) {
    Navigator* nav = of(page);
    if (!nav || nav->top() != page || nav->depth() <= 1) return false;
    if (PageResult* result = PageResult::of(page)) result->value = std::move(value);
    return nav->pop();
}

void Navigator::replace(QWidget* screen) {
    const int old = stack_.size() - 1;
    stack_.append(screen);
    layout_->addWidget(screen);
    if (old >= 0) removeAt(old);
    showTop();
}

bool Navigator::pop() {
    if (stack_.size() <= 1) return false;
    removeAt(stack_.size() - 1);
    showTop();
    return true;
}

void Navigator::pushAndRemoveUntil(QWidget* screen, const std::function<bool(QWidget*)>& keep) {
    int i = stack_.size() - 1;
    while (i >= 0 && !(stack_[i] && keep(stack_[i]))) --i;
    for (int j = stack_.size() - 1; j > i; --j) removeAt(j);
    push(screen);
}

void Navigator::popUntil(const std::function<bool(QWidget*)>& keep) {
    while (stack_.size() > 1 && !(top() && keep(top()))) removeAt(stack_.size() - 1);
    showTop();
}

void Navigator::removeAt(int index) {
    QPointer<QWidget> w = stack_.takeAt(index);
    if (PageResult* result = PageResult::of(w)) emit result->left(std::exchange(result->value, std::nullopt));
    if (w) {
        layout_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
}

void Navigator::showTop() {
    // Drop screens that were deleted from outside.
    stack_.removeAll(QPointer<QWidget>());
    QWidget* t = top();
    if (t) {
        // The first screen is the program's splash, drawn before the style sheet is parsed.
        if (std::exchange(shownOne_, true)) theme::ensureStyleSheet();
        layout_->setCurrentWidget(t);
        t->setFocus();
    }
    emit topChanged(t);
}

}  // namespace app

#include "navigator.moc"
