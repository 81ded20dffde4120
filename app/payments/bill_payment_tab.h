#pragma once
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "payments/bill_payment_form.h"
#include "payments/payment_split.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QBoxLayout;
class QStackedWidget;

namespace app {

// The counter at which a bill's clothes go back: the bill kind and serial
// of this fiscal year, the bill loaded with the client's dues and advance,
// the payment split, the delivery with its payment, and the bill's PDF.
// The delivery, print and share act on the bill as it was loaded: changing
// the kind or the serial afterwards clears the loaded bill, and an answer to
// an older look-up is dropped.
class BillPaymentTabState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLookupPath = QStringLiteral("/applications/varorivova/payments/view_all_bill_details.php");
    static inline const QString kDeliverPath = QStringLiteral("/applications/varorivova/payments/bill_delivered_vadoz.php");
    static inline const QString kPrintPath = QStringLiteral("/applications/varorivova/search/get_all_bill_print.php");
    static inline const QString kSharePath = QStringLiteral("/applications/varorivova/search/get_all_bill_share.php");
    static inline const QStringList kBillTypes{QStringLiteral("Washing"), QStringLiteral("Dry Clean"), QStringLiteral("Press"),
                                               QStringLiteral("Other")};

    BillPaymentTabState(QWidget* screen, QString userId, QString branchCode, QString loginType);

    const QString userId, branchCode, loginType;
    const QString _fyYearLabel;
    PaymentSplit split;

    std::optional<QString> billType;
    QString serial;  // as typed
    QString deliveredQty;  // "Delivered Quantity" as typed

    // The loaded bill.
    std::optional<BillFigures> bill;
    std::optional<QString> billId, billNo, loadedType, answerFy;
    QString loadedSerial;
    qint64 totalQty = 0;

    bool loading = false, delivering = false, ready = false;
    std::optional<QString> error;
    bool hasError() const { return error && !error->trimmed().isEmpty(); }
    bool loaded() const { return split.loaded; }
    bool deliveredOrVoid() const { return bill && isDeliveredOrVoid(bill->workStatus); }

    QString serialPadded() const { return BillNumber::serialPadded(serial); }
    QString printedBillNo() const { return BillNumber::printed(branchCode, _fyYearLabel, serial); }
    QString resolvedBillNo() const { return billNo.value_or(printedBillNo()); }

    void setBillType(const QString& type);
    void setSerial(const QString& text);
    void clearAllFields();

    QCoro::Task<> fetchBillDetails();
    QCoro::Task<> deliverBill();
    QCoro::Task<> printBill();
    QCoro::Task<> shareBill();

    static void setRequestLimitForTesting(std::optional<std::chrono::milliseconds> limit);
    static void setReadyDelayForTesting(int ms);
    static void setTodayForTesting(std::optional<QDate> day);
    static void setClockForTesting(std::function<qint64()> clock);

signals:
    void changed();
    // The bill form's amounts changed without a new bill.
    void amountsChanged();
    void billShown();
    void focusWanted(app::PaymentFocus focus);
    void serialFocusWanted();

private:
    void notice(const QString& text, NoticeKind kind = NoticeKind::failure);
    void setError(const QString& text);
    QCoro::Task<> pdf(BillPdfAction action);
    // The look-up of a bill of this year by kind and serial.
    static FormFields lookupFields(const QString& branch, const QString& type, const QString& serial,
                                   const QString& fyYear);
    // After a lost answer: whether the bill, looked up again, reads delivered by the delivery sent at
    // `sentAt` (delivery::billDeliveredBy); none without a usable answer.
    // Holds nothing of the tab: it may run after the tab has closed.
    static QCoro::Task<WriteCheck::Seen> deliveryWasStored(FormFields lookup, QDateTime sentAt);

    QPointer<QWidget> screen_;
    int generation_ = 0;
    // The bill just delivered is being read again (a delivery pressed meanwhile does nothing).
    bool reloadingDelivered_ = false;
};

class BillPaymentTab : public QWidget {
    Q_OBJECT
public:
    BillPaymentTab(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    BillPaymentTabState* state() const { return state_; }
    BillPaymentForm* form() const { return form_; }
    QPushButton* typeButton() const { return typeButton_; }
    QLineEdit* serialField() const { return serial_; }
    QPushButton* loadButton() const { return load_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* errorText() const { return errorText_; }
    QStackedWidget* panel() const { return panel_; }

    QCoro::Task<> openBillTypeSheet();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void render();
    QCoro::Task<> runShortcut(int key);

    BillPaymentTabState* state_;
    BillPaymentForm* form_ = nullptr;
    QPushButton* typeButton_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* errorText_ = nullptr;
    QStackedWidget* panel_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QBoxLayout* chipsRow_ = nullptr;
    QWidget* searchCard_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* busyView_ = nullptr;
    QWidget* errorView_ = nullptr;
};

}  // namespace app
