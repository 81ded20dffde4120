#pragma once
#include <QList>
#include <QRgb>
#include <QScrollArea>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "tracking/detail_kit.h"
#include "ui/area_frame.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

namespace app {

class PrinterConfigRepository;
class BillPrintDataService;
struct LabelPrintJob;

// One bill found through a search: its client, header, timeline, lines and
// totals, its work status moving forward, pieces delivered later, and its
// PDF, share and print. Holds the answer's values; the screen draws them.
class BillingDetailScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLoadPath = QStringLiteral("/applications/varorivova/search/view_all_bill_details_3.php");
    static inline const QString kWorkdonePath = QStringLiteral("/applications/varorivova/search/update_all_bill_status.php");
    static inline const QString kVoidPath = QStringLiteral("/applications/varorivova/search/update_all_bill_status_void.php");
    static inline const QString kDeliveredQtyPath =
        QStringLiteral("/applications/varorivova/payments/update_bill_deliv_qty_pending.php");
    static inline const QString kSharePath = QStringLiteral("/applications/varorivova/search/get_all_bill_share.php");
    static inline const QString kPdfPath = QStringLiteral("/applications/varorivova/printing/get_all_bill_print_pdf.php");
    static inline const QString kFallbackShopName = QStringLiteral("Quenby's Sorvel Mirado");

    struct Args {
        QString userId, branchCode, loginType, userType, billNo, billType;
        std::optional<QString> workStatus, clientName, clientMobile, clientAddress;
    };
    BillingDetailScreenState(QWidget* screen, Args args);
    ~BillingDetailScreenState() override;

    const Args& args() const { return args_; }

    bool _loading = true;
    std::optional<QString> _error;
    bool _busy = false;
    bool _qtyUpdating = false;
    QString _status = QStringLiteral("In Process");
    QList<RawJson> _items;
    std::optional<QString> _billDate, _billTime, _delivDate, _deliveredAt;
    qint64 _totQty = 0, _delivQty = 0;
    // Amounts as the decimal text the server wrote ("0" when unreadable).
    QString _billAmt = QStringLiteral("0"), _totGstRate = QStringLiteral("0"), _totGstAmt = QStringLiteral("0"),
            _grandAmt = QStringLiteral("0");
    std::optional<QString> _shopName;
    std::optional<QString> _clientName, _clientMobile, _clientAddress, _clientPhotoUrl;
    std::optional<QString> _bookingNo, _voidReason;
    bool _showControls = false;
    // Bumped whenever `_items` is replaced.
    int itemsVersion() const { return itemsVersion_; }

    // The status rules applied to this bill.
    bool stepAllowed(const QString& step) const;
    // The header's "Update": a delivered (or "26") bill with pieces pending.
    bool showsQtyUpdate() const;
    qint64 pendingQty() const { return _totQty - _delivQty; }

    void initState();
    QCoro::Task<> _fetchBill();
    // The status requests, after the screen has asked what it needs.
    QCoro::Task<> _markWorkdone();
    QCoro::Task<> _sendVoid(QString reason);
    QCoro::Task<> _updatePendingDeliveredQty(qint64 quantity);

    QCoro::Task<> shareBill();
    QCoro::Task<> pdfBillPrint();
    // "Print Options" and its three tiles.
    void _showPrintOptionsSheet();
    QCoro::Task<> _handleBillPrint();
    QCoro::Task<> _handleLabelPrint();
    LabelPrintJob labelJob() const;
    static QString _billTypeForPrint(const QString& billType);
    static QString _sanitizeFileName(const QString& text);
    QString pdfFileName() const;

    // Contact actions.
    QCoro::Task<> _callNumber(QString number);
    QCoro::Task<> _openWhatsApp(QString number);
    QCoro::Task<> _openMapNavigation(QString address);

    static qint64 _safeInt(const RawJson& value);
    static QString _formatDate(const std::optional<QString>& text);
    static QString _normalizeType(const QString& billType);
    static QRgb _billTypeIconColor(const QString& billType);

    static void setShowControlsDelayForTesting(int ms);
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);
    // The clock of the quantity dialog's warning throttle (milliseconds).
    static void setClockForTesting(std::function<qint64()> clock);

signals:
    void changed();
    void noBillPrinterConfigured();
    void printerSettingsWanted();

private:
    void notice(const QString& text, NoticeKind kind);
    void plainNotice(const QString& text, NoticeKind kind);
    QCoro::Task<> sendStatus(QString path, QString newStatus, std::optional<QString> reason);
    // What every write of this screen changes: the bill, by its full number.
    QString billTarget() const;
    // The fields that read this bill.
    FormFields readFields() const;

    QPointer<QWidget> screen_;
    Args args_;
    int generation_ = 0;
    int itemsVersion_ = 0;
    std::unique_ptr<PrinterConfigRepository> printerRepo_;
    std::unique_ptr<BillPrintDataService> printDataService_;
};

class BillingDetailScreen : public AreaFrame {
    Q_OBJECT
public:
    BillingDetailScreen(QString userId, QString branchCode, QString loginType, QString userType, QString billNo,
                        QString billType, std::optional<QString> workStatus = std::nullopt,
                        std::optional<QString> clientName = std::nullopt, std::optional<QString> clientMobile = std::nullopt,
                        std::optional<QString> clientAddress = std::nullopt, QWidget* parent = nullptr);

    BillingDetailScreenState* state() const { return state_; }
    QStackedWidget* body() const { return page_.stack; }
    QWidget* loadingView() const { return page_.loadingView; }
    QWidget* errorView() const { return page_.errorView; }
    QWidget* loadedView() const { return page_.loadedView; }
    QLabel* errorText() const { return page_.errorText; }
    QTableWidget* itemsTable() const { return table_; }
    QPushButton* refreshButton() const { return refresh_; }

    // Void: reason, confirmation, request.
    QCoro::Task<> markVoid();
    // The delivered-quantity dialog of the header's "Update".
    QCoro::Task<> openPendingQtyUpdateDialog();
    // Delivered: the payment screen, then the reload.
    QCoro::Task<> goToPayment();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();
    QWidget* buildLoaded();  // the loaded content, built anew
    QWidget* clientCard(QWidget* parent);
    QWidget* headerCard(QWidget* parent);
    QWidget* timeline(QWidget* parent);
    QWidget* itemsCard(QWidget* parent);
    QWidget* controls(QWidget* parent);
    QWidget* statusSection(QWidget* parent);

    BillingDetailScreenState* state_;
    detailkit::DetailPage page_;  // the spinner, failure and loaded views
    QTableWidget* table_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLabel* avatar_ = nullptr;
    int photoAsked_ = 0;
};

}  // namespace app
