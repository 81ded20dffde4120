#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"
#include "support/support_ticket.h"

class QWidget;

namespace app {

// The support desk's state: the display name, the ticket list with its
// filter and counters, the create sheet's text, and the offline state.
// Notices go to the tab that owns it.
class TicketsTabState : public QObject {
    Q_OBJECT
public:
    static inline const QString kLoading = QStringLiteral("Loading...");
    static inline const QStringList kFilters = {QStringLiteral("All"), tickets::kNew, tickets::kInProgress, tickets::kClosed};
    static inline const QStringList kPriorities = {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};
    // The ticket source type the tab sends and hands to the detail page.
    static inline const QString _ticketSourceType = QStringLiteral("shop");

    TicketsTabState(QString userId, QString branchCode, QWidget* tab);

    // The name, then the list.
    QCoro::Task<> _initLoad();
    QCoro::Task<> _fetchUserName();
    QCoro::Task<> _fetchTickets();
    // "SUBMIT TICKET": true when the ticket was created (the sheet then closes).
    QCoro::Task<bool> _createTicket();

    QString userId() const { return userId_; }
    QString branchCode() const { return branchCode_; }
    QString displayName() const { return displayName_; }
    // "Hi, <name>", with "User" for "Loading..." and "Offline".
    QString greeting() const;
    bool loading() const { return loading_; }
    bool offline() const { return spell_.isOffline; }
    bool creating() const { return creating_; }

    QString subject() const { return subject_; }
    void setSubject(const QString& text) { subject_ = text; }
    QString message() const { return message_; }
    void setMessage(const QString& text) { message_ = text; }
    QString chosenPriority() const { return priority_; }
    // An empty choice stores "Medium".
    void choosePriority(const QString& priority);

    QString chosenFilter() const { return filter_; }
    void chooseFilter(const QString& filter);
    const QList<SupportTicket>& tickets() const { return tickets_; }
    QList<SupportTicket> _filteredTickets() const;
    int _countNew() const;
    int _countProgress() const;
    int _countOpen() const { return _countNew() + _countProgress(); }
    int _countClosed() const;

signals:
    void changed();
    // A ticket was created: the sheet closes, then the list is fetched again.
    void ticketCreated();

private:
    int countOf(const QString& status) const;
    void _handleNetworkError(const ApiResult& failure);
    void _setOffline(bool offline);
    void notice(const QString& text, NoticeKind kind);
    FormFields listFields() const;
    // The list as the server has it now; none when no usable answer came. Quiet: it
    // touches no screen, so a check may run it after the tab has closed.
    static QCoro::Task<std::optional<QList<SupportTicket>>> readTickets(FormFields fields);
    // After a lost answer: the list, read again, holds a ticket with this subject and
    // message whose id is not among `listedBefore` (none when the list could not be read).
    static QCoro::Task<std::optional<bool>> ticketWasCreated(FormFields fields, QString subject, QString message,
                                                             QSet<qint64> listedBefore);

    QString userId_;
    QString branchCode_;
    QPointer<QWidget> tab_;
    QString displayName_ = kLoading;
    bool loading_ = false;
    bool creating_ = false;
    OfflineSpell spell_;
    QString subject_;
    QString message_;
    QString priority_ = QStringLiteral("Medium");
    QString filter_ = QStringLiteral("All");
    QList<SupportTicket> tickets_;
    // The ids of the list as last read in full, since no ticket was made from here: what a
    // lost create is compared with. None until such a read.
    std::optional<QSet<qint64>> listedIds_;
    int ticketsMade_ = 0;
    // A ticket was made (or found made): the list must be read again before it is a baseline.
    void ticketMade();
};

}  // namespace app
