#include "app_main.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>

#include "engine/engine.h"
#include "login/splash_screen.h"
#include "shell/assets.h"
#include "shell/routes.h"
#include "session/notification_badge_provider.h"
#include "session/notification_router.h"
#include "shell/after_first_paint.h"
#include "shell/app_globals.h"
#include "shell/detached_task.h"
#include "shell/my_app.h"
#include "shell/notices.h"
#include "shell/platform/platform.h"
#include "shell/theme.h"
#include "ui/quit_guard.h"

namespace app {

namespace {
QPointer<MyApp> gRoot;

QCoro::Task<> initializeFirebase() {
    QString firebaseError;
    if (!co_await FirebaseCore::initializeApp(&firebaseError))
        qDebug().noquote() << QStringLiteral("Firebase initialisation failed: ") + firebaseError;
}
}  // namespace

MyApp* rootFrame() { return gRoot.data(); }

QCoro::Task<> main() {
    // 1. The toolkit binding is the QApplication the engine's host made.
    Q_ASSERT(qApp);
    // The splash's banner is decoded on a worker while the style sheet and the
    // splash are built.
    Assets::decodeAhead(QLatin1String(SplashScreen::kBannerKey));

    // 2. Firebase core with the application's options: nothing on the first
    // screen uses it, so it starts on the turn after the first frame (below)
    // and loading its module does not delay that frame.

    // 3. No push messages on this platform.
    qDebug().noquote() << kFcmUnsupportedLine;

    // 4. Local notifications: taps go to the notification router.
    co_await flnp().initialize([](std::optional<QString> payload) -> QCoro::Task<> {
        co_await NotificationRouter::handleFromLocalPayload(std::move(payload));
    });

    // 5. Notification channels exist only where the service offers them.
    if (flnp().hasAndroidImplementation()) {
        // none on this desktop build
    }

    // The font before the first widget is made; the style sheet (no rule of it
    // touches the splash) is parsed after the splash's first frame, before the
    // first other screen or notice is built (theme::ensureStyleSheet). So are
    // the Indian scripts' faces, which the splash does not draw: the splash
    // loads them during its routing wait, after the version check.
    theme::applyFont(*qApp);
    theme::deferStyleSheet();
    theme::deferScriptFaces();

    // 6. The one badge provider above everything, then the root frame.
    (void)notificationBadgeProvider();
    auto* root = new MyApp([] { return makeSplash(); });
    gRoot = root;
    NoticeHost::setRoot(root->notices());
    afterFirstPaint(root, [] { startDetached(initializeFirebase()); });
    if (engine::Engine* e = engine::Engine::current()) {
        e->setRootWidget(root);
        QPointer<MyApp> guard(root);
        e->setNextFrameCallback([guard] {
            if (!guard) return;
            navigatorKey().attach(guard);
            // The main window's close asks first while changes are under way.
            QuitGuard::watch(guard->window());
        });
    } else {
        root->show();
        navigatorKey().attach(root);
        QuitGuard::watch(root);
    }
}

}  // namespace app
