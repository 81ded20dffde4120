#pragma once
// The one busy look of a button whose request runs, which keeps the keyboard focus.
#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QWidget;

namespace app {

// A save, send or status button while its request runs. Qt hands the focus of
// a button that is disabled or hidden to the next control of the focus chain
// (the back arrow, a picker), and the user's next Return presses that. A busy
// button therefore stays enabled and focused, and takes Return, Enter, Space,
// its shortcut and clicks without acting on them. Should the button still be
// hidden meanwhile (its form behind a spinner), the focus waits on a stand-in
// that does nothing with Return, and comes back to the button once the
// request has ended, unless the user has put it somewhere since. A double
// click is one press: its second press does nothing, also when the first
// press's request has already ended (a quick answer), so a double click never
// sends twice.
class BusyAction : public QObject {
    Q_OBJECT
public:
    // The label a busy button shows by default.
    static inline const QString kBusyText = QStringLiteral("…");

    // Shows `button` busy or not. `enabled` applies while it is not busy: a
    // busy button stays enabled whatever it says. While busy the label reads
    // `busyText`; with an empty one the label is left alone (a button that
    // draws or words its own busy look). Disabling a focused button leaves
    // the focus on its stand-in, not on the next control.
    static void show(QAbstractButton* button, bool busy, bool enabled = true, const QString& busyText = kBusyText);
    static bool isBusy(const QAbstractButton* button);
    // The widget that holds the focus while the button cannot (hidden or
    // disabled); by default the button's nearest shown ancestor.
    static void setStandIn(QAbstractButton* button, QWidget* standIn);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    explicit BusyAction(QAbstractButton* button);
    static BusyAction* of(const QAbstractButton* button);
    static BusyAction* make(QAbstractButton* button);
    void setBusy(bool busy, const QString& busyText);
    // The screen the button stands on while it is the top one of its navigator (none while covered).
    QWidget* screen() const;
    QWidget* standIn() const;
    // Qt took the focus from the busy button (hidden, disabled, its page
    // switched away: `cleared`): unless placed since, it waits on the
    // stand-in until the button can take it again.
    void focusTaken(QPointer<QWidget> movedTo, bool cleared);
    // Puts the focus on the stand-in and holds it there for the button.
    void park();
    void stopHolding();
    // Gives the held focus back to the button once it is idle, shown and enabled.
    void giveFocusBack();

    QAbstractButton* button_;
    bool busy_ = false;
    QString idleText_;
    QString busyText_;
    bool ownCursor_ = false;
    QCursor idleCursor_;
    QPointer<QWidget> standIn_;
    // The focus waits on `parkedOn_` for the button; going anywhere else ends the wait.
    bool holding_ = false;
    QPointer<QWidget> parkedOn_;
};

}  // namespace app
