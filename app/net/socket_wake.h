#pragma once
#include <QObject>

namespace app {

// One signal that several socket signals feed, so a coroutine can wait for
// "something happened" with one time limit.
class SocketWake : public QObject {
    Q_OBJECT
signals:
    void woke();
};

}  // namespace app
