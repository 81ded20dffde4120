#include "ui/focus_mark.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

#include "shell/theme.h"
#include "ui/busy_action.h"

namespace app::focusmark {

namespace {
const char* const kOwnEnter = "ownEnterKey";
const char* const kOwnMark = "ownFocusMark";

// Remembers the widget a key press was first delivered to: a line edit that
// moves the focus on Enter passes the key on to its parents, and then the
// newly focused button must not take it as its own.
class KeyOrigin : public QObject {
public:
    static KeyOrigin& instance() {
        static auto* origin = [] {
            auto* o = new KeyOrigin;
            o->setParent(qApp);
            qApp->installEventFilter(o);
            return o;
        }();
        return *origin;
    }
    QPointer<QObject> first;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        // The first delivery goes to the focus widget; the later ones to its parents.
        if (ev->type() == QEvent::KeyPress && obj == QApplication::focusWidget()) first = obj;
        return false;
    }
};
}  // namespace

namespace {

// The mark over a focused control that draws none of its own: a child of the
// control as large as it, above its other children, letting the mouse through.
class FocusRing : public QWidget {
public:
    FocusRing() {
        setObjectName(QStringLiteral("FocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRing(p, QRectF(rect()));
    }
};

// A page or a box of the program's own (a screen, a tab's page, a card) as
// against a control: it holds the focus only to read keys for its controls.
bool plainContainer(const QWidget* w) {
    if (w->focusProxy()) return false;
    const QMetaObject* m = w->metaObject();
    while (m && m->className()[0] != 'Q') m = m->superClass();  // the first of Qt's own classes
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || m == &QStackedWidget::staticMetaObject;
}

bool holdsTabStop(const QWidget* w) {
    if (!w) return false;
    for (const QWidget* c : w->findChildren<QWidget*>())
        if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(w)) return true;
    return false;
}

// How far to scroll one way so that the span [lo, hi) of a view `size` long
// stands inside it, `margin` to spare where there is room; a span longer than
// the view shows its start.
int shiftToShow(int lo, int hi, int size, int margin) {
    const int span = hi - lo;
    if (span > size) return lo;
    margin = std::clamp((size - span) / 2, 0, margin);
    if (lo < margin) return lo - margin;
    if (hi > size - margin) return hi - (size - margin);
    return 0;
}

// Scrolls every scroll area that holds `w` until `w` stands in view: the
// innermost first, each outer one to what the inner ones show of it. Of an
// item view, its current row is what must show (the view scrolls to it
// itself), not the whole view.
void bringIntoView(QWidget* w) {
    QRect want = w->rect();  // in w's coordinates
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->currentIndex().isValid()) {
        view->scrollTo(view->currentIndex());
        const QRect cell = view->visualRect(view->currentIndex());
        const QRect row = QRect(0, cell.top(), view->viewport()->width(), cell.height()) & view->viewport()->rect();
        if (!row.isEmpty()) want = QRect(view->viewport()->mapTo(w, row.topLeft()), row.size());
    }
    constexpr int kMargin = 16;
    for (QWidget* p = w->parentWidget(); p && !p->isWindow() && !want.isEmpty(); p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w)) continue;
        QWidget* port = area->viewport();
        const QRect in(w->mapTo(port, want.topLeft()), want.size());
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        across->setValue(across->value() + shiftToShow(in.left(), in.right() + 1, port->width(), kMargin));
        down->setValue(down->value() + shiftToShow(in.top(), in.bottom() + 1, port->height(), kMargin));
        want &= QRect(w->mapFrom(port, QPoint(0, 0)), port->size());  // what this area shows of it
    }
}

// Brings whatever takes the keyboard focus into view in every scroll area
// that holds it, however it got there (Tab, Shift+Tab, Enter moving on, a
// screen's own focus request), again when such an area's view changes size
// (a hint or a button shown below it), and after each key an item view with
// the focus takes (an arrow moves its current row). Not for a click: its target is in
// view already, and scrolling it under the pointer between press and release
// would send the release somewhere else.
class FocusFollower : public QObject {
public:
    static void start() {
        static auto* follower = new FocusFollower;
        (void)follower;
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::KeyPress && obj == QApplication::focusWidget() && qobject_cast<QAbstractItemView*>(obj))
            later();  // once the view has moved its current row
        if (ev->type() == QEvent::Resize && obj->isWidgetType())
            if (auto* area = qobject_cast<QScrollArea*>(obj->parent()); area && area->viewport() == obj) {
                QWidget* focus = QApplication::focusWidget();
                if (focus && area->widget() && area->widget()->isAncestorOf(focus)) later();
            }
        if ((ev->type() == QEvent::Move || ev->type() == QEvent::Resize) && obj->isWidgetType() &&
            movesFocusInPage(static_cast<QWidget*>(obj)))
            later();
        return false;
    }

private:
    FocusFollower() : QObject(qApp) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now) later();
        });
        qApp->installEventFilter(this);
    }
    // Whether `w` moving or changing size moves the focused control inside the
    // page of a scroll area around it: the control itself or a box between it
    // and the page (content shown above it pushes it down). Not the page
    // itself, nor an inner area's page: those move when their area scrolls.
    static bool movesFocusInPage(QWidget* w) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (w != focus && !w->isAncestorOf(focus))) return false;
        for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
            QWidget* port = p->parentWidget();
            auto* area = port ? qobject_cast<QScrollArea*>(port->parentWidget()) : nullptr;
            if (area && area->widget() == p) return p != w;  // w lies inside this page
        }
        return false;
    }
    // After the layouts that the new focus sets off have settled; once for
    // several changes in one turn.
    void later() {
        if (QApplication::mouseButtons() != Qt::NoButton || pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            // Layouts the new focus asked for (a field's caption, a hint) first: they move it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QWidget* now = QApplication::focusWidget();
            // A page holding the focus for its controls' keys shows no mark, and keeps its place.
            if (!now || now->isWindow() || (plainContainer(now) && holdsTabStop(now))) return;
            bringIntoView(now);
        });
    }
    bool pending_ = false;
};

// Puts the one ring on whichever control takes the focus, and takes the Tab
// stop from a scroll area or a page as soon as a control of its own shows
// inside (a page that holds the focus meanwhile gets no ring either).
class RingKeeper : public QObject {
public:
    static void start() {
        static auto* keeper = new RingKeeper;
        (void)keeper;
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        switch (ev->type()) {
            case QEvent::Show:
                if (obj->isWidgetType()) leaveTabToPage(static_cast<QWidget*>(obj));
                break;
            case QEvent::Resize:
                if (obj == target_ && ring_ && ring_->parentWidget() == target_) ring_->setGeometry(target_->rect());
                break;
            case QEvent::ChildAdded:  // a child added later would cover the ring
                if (obj == target_ && ring_)
                    QTimer::singleShot(0, ring_, [ring = ring_] {
                        if (ring) ring->raise();
                    });
                break;
            default: break;
        }
        return false;
    }

private:
    RingKeeper() : QObject(qApp) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        qApp->installEventFilter(this);
        follow(QApplication::focusWidget());
    }

    void follow(QWidget* now) {
        target_ = now;
        if (!now || now->isWindow() || drawsOwnMark(now) || (plainContainer(now) && holdsTabStop(now))) {
            if (ring_) ring_->hide();
            return;
        }
        if (!ring_) ring_ = new FocusRing;  // it goes with the control it stands on, and is made again
        if (ring_->parentWidget() != now) ring_->setParent(now);
        ring_->setGeometry(now->rect());
        ring_->show();
        ring_->raise();
    }

    // A scroll area only scrolls, and a page only holds: once a control Tab
    // reaches shows inside, neither is a stop. The area scrolls to each
    // control the focus enters (and gets the keys they leave); the page keeps
    // the focus a click or the program gives it, for the keys it reads.
    static void leaveTabToPage(QWidget* w) {
        if (!(w->focusPolicy() & Qt::TabFocus)) return;
        for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            if (!(p->focusPolicy() & Qt::TabFocus)) continue;
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                if (area->widget() && area->widget()->isAncestorOf(w)) area->setFocusPolicy(Qt::NoFocus);
            } else if (plainContainer(p)) {
                p->setFocusPolicy(Qt::ClickFocus);
            }
        }
    }

    QPointer<QWidget> target_;
    QPointer<FocusRing> ring_;
};

}  // namespace

void watchKeys() {
    KeyOrigin::instance();
    RingKeeper::start();
    FocusFollower::start();
}

void followFocus() { FocusFollower::start(); }

bool moveFocusWithin(QWidget* box, bool next) {
    QWidget* from = QApplication::focusWidget();
    QWidget* w = from && box->isAncestorOf(from) ? from : box;
    for (QWidget* start = w;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start || w == from) return true;  // round the chain: the focus stays
        if (box->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void ownMark(QWidget* w) { w->setProperty(kOwnMark, true); }

bool drawsOwnMark(const QWidget* w) { return w->property(kOwnMark).toBool(); }

namespace {
// The dark edge outside the mark and the light one inside it (theme::kFocusMarkEdge), each kEdge wide.
const QColor kOuterEdge{0x26, 0x32, 0x38};
constexpr qreal kEdge = 1.0;
}  // namespace

void paint(QPainter& p, const QRectF& r, qreal radius) {
    // Three rings: a dark edge outside, the amber mark, a light edge inside. Whatever the control's
    // colour (white, amber, a dark gradient) one of the edges stands out against it, and the dark one
    // covers a border of the control's own, so an amber border never reads as the mark.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const auto ring = [&](const QColor& colour, qreal width, qreal centre) {
        p.setPen(QPen(colour, width));
        const qreal rr = std::max(0.0, radius - centre + width / 2);
        p.drawRoundedRect(r.adjusted(centre, centre, -centre, -centre), rr, rr);
    };
    ring(kOuterEdge, kEdge, kEdge / 2);
    ring(theme::kFocusMark, kWidth, kEdge + kWidth / 2);
    ring(theme::kFocusMarkEdge, kEdge, kEdge + kWidth + kEdge / 2);
    p.restore();
}

void paintRing(QPainter& p, const QRectF& r) {
    paint(p, r, std::min(8.0, std::min(r.width(), r.height()) / 2.0));
}

QString style(const QString& selector) {
    return selector + theme::css(":focus{border:2px solid @focusMark;}");
}

void keepOwnEnter(QWidget* w) { w->setProperty(kOwnEnter, true); }

bool keepsOwnEnter(const QWidget* w) { return w->property(kOwnEnter).toBool(); }

bool activateFocusedButton(QWidget* frame, QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!button || !frame->isAncestorOf(button) || keepsOwnEnter(button)) return false;
    if (KeyOrigin::instance().first != button) return false;  // the key was meant for another widget
    if (BusyAction::isBusy(button)) return true;              // its request runs: the key is taken, and does nothing
    if (!button->isEnabled() || !button->isVisible()) return false;
    button->click();
    return true;
}

}  // namespace app::focusmark
