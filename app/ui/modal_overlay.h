#pragma once
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace app {

// A modal layer over the application frame: a dimmed backdrop and a card.
// A click on the backdrop or Escape dismisses it; the keyboard focus stays
// inside while it is open. `finish` closes it with a result (a dismissal, or
// the overlay going away with its frame, gives an empty one); `closed` is
// emitted exactly once, however it closes.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // `anchor` is any widget of the frame to cover.
    explicit ModalOverlay(QWidget* anchor);
    ~ModalOverlay() override;

    QWidget* card() const { return card_; }
    void open();
    bool isClosed() const { return closed_; }
    // The frame's open overlay, if any (tests).
    static ModalOverlay* openIn(const QWidget* anyWidget);
    // The widget overlays of `anyWidget`'s frame are children of.
    static QWidget* frameOf(const QWidget* anyWidget);

signals:
    void closed(const QVariant& result);

protected:
    void finish(const QVariant& result = QVariant());
    // Where the card goes inside the overlay's rectangle.
    virtual QRect cardGeometry(const QRect& area) const;
    // The widget that takes the focus when the overlay opens.
    virtual QWidget* initialFocus() const { return card_; }
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Tab and Shift+Tab go round the overlay's own controls.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    bool isAbove(const QWidget* w) const;
    // A shown control of the anchor named as the one that had the focus before (made anew since).
    QWidget* sameNamedInAnchor() const;
    QWidget* card_;
    bool closed_ = false;
    QPointer<QWidget> previousFocus_;
    QString previousName_;
    QPointer<QWidget> anchor_;
    QMetaObject::Connection focusWatch_;
    QMetaObject::Connection anchorWatch_;
};

// Opens the overlay and waits until it closes; gives its result (empty when
// it was dismissed or went away unanswered).
QCoro::Task<QVariant> showOverlay(ModalOverlay* overlay);

}  // namespace app
