#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "tracking/detail_kit.h"
#include "ui/area_frame.h"
#include "shell/theme.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QPushButton;

namespace app {

// One part of the booking answer read as text values: a key that is absent
// or null is not in the record.
using BookingRecord = QHash<QString, QString>;

// One customer booking: the load and its lenient readers, the status rules
// applied to it, the status requests, the booking's bill and the pieces
// handed over after delivery. Holds the answer's parts; the screen draws
// them and asks the user what a step needs.
class BookingDetailScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLoadPath = QStringLiteral("/applications/varorivova/booking/shop_fetch_booking_detail.php");
    static inline const QString kStatusPath = QStringLiteral("/applications/varorivova/booking/shop_update_booking_status.php");
    static inline const QString kBillStatusPath = QStringLiteral("/applications/varorivova/booking/shop_update_bill_status.php");
    static inline const QString kDeliveredQtyPath =
        QStringLiteral("/applications/varorivova/booking/shop_update_delivered_qty.php");
    static inline const QString kBillPath = QStringLiteral("/applications/varorivova/search/view_all_bill_details_3.php");

    struct Args {
        QString userId, branchCode, loginType, userType, bookingNo;
    };
    BookingDetailScreenState(QWidget* screen, Args args);
    const Args& args() const { return args_; }

    bool _loading = true;
    bool _busy = false;
    bool _qtyUpdating = false;
    std::optional<QString> _error;
    std::optional<BookingRecord> _booking;
    QList<BookingRecord> _items;
    std::optional<BookingRecord> _client, _billing;

    // The bill details sheet's values.
    struct BillSheet {
        std::optional<QString> billNo;
        QList<BookingRecord> lines;
        QString billDate, delivDate;
        std::optional<QString> deliveredAt, voidReason;
        qint64 totQty = 0;
        QString billAmt = QStringLiteral("0"), totGstRate = QStringLiteral("0"), totGstAmt = QStringLiteral("0"),
                grandAmt = QStringLiteral("0");
        QString status;
        QRgb color = theme::kMuted.rgba(), background = theme::kGrey200.rgba();
        QString icon = QStringLiteral("?");
    } sheet;

    // ---- Readers ----
    // The body as an object: an array's first object, else an empty one;
    // none when it is no JSON at all.
    static std::optional<RawJson> _decodeAsMap(const QByteArray& body);
    static bool _safeStatusOk(const RawJson& answer);
    static std::optional<BookingRecord> _mapOrFirst(const RawJson& value);
    static QList<BookingRecord> _listOfMaps(const RawJson& value);
    static qint64 _toInt(const std::optional<QString>& value);

    // ---- What the loaded booking says ----
    QString statusText() const;  // as received, "Pending" when absent
    QString statusKey() const { return statusText().toLower().trimmed(); }
    bool _showAcceptReject() const;
    bool _showProgressControls() const;
    bool _isDelivered() const;
    bool _isRejected() const;
    bool _isVoided() const;
    bool _billingYes() const;
    std::optional<QString> _billNo() const;
    std::optional<QString> _billId() const;
    QString _detectServiceType() const;
    QString _billTypeLabel() const;
    // The label the View control and the bill sheet use.
    QString billKindLabel() const;
    QStringList _candidateBillTypesForApi() const;
    std::optional<QString> _firstAvailableClientMobileRaw() const;
    static std::optional<QString> _normalizeMobileDigits(const std::optional<QString>& text);
    std::optional<QString> clientMobileDigits() const { return _normalizeMobileDigits(_firstAvailableClientMobileRaw()); }
    // The reason shown for a void booking, or none.
    std::optional<QString> voidReasonShown() const;
    // The no-bill dialog's proposed quantity (none below 1).
    std::optional<qint64> proposedNoBillQuantity() const;
    // A delivery without a bill: the quantity and payable amount handed on.
    qint64 deliveryQuantity() const;
    double deliveryPayable() const;
    bool itemHasUpdate(const BookingRecord& item) const;

    static QString _normalizeService(const QString& text);
    static QString _normalizeType(const QString& text);
    static QString _normalizeBillTypeLabel(const std::optional<QString>& text);
    static QStringList _variantsForBillType(const QString& label);
    static QRgb _typeColor(const QString& service);
    static QString _serviceIcon(const QString& service);
    static QRgb _bookingWorkStatusColor(const QString& status);
    static double _progressPercent(const QString& status);
    static QString _fmtDate(const std::optional<QString>& text);
    static QString _fmtTime(const std::optional<QString>& text);
    static QString _formatAddress(const std::optional<BookingRecord>& client);
    static QString billStatusLabel(const QString& workStatus);

    // ---- Requests ----
    void initState();
    QCoro::Task<> _fetchBooking();
    QCoro::Task<> _updateStatus(QString action);
    struct Progress {
        std::optional<QString> voidReason;
        bool force = false;  // the caller holds `_busy` for its whole step
        bool noBill = false;
        std::optional<double> payableAmount;
        std::optional<qint64> quantity;
    };
    // True when the server took the new status.
    QCoro::Task<bool> _updateProgressStatus(QString newStatus, std::optional<QString> clientMobile, Progress extra);
    QCoro::Task<bool> _updateBillStatus(QString billId, QString newStatus, std::optional<QString> voidReason);
    // Workdone and Void after their dialogs: the bill first, then the booking.
    QCoro::Task<> _handleWorkdoneTap();
    QCoro::Task<> runVoid(QString reason);
    // The bill sheet's look-up: none on success, else the text to show.
    QCoro::Task<std::optional<QString>> _fetchBill();
    QCoro::Task<> _updatePendingDeliveredQtyForItem(qint64 quantity, QString bookingId, QString serviceType);

    // Contact actions.
    QCoro::Task<> _callNumber(QString number);
    QCoro::Task<> _openWhatsApp(QString number);
    QCoro::Task<> _openMapNavigation(QString address);

    void notice(const QString& text, NoticeKind kind);
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

signals:
    void changed();

private:
    QCoro::Task<std::optional<bool>> tryFetchBillOnce(QString billNo, QString variant, std::optional<QString>& failure);
    // The fields that read this booking.
    FormFields readFields() const;
    // What the booking's own writes change: the booking.
    QString bookingTarget() const;
    // What a write to the booking's bill changes: that bill, by its full number.
    QString billTarget() const;
    // The pieces of all items handed over, as last loaded.
    qint64 deliveredPieces() const;
    // The last status step was sent and its outcome is still unsettled (not saved or unknown).
    bool stepUnsettled_ = false;

    QPointer<QWidget> screen_;
    Args args_;
    int generation_ = 0;
};

// One customer booking, opened from the notification list or the booking
// search: client, booking card, items, and the controls that move it on.
// Leaving hands true back to the opener.
class BookingDetailScreen : public AreaFrame {
    Q_OBJECT
public:
    BookingDetailScreen(QString userId, QString branchCode, QString loginType, QString userType, QString bookingNo,
                        QWidget* parent = nullptr);

    const QString& bookingNo() const { return state_->args().bookingNo; }
    BookingDetailScreenState* state() const { return state_; }
    QWidget* loadingView() const { return page_.loadingView; }
    QWidget* errorView() const { return page_.errorView; }
    QWidget* loadedView() const;
    QLabel* errorText() const { return page_.errorText; }
    QPushButton* refreshButton() const { return refresh_; }

    // The controls' actions with what they ask first.
    QCoro::Task<> handleInProcessTap();
    QCoro::Task<> handleVoidTap();
    QCoro::Task<> handleDeliveredTap();
    QCoro::Task<> openBillDetailsSheet();
    QCoro::Task<> openPendingQtyUpdateDialogForItem(BookingRecord item);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();
    QWidget* buildLoaded();  // the loaded content, built anew
    QWidget* clientCard(QWidget* parent);
    QWidget* bookingCard(QWidget* parent);
    QWidget* itemsSection(QWidget* parent);
    QWidget* controls(QWidget* parent);
    QCoro::Task<> navigateToBilling();
    QCoro::Task<> showNoBillDialogAndSave();

    BookingDetailScreenState* state_;
    detailkit::DetailPage page_;  // the spinner, failure and loaded views
    QPushButton* refresh_ = nullptr;
};

}  // namespace app
