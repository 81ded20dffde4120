/*
 * Splits a single-bill lookup between BillWiseScreenState, a QObject with the inputs, the flags
 * and the fields of the bill found, and BillWiseScreen, the widget that holds a pointer to it. The
 * state speaks through two signals, changed() without data and noticed() with a text and a kind,
 * so it needs no pointer to the widgets. The lookup and the share are coroutines, as are the
 * choice of a kind and the opening of the detail.
 */
#pragma once
#include <QDate>
#include <QList>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/json_text.h"
#include "shell/notices.h"
#include "shell/user_context.h"

// Only pointers to these widgets appear below, so forward declarations are enough and a source
// file that includes this header must include the widget headers it uses.
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace app {

class RowTableView;

// The bill-wise tab: one bill by kind and serial in this fiscal year, its
// client, dates, status, lines and totals; Share and Detail act on the bill
// shown, with the kind it was found with.
class BillWiseScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLookupPath = QStringLiteral("/applications/varorivova/search/view_all_bill_details.php");
    static inline const QString kSharePath = QStringLiteral("/applications/varorivova/search/get_all_bill_share.php");

    BillWiseScreenState(UserContext ctx, QDate today, QObject* parent = nullptr);
    const UserContext& context() const { return ctx_; }

    std::optional<QString> selectedType;
    QString serial;  // as typed
    // Const, so the label is fixed at construction and does not follow the date while the tab
    // stays open.
    const QString _fyYearLabel;
    bool _loading = false;
    bool hasResult = false;
    QString _error;
    // Held apart from selectedType and serial, so an edit of the inputs need not alter which bill
    // the result belongs to.
    std::optional<QString> resultBillNo, resultBillType;
    QString billDate, delivDate, clientName, workStatus;
    qint64 totQty = 0;
    QString grandAmt = QStringLiteral("0.00");  // two decimals
    QList<RawJson> items;

    static QString _computeFyYear(const QDate& day);
    QString _serialPadded() const;
    QString _fullPrintedBillNo() const;

    QCoro::Task<> _fetchBillDetails();
    QCoro::Task<> shareBill();
    // The bill the Detail button opens, or none (with its notice).
    struct DetailArgs {
        QString billNo, billType, workStatus;
        std::optional<QString> clientName;
    };
    std::optional<DetailArgs> detailArgs();

    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

signals:
    void changed();
    void noticed(const QString& text, NoticeKind kind);

private:
    UserContext ctx_;
    int generation_ = 0;
};

class BillWiseScreen : public QWidget {
    Q_OBJECT
public:
    // Four adjacent strings: swapped arguments still compile, so keep to this order.
    BillWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);
    BillWiseScreenState* state() const { return state_; }
    static void setDelaysForTesting(int showButtonMs, int focusMs);

private:
    void render();
    QCoro::Task<> chooseType();
    QCoro::Task<> openDetail();

    BillWiseScreenState* state_;
    QPushButton* typeBox_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QPushButton* search_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget *idle_ = nullptr, *busy_ = nullptr, *errorPanel_ = nullptr, *result_ = nullptr, *noLines_ = nullptr, *linesView_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLineEdit *clientName_ = nullptr, *billDate_ = nullptr, *delivDate_ = nullptr;
    QLabel* statusBox_ = nullptr;
    QLabel* totals_ = nullptr;
    RowTableView* table_ = nullptr;
    QPushButton *share_ = nullptr, *detail_ = nullptr;
};

}  // namespace app
