#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <functional>

#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace app {

// An area's tile on the dashboard and the billing page: a tinted card with
// its icon on a disc and the title under it. A tap pulses it (up to the
// look's scale and back, each half 150 ms) and then runs its action, once
// however often it is tapped meanwhile.
class AnimatedServiceTile : public QAbstractButton {
    Q_OBJECT
public:
    // What differs between the screens' tiles.
    struct Look {
        double pulseTo;          // the scale at the top of the pulse
        double baseScale;        // the card's scale at rest (room for the pulse)
        QMargins inset;          // the card inside the tile
        double radius;
        bool layeredShadow;      // hovered: a soft shadow in four layers; otherwise one
        double shadowDrop;
        double gradientFrom, gradientTo;  // the tint's alpha, top left to bottom right
        double borderAlpha;      // 0: no border
        double discMax, discOfHeight, discTop, discAlpha;
        double iconOfDisc, iconMax;
        int textPixels, hoveredTextPixels;
        QFont::Weight weight, hoveredWeight;
        bool shrinkByStep;       // a long title shrinks a pixel at a time; otherwise in proportion
        QColor textColour;
        bool onlyWhenVisible;    // the action runs only while the tile is still shown

        static Look dashboard();
        static Look billing();
    };
    // Paints the tile's icon on a square of the given side (may be empty: no icon).
    using IconPainter = std::function<QPixmap(int side)>;

    AnimatedServiceTile(const QString& title, IconPainter icon, QColor colour, std::function<void()> action,
                        const Look& look, QWidget* parent = nullptr);
    // A packaged picture ("assets/icons/x.png") as a tile's icon; none for "".
    static IconPainter assetIcon(const QString& assetPath);

    QString title() const { return text(); }
    double scale() const { return scale_; }
    bool hovered() const { return hovered_; }
    QCoro::Task<> _onTap();
    // The length of each half of the pulse (150 ms).
    static void setPulseMsForTesting(int ms);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    IconPainter icon_;
    QColor colour_;
    std::function<void()> action_;
    Look look_;
    QVariantAnimation* anim_;
    double scale_ = 1.0;
    bool hovered_ = false;
    bool running_ = false;
};

}  // namespace app
