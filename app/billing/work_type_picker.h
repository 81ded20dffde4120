#pragma once
#include <QAbstractButton>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

#include "billing/bill_kind.h"
#include "ui/modal_overlay.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace app {

class BillItemsScreenState;

// Work-type colours and icons as the server sends them.
namespace WorkTypeLook {
inline constexpr QRgb kDefaultColour = 0xFF64B5F6;
// "#RRGGBB", "RRGGBB", "0xRRGGBB" (opaque) or the same with AARRGGBB, white
// space around allowed; anything else gives the default light blue.
QRgb parseHexColor(const QString& text);
// The largest icon image fetched, in bytes.
inline constexpr qint64 kMaxIconBytes = 256 * 1024;
}  // namespace WorkTypeLook

// One work type in the sheet: a badge in the type's colour holding its icon
// (or the kind's icon), the name and a chevron.
class WorkTypeTile : public QAbstractButton {
    Q_OBJECT
public:
    WorkTypeTile(BillKind kind, QRgb colour, const QString& iconAddress, const QString& name, QWidget* parent = nullptr);

    QRgb colour() const { return colour_; }
    QColor badgeFill() const;
    QColor badgeEdge() const;
    bool showsImage() const { return !image_.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<> loadIcon(QString address);

    BillKind kind_;
    QRgb colour_;
    QImage image_;
};

// The bottom sheet in which the next line's work type is chosen; its result
// is the chosen name (trimmed).
class WorkTypeSheet : public ModalOverlay {
    Q_OBJECT
public:
    WorkTypeSheet(QWidget* anchor, BillItemsScreenState* state);

    QList<WorkTypeTile*> tiles() const { return tiles_; }
    QPushButton* retryButton() const { return retry_; }
    bool showsSpinner() const;
    QLabel* title() const { return title_; }
    double heightFraction() const { return fraction_; }
    void setHeightFraction(double fraction);  // kept between 0.30 and 0.75

protected:
    QRect cardGeometry(const QRect& area) const override;
    // The first tile (or the empty card's Retry), so the sheet works from the keyboard.
    QWidget* initialFocus() const override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void rebuild();

    QPointer<BillItemsScreenState> state_;
    double fraction_ = 0.45;
    QLabel* title_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    QList<WorkTypeTile*> tiles_;
    QPushButton* retry_ = nullptr;
    QLabel* spinner_ = nullptr;
    QList<QJsonObject> shown_;
    bool built_ = false;
};

}  // namespace app
