#include "shell/navigator.h"

#include <QStackedLayout>
#include <QVariant>
#include <utility>

#include <engine/await_signal.h>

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
}  // namespace

Navigator::Navigator(QWidget* container, QObject* parent) : QObject(parent), container_(container) {
    layout_ = new QStackedLayout(container);
    layout_->setContentsMargins(0, 0, 0, 0);
    container->setProperty("appNavigator", QVariant::fromValue(static_cast<QObject*>(this)));
}

Navigator* Navigator::of(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property("appNavigator");
        if (v.isValid())
            if (auto* nav = qobject_cast<Navigator*>(v.value<QObject*>())) return nav;
    }
    return nullptr;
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
        layout_->setCurrentWidget(t);
        t->setFocus();
    }
    emit topChanged(t);
}

}  // namespace app

#include "navigator.moc"
