#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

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

    TicketDetailPageState(SupportTicket ticket, QString sourceType, QString sourceId, QString branchCode,
                          QString displayName, QString detailPath, QString addNotePath, QString closePath,
                          QWidget* page);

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
    // The detail's load; a quiet one (after a check found the write) posts no failure notice.
    QCoro::Task<> loadDetail(bool quiet);
    void notice(const QString& text, NoticeKind kind);
    // What the writes to this ticket change: it, by its id (unique on the server).
    QString target() const;
    // The ticket and its notes as the server has them now; none when no usable answer
    // came. Quiet: it touches no page, so a check may run it after the page has closed.
    struct Seen {
        SupportTicket ticket;
        QList<SupportTicketNote> notes;
    };
    static QCoro::Task<std::optional<Seen>> readDetail(QString path, FormFields fields);
    static int notesSaying(const QList<SupportTicketNote>& notes, const QString& text);
    // After a lost answer: the ticket, read again, holds more notes saying `text` than
    // `before` (none when it could not be read).
    static QCoro::Task<std::optional<bool>> replyWasAdded(QString path, FormFields fields, QString text, int before);
    // After a lost answer: the ticket, read again, is closed.
    static QCoro::Task<std::optional<bool>> ticketWasClosed(QString path, FormFields fields);
    // Shows the ticket closed (a close done here, found by a check, or refused as done already).
    QCoro::Task<> showClosed(QString text, bool quiet);

    SupportTicket given_;
    std::optional<SupportTicket> loaded_;
    QString sourceType_;
    QString sourceId_;
    QString branchCode_;  // the shop's branch: part of what its writes change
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
    // The notes as last read in full, since no reply went out from here: what a lost reply is
    // compared with. Cleared when a reply may have been stored; a read started before that is
    // no baseline (`repliesMade_`).
    std::optional<QList<SupportTicketNote>> readNotes_;
    int repliesMade_ = 0;
};

}  // namespace app
