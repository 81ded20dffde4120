#pragma once
#include <QAbstractButton>
#include <functional>

class QVariantAnimation;

namespace app {

// A full-width rounded action button of the bill screens. It stays focusable
// when inactive (Enter on it may still mean something); a click acts only
// while it is active and not busy. Busy, it keeps the focus and takes the
// keys without acting (BusyAction). The main Enter key goes to `onEnter`,
// which says whether the key is consumed; the keypad's Enter never acts.
class BillActionButton : public QAbstractButton {
    Q_OBJECT
public:
    BillActionButton(const QString& label, double entryScale, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    std::function<void()> onClick;
    std::function<bool()> onEnter;  // default: click when active and not busy; consumed

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    bool active_ = true;
    bool busy_ = false;
    bool hovered_ = false;
    bool entered_ = false;
    double entry_ = 1.0;
    double entryFrom_;
    int phase_ = 0;
    QVariantAnimation* entryAnim_;
    QVariantAnimation* busyAnim_;
};

}  // namespace app
