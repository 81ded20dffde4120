#include "search/search_screen.h"

#include "search/all_bills_search.h"
#include "search/bill_list_search.h"
#include "search/bill_wise_search.h"
#include "search/booking_search.h"

namespace app {

SearchScreen::SearchScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Search"), parent) {
    setObjectName(QStringLiteral("SearchScreen"));
    setBackAction(Back::LeaveOnlyDashboard);
    const struct {
        const char* label;
        const char* icon;
    } tabs[] = {{"All Bills", "☰"}, {"Bill wise", "📋"}, {"Mob No. wise", "📱"}, {"Date wise", "📅"}, {"Bookings", "🛎"}};
    QList<Tab> list;
    for (const auto& t : tabs) {
        const QString label = QString::fromUtf8(t.label);
        list.append({label, QString::fromUtf8(t.icon), [this, label] { return buildTab(label); }});
    }
    setTabs(list);
}

// Every tab takes the four values of the context; each is built afresh when
// it is shown.
QWidget* SearchScreen::buildTab(const QString& label) const {
    const UserContext& c = context();
    if (label == QLatin1String("All Bills")) return new AllBillSearchScreen(c.userId, c.branchCode, c.loginType, c.userType);
    if (label == QLatin1String("Bill wise")) return new BillWiseScreen(c.userId, c.branchCode, c.loginType, c.userType);
    if (label == QLatin1String("Mob No. wise")) return new MobileNoWiseScreen(c.userId, c.branchCode, c.loginType, c.userType);
    if (label == QLatin1String("Date wise")) return new DateWiseScreen(c.userId, c.branchCode, c.loginType, c.userType);
    return new BookingWiseScreen(c.userId, c.branchCode, c.loginType, c.userType);
}

}  // namespace app
