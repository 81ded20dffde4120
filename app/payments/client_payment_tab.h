#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace app {

// What sets the pending dues tab and the advance tab apart: their requests,
// labels, the amount derived from the one typed, and their texts.
struct ClientPaymentSpec {
    QString objectName;        // the tab's object name
    QString title, titleIcon;  // the look-up card's title
    QString lookupPath, payPath;
    QString dateLabel, currentLabel, paidLabel, derivedLabel;
    QString dateKey, amountKey;  // in the look-up's `data`
    bool adds = false;           // derived = current + paid (else current − paid)
    // A refused look-up shows the card with zeros and a help notice (else the error panel).
    bool refusalShowsCard = false;
    QString notFoundText;   // a refused look-up without message
    QString savedText;      // the payment accepted
    QString otherFailure;   // a payment failing otherwise than by time or network
    // Builds the payment's fields from the user id, branch, client code, paid, derived and mode texts.
    FormFields (*fields)(const QString& userId, const QString& branch, const QString& clientCode, const QString& paid,
                         const QString& derived, const QString& mode);

    static const ClientPaymentSpec& pendingDues();
    static const ClientPaymentSpec& advance();
    // "2025-04-03 14:05:09.123456" (the microseconds left out when zero): the client's clock now.
    static QString clockText();
};

// Looks a client up by WhatsApp number and takes a payment in one of the
// four direct modes. A look-up clears what an earlier one showed as it
// starts, an answer to an older look-up is dropped, and a payment needs a
// look-up that succeeded; one payment at a time.
class ClientPaymentState : public QObject {
    Q_OBJECT
public:
    ClientPaymentState(QWidget* screen, const ClientPaymentSpec& spec, QString userId, QString branchCode);

    const ClientPaymentSpec& spec;
    const QString userId, branchCode;

    QString number;  // as typed
    QString clientName, date, current, paid, derived;
    std::optional<QString> clientCode;
    std::optional<QString> mode;
    bool loading = false, loaded = false, paying = false;
    std::optional<QString> error;
    bool hasError() const { return error && !error->trimmed().isEmpty(); }

    void setPaid(const QString& text);
    void clearAllFields();
    QCoro::Task<> lookUp();
    QCoro::Task<> pay();

    static void setRequestLimitForTesting(std::optional<std::chrono::milliseconds> limit);

signals:
    void changed();
    void paidFocusWanted();
    void numberFocusWanted();

private:
    void notice(const QString& text, NoticeKind kind);
    void noticeLater(const QString& text, NoticeKind kind);
    // After a lost answer: whether the client's dues or advance (`amountKey` of the look-up at
    // `path`), looked up again, now read `after` (they read `before` when the payment was sent);
    // none without a usable answer. Holds nothing of the tab: it may run after the tab has closed.
    static QCoro::Task<std::optional<bool>> paymentWasStored(QString path, FormFields lookup, QString amountKey,
                                                             qint64 before, qint64 after);

    QPointer<QWidget> screen_;
    int generation_ = 0;
    // A payment was stored and the tab cleared: until the next look-up a press
    // of "Paid" has nothing to pay and says nothing.
    bool paidAndCleared_ = false;
};

// The frame both tabs stand on: the look-up card, and the details card
// with the payment, the mode tile and "Paid"; Ctrl+O and Ctrl+P.
class ClientPaymentTab : public QWidget {
    Q_OBJECT
public:
    ClientPaymentTab(const ClientPaymentSpec& spec, QString userId, QString branchCode, QString loginType,
                     QWidget* parent = nullptr);

    ClientPaymentState* state() const { return state_; }
    QLineEdit* numberField() const { return number_; }
    QPushButton* okButton() const { return ok_; }
    QLineEdit* paidField() const { return paid_; }
    QLineEdit* derivedField() const { return derived_; }
    QLineEdit* currentField() const { return current_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* dateField() const { return date_; }
    QPushButton* modeTile() const { return mode_; }
    QPushButton* paidButton() const { return pay_; }
    QStackedWidget* panel() const { return panel_; }
    QLabel* errorText() const { return errorText_; }

    static void setReadyDelayForTesting(int ms);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void render();
    QCoro::Task<> openModeSheet();
    QCoro::Task<> runShortcut(int key);

    ClientPaymentState* state_;
    QLineEdit* number_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLineEdit *name_ = nullptr, *date_ = nullptr, *current_ = nullptr, *paid_ = nullptr, *derived_ = nullptr;
    QPushButton* mode_ = nullptr;
    QPushButton* pay_ = nullptr;
    QStackedWidget* panel_ = nullptr;
    QWidget *emptyView_ = nullptr, *busyView_ = nullptr, *errorView_ = nullptr, *cardView_ = nullptr;
    QWidget* lookupCard_ = nullptr;
    QLabel* errorText_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    bool syncing_ = false;
};

// "Pay Pending" and "Advance Payment" of the payments hub.
class PayPendingTab : public ClientPaymentTab {
    Q_OBJECT
public:
    PayPendingTab(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr)
        : ClientPaymentTab(ClientPaymentSpec::pendingDues(), std::move(userId), std::move(branchCode), std::move(loginType),
                           parent) {}
};
class AdvaceAmountTab : public ClientPaymentTab {
    Q_OBJECT
public:
    AdvaceAmountTab(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr)
        : ClientPaymentTab(ClientPaymentSpec::advance(), std::move(userId), std::move(branchCode), std::move(loginType),
                           parent) {}
};

}  // namespace app
