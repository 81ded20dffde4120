#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QStackedLayout;

namespace app {

// The screen stack of an application frame: push, replace, pop and
// remove-until. The top screen is the one shown; removed screens are deleted.
class Navigator : public QObject {
    Q_OBJECT
public:
    explicit Navigator(QWidget* container, QObject* parent = nullptr);

    void push(QWidget* screen);
    // Pushes `screen` and resumes once it has left the stack: with the value
    // it handed back through popWithResult, or none when it went any other
    // way (popped, replaced, removed, deleted, or its frame destroyed).
    QCoro::Task<std::optional<QVariant>> pushForResult(QWidget* screen);
    // Pops `page`, the top screen of its frame, and hands `value` to the
    // push awaiting it; false (and nothing handed) when `page` is not on top
    // or is the only screen.
    static bool popWithResult(QWidget* page, QVariant value);
    // Puts `screen` in place of the current top screen.
    void replace(QWidget* screen);
    // Removes the top screen; false when only one is left.
    bool pop();
    // Pushes `screen` after removing every screen above the last one for
    // which `keep` is true (all of them when none is).
    void pushAndRemoveUntil(QWidget* screen, const std::function<bool(QWidget*)>& keep);
    // Removes screens from the top until `keep` holds for the top one.
    void popUntil(const std::function<bool(QWidget*)>& keep);

    QWidget* top() const;
    // Where the screens are placed. A screen built with it as its parent is
    // styled once, where it stays: one built without a parent is styled again
    // when pushed (Qt polishes its whole tree afresh under the new parent).
    QWidget* container() const { return container_; }
    int depth() const { return stack_.size(); }
    QList<QWidget*> screens() const;
    template <typename T>
    T* topAs() const { return qobject_cast<T*>(top()); }

    // The navigator of the frame that holds `w` (walks up the parents).
    static Navigator* of(const QWidget* w);
    // The navigator of the outermost frame that holds `w` (the window's own
    // when `w` sits in a frame nested in one of its screens).
    static Navigator* outermost(const QWidget* w);

signals:
    void topChanged(QWidget* top);

private:
    void removeAt(int index);
    void showTop();

    QWidget* container_;
    QStackedLayout* layout_;
    bool shownOne_ = false;
    QList<QPointer<QWidget>> stack_;
};

}  // namespace app
