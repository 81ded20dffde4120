#pragma once
#include <qcoro/qcorotask.h>

namespace app {

class MyApp;

// The application's entry point: prepares the platform services, then shows
// the root frame with SplashScreen as its first screen.
QCoro::Task<> main();

// The root frame once main() has placed it (null before).
MyApp* rootFrame();

// The line main() writes to the debug log at every start.
inline constexpr const char* kFcmUnsupportedLine = "[LUMO APP] FCM is not supported on this platform.";

}  // namespace app
