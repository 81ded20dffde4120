#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "billing/bill_kind.h"
#include "billing/bill_screen_state.h"
#include "billing/bill_action_button.h"
#include "ui/offline_banner.h"
#include "billing/bill_routes.h"
#include "shell/user_context.h"

class QLabel;
class QLineEdit;
class QAction;

namespace app {

class BillActionButton;
class OfflineBanner;

// The entry of a new bill of one kind: the client's WhatsApp number and name,
// the proposed delivery date, and the creation of the bill on the server,
// after which the kind's items screen takes the entry screen's place.
class BillEntryScreenState : public BillScreenState {
    Q_OBJECT
public:
    enum class Focus { Mobile, Name, Ok, StartBilling };

    BillEntryScreenState(QWidget* screen, BillKind kind, UserContext ctx, std::optional<QString> bookingNo,
                         std::optional<QString> clientMobile);

    const BillKindInfo& kind() const { return kind_; }
    const UserContext& context() const { return ctx_; }
    const std::optional<QString>& bookingNo() const { return bookingNo_; }
    const std::optional<QString>& clientMobile() const { return clientMobile_; }

    // Shown and edited values.
    QString billDateText;                          // "dd-MM-yyyy", taken when the state is made
    std::optional<QDateTime> selectedDeliveryDate;  // none until the start
    const QString& mobileText() const { return mobile_; }
    const QString& nameText() const { return name_; }
    // The WhatsApp field reported a change of its text, cursor or selection:
    // a name read from the server becomes editable again.
    void setMobileText(const QString& text);
    void mobileCursorMoved();
    void setNameText(const QString& text);
    // A day confirmed in the date picker; the proposal no longer replaces it.
    void pickDeliveryDate(const QDate& day);

    // A lost creation's check found a bill for this client that another copy
    // of the program could have made: nothing is claimed, nothing sent by itself.
    static inline const QString kLookAlikeBillText =
        QStringLiteral("A bill like yours was made for this client, perhaps on another device. Look at the client's "
                       "bills before creating it again.");

    bool showContent = false;
    bool isFetchingClient = false;
    bool clientFound = false;
    bool isCreating = false;
    bool isOffline() const { return spell_.isOffline; }
    bool offlineNoticeShown() const { return spell_.offlineNoticeShown; }
    bool deliveryPickedByUser() const { return deliveryPicked_; }
    // An earlier creation for this client may have made a bill without the
    // program learning of it (its answer lacked the number or id, it timed
    // out, or the connection was lost after sending). Start Billing then asks
    // before creating another; changing the number ends the doubt.
    bool creationInDoubt() const { return doubtFor_.has_value(); }
    bool askingRepeat() const { return askingRepeat_; }

    // Operations.
    void initState();
    QCoro::Task<> fetchDeliDays();
    QCoro::Task<> fetchClientDetails();
    QCoro::Task<> createBill(QString clientName, QString mobileText);
    QCoro::Task<std::optional<QString>> _ensureBillId(QString billNo);
    static QString _normalizeMobile(const QString& text);
    bool _mobileLooksValid() const;
    bool _requiredOk() const;

    // Enabling and shown texts.
    bool startBillingEnabled() const;
    bool okEnabled() const { return !isFetchingClient; }
    bool requiredHintShown() const;
    QString requiredHintText() const;
    QString deliveryDateLabel() const;
    QString headerSubtitle() const;

    // Controls.
    QCoro::Task<> okClicked();
    bool okEnter();  // whether the key is consumed
    QCoro::Task<> startBillingClicked();
    void startBillingEnter();
    // The user's answer to "the earlier bill may already exist": true goes on
    // and creates the bill, false leaves everything as it is.
    void answerRepeat(bool goOn);
    // "Open" in the question about a bill found created: opens that bill.
    void openFoundBill();
    // The bill a creation whose answer was lost turned out to have made.
    const std::optional<BillRoute>& foundBill() const { return foundBill_; }

    static void setShowContentDelayForTesting(int ms);
    // Time limit of every request of the screen (0: the usual limits).
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

signals:
    void focusRequested(app::BillEntryScreenState::Focus target);
    // A creation ended without knowing whether the bill exists.
    void creationOutcomeUnknown();
    // Start Billing was asked for while a creation is in doubt: the screen
    // asks the user and hands the answer to answerRepeat.
    void repeatCreationAsked();
    // The bill was created on the server and is open for its items.
    void billOpened(app::BillRoute route);

private:
    void setDeliveryFromProposal(int days);
    QCoro::Task<> runCreation(QString name, QString mobile);
    // Starts the creation unless the doubt of an earlier one asks first.
    void startCreation();
    void markCreationInDoubt(const QString& whatsapp);
    // What a creation changes: the client's new bill of this kind, not made yet.
    QString creationTarget(const QString& whatsapp) const;
    struct CreationLook {
        QString target;  // the creation's target: what it found is kept under it
        QString branch, billType, headerPath;
        BillRoute sent;    // the bill as sent, without its number and id
        QString billTime;  // the time it was sent with
    };
    // After a lost answer: whether one bill among the client's bills of the kind
    // made on the day is the one `look` sent (its time, date and values); then it
    // is kept under the target for the screen that goes on (takeFoundBill). None
    // when a read got no usable answer; unclear when another copy's bill could be
    // it. Holds nothing of the screen: it may run after the screen has closed.
    static QCoro::Task<WriteCheck::Seen> findCreatedBill(CreationLook look);
    // The bill a check found made for `target`, taken once.
    static std::optional<BillRoute> takeFoundBill(const QString& target);

    const BillKindInfo& kind_;
    UserContext ctx_;
    std::optional<QString> bookingNo_;
    std::optional<QString> clientMobile_;
    QString mobile_;
    QString name_;
    bool nameFromLookup_ = false;  // the name field holds what a look-up read, untouched since
    bool deliveryPicked_ = false;
    std::optional<QString> doubtFor_;  // the number whose last creation may have made a bill
    std::optional<BillRoute> foundBill_;  // the bill it did make, when the look-up found it
    bool askingRepeat_ = false;
};

// The entry screen of one kind, framed by the bill scaffold.
class BillEntryScreen : public QWidget {
    Q_OBJECT
public:
    BillEntryScreen(BillKind kind, UserContext ctx, std::optional<QString> bookingNo = std::nullopt,
                    std::optional<QString> clientMobile = std::nullopt, QWidget* parent = nullptr);

    BillEntryScreenState* state() const { return state_; }
    QLineEdit* mobileField() const { return mobile_; }
    QLineEdit* nameField() const { return name_; }
    QAction* nameClearAction() const { return nameClear_; }
    BillActionButton* okButton() const { return ok_; }
    BillActionButton* startBillingButton() const { return start_; }
    QWidget* deliveryTile() const { return deliveryTile_; }
    QLabel* deliveryDateValue() const { return deliveryValue_; }
    QLabel* billDateValue() const { return billDateValue_; }
    QLabel* requiredHint() const { return hint_; }
    QLabel* headerSubtitle() const { return subtitle_; }
    OfflineBanner* offlineBanner() const { return banner_; }
    QWidget* advert() const { return advert_; }

    // Opens the date picker and stores a confirmed day.
    QCoro::Task<> selectDeliveryDate();
    // Asks whether to create a bill although the earlier one may exist.
    QCoro::Task<> askRepeatCreation();

private:
    void render();
    void moveFocus(BillEntryScreenState::Focus target);

    BillEntryScreenState* state_;
    QLineEdit* mobile_ = nullptr;
    QLineEdit* name_ = nullptr;
    QAction* nameClear_ = nullptr;
    BillActionButton* ok_ = nullptr;
    BillActionButton* start_ = nullptr;
    QWidget* deliveryTile_ = nullptr;
    QLabel* deliveryValue_ = nullptr;
    QLabel* billDateValue_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* subtitle_ = nullptr;
    OfflineBanner* banner_ = nullptr;
    QWidget* advert_ = nullptr;
};

// The four kinds' entry screens, by the names the rest of the program uses.
// Each takes the user's context, then optionally the booking number and the
// booking client's mobile number.
class DryCleanScreen : public BillEntryScreen {
    Q_OBJECT
public:
    explicit DryCleanScreen(UserContext ctx, std::optional<QString> bookingNo = std::nullopt,
                   std::optional<QString> clientMobile = std::nullopt, QWidget* parent = nullptr)
        : BillEntryScreen(BillKind::DryClean, std::move(ctx), std::move(bookingNo), std::move(clientMobile), parent) {}
};

class PressScreen : public BillEntryScreen {
    Q_OBJECT
public:
    explicit PressScreen(UserContext ctx, std::optional<QString> bookingNo = std::nullopt,
                   std::optional<QString> clientMobile = std::nullopt, QWidget* parent = nullptr)
        : BillEntryScreen(BillKind::Press, std::move(ctx), std::move(bookingNo), std::move(clientMobile), parent) {}
};

class WashingScreen : public BillEntryScreen {
    Q_OBJECT
public:
    explicit WashingScreen(UserContext ctx, std::optional<QString> bookingNo = std::nullopt,
                   std::optional<QString> clientMobile = std::nullopt, QWidget* parent = nullptr)
        : BillEntryScreen(BillKind::Washing, std::move(ctx), std::move(bookingNo), std::move(clientMobile), parent) {}
};

class OtherScreen : public BillEntryScreen {
    Q_OBJECT
public:
    explicit OtherScreen(UserContext ctx, std::optional<QString> bookingNo = std::nullopt,
                   std::optional<QString> clientMobile = std::nullopt, QWidget* parent = nullptr)
        : BillEntryScreen(BillKind::Other, std::move(ctx), std::move(bookingNo), std::move(clientMobile), parent) {}
};
using DryCleanScreenState = BillEntryScreenState;
using PressScreenState = BillEntryScreenState;
using WashingScreenState = BillEntryScreenState;
using OtherScreenState = BillEntryScreenState;

// The named entry screen of a kind.
BillEntryScreen* makeBillEntryScreen(BillKind kind, const UserContext& ctx, std::optional<QString> bookingNo = std::nullopt,
                                     std::optional<QString> clientMobile = std::nullopt);

}  // namespace app
