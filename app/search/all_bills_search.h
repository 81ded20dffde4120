#pragma once
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/user_context.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace app {

namespace searchkit {
class BillCardList;
}

// What a found bill hands to the bill detail screen.
struct FoundBill {
    QString billNo, billType, workStatus;
    std::optional<QString> clientName, clientMobile, clientAddress;
};

// The filters the client applies again to the rows of an answer.
struct AllBillsFilters {
    QStringList kinds;  // never empty
    bool useRange = true;
    QDate from, to, billDate;
    QString status = QStringLiteral("All");
    QString billNo, minAmt, maxAmt;  // as typed
    QString sortLabel = QStringLiteral("Date (newest)");
};

struct AllBillsSummary {
    int count = 0;
    qint64 totalPaise = 0;
    int inProcess = 0, workdone = 0, delivered = 0, voided = 0;
    bool operator==(const AllBillsSummary&) const = default;
};

// What an answer gives: a failure text, or its rows with those the filters keep, in the sort's
// order, and their summary.
struct AllBillsRead {
    QString error;
    QList<RawJson> bills, shown;
    std::vector<bool> shownDated;  // by shown row: whether it has a date (its card a date line)
    AllBillsSummary summary;
};

// The all-bills tab: the filters, the request, the client's own filter,
// sort and summary over the answer's rows, and the bill a card opens.
class AllBillSearchScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/search/all_bills_search.php");
    static const QStringList& sortLabels();
    static const QStringList& statusLabels();
    // The `sort` value of a label ("date_desc" for any unknown one).
    static QString sortValue(const QString& label);

    AllBillSearchScreenState(UserContext ctx, QObject* parent = nullptr);
    const UserContext& context() const { return ctx_; }

    AllBillsFilters filters;
    bool moreOpen = false;
    bool _loading = false;
    QString _error;
    QList<RawJson> _bills;
    QList<RawJson> _shown;
    std::vector<bool> _shownDated;  // as `AllBillsRead::shownDated`
    AllBillsSummary _summary;
    // Bumped whenever the shown rows are replaced.
    int shownVersion() const { return shownVersion_; }

    // A kind chip: adds the kind, or removes it unless it is the only one.
    void toggleKind(const QString& kind);
    void pickFrom(const QDate& day);
    void pickTo(const QDate& day);
    void resetMoreFilters();
    void set(const std::function<void(AllBillsFilters&)>& change);

    FormFields requestFields() const;
    QCoro::Task<> _search();

    // An answer's body read as the tab reads it (any thread).
    static AllBillsRead readAnswer(const QByteArray& body, const QByteArray& contentType,
                                   const AllBillsFilters& filters);
    // The rows the filters keep, in the sort's order.
    static QList<RawJson> filterAndSort(const QList<RawJson>& rows, const AllBillsFilters& f);
    static AllBillsSummary summarize(const QList<RawJson>& rows);
    // `_tryParseDate`: the date (and time, for an ISO date-time) of a text, or none.
    static std::optional<QDateTime> tryParseDate(const QString& text);
    // The values a card hands to the bill detail; none when it has no bill number.
    static std::optional<FoundBill> foundBill(const RawJson& row);

    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

signals:
    void changed();

private:
    UserContext ctx_;
    int generation_ = 0;
    int shownVersion_ = 0;
};

class AllBillSearchScreen : public QWidget {
    Q_OBJECT
public:
    AllBillSearchScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);
    AllBillSearchScreenState* state() const { return state_; }
    searchkit::BillCardList* cards() const { return cards_; }
    static void setShowButtonDelayForTesting(int ms);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* buildFilterCard();
    void render();
    QCoro::Task<> pickDay(int which);
    QCoro::Task<> openBill(int row);

    AllBillSearchScreenState* state_;
    QStackedWidget* stack_ = nullptr;
    QList<QPushButton*> kindChips_, statusChips_;
    QCheckBox* rangeSwitch_ = nullptr;
    QPushButton *fromBox_ = nullptr, *toBox_ = nullptr, *dayBox_ = nullptr, *search_ = nullptr, *more_ = nullptr;
    QWidget* moreSection_ = nullptr;
    QLineEdit *billNo_ = nullptr, *minAmt_ = nullptr, *maxAmt_ = nullptr;
    QComboBox* sort_ = nullptr;
    QWidget* summary_ = nullptr;
    QList<QLabel*> summaryValues_;
    QStackedWidget* results_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* errorPanel_ = nullptr;
    QWidget* empty_ = nullptr;
    searchkit::BillCardList* cards_ = nullptr;
    int cardsVersion_ = -1;
};

}  // namespace app
