#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QStackedLayout;

namespace app {

class SplashScreen;

// The boot's state: the offline flag and the connectivity watch.
class SplashScreenState : public QObject {
    Q_OBJECT
public:
    explicit SplashScreenState(SplashScreen* screen);

    bool offline() const { return offline_; }
    void start();

signals:
    void changed();

private:
    void setOffline(bool offline);

    QPointer<SplashScreen> screen_;
    bool offline_ = false;
};

// The first screen: a loading splash, or an offline splash with Retry.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
    SplashScreenState* state() const { return state_; }

private:
    QWidget* _buildLoadingSplash();
    QWidget* _buildOfflineSplash();
    void render();

    SplashScreenState* state_;
    QStackedLayout* pages_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* offlinePage_ = nullptr;
};

}  // namespace app
