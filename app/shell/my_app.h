#pragma once
#include <QWidget>
#include <functional>

namespace app {

class Navigator;
class NoticeHost;

// The application frame: one navigator of screens with a notice area above
// them. The root frame's home screen is made by `home`; a nested frame (the
// contact page) makes its own MyApp with another home.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(std::function<QWidget*()> home = {}, QWidget* parent = nullptr);

    Navigator* navigator() const { return navigator_; }
    NoticeHost* notices() const { return notices_; }
    // The locale the frame supports.
    static QString supportedLocale() { return QStringLiteral("en_US"); }

protected:
    // Enter on a focused button that did not take the key clicks it.
    void keyPressEvent(QKeyEvent* e) override;

private:
    Navigator* navigator_;
    NoticeHost* notices_;
};

}  // namespace app
