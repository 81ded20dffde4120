#pragma once
// A work type as the server sends it (name, colour, icon address), shown as
// a tile: the work-type sheet of the bills and the job-type sheet of the
// reports list them.
#include <QAbstractButton>
#include <QImage>

#include <qcoro/qcorotask.h>

#include "ui/service_icons.h"
#include "shell/theme.h"

namespace app {

// Work-type colours and icons as the server sends them.
namespace WorkTypeLook {
inline const QRgb kDefaultColour = theme::kBlueLight.rgba();
// "#RRGGBB", "RRGGBB", "0xRRGGBB" (opaque) or the same with AARRGGBB, white
// space around allowed; anything else gives the default light blue.
QRgb parseHexColor(const QString& text);
// The largest icon image fetched, in bytes.
inline constexpr qint64 kMaxIconBytes = 256 * 1024;
}  // namespace WorkTypeLook

// One work type in a sheet: a badge in the type's colour holding its icon
// (or the service's icon), the name and a chevron.
class WorkTypeTile : public QAbstractButton {
    Q_OBJECT
public:
    WorkTypeTile(ServiceIcon icon, QRgb colour, const QString& iconAddress, const QString& name, QWidget* parent = nullptr);

    QRgb colour() const { return colour_; }
    QColor badgeFill() const;
    QColor badgeEdge() const;
    bool showsImage() const { return !image_.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<> loadIcon(QString address);

    ServiceIcon icon_;
    QRgb colour_;
    QImage image_;
};

}  // namespace app
