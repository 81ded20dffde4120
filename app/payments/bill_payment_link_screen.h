#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "payments/bill_payment_form.h"
#include "payments/payment_split.h"
#include "ui/area_frame.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QBoxLayout;
class QStackedWidget;

namespace app {

// One given bill, delivered with its payment: the bill looked up by the
// parts of its number, refused unless the answer names that same bill, the
// payment split, the delivery, and the bill's PDF. Its texts are its own
// (the server's message shown as received); the chosen mode survives every
// load.
class BillPaymentLinkScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLookupPath = QStringLiteral("/applications/varorivova/payments/view_all_bill_details.php");
    static inline const QString kDeliverPath = QStringLiteral("/applications/varorivova/payments/bill_delivered_vadoz.php");
    static inline const QString kPrintPath = QStringLiteral("/applications/varorivova/search/get_all_bill_print.php");
    static inline const QString kSharePath = QStringLiteral("/applications/varorivova/search/get_all_bill_share.php");

    struct Args {
        QString userId, branchCode, loginType, billNo, billType;
    };
    BillPaymentLinkScreenState(QWidget* screen, Args args);

    const Args args;
    // The parts of the given number, worked out once.
    QString branchPart, fyYear, serial;
    PaymentSplit split;

    std::optional<QString> billType;
    std::optional<QString> billId, answerFy;
    QString billNumber;
    std::optional<BillFigures> bill;
    QString deliveredQty;  // as typed
    qint64 deliverableQty = 0;
    bool loading = false, delivering = false, buttonsShown = false;
    QString errorText;
    bool loaded() const { return split.loaded; }
    bool deliveredOrVoid() const { return bill && isDeliveredOrVoid(bill->workStatus); }
    // The branch sent and shown: the number's, else the own one.
    QString branchSent() const { return branchPart.isEmpty() ? args.branchCode : branchPart; }

    QCoro::Task<> fetchBillDetails();
    QCoro::Task<> delivBill();
    QCoro::Task<> billPrint();
    QCoro::Task<> shareBill();

    static QString computeFyYear(const QDate& day) { return BillNumber::fiscalYearLabel(day); }
    static QString normalizeFyToShort(const QString& text);
    static QString normalizeBillNoForCompare(const QString& text);

    static void setRequestLimitForTesting(std::optional<std::chrono::milliseconds> limit);
    static void setButtonsDelayForTesting(int ms);

signals:
    void changed();
    void amountsChanged();
    void billShown();
    void focusWanted(app::PaymentFocus focus);

private:
    void notice(const QString& text, NoticeKind kind);
    // The look-up of the given bill.
    FormFields lookupFields() const;
    // After a lost answer: whether the bill, looked up again, reads delivered by the delivery sent at
    // `sentAt` (delivery::billDeliveredBy); none without a usable answer.
    // Holds nothing of the screen: it may run after the screen has closed.
    static QCoro::Task<WriteCheck::Seen> deliveryWasStored(FormFields lookup, QDateTime sentAt);

    QPointer<QWidget> screen_;
    int generation_ = 0;
};

// Opened on top of the screen that delivers the bill; hands nothing back.
class BillPaymentLinkScreen : public AreaFrame {
    Q_OBJECT
public:
    BillPaymentLinkScreen(QString userId, QString branchCode, QString loginType, QString billNo, QString billType,
                          QWidget* parent = nullptr);

    const QString& billNo() const { return state_->args.billNo; }
    const QString& billType() const { return state_->args.billType; }
    BillPaymentLinkScreenState* state() const { return state_; }
    BillPaymentForm* form() const { return form_; }
    QStackedWidget* mainCard() const { return main_; }
    QLabel* errorText() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QLineEdit* serialField() const { return serial_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();

    BillPaymentLinkScreenState* state_;
    BillPaymentForm* form_ = nullptr;
    QStackedWidget* main_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* busyView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QWidget* billView_ = nullptr;
    QWidget* left_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QBoxLayout* columns_ = nullptr;
};

}  // namespace app
