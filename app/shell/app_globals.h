#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

class Navigator;
class MyApp;

// The global key of the root navigator: empty until the root frame has drawn
// its first frame, then the root frame's navigator for the whole run.
class NavigatorKey {
public:
    Navigator* currentNavigator() const;
    MyApp* rootFrame() const;
    void attach(MyApp* root);
    void detach();

private:
    QPointer<QObject> root_;
};
NavigatorKey& navigatorKey();

// The local notification service. This desktop build has no native side:
// initialising completes at once and no notification is ever posted.
class LocalNotificationService {
public:
    using TapHandler = std::function<QCoro::Task<>(std::optional<QString> payload)>;
    QCoro::Task<bool> initialize(TapHandler onTap);
    // The Android-specific part, which offers notification channels; none here.
    bool hasAndroidImplementation() const { return false; }
    bool initialized() const { return initialized_; }

private:
    TapHandler onTap_;
    bool initialized_ = false;
};
LocalNotificationService& flnp();

}  // namespace app
