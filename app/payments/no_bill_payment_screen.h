#pragma once
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "payments/payment_split.h"
#include "ui/area_frame.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace app {

// A booking without a bill, delivered with its payment: the booking loaded
// with the client's dues and advance (the server's, shown read-only), the
// delivered quantity, the payment split of the no-bill variant, the checks
// in order and the delivery. Only a delivery the server accepts ends with the
// result map; the screen then closes with it.
class NoBillPaymentScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLoadPath = QStringLiteral("/applications/varorivova/booking/view_booking_detail.php");
    static inline const QString kDeliverPath = QStringLiteral("/applications/varorivova/booking/mark_delivered.php");
    static inline const QString kSelectMop = QStringLiteral("Select MOP");

    struct Args {
        QString bookingNo, userId, branchCode, loginType;
        int quantity = 0;
        double payable = 0;
    };
    NoBillPaymentScreenState(QWidget* screen, Args args);

    const Args args;
    PaymentSplit split;
    QString qtyText;  // "Enter delivered quantity" as it stands
    qint64 totalQuantity = 0;
    QString shownBookingNo, pickupDate, status;  // status in lower case
    bool loading = false, statusShown = false, saving = false;
    QString errorText;

    bool loaded() const { return split.loaded; }
    QString modeText() const { return split.mode.value_or(kSelectMop); }
    bool isFromAdvance() const { return split.mode == PaymentMode::kFromAdvance; }
    bool isUnpaid() const { return split.mode == PaymentMode::kUnpaid; }
    // "delivered", "void" or "26".
    bool isDeliveredOrVoid() const;
    // Not while a delivery runs, nor in "From Advance" without an advance.
    bool deliverEnabled() const;

    // The booking, again on "Retry" and Ctrl+O; an older load's answer that
    // arrives after a newer load started is dropped.
    QCoro::Task<> fetchBillDetails();
    // The checks in order, then the delivery; nothing while one runs.
    QCoro::Task<> deliverNoBill();
    // The delivered quantity typed: bounded by the total quantity.
    void validateDeliveredQty(const QString& text);
    // An amount field edited by the user, then the split.
    void amountEdited(QString PaymentSplit::*field, const QString& text);
    // The mode sheet's answer.
    void choose(const std::optional<QString>& picked);

    static QString amountText(double value);  // constructor's payable: two decimals, or empty

    static void setRequestLimitForTesting(std::optional<std::chrono::milliseconds> limit);

signals:
    void changed();
    void amountsChanged();
    // The field to write back after the quantity check put the total there.
    void quantityReset();
    void focusWanted(app::PaymentFocus focus);
    void delivered(QVariantMap result);

private:
    void notice(const QString& text, NoticeKind kind);
    void notices(const QList<PaymentNotice>& list);
    void snack(const QString& text, bool red);
    // After a lost answer: whether the booking, loaded again, reads delivered by `userId` (the
    // history of its status changes around `around` names the user); none without a usable answer.
    // Holds nothing of the screen: it may run after the screen has closed.
    static QCoro::Task<WriteCheck::Seen> deliveredBy(QString branch, QString bookingNo, QString userId, QDate around);

    QPointer<QWidget> screen_;
    int generation_ = 0;
};

class NoBillPaymentScreen : public AreaFrame {
    Q_OBJECT
public:
    NoBillPaymentScreen(QString bookingNo, QString userId, QString branchCode, QString loginType, int quantity,
                        double payable, QWidget* parent = nullptr);

    const QString& bookingNo() const { return state_->args.bookingNo; }
    int quantity() const { return state_->args.quantity; }
    double payable() const { return state_->args.payable; }
    NoBillPaymentScreenState* state() const { return state_; }

    enum class Amount { Payable, Pending, Advance, FinalPayable, CurrentPaid };
    QLineEdit* amountField(Amount a) const;
    QLineEdit* quantityField() const { return qty_; }
    QPushButton* modeButton() const { return mode_; }
    QPushButton* deliverButton() const { return deliver_; }
    QPushButton* retryButton() const { return retry_; }
    // "Final Payable", "Paid", "Current Pending", "Current Advance" as shown.
    QStringList summary() const;

    // The focus-in selection waits this long (ms).
    static void setSelectDelayForTesting(int ms);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void render();
    void syncAmounts();
    void moveFocus(PaymentFocus focus);
    QCoro::Task<> openModeSheet();
    QCoro::Task<> reloadThenFocusPaid();

    NoBillPaymentScreenState* state_;
    QBoxLayout* columns_ = nullptr;
    QWidget* left_ = nullptr;
    QWidget* right_ = nullptr;
    QList<QWidget*> formParts_;
    QWidget* loadingCard_ = nullptr;
    QWidget* errorCard_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* pickup_ = nullptr;
    QLabel* chip_ = nullptr;
    QLineEdit* qty_ = nullptr;
    QList<QLineEdit*> amounts_;
    QList<QLabel*> tiles_;
    QPushButton* mode_ = nullptr;
    QPushButton* deliver_ = nullptr;
    bool syncing_ = false;
    bool sheetOpen_ = false;
    bool chipWasShown_ = false;
    int focusMoves_ = 0;
};

}  // namespace app
