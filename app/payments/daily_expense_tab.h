#pragma once
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/write_check.h"
#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "shell/safe_net.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace app {

class OfflineBanner;
class RowTableView;

// One of the day's expenses as the server lists it (absent keys stay none).
struct DailyExpense {
    QString expNo;
    std::optional<QString> date, time, name, description, amount, userName;
};

// The shop's expenses of today: the expense names and the day's entries
// loaded side by side at start, an expense saved (both lists reloaded before
// its outcome shows), one removed by its entry number, the day's total, and
// an offline state that warns once per spell.
class DailyExpenseTabState : public QObject {
    Q_OBJECT
public:
    static inline const QString kNamesPath = QStringLiteral("/applications/varorivova/expenses/get_expenses_list.php");
    static inline const QString kDayPath = QStringLiteral("/applications/varorivova/expenses/fetch_daily_expenses.php");
    static inline const QString kSavePath = QStringLiteral("/applications/varorivova/expenses/save_daily_expense.php");
    static inline const QString kRemovePath = QStringLiteral("/applications/varorivova/expenses/daily_exp_remove.php");
    static inline const QString kPlaceholder = QStringLiteral("Select Expense");

    DailyExpenseTabState(QWidget* screen, QString userId, QString branchCode);

    const QString userId, branchCode;
    const QString todayLabel;  // "dd-MM-yyyy" of the day the tab opened
    QStringList names;
    QString selected = kPlaceholder;
    QList<DailyExpense> entries;
    QString description, amount;  // as typed
    // True while either list is still being read: the two reads run side by side.
    bool loading = true, saving = false, ready = false;
    OfflineSpell offline;
    QString errorText;

    bool hasError() const { return !errorText.trimmed().isEmpty(); }
    // The first rule the fields break, with its text; none when they may be saved.
    std::optional<QString> validateExpenseFields() const;
    bool requiredOk() const { return !validateExpenseFields(); }
    bool saveEnabled() const { return !hasError() && !offline.isOffline && !loading && !saving && requiredOk(); }
    // The day's total in paise: each amount read as a number, one that is none counting 0.
    qint64 totalPaise() const;

    QCoro::Task<> fetchNames();
    QCoro::Task<> fetchDay();
    // Both loads side by side (the start).
    void loadBoth();
    // Both loads one after the other (Retry, F5).
    QCoro::Task<> retryAll();
    // "No Description" into an empty description (not one of blanks).
    void fillEmptyDescription();
    QCoro::Task<> addDailyExpense();
    // After the user confirmed: the entry of number `expNo` removed.
    QCoro::Task<> removeDailyExpense(QString expNo);
    // The entry's removal is under way or being checked.
    bool removing(const QString& expNo) const { return removing_.contains(expNo); }
    void resetFields();

    // The day's entries of an answer's `dailyexp`; none when it is no list of objects.
    static std::optional<QList<DailyExpense>> readEntries(const RawJson& list);
    // A table row: S.No, Date, Time, Expense Name, Description, Amount, User Name, "".
    static QStringList rowOf(int index, const DailyExpense& e);
    static QString formatDate(const QString& text);
    static QString totalText(qint64 paise);  // "Exp Amt: ₹" and two decimals

    static void setRequestLimitForTesting(std::optional<std::chrono::milliseconds> limit);
    static void setClockForTesting(std::function<QDateTime()> clock);

signals:
    void changed();
    void entriesChanged();
    void fieldsReset();

private:
    int readsUnderWay_ = 0;  // the lists' reads not yet ended
    void notice(const QString& text, NoticeKind kind);
    void failed(const ApiResult& r);
    void setOffline(bool value);
    void loadFailed(const ApiResult& r);

    static FormFields dayFields(const QString& branch, const QString& day);
    static QSet<QString> expNosOf(const QList<DailyExpense>& list);
    // The entries of `day` ("yyyy-MM-dd") as the server has them now; none without a usable
    // answer. Quiet: it touches nothing of the tab (a lost write's check reads so).
    static QCoro::Task<std::optional<QList<DailyExpense>>> readDay(QString branch, QString day);
    // After a lost answer to a save: whether the day's list holds `entry` (its time, name,
    // description and amount) among entries other than the `known` ones shown before the send.
    static QCoro::Task<std::optional<bool>> entryWasStored(QString branch, QString day, QSet<QString> known,
                                                           DailyExpense entry);
    // After a lost answer to a removal: the day's list no longer holds `expNo`.
    static QCoro::Task<std::optional<bool>> entryGone(QString branch, QString day, QString expNo);

    // The day the list shows and its entries' numbers, as the last read that succeeded gave them.
    struct ShownDay {
        QString day;
        QSet<QString> expNos;
    };
    std::optional<ShownDay> shownDay_;

    QPointer<QWidget> screen_;
    int loads_ = 0;
    QSet<QString> removing_;  // entries whose removal is under way or being checked
};

// "Daily Expenses" of the payments hub.
class DailyExpenseTab : public QWidget {
    Q_OBJECT
public:
    DailyExpenseTab(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    DailyExpenseTabState* state() const { return state_; }
    QPushButton* expenseTile() const { return tile_; }
    QLabel* selectedName() const { return tileName_; }
    QLineEdit* descriptionField() const { return description_; }
    QLineEdit* amountField() const { return amount_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* hint() const { return hint_; }
    QLabel* totalLine() const { return total_; }
    RowTableView* table() const { return table_; }
    QStackedWidget* body() const { return body_; }
    QLabel* errorText() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    OfflineBanner* banner() const { return banner_; }

    // The day's entries into the table and the total line.
    void showEntries();

    static void setReadyDelayForTesting(int ms);
    static void setFocusDelayForTesting(int ms);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void render();
    QCoro::Task<> pickExpense();
    QCoro::Task<> confirmRemoval(int row);

    DailyExpenseTabState* state_;
    OfflineBanner* banner_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget *busy_ = nullptr, *error_ = nullptr, *content_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* tile_ = nullptr;
    QLabel* tileName_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QStackedWidget* entriesArea_ = nullptr;
    RowTableView* table_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* total_ = nullptr;
    bool syncing_ = false;
    bool picking_ = false;
};

}  // namespace app
