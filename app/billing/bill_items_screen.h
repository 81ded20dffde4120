#pragma once
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "billing/bill_kind.h"
#include "billing/bill_screen_state.h"
#include "billing/bill_action_button.h"
#include "ui/offline_banner.h"
#include "billing/bill_routes.h"
#include "shell/write_check.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class QAction;

namespace app {

class BillActionButton;
class OfflineBanner;

// The items of an open bill: the shop's cloth list, the kind's work types,
// the line being entered (cloth, work type, quantity, server rate, amount)
// and the storing of each line on the server.
class BillItemsScreenState : public BillScreenState {
    Q_OBJECT
public:
    enum class Focus { Cloth, WorkType, Quantity, Rate, Add };
    static inline const QString kSelectCloth = QStringLiteral("Select Cloth");
    // A lost line's check found lines like it that another copy of the program could have added.
    static inline const QString kLookAlikeLineText =
        QStringLiteral("A line like yours is on the bill now. Look at it before sending yours again.");

    BillItemsScreenState(QWidget* screen, BillKind kind, BillRoute route);

    const BillKindInfo& kind() const { return kind_; }
    const BillRoute& route() const { return route_; }

    // The line being entered.
    const QString& quantityText() const { return quantity_; }
    const QString& rateText() const { return rate_; }
    const QString& amountText() const { return amount_; }
    void setQuantityText(const QString& text);  // recomputes the amount
    void setRateText(const QString& text);      // recomputes the amount
    QString selectedCloth = kSelectCloth;
    QString selectedWorkType;

    QList<QJsonObject> clothList;
    QList<QJsonObject> workTypes;
    std::optional<QString> errorText;
    bool isLoadingClothes = true;
    bool isFetchingRate = false;
    bool isAdding = false;
    bool isLoadingTypes = false;
    bool showContent = false;
    bool isOffline() const { return spell_.isOffline; }
    bool offlineNoticeShown() const { return spell_.offlineNoticeShown; }

    // Operations.
    void initState();
    QCoro::Task<> _fetchClothesList();
    QCoro::Task<> fetchWorkTypes();  // the kind's list (get_<p>_types)
    bool _hasError() const;
    // A cloth chosen in the picker: set it and look its rate up.
    QCoro::Task<> chooseCloth(QString name);
    void chooseWorkType(const QString& name);
    QCoro::Task<> _getClothRate();
    void addClothes();
    std::optional<QString> _validateClothFields();
    bool _requiredOk();
    QCoro::Task<> _addCloth();
    void resetFields();
    // "View Bill": asks for the bill's summary (summaryWanted).
    void viewSummary();
    QCoro::Task<> retry();

    // Enabling.
    bool addEnabled();
    bool requiredHintShown();
    bool viewBillEnabled() const { return !isLoadingClothes && !_hasError(); }

    static void setShowContentDelayForTesting(int ms);
    // Time limit of every request of the screen (0: the usual 25 s).
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

signals:
    void focusRequested(app::BillItemsScreenState::Focus target);
    // The bill's summary was asked for.
    void summaryWanted(app::BillSummaryRoute route);

private:
    void setError(const QString& text);
    void clearError();
    void setRateFromLookup(const QString& rate);
    // A stored line as the bill's list shows it: cloth, work type, quantity and amount.
    struct LineKey {
        QString cloth;
        QString workType;  // empty where the list does not show it
        qint64 quantity = 0;
        qint64 amountPaise = 0;
        // The same line; a work type the list does not show differs from none.
        bool sameAs(const LineKey& o) const {
            return cloth == o.cloth && quantity == o.quantity && amountPaise == o.amountPaise &&
                   (workType.isEmpty() || o.workType.isEmpty() || workType == o.workType);
        }
    };
    struct SeenLines {
        QList<QPair<qint64, LineKey>> lines;  // by line number (0 where the list gives none)
        // The numbers of the lines like `key` (a 0 for each one without a number).
        QList<qint64> like(const LineKey& key) const;
    };
    FormFields linesFields() const;
    // The bill's lines as the server has them now; none when no usable answer came.
    static QCoro::Task<std::optional<SeenLines>> fetchStoredLines(QString path, FormFields fields);
    // After a lost answer: whether one line `key` more is on the bill than the
    // lines like it read just before the send (`before`, their numbers); more
    // than one, or fewer, is a look-alike another copy could have added or
    // removed. Holds nothing of the screen: it may run after the screen has closed.
    static QCoro::Task<WriteCheck::Seen> lineWasStored(QString path, FormFields fields, LineKey key,
                                                      QList<qint64> before);

    const BillKindInfo& kind_;
    BillRoute route_;
    QString quantity_, rate_, amount_;
    int rateGeneration_ = 0;
};

// The items screen of one kind, framed by the bill scaffold.
class BillItemsScreen : public QWidget {
    Q_OBJECT
public:
    BillItemsScreen(BillKind kind, BillRoute route, QWidget* parent = nullptr);

    BillItemsScreenState* state() const { return state_; }
    QWidget* clothTile() const { return clothTile_; }
    QWidget* workTypeTile() const { return workTypeTile_; }
    QLabel* clothValue() const { return clothValue_; }
    QLabel* workTypeValue() const { return workTypeValue_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* rateField() const { return rate_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* billNoField() const { return billNo_; }
    BillActionButton* addButton() const { return add_; }
    BillActionButton* viewBillButton() const { return view_; }
    QLabel* requiredHint() const { return hint_; }
    QLabel* headerSubtitle() const { return subtitle_; }
    QLabel* errorMessage() const { return errorText_; }
    QStackedWidget* body() const { return stack_; }
    OfflineBanner* offlineBanner() const { return banner_; }

    // The cloth tile's action: the picker, then the rate of the chosen cloth.
    QCoro::Task<> _handleClothSelection();
    // The work-type tile's action: the work-type sheet.
    QCoro::Task<> _showTypeList();

    static void setFocusDelayForTesting(int ms);

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    void render();
    void giveFirstFocus();
    void moveFocus(BillItemsScreenState::Focus target);
    void shortcut(bool add);

    BillItemsScreenState* state_;
    QStackedWidget* stack_ = nullptr;
    QWidget* clothTile_ = nullptr;
    QWidget* workTypeTile_ = nullptr;
    QLabel* clothValue_ = nullptr;
    QLabel* workTypeValue_ = nullptr;
    QLineEdit* billNo_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QAction* quantityClear_ = nullptr;
    QAction* rateClear_ = nullptr;
    QAction* rateBusy_ = nullptr;
    BillActionButton* add_ = nullptr;
    BillActionButton* view_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* errorText_ = nullptr;
    OfflineBanner* banner_ = nullptr;
    bool firstFocusGiven_ = false;
};

// The four kinds' items screens, by the names the rest of the program uses,
// each opened with its bill's route.
class DryCleanBillingDetailScreen : public BillItemsScreen {
    Q_OBJECT
public:
    explicit DryCleanBillingDetailScreen(BillRoute route, QWidget* parent = nullptr)
        : BillItemsScreen(BillKind::DryClean, std::move(route), parent) {}
};
class PressBillingDetailScreen : public BillItemsScreen {
    Q_OBJECT
public:
    explicit PressBillingDetailScreen(BillRoute route, QWidget* parent = nullptr)
        : BillItemsScreen(BillKind::Press, std::move(route), parent) {}
};
class WashingBillingDetailScreen : public BillItemsScreen {
    Q_OBJECT
public:
    explicit WashingBillingDetailScreen(BillRoute route, QWidget* parent = nullptr)
        : BillItemsScreen(BillKind::Washing, std::move(route), parent) {}
};
class OtherBillingDetailScreen : public BillItemsScreen {
    Q_OBJECT
public:
    explicit OtherBillingDetailScreen(BillRoute route, QWidget* parent = nullptr)
        : BillItemsScreen(BillKind::Other, std::move(route), parent) {}
};
using DryCleanBillingDetailScreenState = BillItemsScreenState;
using PressBillingDetailScreenState = BillItemsScreenState;
using WashingBillingDetailScreenState = BillItemsScreenState;
using OtherBillingDetailScreenState = BillItemsScreenState;

// The named items screen of a kind.
BillItemsScreen* makeBillItemsScreen(BillKind kind, BillRoute route);

}  // namespace app
