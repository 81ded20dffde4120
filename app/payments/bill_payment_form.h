#pragma once
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "payments/payment_split.h"
#include "shell/api_client.h"
#include "shell/json_text.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// A bill's answer as the payment screens read it.
struct BillFigures {
    QString clientName, billDate, delivDate, workStatus;
    QString qtySource;  // deliv_qty (else delivQty) when not blank, else tot_qty
    QString totQty;     // tot_qty as text ("0" when absent)
    QString billAmt, gstAmt, grandAmt, pendAmt, advAmt;
    std::optional<QString> billNo, billId, fyYear;

    // Reads `answer`; a bill_date, client_name, work_status or deliv_date
    // that is present but neither text nor null makes the read fail.
    static std::optional<BillFigures> read(const RawJson& answer);
};

// The look of a work status: colour of text, icon and border; background; icon.
struct StatusLook {
    QColor colour, background;
    QString icon;
    static StatusLook of(const QString& workStatus);
};

// "delivered", "void" or "26", trimmed and in any case.
bool isDeliveredOrVoid(const QString& workStatus);

// The bill card of the payment screens: the bill's client, dates, status,
// quantities and amounts, the payment fields over a PaymentSplit, the
// "Mode of Payment" button and the three actions. The card turns typing and
// the mode sheet into the split's calls and shows what the split answers
// (amounts, notices, focus moves); delivery, print and share are its
// screen's, reported by the three signals.
class BillPaymentForm : public QWidget {
    Q_OBJECT
public:
    enum class Field {
        ClientName, BillDate, DeliveryDate, DeliveredQty, BillingAmount, GstAmount, GrandAmount,
        PendingAmount, AdvanceAmount, PayableAmount, CurrentPaid, CurrentPending, CurrentAdvance,
    };
    // `withHeaders`: the tab's headers ("Bill Details" with the number, the
    // type line, "Items & Amounts", "Mode of Payment").
    BillPaymentForm(PaymentSplit* split, bool withHeaders, QWidget* parent = nullptr);

    // The bill's figures into the fields (the split already loaded);
    // `quantityLimit` bounds "Delivered Quantity".
    void showBill(const BillFigures& bill, const QString& headerNumber, const QString& typeLine, int quantityLimit);
    // The split's amounts and mode into the fields and the mode button.
    void syncAmounts();
    void setDelivering(bool delivering);
    void setActionsShown(bool shown);
    void moveFocus(PaymentFocus focus);
    void showNotices(const QList<PaymentNotice>& notices);

    QLineEdit* field(Field f) const { return fields_.value(f); }
    QLabel* statusBadge() const { return status_; }
    QLabel* headerNumber() const { return headerNumber_; }
    QPushButton* modeButton() const { return mode_; }
    QPushButton* deliverButton() const { return deliver_; }
    QPushButton* shareButton() const { return share_; }
    QPushButton* printButton() const { return print_; }
    // The quantity typed, through the quantity rule, as a whole number.
    qint64 deliveredQuantity() const;

    // The mode sheet and the split's answer to the choice.
    QCoro::Task<> openModeSheet();

signals:
    void deliverClicked();
    void shareClicked();
    void printClicked();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QLineEdit* makeField(Field f, const QString& caption, QWidget* parent, QWidget** box);
    void onPaidEdited();
    void onQuantityEdited();
    void layOut(bool deliveredOrVoid);

    PaymentSplit* split_;
    QHash<Field, QLineEdit*> fields_;
    QHash<Field, QWidget*> boxes_;
    QLabel* headerNumber_ = nullptr;
    QLabel* typeLine_ = nullptr;
    QLabel* status_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QPushButton* mode_ = nullptr;
    QPushButton* deliver_ = nullptr;
    QPushButton* share_ = nullptr;
    QPushButton* print_ = nullptr;
    QWidget* actions_ = nullptr;
    int quantityLimit_ = 0;
    bool deliveredOrVoid_ = false;
    bool syncing_ = false;
    bool qtyGuard_ = false;
    bool sheetOpen_ = false;
    int focusMoves_ = 0;
};

// Print (open with the default program) or share a bill's PDF fetched from
// `path` with `fields`, written as Bill_<type>_<number>.pdf. The bill payment
// tab tells its failures apart (`plainFailures` false); the link screen shows
// one plain notice for any of them. Nothing is shown once `screen` is gone.
enum class BillPdfAction { Print, Share };
QCoro::Task<> billPdfAction(QPointer<QWidget> screen, BillPdfAction action, QString path, FormFields fields,
                            QString billType, QString billNo, bool plainFailures);

}  // namespace app
