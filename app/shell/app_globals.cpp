/*
 * Holds two process-wide objects, each built on first use as a function-local static: a weak key
 * to the root frame, and a notification service that just stores its tap handler.
 */
#include "shell/app_globals.h"

#include "shell/my_app.h"

namespace app {

Navigator* NavigatorKey::currentNavigator() const {
    MyApp* root = rootFrame();
    return root ? root->navigator() : nullptr;
}
// A destroyed frame reads as null here, because QPointer clears itself.
MyApp* NavigatorKey::rootFrame() const { return qobject_cast<MyApp*>(root_.data()); }
void NavigatorKey::attach(MyApp* root) { root_ = root; }
void NavigatorKey::detach() { root_.clear(); }

NavigatorKey& navigatorKey() {
    static NavigatorKey key;
    return key;
}

QCoro::Task<bool> LocalNotificationService::initialize(TapHandler onTap) {
    onTap_ = std::move(onTap);
    initialized_ = true;
    co_return true;
}

LocalNotificationService& flnp() {
    static LocalNotificationService service;
    return service;
}

}  // namespace app
