#pragma once
#include <QColor>
#include <QList>
#include <QString>

#include "shell/user_context.h"

class QWidget;

namespace app {

enum class Area { ManageClients, Billing, Search, Payments, Reports, Settings };

// One area that the dashboard offers as a tile.
struct AreaEntry {
    Area area;
    QString title;       // the tile's title
    QString permission;  // the employee access flag that governs it
    QString icon;        // packaged icon
    QColor colour;
};

// The dashboard's areas in tile order.
const QList<AreaEntry>& dashboardAreas();
const AreaEntry& areaEntry(Area area);

// The area's top screen built with the four values.
QWidget* makeAreaScreen(Area area, const UserContext& ctx);

}  // namespace app
