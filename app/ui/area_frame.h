#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "shell/user_context.h"

class QHBoxLayout;
class QLabel;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace app {

// The frame every area's top screen shares: an app bar on the house
// gradient with a back arrow, the title and room for actions; optionally a
// row of tabs below it; the body; and the banner advert at the foot.
//
// A tab is a label, an icon and a builder. Only the selected tab's page
// exists: selecting another tab discards the page that was shown and builds
// the new one afresh, so each tab screen starts (and loads) anew.
class AreaFrame : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString label;
        QString icon;  // a packaged asset ("assets/icons/pass.png") or a short glyph
        std::function<QWidget*()> build;
    };

    // What the back arrow does.
    enum class Back {
        LeaveOnlyDashboard,  // a new dashboard alone on the stack (the areas' way out)
        Pop,                 // back to the screen below
    };

    enum class Advert { None, WhenStandard, Always };

    AreaFrame(UserContext context, const QString& title, QWidget* parent = nullptr);

    const UserContext& context() const { return ctx_; }
    QString title() const;
    void setTitle(const QString& title);

    void setTabs(const QList<Tab>& tabs);
    QStringList tabLabels() const;
    int currentTab() const;
    void selectTab(int index);
    QTabBar* tabBar() const { return tabBar_; }
    // The tab bar `height` high, in an area of the app bar `extra` higher.
    void setTabBarHeight(int height, int extra);
    // The page of the selected tab (or the body without tabs).
    QWidget* currentPage() const { return page_; }
    void setBody(QWidget* body);

    void setBackAction(Back back) { back_ = back; }
    // Replaces the back arrow's action altogether.
    void setBackHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }
    void setAdvert(Advert advert);
    QToolButton* backButton() const { return backButton_; }
    // The app bar's action area, right of the title.
    QHBoxLayout* actions() const { return actions_; }

    // Runs the back arrow's action.
    void goBack();

    // A tab page that nothing fills yet: an empty page named after its tab.
    static QWidget* emptyPage(const QString& label);

private:
    void showPage(int index);

    UserContext ctx_;
    QLabel* title_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QHBoxLayout* actions_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QWidget* tabArea_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* advert_ = nullptr;
    QList<Tab> tabs_;
    Back back_ = Back::LeaveOnlyDashboard;
    std::function<void()> backHandler_;
};

}  // namespace app
