#pragma once
// The route table: every screen that one feature opens in another, made here
// by name. Declared on the floor so that any feature can ask for a screen;
// defined at the top of app/ (routes.cpp), the only file that includes
// several features' screens.
#include <QString>
#include <optional>

class QWidget;

namespace app {

struct UserContext;

// The boot and the session.
QWidget* makeSplash();
QWidget* makeLogin();
// The new user's registration form, opened from the login.
QWidget* makeRegistration();
QWidget* makeDashboard(const UserContext& ctx);
// Leaves whatever `from` belongs to for a new dashboard: the dashboard alone
// on the outermost stack that holds `from`, every screen under it removed,
// older dashboards with them. Every road back to the dashboard from an area
// goes this way, so that one dashboard lives at a time (each holds megabytes).
void leaveForNewDashboard(QWidget* from, const UserContext& ctx);

// The dashboard's areas.
QWidget* makeBillingPage(const UserContext& ctx);
QWidget* makeManageClients(const UserContext& ctx);
QWidget* makeSearch(const UserContext& ctx);
QWidget* makePayments(const UserContext& ctx);
QWidget* makeReports(const UserContext& ctx);
QWidget* makeSettings(const UserContext& ctx);

// The dashboard's other pages.
QWidget* makeContactUs(const UserContext& ctx);
QWidget* makeManual();
QWidget* makeNotificationsList(const UserContext& ctx);

// Pages other features open.
QWidget* makeBookingDetail(const UserContext& ctx, const QString& bookingNo);
QWidget* makePrinterSettings();
// One bill found through a search; it hands true back when it closes. The
// last four values may be none (the load answer supplies the client's).
QWidget* makeBillDetail(const UserContext& ctx, const QString& billNo, const QString& billType,
                        const std::optional<QString>& workStatus = std::nullopt,
                        const std::optional<QString>& clientName = std::nullopt,
                        const std::optional<QString>& clientMobile = std::nullopt,
                        const std::optional<QString>& clientAddress = std::nullopt);
// Delivery and payment of one bill, and of a booking without a bill.
QWidget* makeBillPaymentLink(const QString& userId, const QString& branchCode, const QString& loginType,
                             const QString& billNo, const QString& billType);
QWidget* makeNoBillPayment(const QString& bookingNo, const QString& userId, const QString& branchCode,
                           const QString& loginType, int quantity, double payable);
// The bill entry screen of a bill kind ("Dry Clean", "Press", "Washing", "Other") for a booking:
// its number and the client's mobile digits go with the new bill. None for any other kind.
QWidget* makeBillEntry(const UserContext& ctx, const QString& billType, const std::optional<QString>& bookingNo,
                       const std::optional<QString>& clientMobile);

}  // namespace app
