#pragma once
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class OfflineBanner;

// One employee as the list gives it, with the six access flags read as 1 or 0.
struct EmployeeAccessEntry {
    static inline const std::array<QString, 6> kFlagKeys{
        QStringLiteral("can_manage_clients"), QStringLiteral("can_billing"), QStringLiteral("can_search"),
        QStringLiteral("can_payments"),       QStringLiteral("can_reports"), QStringLiteral("can_settings")};

    QJsonObject record;
    std::array<int, 6> flags{};
    bool saving = false;
    bool edited = false;  // the switches changed since the entry was loaded or saved

    QString userId() const;       // as received
    QString name() const;         // trimmed
    QString loginName() const;    // trimmed
    QString mobile() const;       // trimmed
    QString email() const;        // trimmed
    QString photo() const;        // trimmed
    bool active() const;          // `user_status`, "Active" when missing
    QString title() const;        // the name, else "Employee"
    QString initial() const;      // of the name, else the login name, else "E"
    // The photo's address, or empty when there is none ("no_image.png" counts as none).
    QString photoAddress() const;

    // 1 when the value's text is the number 1 ("1", 1, 1.0, "1.0"), else 0.
    static int readFlag(const QJsonValue& value);
    static EmployeeAccessEntry fromRecord(const QJsonObject& record);
};

// The employees of the branch and their access flags. The list loads when
// the tab opens and on Refresh; each employee's flags are saved on their
// own. A successful save reloads the list quietly and keeps the changes not
// yet saved in other cards.
class EmployeeAccessScreenState : public QObject {
    Q_OBJECT
public:
    EmployeeAccessScreenState(QString ownerUserId, QString branchCode, QObject* parent = nullptr);

    static inline const QString kSaveSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);

    const QList<EmployeeAccessEntry>& entries() const { return entries_; }
    // The indexes of the entries that match the search text (name, login name, mobile).
    QList<int> filtered() const;
    QString search() const { return search_; }
    void setSearch(const QString& text);
    bool loading() const { return loading_; }
    bool isOffline() const { return spell_.isOffline; }
    const QString& branchCode() const { return branchCode_; }

    QCoro::Task<> fetchEmployees(bool silent = false);
    QCoro::Task<> saveEmployee(int index);
    void setAllPermissions(int index, int value);
    void setFlag(int index, int flag, bool on);

signals:
    void changed();
    // The list was replaced (cards are made anew).
    void listReplaced();
    void noticeWanted(const app::Notice& notice);

private:
    // Every notice passes the message filter.
    void notify(const QString& text, NoticeKind kind);
    void handleFailure(const ApiResult& failure, const QString& offlineText);
    // After a lost answer to a save: the list, read again, gives the employee the flags sent
    // (none when it could not be read). It holds its own data and touches no state: it may run
    // after the screen has closed.
    static QCoro::Task<std::optional<bool>> flagsStored(QString owner, QString branchCode, QString userId,
                                                        std::array<int, 6> sent);

    QString owner_;
    QString branchCode_;
    QList<EmployeeAccessEntry> entries_;
    QString search_;
    bool loading_ = false;
    OfflineSpell spell_;
};

// The "Employees" tab: search, count, one card per employee with its six
// switches, "Enable All", "Disable All" and "Save Changes".
class EmployeeAccessScreen : public QWidget {
    Q_OBJECT
public:
    EmployeeAccessScreen(QString ownerUserId, QString branchCode, QWidget* parent = nullptr);

    EmployeeAccessScreenState* state() const { return state_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* countLabel() const { return count_; }
    // The card of an entry by its user id (nullptr when it is not listed).
    QWidget* card(const QString& userId) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void rebuildCards();
    void refresh();
    QWidget* makeCard(int index);

    EmployeeAccessScreenState* state_;
    OfflineBanner* banner_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* count_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QWidget* cardsBox_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    QList<QPointer<QWidget>> cardWidgets_;
    QSet<QString> expanded_;
};

}  // namespace app
