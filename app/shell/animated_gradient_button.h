#pragma once
#include <QAbstractButton>
#include <functional>

class QVariantAnimation;

namespace app {

// The application's primary push button: white semi-bold label on a blue to
// teal gradient; grows in when first shown, lifts on hover, shrinks and tilts
// while pressed. Without an action it looks the same and a tap does nothing.
class AnimatedGradientButton : public QAbstractButton {
    Q_OBJECT
public:
    AnimatedGradientButton(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    bool hasAction() const { return static_cast<bool>(onTap_); }

    bool hovered() const { return hovered_; }
    bool pressedLook() const { return pressedLook_; }
    double currentScale() const { return scale_ * entry_; }
    double currentTilt() const { return tilt_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void animateTo(double scale, double tilt, double glow);

    std::function<void()> onTap_;
    bool hovered_ = false;
    bool pressedLook_ = false;
    bool entered_ = false;
    double scale_ = 1.0, tilt_ = 0.0, glow_ = 0.0, entry_ = 1.0;
    QVariantAnimation* anim_ = nullptr;
    QVariantAnimation* entryAnim_ = nullptr;
};

}  // namespace app
