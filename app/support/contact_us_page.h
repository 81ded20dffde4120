#pragma once
#include <QWidget>

#include "ui/area_frame.h"

namespace app {

class MyApp;

// The contact screen: "Suggestion", "Tickets" and "About Us", with the
// banner advert always. Its back arrow closes the screen on top of its own
// navigator when there is one, else leaves the page for a new dashboard
// alone on the window's stack (one dashboard at a time).
class ContactUsScreen : public AreaFrame {
    Q_OBJECT
public:
    ContactUsScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    void _goBackToMenus();

private:
    QWidget* buildTab(const QString& label) const;
};

// The contact page: a nested application frame with a navigator and notice
// area of its own, whose first screen is ContactUsScreen.
class ContactUsPage : public QWidget {
    Q_OBJECT
public:
    ContactUsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    const UserContext& context() const { return ctx_; }
    MyApp* frame() const { return frame_; }

private:
    UserContext ctx_;
    MyApp* frame_;
};

}  // namespace app
