/*
 * Lists the stored printers and lets the user add, edit and delete them. The state object holds
 * the list and the loading and busy flags, works through the repository and emits changed(), on
 * which the screen draws itself anew from the state. User actions go the other way: buttons,
 * shortcuts and keys start detached coroutines on the state, which asks the screen for a dialog
 * when it needs a record. After a successful change the list is loaded again, so the rows show
 * what is stored.
 */
#include "printing/ui/printer_settings_screen.h"

#include "engine/await_signal.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include <qcoro/qcorosignal.h>

#include "printing/ui/printer_edit_dialog.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/theme.h"

namespace app {

namespace {

// The values are page positions in the stacked widget, so the constructor must insert the pages in
// this same order.
enum Page { kLoadingPage, kListPage, kErrorPage };

// Small line icons drawn here, so the screen needs no icon theme.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    // The drawing coordinates refer to this 48 by 48 canvas. The rows show the icons at 22 by 22,
    // so the pen width of 4 comes out a little under 2 pixels.
    QPixmap pm(48, 48);
    // A new pixmap has undefined content, so it has to be filled before anything is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::kGraphite, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
    return QIcon(pm);
}

QIcon pencilIcon() {
    return drawnIcon([](QPainter& p) {
        QPainterPath path;
        // The tip is at the lower left, since y grows downwards; the separate line at the end
        // marks off the upper end of the shaft.
        path.moveTo(10, 38);
        path.lineTo(12, 30);
        path.lineTo(32, 10);
        path.lineTo(38, 16);
        path.lineTo(18, 36);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(28, 14, 34, 20);
    });
}

QIcon binIcon() {
    return drawnIcon([](QPainter& p) {
        // From top to bottom: the lid, the handle standing on it, the body, and two ribs inside
        // the body.
        p.drawLine(10, 13, 38, 13);
        p.drawLine(19, 13, 19, 8);
        p.drawLine(19, 8, 29, 8);
        p.drawLine(29, 8, 29, 13);
        p.drawRect(14, 16, 20, 24);
        p.drawLine(21, 21, 21, 35);
        p.drawLine(27, 21, 27, 35);
    });
}

}  // namespace

// ---- state ----

PrinterSettingsScreenState::PrinterSettingsScreenState(PrinterSettingsScreen* screen)
    : QObject(screen), screen_(screen) {}

QCoro::Task<> PrinterSettingsScreenState::_loadPrinters() {
    // The state is a child of the screen and goes with it, possibly during a wait. The coroutines
    // here therefore test such a guard after a co_await before they touch a member again.
    QPointer<PrinterSettingsScreenState> self(this);
    const auto result = co_await repo_.loadAll();
    if (!self) co_return;
    if (result) {
        printers_ = result.value();
        loadError_.clear();
    } else {
        // With the list emptied as well, editRow() and deleteRow() find no row in range while the
        // error page is shown.
        printers_.clear();
        loadError_ = result.error();
    }
    // Cleared before the signal, because render() stays on the loading page as long as the flag is
    // set.
    loading_ = false;
    emit changed();
}

QCoro::Task<> PrinterSettingsScreenState::_openEditDialog(std::optional<PrinterConfig> existing) {
    // One edit or deletion runs at a time, from the opening of the dialog to the end of the
    // reload. This keeps the repository's read-change-write steps from overlapping. A request made
    // meanwhile is dropped, not queued.
    if (busy_ || !screen_) co_return;
    QPointer<PrinterSettingsScreenState> self(this);
    busy_ = true;
    const std::optional<PrinterConfig> record = co_await screen_->askForPrinter(existing);
    if (!self) co_return;
    // No record means that the dialog was cancelled or went away; then nothing is written and just
    // the busy flag is released.
    if (record) {
        const auto saved = co_await repo_.upsert(*record);
        if (!self) co_return;
        if (saved) co_await _loadPrinters();
        if (!self) co_return;
    }
    busy_ = false;
    // _loadPrinters() has already emitted this, but while busy_ was still set, so the cleared flag
    // needs a signal of its own.
    emit changed();
}

QCoro::Task<> PrinterSettingsScreenState::_deletePrinter(PrinterConfig printer) {
    if (busy_) co_return;
    QPointer<PrinterSettingsScreenState> self(this);
    busy_ = true;
    // The printer is the coroutine's own copy, so its id does not depend on the list that the
    // reload replaces.
    const auto removed = co_await repo_.deleteConfig(printer.id);
    if (!self) co_return;
    if (removed) co_await _loadPrinters();
    if (!self) co_return;
    busy_ = false;
    emit changed();
}

// ---- screen ----

PrinterSettingsScreen::PrinterSettingsScreen(QWidget* parent) : QWidget(parent), state_(new PrinterSettingsScreenState(this)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barLayout = new QHBoxLayout(bar);
    back_ = new QToolButton(bar);
    back_->setText(QStringLiteral("←"));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setAutoRaise(true);
    back_->setObjectName(QStringLiteral("PrinterSettingsBack"));
    auto* title = new QLabel(QStringLiteral("Printer Settings"), bar);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    tf.setBold(true);
    title->setFont(tf);
    barLayout->addWidget(back_);
    barLayout->addWidget(title, 1);
    root->addWidget(bar);

    body_ = new QStackedWidget(this);
    auto* loadingPage = new QWidget(body_);
    auto* lp = new QVBoxLayout(loadingPage);
    auto* spinner = new QProgressBar(loadingPage);
    // A range from 0 to 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    lp->addWidget(spinner, 0, Qt::AlignCenter);
    list_ = new QListWidget(body_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    // The filter sees key presses before the list does, which lets eventFilter() give Enter and
    // Delete their meaning here.
    list_->installEventFilter(this);
    error_ = new QLabel(QStringLiteral("The stored printers could not be read."), body_);
    error_->setTextFormat(Qt::PlainText);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    body_->insertWidget(kLoadingPage, loadingPage);
    body_->insertWidget(kListPage, list_);
    body_->insertWidget(kErrorPage, error_);
    root->addWidget(body_, 1);

    // The button belongs to no layout. It floats over the list, and placeAddButton() has to
    // position it.
    add_ = new QToolButton(this);
    add_->setText(QStringLiteral("+"));
    add_->setToolTip(QStringLiteral("Add Printer (Ctrl+N)"));
    add_->setAccessibleName(QStringLiteral("Add Printer"));
    add_->setObjectName(QStringLiteral("AddPrinterButton"));
    add_->setFixedSize(56, 56);
    add_->raise();

    connect(back_, &QToolButton::clicked, this, [this] {
        // A screen shown outside a navigator has nothing to go back to, and the button then does
        // nothing.
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
    connect(add_, &QToolButton::clicked, this, [this] { startDetached(state_->_openEditDialog()); });
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::New), QKeySequence(Qt::Key_Insert)}) {
        auto* sc = new QShortcut(keys, this);
        // The keys work just while the focus is in this screen, so they do not fire from other
        // pages in the same window.
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, add_, &QToolButton::click);
    }
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { editRow(list_->row(item)); });
    connect(state_, &PrinterSettingsScreenState::changed, this, &PrinterSettingsScreen::render);
    // Called once directly, so the right page is chosen before the first changed() arrives.
    render();
}

void PrinterSettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeAddButton();
    // A show event comes again whenever the screen is shown anew, for example after being covered
    // by another page; the flag limits the load to the first one.
    if (!loaded_) {
        loaded_ = true;
        startDetached(state_->_loadPrinters());
    }
}

void PrinterSettingsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAddButton();
}

void PrinterSettingsScreen::placeAddButton() {
    // Keeps 24 pixels to the right and bottom edges. On a screen of 400 by 600, the button of 56
    // by 56 is placed at 320, 520.
    add_->move(width() - add_->width() - 24, height() - add_->height() - 24);
    add_->raise();
}

// value() gives null for a row that does not exist, where at() would not allow such an index.
QToolButton* PrinterSettingsScreen::editButton(int row) const { return editButtons_.value(row); }
QToolButton* PrinterSettingsScreen::deleteButton(int row) const { return deleteButtons_.value(row); }

void PrinterSettingsScreen::render() {
    if (state_->loading()) {
        body_->setCurrentIndex(kLoadingPage);
        return;
    }
    // An empty error text stands for a successful load, so a failure has to carry some text to be
    // shown.
    if (!state_->loadError().isEmpty()) {
        body_->setCurrentIndex(kErrorPage);
        return;
    }
    body_->setCurrentIndex(kListPage);
    // Read before the list is cleared, as clearing loses the current row. No selection, -1, counts
    // as row 0.
    const int keep = std::max(0, list_->currentRow());
    list_->clear();
    // Clearing the list discards the row widgets with the buttons in them, so the pointers kept to
    // those buttons must go too.
    editButtons_.clear();
    deleteButtons_.clear();
    const QIcon pencil = pencilIcon();
    const QIcon bin = binIcon();
    for (const PrinterConfig& p : state_->printers()) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 6, 8, 6);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(p.name, row);
        // Names are free text. As plain text, a name like <b>Bar</b> appears as typed instead of
        // being read as markup.
        name->setTextFormat(Qt::PlainText);
        QFont nf = name->font();
        nf.setBold(true);
        name->setFont(nf);
        auto* sub = new QLabel(PrinterTypeX::name(p.type) + QStringLiteral(" | ") + ConnectionTypeX::name(p.connectionType), row);
        sub->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        auto* edit = new QToolButton(row);
        edit->setIcon(pencil);
        edit->setToolTip(QStringLiteral("Edit"));
        edit->setAccessibleName(QStringLiteral("Edit ") + p.name);
        auto* del = new QToolButton(row);
        del->setIcon(bin);
        del->setToolTip(QStringLiteral("Delete"));
        del->setAccessibleName(QStringLiteral("Delete ") + p.name);
        for (QToolButton* b : {edit, del}) {
            b->setAutoRaise(true);
            b->setIconSize(QSize(22, 22));
            h->addWidget(b);
        }
        // The size before the button is appended is this row's number. The captured index stays
        // right because a change rebuilds the rows from scratch.
        const int index = editButtons_.size();
        connect(edit, &QToolButton::clicked, this, [this, index] { editRow(index); });
        connect(del, &QToolButton::clicked, this, [this, index] { deleteRow(index); });
        editButtons_ << edit;
        deleteButtons_ << del;
        auto* item = new QListWidgetItem(list_);
        // The list does not take the height from the row widget by itself; without the hint the
        // row could be cut off.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
    // After the last of five rows, index 4, is deleted, four remain and the smaller of 4 and 3
    // selects the new last row.
    if (list_->count() > 0) list_->setCurrentRow(std::min(keep, list_->count() - 1));
    placeAddButton();
}

void PrinterSettingsScreen::editRow(int row) {
    // The current row is -1 when the list is empty, and the keys pass it on unchecked.
    if (row < 0 || row >= state_->printers().size()) return;
    startDetached(state_->_openEditDialog(state_->printers().at(row)));
}

void PrinterSettingsScreen::deleteRow(int row) {
    if (row < 0 || row >= state_->printers().size()) return;
    startDetached(state_->_deletePrinter(state_->printers().at(row)));
}

bool PrinterSettingsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad carries the keypad modifier, so that one is let through.
        // Combinations with Ctrl, Shift or Alt go on to the list.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            // Returning true ends the event here, so the list does not act on the same key as
            // well.
            case Qt::Key_Enter: editRow(list_->currentRow()); return true;
            case Qt::Key_Delete: deleteRow(list_->currentRow()); return true;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<PrinterConfig>> PrinterSettingsScreen::askForPrinter(std::optional<PrinterConfig> existing) {
    QPointer<PrinterSettingsScreen> self(this);
    // The dialog is a child of the screen and is destroyed with it; the guarded pointer then turns
    // null.
    QPointer<PrinterEditDialog> dialog = new PrinterEditDialog(existing, this);
    dialog_ = dialog;
    // open() returns at once, and the answer comes later through the finished signal, so the event
    // loop is not blocked.
    dialog->open();
    // The wait also ends when the screen, and with it the dialog, is closed.
    const bool answered = co_await engine::nextSignal(dialog.data(), &QDialog::finished);
    // The dialog is a window of its own: the screen's window takes the keyboard
    // back, also where no window manager hands the activation back.
    if (self) window()->activateWindow();
    // Each of these cases means there is no answer to read, and after a lost screen no member may
    // be touched.
    if (!answered || !self || !dialog) co_return std::nullopt;
    const int code = dialog->result();
    std::optional<PrinterConfig> record;
    // A finished dialog is merely hidden, so its fields can still be read. It is released
    // afterwards, or it would stay as a child until the screen closes.
    if (code == QDialog::Accepted) record = dialog->config();
    dialog->deleteLater();
    // With the focus back on the list, Enter and Delete act on the current row again.
    list_->setFocus();
    co_return record;
}

}  // namespace app
