#pragma once
#include <QString>
#include <QStringList>

// What the program asks of its process at start, on this desktop.
namespace platform {

// A program started from a terminal already writes to it, and one started
// from the desktop writes to the session's log: there is no console to attach
// or to open.
inline void attachParentConsole() {}

// This desktop has no component object model to start or end for the main
// thread.
inline void initialiseMainThreadApartment() {}
inline void releaseMainThreadApartment() {}

// One command-line argument as text: its bytes read as UTF-8; empty for a
// null argument and for bytes that are not valid UTF-8 (never a text with
// replacement characters in it).
QString argumentText(const char* bytes);

// The arguments after the program name, in their order, each as
// `argumentText` reads it. Read before QApplication takes its own options out
// of argv, so the application gets every argument it was started with.
QStringList commandLineArguments(int argc, const char* const* argv);

// The process's identity on the desktop: the name of its desktop entry
// without ".desktop", which the window system uses to group the program's
// windows and find its icon and name.
void setApplicationIdentity(const QString& id);

}  // namespace platform
