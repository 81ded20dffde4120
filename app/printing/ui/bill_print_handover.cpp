/*
 * Carries a bill screen's print actions from the options sheet to the finished print.
 * showPrintOptionsSheet() offers three actions that the screen supplies. printBill() finds the
 * bill printer, fetches the bill's data, hands a job to PrintService and reports the outcome as a
 * notice. When it ends with NoBillPrinter, the caller can go on to askForBillPrinter(), which
 * leads to the settings page. A screen can close during any of these waits, so the print works on
 * copies and reaches the screen through a guarded pointer.
 */
#include "printing/ui/bill_print_handover.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "printing/services/bill_print_data_service.h"
#include "printing/services/print_service.h"
#include "printing/services/printer_config_repository.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/platform/platform.h"
#include "shell/routes.h"
#include "ui/dialog_wait.h"
#include "ui/focus_mark.h"
#include "ui/glyph_icons.h"
#include "ui/modal_overlay.h"
#include "shell/theme.h"

namespace app::BillPrintHandover {

namespace {

const QRgb kBrandBlue = theme::kPrimary.rgba();
// Shared by the whole process. While it is empty, showLabelSheet() shows the real sheet.
LabelSheetHook gLabelSheetHook;

// "Print Options": a bottom sheet of three tiles. A tile closes the sheet and
// runs its action right after the tap has been handled; the sheet itself
// keeps nothing.
class PrintOptionsSheet : public ModalOverlay {
public:
    // One tile of the sheet. The name becomes the button's object name, by which it can be looked
    // up; the symbol is drawn as its icon.
    struct Option {
        const char* name;
        QString symbol, title, subtitle;
        std::function<void()> action;
    };

    PrintOptionsSheet(QWidget* anchor, const QList<Option>& options) : ModalOverlay(anchor) {
        setObjectName(QStringLiteral("PrintOptionsSheet"));
        card()->setStyleSheet(QStringLiteral(
            "#OverlayCard{background:white;border-top-left-radius:20px;border-top-right-radius:20px;}"));
        auto* col = new QVBoxLayout(card());
        col->setContentsMargins(16, 10, 16, 18);
        col->setSpacing(8);
        auto* handle = new QFrame(card());
        handle->setFixedSize(44, 5);
        handle->setStyleSheet(theme::css("background:@fieldBorder;border-radius:2px;"));
        col->addWidget(handle, 0, Qt::AlignHCenter);
        auto* top = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("Print Options"), card());
        title->setObjectName(QStringLiteral("PrintOptionsTitle"));
        QFont f = title->font();
        f.setBold(true);
        f.setPixelSize(18);
        title->setFont(f);
        top->addWidget(title, 1);
        auto* close = new QToolButton(card());
        close->setObjectName(QStringLiteral("PrintOptionsClose"));
        close->setText(QStringLiteral("✕"));
        close->setToolTip(QStringLiteral("Close"));
        close->setAutoRaise(true);
        close->setStyleSheet(QStringLiteral("QToolButton{border:2px solid transparent;border-radius:6px;padding:2px;}") +
                             focusmark::style(QStringLiteral("QToolButton")));
        connect(close, &QToolButton::clicked, this, [this] { finish(); });
        top->addWidget(close);
        col->addLayout(top);
        for (const Option& o : options) {
            auto* tile = new QPushButton(card());
            tile->setObjectName(QString::fromLatin1(o.name));
            tile->setCursor(Qt::PointingHandCursor);
            tile->setMinimumHeight(64);
            tile->setStyleSheet(theme::css(
                "QPushButton{background:@optionFill;border:1px solid @cardBorder;border-radius:14px;text-align:left;}") +
                focusmark::style(QStringLiteral("QPushButton")));
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(12, 8, 12, 8);
            row->setSpacing(12);
            auto* icon = glyphLabel(o.symbol, QColor::fromRgba(kBrandBlue), 24, tile);
            row->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* t = new QLabel(o.title, tile);
            t->setObjectName(QStringLiteral("OptionTitle"));
            t->setStyleSheet(theme::css("font-weight:bold;color:@primary;"));
            auto* sub = new QLabel(o.subtitle, tile);
            sub->setObjectName(QStringLiteral("OptionSubtitle"));
            sub->setStyleSheet(theme::css("color:@subtext;"));
            texts->addWidget(t);
            texts->addWidget(sub);
            row->addLayout(texts, 1);
            auto* chevron = new QLabel(QStringLiteral("›"), tile);
            chevron->setStyleSheet(theme::css("font-size:20px;color:@chevron;"));
            row->addWidget(chevron);
            // Mouse events pass through the labels, so a press on the icon or the text reaches the
            // button underneath as well.
            for (QLabel* l : {icon, t, sub, chevron}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The click comes long after the constructor has returned, so the handler keeps its
            // own copy instead of a reference into the options list.
            const std::function<void()> action = o.action;
            connect(tile, &QPushButton::clicked, this, [this, action] {
                // A further click on a sheet that has already closed must not run the action a
                // second time.
                if (isClosed()) return;
                finish();
                // The call is queued on the application object, not on the sheet, so the action
                // still runs if the sheet is destroyed first. The zero delay lets the click
                // handler return before the action opens anything of its own.
                QTimer::singleShot(0, qApp, action);
            });
            if (!first_) first_ = tile;
            col->addWidget(tile);
        }
    }

protected:
    // With an empty option list there is no tile to focus, and the card takes the focus instead.
    QWidget* initialFocus() const override { return first_ ? first_ : card(); }
    QRect cardGeometry(const QRect& area) const override {
        // The card is centred, at most 720 pixels wide, and sits on the bottom edge of the area
        // with at least 24 pixels free above it. In an area of 1000 by 600 at the origin, a card
        // that wants a height of 300 gets x 140, y 300, width 720 and height 300.
        const int w = qMin(area.width(), 720);
        const int h = qMin(card()->sizeHint().height(), area.height() - 24);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height. The
        // added 1 makes the card end exactly at the area's edge.
        return {area.left() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h};
    }

private:
    // Stays null until the constructor has made a tile; initialFocus() relies on that.
    QPushButton* first_ = nullptr;
};

// "No bill printer configured": Cancel answers no, Open Settings yes; any
// other way out answers nothing.
class NoBillPrinterDialog : public ModalOverlay {
public:
    explicit NoBillPrinterDialog(QWidget* anchor) : ModalOverlay(anchor) {
        setObjectName(QStringLiteral("NoBillPrinterDialog"));
        auto* col = new QVBoxLayout(card());
        col->setContentsMargins(24, 20, 24, 14);
        col->setSpacing(12);
        auto* title = new QLabel(QStringLiteral("No bill printer configured"), card());
        QFont f = title->font();
        f.setBold(true);
        f.setPixelSize(18);
        title->setFont(f);
        col->addWidget(title);
        auto* text = new QLabel(QStringLiteral("Please configure a bill printer in Printer Settings."), card());
        text->setWordWrap(true);
        col->addWidget(text);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), card());
        cancel->setObjectName(QStringLiteral("NoPrinterCancel"));
        cancel->setFlat(true);
        cancel->setStyleSheet(theme::css("QPushButton{color:@primary;font-weight:bold;padding:6px 14px;}"));
        open_ = new QPushButton(QStringLiteral("Open Settings"), card());
        open_->setObjectName(QStringLiteral("NoPrinterOpenSettings"));
        open_->setStyleSheet(theme::css(
            "QPushButton{background:@primary;color:white;font-weight:bold;border-radius:10px;padding:6px 14px;}"));
        row->addWidget(cancel);
        row->addWidget(open_);
        col->addLayout(row);
        // Both buttons close with a bool, which is how askForBillPrinter() tells an answer from a
        // dialog that was merely dismissed.
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        connect(open_, &QPushButton::clicked, this, [this] { finish(true); });
    }

protected:
    // The focus starts on Open Settings, the way forward from this question, and not on Cancel.
    QWidget* initialFocus() const override { return open_; }

private:
    QPushButton* open_;
};

}  // namespace

// Opens the printer settings as a new page and waits until the user leaves it.
QCoro::Task<> openPrinterSettings(QWidget* from) {
    Navigator* nav = from ? Navigator::of(from) : nullptr;
    // Without a widget, or without a navigator around it, there is nowhere to push the page, and
    // the task completes at once.
    if (!nav) co_return;
    QWidget* page = makePrinterSettings();
    nav->push(page);
    // Leaving is recognised by the destruction of the page, whichever way it was closed. The
    // pointer must not be used after this wait.
    co_await untilDestroyed(page);
}


// Passing an empty hook brings the real label sheet back.
void setLabelSheetForTesting(LabelSheetHook hook) { gLabelSheetHook = std::move(hook); }

void showPrintOptionsSheet(QWidget* screen, Options options) {
    if (!screen) return;
    // The guard turns null by itself when the screen is destroyed, which a plain pointer captured
    // by the actions would not do.
    QPointer<QWidget> alive(screen);
    // Each action runs only while the screen is still there.
    auto later = [alive](std::function<void()> act) {
        // Both tests happen when the tile's action runs, not when the sheet is built. An option
        // the screen left unset therefore gives a tile that closes the sheet and does nothing
        // more.
        return [alive, act] {
            if (alive && act) act();
        };
    };
    const QList<PrintOptionsSheet::Option> tiles{
        {"PrintOptionBill", QStringLiteral("🧾"), QStringLiteral("Bill Print"), QStringLiteral("Print bill to configured printer"),
         later(options.billPrint)},
        {"PrintOptionLabel", QStringLiteral("▣"), QStringLiteral("Label Print"), QStringLiteral("Print garment labels / tags"),
         later(options.labelPrint)},
        {"PrintOptionSettings", QStringLiteral("🖨"), QStringLiteral("Printer Settings"),
         QStringLiteral("Configure / change bill & label printers"), later(options.printerSettings)},
    };
    auto* sheet = new PrintOptionsSheet(screen, tiles);
    QObject::connect(screen, &QObject::destroyed, sheet, &QObject::deleteLater);  // goes with its screen
    sheet->open();
}

QCoro::Task<Outcome<std::optional<PrinterConfig>>> loadDefaultPrinter(const PrinterConfigRepository& stored) {
    using Result = Outcome<std::optional<PrinterConfig>>;
    PrinterConfigRepository repo = stored;  // holds no state; a copy outlives a closed screen
    // A wait may follow from here on, so the caller's reference is not used below.
    const Outcome<QList<PrinterConfig>> all = co_await repo.loadAll();
    if (!all) co_return Result::failure(all.error());
    // The first match in stored order wins. With printers for label, both and bill in that order,
    // the second one is returned, although the third is for bills alone.
    for (const PrinterConfig& p : all.value())
        if (p.type == PrinterType::bill || p.type == PrinterType::both) co_return Result::success(p);
    // Finding none is a success without a value, which lets the caller tell a missing printer from
    // a list that cannot be read.
    co_return Result::success(std::nullopt);
}

QCoro::Task<BillPrintEnd> printBill(QPointer<QWidget> screen, const PrinterConfigRepository& repo,
                                   const BillPrintDataService& dataService, Settings settings) {
    // The capture refers to the parameter kept in the coroutine's frame, so each call sees whether
    // the screen is still there at that moment. Once it is gone, notices are dropped silently.
    auto notice = [&screen](const QString& text, NoticeKind kind) {
        if (screen) showCustomSnackBar(screen, text, kind);
    };
    // The service is a value object: a copy keeps working if the screen closes meanwhile.
    BillPrintDataService service = dataService;
    try {
        // loadDefaultPrinter() copies the repository before it waits, so handing the reference on
        // is enough here.
        const auto printer = co_await loadDefaultPrinter(repo);
        // There are two levels to test: the outcome says whether the stored list could be read,
        // and the optional inside it says whether a bill printer was found.
        if (!printer) {
            qDebug().noquote() << "Stored printers unreadable:" << printer.error();
            notice(kPrintFailedText, NoticeKind::failure);
            co_return BillPrintEnd::Done;
        }
        // Returned without a notice, because the caller is expected to follow this end with a
        // question of its own.
        if (!printer.value()) co_return BillPrintEnd::NoBillPrinter;
        const Outcome<BillPrintData> data = co_await service.fetchBillPrintData(settings.billId, settings.billNo,
                                                                                settings.billType, settings.branchCode);
        if (!data) {
            // The log gets at most the first 200 characters, so a long failure text does not flood
            // it.
            qDebug().noquote() << "Bill print data:" << data.error().left(200);
            notice(settings.dataFailureText ? settings.dataFailureText(data.error()) : kPrintFailedText, NoticeKind::failure);
            co_return BillPrintEnd::Done;
        }
        PrintJob job;
        job.type = PrintJobType::bill;
        job.data = data.value();
        // The dereference relies on the return above for an empty optional.
        job.printerConfig = *printer.value();
        const Outcome<void> result = co_await PrintService::instance().print(std::move(job));
        // Leaving here skips the notice and also the sound, which does not look at the screen
        // itself.
        if (!screen) co_return BillPrintEnd::Done;  // the print ran to its end; nothing is shown
        if (result.ok()) {
            if (settings.successNotice) notice(QStringLiteral("Bill printed successfully"), NoticeKind::success);
            // The sound is not waited for: a slow or failing player never holds
            // the print's busy state (a sound that cannot play is only logged).
            startDetached(Sounds::play(kPrintingSound));
        } else {
            // A message of nothing but blanks would show as an empty notice, so a fixed text takes
            // its place.
            const QString& message = result.error();
            notice(message.trimmed().isEmpty() ? QStringLiteral("Bill print failed") : message, NoticeKind::failure);
        }
    } catch (const std::exception& e) {
        qDebug() << "Bill print:" << e.what();
        // The exception's own text goes to the log; the user sees the fixed sentence.
        notice(kPrintFailedText, NoticeKind::failure);
    } catch (...) {
        notice(kPrintFailedText, NoticeKind::failure);
    }
    // Done means that no printer question is needed. It also covers prints that failed, so it must
    // not be read as a printed bill.
    co_return BillPrintEnd::Done;
}

// Needs a live `screen`: the dialog is built on it and tied to its destruction.
QCoro::Task<> askForBillPrinter(QWidget* screen) {
    QPointer<QWidget> self(screen);
    auto* dialog = new NoBillPrinterDialog(screen);
    QObject::connect(screen, &QObject::destroyed, dialog, &QObject::deleteLater);  // goes with its screen
    const QVariant answer = co_await showOverlay(dialog);
    // The screen may have gone while the question was open. After this check, a bool that is true
    // opens the settings; Cancel gives false, and any other way out gives no bool at all.
    if (!self) co_return;
    // A printer added there waits for the next Bill Print.
    if (answer.typeId() == QMetaType::Bool && answer.toBool()) co_await openPrinterSettings(self);
}

QCoro::Task<> showLabelSheet(QWidget* screen, LabelPrintJob job, LabelMessageCallback onMessage) {
    if (!screen) co_return;
    // With a hook set, the task completes as soon as the hook returns, and no sheet is opened.
    if (gLabelSheetHook) {
        gLabelSheetHook(screen, job, onMessage);
        co_return;
    }
    // The job and the callback are moved on, since nothing here needs them after the sheet has
    // taken over.
    co_await LabelPrintSheet::show(screen, std::move(job), std::move(onMessage));
}

}  // namespace app::BillPrintHandover
