#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "billing/bill_kind.h"
#include "billing/bill_screen_state.h"
#include "billing/bill_action_button.h"
#include "ui/offline_banner.h"
#include "billing/bill_routes.h"
#include "shell/json_text.h"
#include "printing/ui/bill_print_handover.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace app {

class BillActionButton;
class OfflineBanner;
class RowTableView;
class PrinterConfigRepository;
class BillPrintDataService;
struct PrinterConfig;
struct LabelPrintJob;
template <typename T>
class Outcome;

// One cloth line of a bill as the server lists it, kept as the JSON object
// the server sent; the summary reads `bill_item_no`, `cloth_name`,
// `work_type`, `qty`, `rate` and `amount` and shows them as their text.
class BillItem : public RawJson {
public:
    BillItem() = default;
    explicit BillItem(RawJson object) : RawJson(std::move(object)) {}
};

// A finished bill: its lines and the server's totals, the removal of a
// line, the share of the server's bill PDF and the way back to the items.
class BillSummaryScreenState : public BillScreenState {
    Q_OBJECT
public:
    static inline const QString kShopDetailsPath = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");
    static inline const QString kLogoFolder = QStringLiteral("/applications/user_logos/");
    static inline const QString kDeleteSound = QStringLiteral("quenbys_dhwani/delete.wav");
    static inline const QString kPrintingSound = BillPrintHandover::kPrintingSound;
    static inline const QString kFallbackShopName = QStringLiteral("Quenby's Sorvel Mirado");
    static inline const QString kPrintFailedText = BillPrintHandover::kPrintFailedText;

    BillSummaryScreenState(QWidget* screen, BillKind kind, BillSummaryRoute route);
    ~BillSummaryScreenState() override;

    const BillKindInfo& kind() const { return kind_; }
    const BillSummaryRoute& route() const { return route_; }

    // The bill's lines in server order, each the object the server sent.
    QList<BillItem> _billItems;
    // Totals as the server computed them; amounts kept as the decimal text
    // the server wrote, so that rounding works on its digits.
    qint64 _totQty = 0;
    QString _billAmt = QStringLiteral("0"), _gstRate = QStringLiteral("0"), _gstAmt = QStringLiteral("0"),
            _grandAmt = QStringLiteral("0");
    bool _isLoading = true;
    bool _isSharing = false;
    bool _isPrinting = false;  // set and cleared by the print hand-over
    std::optional<QString> _errorMessage;
    bool _showButtons = false;
    QString _shopName;  // "" until the shop's details have arrived
    bool _isOffline() const { return spell_.isOffline; }
    bool _offlineNoticeShown() const { return spell_.offlineNoticeShown; }
    bool _hasError() const { return !_errorMessage.value_or(QString()).trimmed().isEmpty(); }
    // Bumped whenever `_billItems` is replaced or shortened.
    int itemsVersion() const { return itemsVersion_; }
    // The line's removal is under way or being checked.
    bool removing(const QString& lineId) const { return removing_.contains(lineId); }

    // The print hand-over's tools, made with the state.
    PrinterConfigRepository& _printerRepo() { return *printerRepo_; }
    BillPrintDataService& _printDataService() { return *printDataService_; }
    void setPrinting(bool printing);

    // Loaded, not in error and not offline: Share and Print are enabled.
    bool ready() const { return !_isLoading && !_hasError() && !_isOffline(); }
    bool shareEnabled() const { return ready() && !_isSharing; }
    bool printEnabled() const { return ready() && !_isPrinting; }

    // The totals card's texts.
    QString totalQtyText() const;
    QString billAmtText() const;
    QString gstRateText() const;
    QString gstAmtText() const;
    QString grandAmtText() const;

    // Operations.
    void initState();
    QCoro::Task<> fetchBillItems();
    QCoro::Task<> _fetchShopDetails();
    // The removal of a confirmed line: `index` is its row, `lineId` its
    // `bill_item_no`. A line already being removed is not asked for again.
    QCoro::Task<> removeConfirmed(int index, QString lineId);
    QCoro::Task<> shareBill(QString billId, QString billNo);
    // Back to the items of the bill (itemsWanted).
    void _goBackToDetail();

    // The print hand-over.
    // "Print Options": Bill Print, Label Print, Printer Settings.
    void _showPrintOptionsSheet();
    // Prints the bill on the default bill printer; one print at a time.
    // With no bill printer stored it prints nothing and says so
    // (noBillPrinterConfigured).
    QCoro::Task<> _handleBillPrint();
    // Opens the garment label sheet for the bill and waits until it closes.
    QCoro::Task<> _handleLabelPrint();
    // The first stored printer for bills (use bill or both), or none; a
    // failure when the stored printers cannot be read.
    QCoro::Task<Outcome<std::optional<PrinterConfig>>> _loadDefaultPrinter();
    // The job handed to the label sheet.
    LabelPrintJob labelJob() const;
    // The label sheet's message callback: replaces the notice on show with
    // one titled "Success", "Error" or "Info".
    static void _showLabelMessage(QWidget* context, const QString& message, NoticeKind kind);

    // Replaces the label sheet when set (tests see the job handed over).
    using LabelSheetHook = BillPrintHandover::LabelSheetHook;
    static void setLabelSheetForTesting(LabelSheetHook hook);

    static void setShowButtonsDelayForTesting(int ms);
    // Time limit of every request of the screen (0: the usual limits).
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

signals:
    // The way back to the items was asked for.
    void itemsWanted(app::BillRoute route);
    // Bill Print found no bill printer stored.
    void noBillPrinterConfigured();
    // "Printer Settings" was chosen in the print options.
    void printerSettingsWanted();

private:
    void _setError(const QString& text);
    void _clearError();
    void clearBill();
    void dropLine(int index, const QString& lineId);
    FormFields linesFields() const;
    // After a lost answer to a removal: whether the bill's lines, read at
    // `path` with `fields`, no longer hold the line (none when the read got no
    // usable answer). Holds nothing of the screen and shows nothing: it may
    // run after the screen has closed.
    static QCoro::Task<std::optional<bool>> lineGone(QString path, FormFields fields, QString lineId);

    const BillKindInfo& kind_;
    BillSummaryRoute route_;
    int generation_ = 0;
    int itemsVersion_ = 0;
    QSet<QString> removing_;
    std::unique_ptr<PrinterConfigRepository> printerRepo_;
    std::unique_ptr<BillPrintDataService> printDataService_;
};

// The summary screen of one kind, framed by the bill scaffold.
class BillSummaryScreen : public QWidget {
    Q_OBJECT
public:
    BillSummaryScreen(BillKind kind, BillSummaryRoute route, QWidget* parent = nullptr);

    BillSummaryScreenState* state() const { return state_; }
    OfflineBanner* offlineBanner() const { return banner_; }
    QStackedWidget* body() const { return stack_; }
    QWidget* loadingView() const { return loadingView_; }
    QWidget* errorView() const { return errorView_; }
    QWidget* loadedView() const { return loadedView_; }
    QLabel* errorMessage() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QLineEdit* billNoField() const { return billNo_; }
    QLineEdit* billDateField() const { return billDate_; }
    QLineEdit* deliveryDateField() const { return deliveryDate_; }
    QLineEdit* clientNameField() const { return clientName_; }
    // The lines, one row each; the first column's bin asks to remove its line.
    RowTableView* itemsTable() const { return table_; }
    QWidget* emptyNotice() const { return empty_; }
    QLabel* totalQty() const { return totQty_; }
    QLabel* billAmt() const { return billAmt_; }
    QLabel* gstRate() const { return gstRate_; }
    QLabel* gstAmt() const { return gstAmt_; }
    QLabel* grandAmt() const { return grandAmt_; }
    BillActionButton* backButton() const { return back_; }
    BillActionButton* shareButton() const { return share_; }
    BillActionButton* printButton() const { return print_; }
    QWidget* advert() const { return advert_; }

    // A row's delete control: asks "Remove Item", then removes the line.
    QCoro::Task<> removeItem(int index, QString lineId);
    // Print and Ctrl+P: opens the "Print Options" sheet.
    void openPrintOptions();
    // Height of the table's box: the window's height x 0.46, kept within 260..520.
    int _tableBodyHeight() const;
    // "No bill printer configured": Open Settings opens the printer settings;
    // Print stays busy until the user has answered and left them.
    QCoro::Task<> askForBillPrinter();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void render();
    void fillTable();

    BillSummaryScreenState* state_;
    OfflineBanner* banner_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QWidget* loadedView_ = nullptr;
    QWidget* loadedPage_ = nullptr;  // the loaded view's page, given to its scroll area when first shown
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLineEdit* billNo_ = nullptr;
    QLineEdit* billDate_ = nullptr;
    QLineEdit* deliveryDate_ = nullptr;
    QLineEdit* clientName_ = nullptr;
    QWidget* tableBox_ = nullptr;
    RowTableView* table_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* totQty_ = nullptr;
    QLabel* billAmt_ = nullptr;
    QLabel* gstRate_ = nullptr;
    QLabel* gstAmt_ = nullptr;
    QLabel* grandAmt_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    BillActionButton* back_ = nullptr;
    BillActionButton* share_ = nullptr;
    BillActionButton* print_ = nullptr;
    QWidget* advert_ = nullptr;
    int shownItemsVersion_ = -1;
};

// The four kinds' summary screens, by the names the rest of the program
// uses, each opened with its bill's summary route.
class DryCleanBillingSummaryScreen : public BillSummaryScreen {
    Q_OBJECT
public:
    explicit DryCleanBillingSummaryScreen(BillSummaryRoute route, QWidget* parent = nullptr)
        : BillSummaryScreen(BillKind::DryClean, std::move(route), parent) {}
};
class PressBillingSummaryScreen : public BillSummaryScreen {
    Q_OBJECT
public:
    explicit PressBillingSummaryScreen(BillSummaryRoute route, QWidget* parent = nullptr)
        : BillSummaryScreen(BillKind::Press, std::move(route), parent) {}
};
class WashingBillingSummaryScreen : public BillSummaryScreen {
    Q_OBJECT
public:
    explicit WashingBillingSummaryScreen(BillSummaryRoute route, QWidget* parent = nullptr)
        : BillSummaryScreen(BillKind::Washing, std::move(route), parent) {}
};
class OtherBillingSummaryScreen : public BillSummaryScreen {
    Q_OBJECT
public:
    explicit OtherBillingSummaryScreen(BillSummaryRoute route, QWidget* parent = nullptr)
        : BillSummaryScreen(BillKind::Other, std::move(route), parent) {}
};
using DryCleanBillingSummaryScreenState = BillSummaryScreenState;
using PressBillingSummaryScreenState = BillSummaryScreenState;
using WashingBillingSummaryScreenState = BillSummaryScreenState;
using OtherBillingSummaryScreenState = BillSummaryScreenState;

// The named summary screen of a kind; built with its navigator's container as
// `parent`, it is styled once, where it stays (Navigator::container).
BillSummaryScreen* makeBillSummary(BillKind kind, BillSummaryRoute route, QWidget* parent = nullptr);

}  // namespace app
