#pragma once
#include <QPointer>
#include <QRect>
#include <QString>

class QEvent;
class QWidget;

namespace platform {

// A position or size in logical pixels (96 per inch at a scale of 1).
struct WindowPoint {
    int x = 0;
    int y = 0;
};
struct WindowSize {
    int width = 0;
    int height = 0;
};

// A window's outer corner and client size.
struct WindowPlace {
    WindowPoint origin;
    WindowSize size;
};

// A window wanted at `origin` (from the corner of `area`) with `size`, kept
// inside `area` (a screen's available area): made smaller where the area is,
// then moved back in where it would run past the area's right or bottom edge.
WindowPlace placeInside(const QRect& area, WindowPoint origin, WindowSize size);

// One top-level window that hosts a single child filling its client area.
//
// The object and its native window are apart, as on the desktops this program
// also runs on: the object is made first, `openWindow` makes the native window
// (a top-level QWidget, hidden until shown), and the native window can go
// before the object (the user closes it) or with it. Every event of the native
// window passes through `handleEvent`, which a derived window overrides and
// ends by calling the base.
//
// Qt's high-DPI scaling places and sizes the window: origin and size are
// logical pixels, and device pixels follow Qt's scale factor and rounding. A
// move to a screen of another density is Qt's to handle.
class PlatformWindow {
public:
    PlatformWindow();
    virtual ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Makes the native window with the title at the origin with the size (the
    // client area), hidden; an earlier native window of this object goes first.
    // True when `windowCreated` accepts the new window.
    bool openWindow(const QString& title, WindowPoint origin, WindowSize size);
    // Runs `windowDestroyed` and destroys the native window, if there is one.
    // With quit-on-destroy set, the event loop then ends with code 0.
    void destroyNativeWindow();
    // Makes `child` the window's only child: re-parented, filling the client
    // area and holding the keyboard focus.
    void attachChild(QWidget* child);
    // When set, the native window's end (closed by the user or destroyed)
    // ends the event loop with code 0, even while another top-level window is
    // open. Off at construction: the loop then goes on without the window.
    void setQuitOnDestroy(bool quit) { quitOnDestroy_ = quit; }
    bool quitOnDestroy() const { return quitOnDestroy_; }
    // Shows the window in its normal state; true when it was visible before.
    bool showNormal();
    // The client area in the window's own logical coordinates (device pixels
    // are these times the window's device pixel ratio); empty without a window.
    QRect clientRectangle() const;

    QWidget* nativeWindow() const { return window_; }
    QWidget* child() const { return child_; }
    // Objects of this class alive in the process.
    static int liveCount();

    // The light or dark title bar belongs to the window manager on this
    // desktop, which follows the user's theme by itself: nothing to do.
    static void applySystemTheme(QWidget*) {}

protected:
    // Every event of the native window, from its making to its end. True when
    // the event was handled. The base: a close ends the native window (and,
    // with quit-on-destroy, the loop); a resize keeps the child filling the
    // client area; an activation gives the child the keyboard focus unless a
    // widget inside it holds the window's focus; everything else goes to the
    // widget's own handling.
    virtual bool handleEvent(QEvent* event);
    // Runs once the native window exists; false makes `openWindow` fail.
    virtual bool windowCreated() { return true; }
    // Runs whenever the native window is ending (also more than once).
    virtual void windowDestroyed() {}

private:
    friend class NativeWindow;
    void endNativeWindow(bool quit);
    void nativeWindowGone();

    bool quitOnDestroy_ = false;
    QPointer<QWidget> window_;
    QPointer<QWidget> child_;
    // A native window whose end is under way: deleted on the next turn of the
    // loop, or with the object when the loop has already ended.
    QPointer<QWidget> retired_;
};

}  // namespace platform
