#pragma once
// Widgets private to the dashboard: the tile grid, the broadcast
// carousel and the round pictures of the app bar and the drawer.
#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <optional>
#include <QPointer>
#include <QScrollArea>
#include <functional>

#include <qcoro/qcorotask.h>

class QTimeLine;

namespace app {
struct BroadcastMessage;
}

namespace app::dashboard {

// The grid's shape for the space left to it: wide (>= 600) and landscape
// (wider than high) decide columns and tile width-to-height ratio.
struct GridShape {
    int columns;
    double aspect;
};
GridShape gridShapeFor(int width, int height);

// The tile area: a scrolling grid laid out from its own size, or one
// centred widget (a progress indicator, the restricted text).
class TileArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TileArea(QWidget* parent = nullptr);
    void setTiles(const QList<QWidget*>& tiles);
    void setCentred(QWidget* widget);
    GridShape shape() const { return gridShapeFor(width(), height()); }
    QList<QWidget*> tiles() const { return tiles_; }
    QWidget* centred() const { return centred_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void clear();
    void relayout();
    void showBar(bool shown);
    QWidget* content_;
    QList<QWidget*> tiles_;
    QWidget* centred_ = nullptr;
    bool laying_ = false;
};

// The broadcast panel: one page per message (each 0.94 of the width, in the
// middle of a slot as wide as the view, so that no neighbour peeks in), a
// swipe or the carousel moves between them, a tap opens the message, and
// "Dismiss" closes the panel.
class BroadcastPanel : public QFrame {
    Q_OBJECT
public:
    explicit BroadcastPanel(QWidget* parent = nullptr);
    void setMessages(const QList<BroadcastMessage>& messages, int index);
    void setLoading(bool loading);
    // Moves to a page in 450 ms (ease-out cubic, 25 frames a second).
    void animateTo(int index);
    // True while a page turn is moving the pages.
    bool turning() const;
    int pageCount() const { return pages_.size(); }
    QStringList pageTitles() const;
    QWidget* page(int i) const { return pages_.value(i); }
    QAbstractButton* dismissButton() const { return dismiss_; }

signals:
    void pageSwiped(int index);
    void pageTapped(int index);
    void dismissed();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placePages();
    // Ends a page turn: the real pages move, unseen, to the scroll position reached.
    void endTurn();
    // Takes the cover away: the real pages show again (the pages changed or the view moved).
    void dropCover();
    static QString elideText(const QString& text, const QFont& font, int width);
    QScrollArea* view_;
    QWidget* row_;
    QList<QWidget*> pages_;
    QWidget* loadingStrip_;
    QAbstractButton* dismiss_;
    QTimeLine* move_;  // a turn: 450 ms, 25 frames a second
    int turnFrom_ = 0;
    int turnTo_ = 0;
    QPixmap banner_;
    QPixmap back_;   // the panel's look at its size
    QWidget* cover_;  // laid over the view while a turn moves the pages' picture
    QPixmap strip_;  // the pages as one picture, moved by a turn; kept until the pages change
    bool coverUp_ = false;  // the cover shows the pages' picture (from a turn until the pages change)
    int stripX_ = 0; // the strip's scroll position during a turn
    QColor backBehind_;
    int index_ = 0;
    int pressX_ = -1;
};

// A round picture from the server (the user's photo) with a text fallback.
class RoundPicture : public QLabel {
    Q_OBJECT
public:
    // What the badge of the initial stands on: the app bar's colours (a light
    // ring) or a light ground (a disc of the house colour).
    enum class Ground { Bar, Light };
    explicit RoundPicture(QWidget* parent = nullptr, Ground ground = Ground::Bar);
    void setDiameter(int d);
    // The initial in heavy white letters on a round badge.
    void showInitial(const QString& initial);
    // Loads the picture; shows a small ring meanwhile and the initial on failure.
    void showPicture(const QString& url, const QString& initial);
    bool showingPicture() const { return showingPicture_; }

private:
    QCoro::Task<> load(QString url, QString initial, int generation);
    void paintInitial(const QString& initial);
    int diameter_ = 34;
    Ground ground_;
    bool failed_ = false;
    int generation_ = 0;
    bool showingPicture_ = false;
    QString url_;
};

// The shop logo of the drawer: the picture fitted into a square of `side`
// (inside the drawer's round); a broken-picture mark on failure; a grey
// square with a picture mark without an address.
class ShopLogo : public QLabel {
    Q_OBJECT
public:
    explicit ShopLogo(QWidget* parent = nullptr);
    void setSide(int side);
    void setAddress(const std::optional<QString>& url);

private:
    QCoro::Task<> load(QString url, int generation);
    void showPlaceholder(bool broken);
    int side_ = 80;
    int generation_ = 0;
    std::optional<QString> url_;
    QImage image_;
};

}  // namespace app::dashboard
