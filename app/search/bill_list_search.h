#pragma once
#include <QDate>
#include <QList>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "shell/user_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace app {

namespace searchkit {
class BillCardList;
}

// The two tabs that list the bills of one kind as cards, by the client's
// mobile number or by one bill date, and the bill sheet a held card opens.
// One design: the differences are the variant's.
class BillListSearchState : public QObject {
    Q_OBJECT
public:
    enum class Variant { Mobile, Date };
    static inline const QString kMobilePath = QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php");
    static inline const QString kDatePath = QStringLiteral("/applications/varorivova/search/date_wise_search.php");
    static inline const QString kSheetPath = QStringLiteral("/applications/varorivova/search/view_all_bill_details_2.php");
    static inline const QString kPrintPath = QStringLiteral("/applications/revudavedaraz/search/get_all_bill_print.php");
    // The share path of a kind ("" for any other text).
    static QString sharePath(const QString& kind);

    BillListSearchState(Variant variant, UserContext ctx, QObject* parent = nullptr);
    Variant variant() const { return variant_; }
    const UserContext& context() const { return ctx_; }

    std::optional<QString> kind;  // the kind chosen now
    QString mobileText;           // as typed (mobile tab)
    QDate billDate;               // date tab
    bool _loading = false;
    QString _error;
    QList<RawJson> bills;
    // The kind the shown cards were searched with: cards open bills of it.
    QString searchedKind;
    QString clientName;
    int totalBills = 0;
    qint64 totalPaise = 0;
    int pendingCount = 0, deliveredCount = 0;

    // The bill sheet's values: they stay after the sheet closes, until the
    // next successful load or a new search.
    struct Sheet {
        QList<RawJson> lines;
        QString billDate, workStatus, delivDate;
        qint64 totQty = 0;
        QString grandAmt = QStringLiteral("0.0");  // plain decimal text
        QString billNo;  // the bill number field: read by Share, Print and the shortcuts
        QString kind;    // the kind the sheet was loaded with
    } sheet;

    static QString _normalizePhone(const QString& text);
    FormFields requestFields() const;
    QCoro::Task<> search();
    // Loads one bill for the sheet; true when it was loaded and stored.
    QCoro::Task<bool> _loadBillDetails(QString billNo);
    QCoro::Task<> billPrint();
    QCoro::Task<> shareBill();

    struct DetailArgs {
        QString billNo, billType, workStatus;
        std::optional<QString> clientName;
    };
    // What a card opens, or none (no bill number).
    std::optional<DetailArgs> detailArgs(int row) const;
    // The card's status text and colour.
    static QString cardStatus(const RawJson& bill);

    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

signals:
    void changed();
    void noticed(const QString& text, NoticeKind kind);
    void searchEnded();

private:
    QCoro::Task<> fetchPdf(bool share);
    Variant variant_;
    UserContext ctx_;
    int generation_ = 0;
    int sheetGeneration_ = 0;
};

class BillListSearchScreen : public QWidget {
    Q_OBJECT
public:
    BillListSearchScreen(BillListSearchState::Variant variant, UserContext ctx, QWidget* parent = nullptr);
    BillListSearchState* state() const { return state_; }
    searchkit::BillCardList* cards() const { return cards_; }
    QLineEdit* mobileField() const { return mobile_; }
    static void setDelaysForTesting(int showButtonMs, int focusMs);

    // Opens the bill sheet for a bill number.
    QCoro::Task<> _openDetailsBottomSheet(QString billNo);

private:
    void render();
    QCoro::Task<> chooseKind();
    QCoro::Task<> pickDay();
    QCoro::Task<> openCard(int row);
    QCoro::Task<> runThenFocus(bool share);

    BillListSearchState* state_;
    QWidget* filterRow_ = nullptr;
    QPushButton* kindBox_ = nullptr;
    QLineEdit* mobile_ = nullptr;
    QPushButton* dateBox_ = nullptr;
    QPushButton* search_ = nullptr;
    QStackedWidget* body_ = nullptr;  // busy, content, whole-body error (date tab)
    QWidget *busy_ = nullptr, *content_ = nullptr, *bodyError_ = nullptr;
    QLabel* bodyErrorText_ = nullptr;
    QWidget* summary_ = nullptr;
    QList<QLabel*> summaryValues_;
    QStackedWidget* list_ = nullptr;  // cards, idle text, error (mobile tab)
    QWidget *listError_ = nullptr, *idle_ = nullptr;
    QLabel* listErrorText_ = nullptr;
    searchkit::BillCardList* cards_ = nullptr;
};

// "Mob No. wise": the bills of one client by WhatsApp number.
class MobileNoWiseScreen : public BillListSearchScreen {
    Q_OBJECT
public:
    MobileNoWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);
};

// "Date wise": the bills of one bill date.
class DateWiseScreen : public BillListSearchScreen {
    Q_OBJECT
public:
    DateWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);
};

}  // namespace app
