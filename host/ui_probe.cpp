#include "ui_probe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <optional>

namespace {

QJsonArray rectJson(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QRect globalRect(const QWidget* w, const QRect& local) { return QRect(w->mapToGlobal(local.topLeft()), local.size()); }

// The cells of an item view that lie in its viewport, with their text.
QJsonArray viewCells(const QAbstractItemView* view) {
    QJsonArray cells;
    const QAbstractItemModel* model = view->model();
    if (!model) return cells;
    const QRect port = view->viewport()->rect();
    const int rows = std::min(model->rowCount(view->rootIndex()), 400);
    const int cols = std::min(model->columnCount(view->rootIndex()), 16);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QModelIndex i = model->index(r, c, view->rootIndex());
            const QRect cell = view->visualRect(i).intersected(port);
            if (cell.isEmpty()) continue;
            cells.append(QJsonObject{{"row", r},
                                     {"col", c},
                                     {"text", i.data(Qt::DisplayRole).toString()},
                                     {"enabled", bool(i.flags() & Qt::ItemIsEnabled)},
                                     {"selected", view->selectionModel() && view->selectionModel()->isSelected(i)},
                                     {"current", view->currentIndex() == i},
                                     {"rect", rectJson(globalRect(view->viewport(), cell))}});
        }
    return cells;
}

// A point of `shown` (global) where a click reaches `w` or one of its
// children, not a notice or an overlay above it: the centre if it can.
std::optional<QPoint> hitPoint(const QWidget* w, const QRect& shown) {
    if (shown.isEmpty()) return std::nullopt;
    static const double kSpots[][2] = {{.5, .5}, {.25, .5}, {.75, .5}, {.5, .25}, {.5, .75},
                                       {.1, .5}, {.9, .5}, {.25, .25}, {.75, .75}, {.25, .75}, {.75, .25}};
    for (const auto& f : kSpots) {
        const QPoint p(shown.x() + int(shown.width() * f[0]), shown.y() + int(shown.height() * f[1]));
        const QWidget* top = QApplication::widgetAt(p);
        if (top && (top == w || w->isAncestorOf(top))) return p;
    }
    return std::nullopt;
}

void describe(const QWidget* w, int parent, QJsonArray& out) {
    QJsonObject o{{"class", QString::fromLatin1(w->metaObject()->className())},
                  {"name", w->objectName()},
                  {"parent", parent},
                  {"rect", rectJson(globalRect(w, w->rect()))},
                  {"enabled", w->isEnabled()},
                  {"focus", w->hasFocus()},
                  // Which widget this is, to tell a screen's control from the same one of the next screen.
                  {"id", QString::number(quintptr(w), 16)}};
    if (!w->accessibleName().isEmpty()) o.insert("accessible", w->accessibleName());
    // A widget Tab can reach (what a walk of the keys expects to meet).
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) o.insert("tabStop", true);
    // The part inside every ancestor: what scrolling or clipping leaves on screen.
    QRect shown = globalRect(w, w->rect());
    for (const QWidget* p = w->parentWidget(); p && !shown.isEmpty(); p = p->isWindow() ? nullptr : p->parentWidget())
        shown &= globalRect(p, p->rect());
    o.insert("shown", rectJson(shown.isEmpty() ? QRect() : shown));
    if (const auto at = hitPoint(w, shown)) o.insert("hit", QJsonArray{at->x(), at->y()});
    if (auto* l = qobject_cast<const QLabel*>(w)) o.insert("text", l->text());
    else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        o.insert("text", b->text());
        if (b->isCheckable()) o.insert("checked", b->isChecked());
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        // A field that hides what is typed keeps it hidden here too: only whether it holds anything.
        if (e->echoMode() == QLineEdit::Normal)
            o.insert("text", e->text());
        else
            o.insert("filled", !e->text().isEmpty());
        o.insert("placeholder", e->placeholderText());
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) o.insert("text", c->currentText());
    else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
        o.insert("text", s->text());
        // Tab moves through a date or time edit's sections before it leaves the edit.
        if (auto* d = qobject_cast<const QDateTimeEdit*>(w)) o.insert("section", d->currentSectionIndex());
    }
    else if (auto* t = qobject_cast<const QTextEdit*>(w)) o.insert("text", t->toPlainText());
    else if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) o.insert("text", p->toPlainText());
    if (auto* v = qobject_cast<const QAbstractItemView*>(w)) o.insert("cells", viewCells(v));
    if (auto* bar = qobject_cast<const QTabBar*>(w)) {
        QJsonArray tabs;
        for (int i = 0; i < bar->count(); ++i)
            tabs.append(QJsonObject{{"text", bar->tabText(i)}, {"rect", rectJson(globalRect(bar, bar->tabRect(i)))}});
        o.insert("tabs", tabs);
    }
    const int self = int(out.size());
    out.append(o);
    for (const QObject* child : w->children())
        if (auto* cw = qobject_cast<const QWidget*>(child); cw && !cw->isWindow() && cw->isVisible())
            describe(cw, self, out);
}

QByteArray snapshot() {
    QJsonArray windows;
    QJsonArray widgets;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        windows.append(QJsonObject{{"title", top->windowTitle()},
                                   {"class", QString::fromLatin1(top->metaObject()->className())},
                                   {"name", top->objectName()},
                                   {"active", top->isActiveWindow()},
                                   {"modal", top->isModal()},
                                   {"wid", QString::number(top->internalWinId())},
                                   {"first", int(widgets.size())}});
        describe(top, -1, widgets);
    }
    const QWidget* active = QApplication::activeWindow();
    const QWidget* focus = QApplication::focusWidget();
    QJsonObject doc{{"activeTitle", active ? active->windowTitle() : QString()},
                    {"focusName", focus ? focus->objectName() : QString()},
                    // Tells two focused widgets of one name apart: a Tab has moved the focus when it changes.
                    {"focusId", focus ? QString::number(quintptr(focus), 16) : QString()},
                    {"windows", windows},
                    {"widgets", widgets}};
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

}  // namespace

UiProbe* UiProbe::startFromEnvironment(QObject* parent) {
    const QString path = qEnvironmentVariable("PELLOMAR_UI_PROBE");
    if (path.isEmpty()) return nullptr;
    auto* probe = new UiProbe(parent);
    QLocalServer::removeServer(path);
    if (!probe->server_->listen(path)) {
        qWarning("UI probe: cannot listen on %s", qPrintable(path));
        delete probe;
        return nullptr;
    }
    return probe;
}

UiProbe::UiProbe(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &UiProbe::answer);
}

void UiProbe::answer() {
    // Each connection gets the screen as it is now, then the end of the stream.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        s->write(snapshot());
        s->disconnectFromServer();
    }
}

// The module's entry (pellomar_ui_probe.so, loaded by startUiProbeFromEnvironment).
extern "C" Q_DECL_EXPORT void pellomar_ui_probe_start(QObject* parent) { UiProbe::startFromEnvironment(parent); }
