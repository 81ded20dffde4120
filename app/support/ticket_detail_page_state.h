#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/notices.h"
#include "shell/write_check.h"
#include "support/support_ticket.h"

class QWidget;

namespace app {

// The ticket detail page's state: the loaded ticket and its conversation,
// the reply, and the detail, reply and close requests. The page keeps no
// offline state: every failed call says "Network error. Please try again.".
class TicketDetailPageState : public QObject {
    Q_OBJECT
public:
    static inline const QString kNetworkError = QStringLiteral("Network error. Please try again.");

    TicketDetailPageState(SupportTicket ticket, QString sourceType, QString sourceId, QString displayName,
                          QString detailPath, QString addNotePath, QString closePath, QWidget* page);

    QCoro::Task<> _loadDetail();
    QCoro::Task<> _sendReply();
    QCoro::Task<> _closeTicket();

    // The loaded ticket, else the one the page was given.
    const SupportTicket& ticket() const { return loaded_ ? *loaded_ : given_; }
    bool closed() const { return ticket().isClosed(); }
    const QList<SupportTicketNote>& notes() const { return notes_; }
    bool loading() const { return loading_; }
    bool replying() const { return replying_; }
    bool closing() const { return closing_; }
    QString displayName() const { return displayName_; }
    QString reply() const { return reply_; }
    void setReply(const QString& text) { reply_ = text; }

    // A refusal of a close that says the ticket is closed already ("This ticket is already closed.").
    static bool saysClosedAlready(const QString& message);

    // Who wrote a note as the bubble shows it ("Support" for a blank author),
    // and whether it comes from support rather than from this user.
    static QString authorOf(const SupportTicketNote& note);
    bool fromSupport(const SupportTicketNote& note) const;

signals:
    void changed();
    // A reply was accepted: the composer empties.
    void replySent();

private:
    FormFields ticketFields() const;
    // The detail's load; a quiet one (a check's reload) posts no failure notice.
    QCoro::Task<> loadDetail(bool quiet);
    void notice(const QString& text, NoticeKind kind);
    // The conversation's notes with this text.
    int notesSaying(const QString& text) const;
    // After a lost answer: reloads the ticket and says what `shows` finds in it
    // (none when the reload failed).
    QCoro::Task<std::optional<bool>> reloaded(std::function<bool()> shows);

    SupportTicket given_;
    std::optional<SupportTicket> loaded_;
    QString sourceType_;
    QString sourceId_;
    QString displayName_;
    QString detailPath_;
    QString addNotePath_;
    QString closePath_;
    QPointer<QWidget> page_;
    QList<SupportTicketNote> notes_;
    QString reply_;
    bool loading_ = true;
    bool replying_ = false;
    bool closing_ = false;
    int detailReads_ = 0;  // details read in full
    // Each action's writes across presses: an unsettled one is settled before it is sent again.
    WriteGate replyGate_;
    WriteGate closeGate_;
};

}  // namespace app
