#pragma once
// The look the bill screens share: the kinds' icons, the header card and
// the "Required" hint.
#include <QColor>
#include <QPixmap>

#include "billing/bill_kind.h"
#include "ui/service_icons.h"

class QLabel;
class QWidget;

namespace app {

// The kind's service icon, and that icon drawn in `colour`.
ServiceIcon serviceIconOf(BillKind kind);
QPixmap billKindIcon(BillKind kind, const QColor& colour, int size);
// The header card: the kind's icon on a tinted badge, a title and a subtitle.
QWidget* billHeaderCard(BillKind kind, QRgb badgeTint, const QString& title, QLabel** subtitle, QWidget* parent);
// The orange "Required: ..." box.
QLabel* billRequiredHint(QWidget* parent);

}  // namespace app
