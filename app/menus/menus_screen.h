#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include "shell/user_context.h"

class QAbstractButton;
class QDialog;
class QLabel;
class QToolButton;
class QFrame;

namespace app {

class MenusScreenState;
class IconButtonWithBadge;
enum class Area;
enum class PermissionStatus;
namespace dashboard {
class TileArea;
class BroadcastPanel;
class RoundPicture;
class ShopLogo;
}  // namespace dashboard

// The dashboard, the signed-in user's home screen: the app bar with the
// bell, the user manual, sharing and the avatar; the drawer with the user's
// and shop's identity, "Contact Us", "Rate Us" and "Logout"; the broadcast
// carousel; one tile per area the user may open; the credit line. While it
// lives (and is on top) it keeps the session heartbeat running; closing it
// ends the session.
class MenusScreen : public QWidget {
    Q_OBJECT
public:
    MenusScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);
    ~MenusScreen() override;

    const UserContext& context() const { return ctx_; }
    MenusScreenState* state() const { return state_; }

    // ---- actions ----
    void openArea(Area area);
    QCoro::Task<> openNotifications();
    QCoro::Task<> _handleLogout();
    QCoro::Task<> _handleRateUs();
    QCoro::Task<> _openShareSheet();
    void openManual();
    void openContactUs();
    // The back action: asks the exit question first.
    QCoro::Task<> requestBack();
    void setDrawerOpen(bool open);
    bool drawerOpen() const;

    // ---- what is shown (tests and diagnostics) ----
    QStringList tileTitles() const;
    QList<QAbstractButton*> tiles() const;
    // The tile area's centred text ("Your access is restricted. ..."), empty when none.
    QString tileAreaText() const;
    bool tileAreaLoading() const;
    int tileColumns() const;
    IconButtonWithBadge* bell() const { return bell_; }
    QToolButton* moreButton() const { return more_; }
    QToolButton* manualButton() const { return manual_; }
    QToolButton* shareButton() const { return share_; }
    QAbstractButton* drawerButton(const QString& label) const;
    dashboard::BroadcastPanel* broadcastPanel() const { return panel_; }
    dashboard::RoundPicture* avatar() const { return avatar_; }
    QString drawerText() const;
    bool advertPlaced() const { return advert_ != nullptr; }

    // How long the dashboard stays on top and untouched before it asks its
    // own questions (the rating prompt, the permission question): 700 ms.
    static void setQuestionDelayForTesting(std::chrono::milliseconds delay);

signals:
    // Another screen covers the dashboard, it was hidden or taken off its navigator.
    void leftTop();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // With the drawer open, Tab and Shift+Tab go round the drawer's controls
    // alone: the dashboard behind the scrim is out of reach.
    bool focusNextPrevChild(bool next) override;

private:
    void buildAppBar(QWidget* bar);
    QWidget* buildDrawer();
    void render();
    void renderTiles();
    void renderBroadcasts();
    void layoutForWidth();
    void watchNavigators();
    void updateCovered();
    bool onTop() const;
    // Shown, and the top screen of every navigator that holds it.
    bool shownOnTop() const;
    QCoro::Task<bool> waitUntouchedOnTop(std::chrono::milliseconds delay);
    QCoro::Task<int> showWhileOnTop(QDialog* dialog, std::function<void()> seen = {});
    QCoro::Task<> afterFirstFrame();
    QCoro::Task<> _incrementDashboardOpenCountAndMaybePrompt();
    QCoro::Task<> _showSmartRatePrompt();
    QCoro::Task<> _showStarRatingDialog(QString title, QString message, QString ratingKey,
                                        std::function<void()> seen = {});
    QCoro::Task<bool> _showLogoutDialog();
    QCoro::Task<> checkPermissionsAndNavigate();
    QCoro::Task<bool> arePermissionsGranted();
    QCoro::Task<QList<PermissionStatus>> requestPermissions();

    UserContext ctx_;
    MenusScreenState* state_;
    QWidget* appBar_ = nullptr;
    QLabel* title_ = nullptr;
    IconButtonWithBadge* bell_ = nullptr;
    QToolButton* more_ = nullptr;
    QToolButton* manual_ = nullptr;
    QToolButton* share_ = nullptr;
    dashboard::RoundPicture* avatar_ = nullptr;
    dashboard::BroadcastPanel* panel_ = nullptr;
    dashboard::TileArea* tileArea_ = nullptr;
    QWidget* advert_ = nullptr;
    QWidget* scrim_ = nullptr;
    QFrame* drawer_ = nullptr;
    dashboard::ShopLogo* logo_ = nullptr;
    dashboard::RoundPicture* drawerAvatar_ = nullptr;  // the header's picture while the shop has no logo
    QLabel* userName_ = nullptr;
    QLabel* shopLine_ = nullptr;
    QLabel* startDateLine_ = nullptr;
    QList<QMetaObject::Connection> navConnections_;
    QString tilesKey_;
    int broadcastsShown_ = -1;
    bool firstFrameDone_ = false;
    bool inLayout_ = false;
    bool relayoutPending_ = false;
};

}  // namespace app
