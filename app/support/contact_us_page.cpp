#include "support/contact_us_page.h"

#include <QVBoxLayout>

#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/routes.h"
#include "support/about_us_tab.h"
#include "support/suggestion_tab.h"
#include "support/tickets_tab.h"

namespace app {

ContactUsScreen::ContactUsScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Contact Us"), parent) {
    setObjectName(QStringLiteral("ContactUsScreen"));
    setBackHandler([this] { _goBackToMenus(); });
    setAdvert(Advert::Always);
    QList<Tab> tabs;
    // A book, a support agent, a group of people.
    const QPair<QString, QString> entries[] = {{QStringLiteral("Suggestion"), QStringLiteral("📖")},
                                               {QStringLiteral("Tickets"), QStringLiteral("🎧")},
                                               {QStringLiteral("About Us"), QStringLiteral("👥")}};
    for (const auto& [label, icon] : entries) {
        const QString name = label;
        tabs.append({name, icon, [this, name] { return buildTab(name); }});
    }
    setTabs(tabs);
}

// "Suggestion" takes the user id and branch code, "Tickets" all four values,
// "About Us" nothing.
QWidget* ContactUsScreen::buildTab(const QString& label) const {
    const UserContext& c = context();
    if (label == QLatin1String("Suggestion")) return new SuggestionTab(c.userId, c.branchCode);
    if (label == QLatin1String("Tickets")) return new TicketsTab(c.userId, c.branchCode, c.loginType, c.userType);
    if (label == QLatin1String("About Us")) return new AboutUsTab;
    return emptyPage(label);
}

void ContactUsScreen::_goBackToMenus() {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    if (nav->depth() > 1) {  // a screen lies below the top one
        nav->pop();
        return;
    }
    // Otherwise the page is left for a new dashboard, alone on the window's
    // stack: the dashboard that opened the page goes with it.
    leaveForNewDashboard(this, context());
}

ContactUsPage::ContactUsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : QWidget(parent), ctx_{std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)} {
    setObjectName(QStringLiteral("ContactUsPage"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    const UserContext c = ctx_;
    frame_ = new MyApp([c] { return new ContactUsScreen(c.userId, c.branchCode, c.loginType, c.userType); }, this);
    lay->addWidget(frame_);
}

}  // namespace app
