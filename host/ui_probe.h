#pragma once
#include <QObject>

class QLocalServer;

// A read-only window onto the program's screens for the road test, which
// drives the real program with X key and mouse events: when the environment
// variable PELLOMAR_UI_PROBE names a Unix socket path, each connection to it
// gets one JSON document describing the visible widgets of the top-level
// windows (class, objectName, accessibleName, text, global geometry, enabled,
// focus) and the active window's title; a field that hides what is typed (a
// password) gives only whether it holds anything. Without the variable nothing
// listens.
class UiProbe : public QObject {
    Q_OBJECT
public:
    // Starts listening when the environment asks for it; null otherwise.
    static UiProbe* startFromEnvironment(QObject* parent);

private:
    explicit UiProbe(QObject* parent);
    void answer();
    QLocalServer* server_;
};
