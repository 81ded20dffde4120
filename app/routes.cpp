// The route table's definitions (declared in shell/routes.h).
#include "shell/routes.h"

#include "billing/bill_entry_screen.h"
#include "billing/bill_kind.h"
#include "billing/billing_page.h"
#include "login/login_screen.h"
#include "login/splash_screen.h"
#include "manage_clients/manage_clients_screen.h"
#include "menus/menus_screen.h"
#include "notifications/notifications_screen.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/no_bill_payment_screen.h"
#include "payments/payments_page.h"
#include "printing/ui/printer_edit_dialog.h"  // printer_settings_screen.h needs it complete
#include "printing/ui/printer_settings_screen.h"
#include "reports/reports_screen.h"
#include "search/search_screen.h"
#include "settings/settings_page.h"
#include "shell/navigator.h"
#include "shell/user_context.h"
#include "signin/user_registration_form.h"
#include "support/contact_us_page.h"
#include "support/manual_screen.h"
#include "tracking/billing_detail_screen.h"
#include "tracking/booking_detail_screen.h"

namespace app {

// Like the other make functions here, this returns a new widget without giving it a parent, so the
// caller has to place it or delete it. These first three take no user context.
QWidget* makeSplash() { return new SplashScreen; }
QWidget* makeLogin() { return new LoginScreen; }
QWidget* makeRegistration() { return new UserRegistrationForm; }
QWidget* makeDashboard(const UserContext& c) { return new MenusScreen(c.userId, c.branchCode, c.loginType, c.userType); }
// Replaces the whole stack with one new dashboard. When no navigator is found around the given
// widget, nothing happens and no dashboard is created.
void leaveForNewDashboard(QWidget* from, const UserContext& ctx) {
    if (Navigator* nav = Navigator::outermost(from))
        nav->pushAndRemoveUntil(makeDashboard(ctx), [](QWidget*) { return false; });
}

QWidget* makeBillingPage(const UserContext& c) { return new BillingPage(c.userId, c.branchCode, c.loginType, c.userType); }
QWidget* makeManageClients(const UserContext& c) {
    return new ManageClientsScreen(c.userId, c.branchCode, c.loginType, c.userType);
}
QWidget* makeSearch(const UserContext& c) { return new SearchScreen(c.userId, c.branchCode, c.loginType, c.userType); }
QWidget* makePayments(const UserContext& c) { return new PaymentsPage(c.userId, c.branchCode, c.loginType, c.userType); }
// The four context values are passed by position and ReportsScreen takes them all as QString, so
// swapping two would still compile.
QWidget* makeReports(const UserContext& c) { return new ReportsScreen(c.userId, c.branchCode, c.loginType, c.userType); }
QWidget* makeSettings(const UserContext& c) { return new SettingsPage(c.userId, c.branchCode, c.loginType, c.userType); }

QWidget* makeContactUs(const UserContext& c) { return new ContactUsPage(c.userId, c.branchCode, c.loginType, c.userType); }
QWidget* makeManual() { return new ManualScreen; }
QWidget* makeNotificationsList(const UserContext& c) {
    return new NotificationsScreen(c.userId, c.branchCode, c.loginType, c.userType);
}

QWidget* makeBookingDetail(const UserContext& c, const QString& bookingNo) {
    return new BookingDetailScreen(c.userId, c.branchCode, c.loginType, c.userType, bookingNo);
}
QWidget* makePrinterSettings() { return new PrinterSettingsScreen; }
// The optional values are forwarded exactly as given; no default is filled in here, and choosing
// one is left to the caller or the screen.
QWidget* makeBillDetail(const UserContext& c, const QString& billNo, const QString& billType,
                        const std::optional<QString>& workStatus, const std::optional<QString>& clientName,
                        const std::optional<QString>& clientMobile, const std::optional<QString>& clientAddress) {
    return new BillingDetailScreen(c.userId, c.branchCode, c.loginType, c.userType, billNo, billType, workStatus,
                                   clientName, clientMobile, clientAddress);
}
// Takes the three user values one by one instead of a UserContext, so it can be called without a
// user type.
QWidget* makeBillPaymentLink(const QString& userId, const QString& branchCode, const QString& loginType,
                             const QString& billNo, const QString& billType) {
    return new BillPaymentLinkScreen(userId, branchCode, loginType, billNo, billType);
}
// The booking number comes before the user values, unlike in makeBookingDetail(). The first four
// parameters are all strings, and int and double convert to each other, so a wrong order can pass
// the compiler.
QWidget* makeNoBillPayment(const QString& bookingNo, const QString& userId, const QString& branchCode,
                           const QString& loginType, int quantity, double payable) {
    return new NoBillPaymentScreen(bookingNo, userId, branchCode, loginType, quantity, payable);
}
// Turns the bill type text into a known kind before building the entry screen. A text that matches
// no kind gives nullptr, so callers must check the result before showing it.
QWidget* makeBillEntry(const UserContext& c, const QString& billType, const std::optional<QString>& bookingNo,
                       const std::optional<QString>& clientMobile) {
    const auto kind = BillKinds::matchLoose(billType);
    // Has to come before *kind below, since there is no value to read when nothing matched.
    if (!kind) return nullptr;
    return makeBillEntryScreen(*kind, c, bookingNo, clientMobile);
}

}  // namespace app
