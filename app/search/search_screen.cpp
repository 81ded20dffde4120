#include "search/search_screen.h"

namespace app {

SearchScreen::SearchScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Search"), parent) {
    setObjectName(QStringLiteral("SearchScreen"));
    setBackAction(Back::ReplaceWithDashboard);
    QList<Tab> tabs;
    for (const QString& label : {QStringLiteral("All Bills"), QStringLiteral("Bill wise"), QStringLiteral("Mob No. wise"),
                                 QStringLiteral("Date wise"), QStringLiteral("Bookings")})
        tabs.append({label, QString(), [this, label] { return buildTab(label); }});
    setTabs(tabs);
}

// Every tab takes the four values of the context.
QWidget* SearchScreen::buildTab(const QString& label) const { return emptyPage(label); }

}  // namespace app
