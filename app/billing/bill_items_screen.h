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
    // A stored line as the bill's list shows it: cloth, quantity and amount.
    struct LineKey {
        QString cloth;
        qint64 quantity = 0;
        qint64 amountPaise = 0;
        bool operator==(const LineKey&) const = default;
    };
    struct SeenLines {
        qint64 topItemNo = 0;  // the highest line number on the bill
        QList<QPair<qint64, LineKey>> lines;
    };
    FormFields linesFields() const;
    // The bill's lines as the server has them now; none when no usable answer came.
    static QCoro::Task<std::optional<SeenLines>> fetchStoredLines(QString path, FormFields fields);
    // Notes the bill's lines once, so that a line whose answer is lost can be looked for later.
    QCoro::Task<> noteStoredLines();
    // After a lost answer: whether a line `key` came after line `after`, beyond the `known` ones
    // this screen stored. Holds nothing of the screen: it may run after the screen has closed.
    static QCoro::Task<std::optional<bool>> lineWasStored(QString path, FormFields fields, LineKey key, qint64 after,
                                                          qsizetype known);

    const BillKindInfo& kind_;
    BillRoute route_;
    QString quantity_, rate_, amount_;
    int rateGeneration_ = 0;
    // The bill's highest line number when it was noted, and the lines this screen stored since.
    std::optional<qint64> notedTopItemNo_;
    QList<LineKey> storedSinceNoted_;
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
