#pragma once
#include <QWidget>

#include "support/support_ticket.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace app {

class TicketDetailPageState;

// One support ticket with its conversation: the bar with the back arrow and
// "CLOSE TICKET", the header, the ticket card, the notes as bubbles, and at
// the bottom the reply composer or, for a closed ticket, the lock bar.
// F5 loads it again; Alt+Left goes back.
class TicketDetailPage : public QWidget {
    Q_OBJECT
public:
    TicketDetailPage(SupportTicket ticket, QString sourceType, QString sourceId, QString branchCode,
                     QString displayName, QString detailPath, QString addNotePath, QString closePath,
                     QWidget* parent = nullptr);

    TicketDetailPageState* state() const { return state_; }
    QToolButton* backButton() const { return back_; }
    QPushButton* closeTicketButton() const { return closeTicket_; }
    QLabel* numberLabel() const { return number_; }
    QLabel* statusPill() const { return statusPill_; }
    QPlainTextEdit* replyField() const { return reply_; }
    QToolButton* sendButton() const { return send_; }
    QWidget* lockBar() const { return lockBar_; }
    QWidget* composer() const { return composer_; }
    // The shown note bubbles, in order.
    QList<QWidget*> bubbles() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void refresh();
    void rebuildNotes();
    void fitReply();
    void goBack();

    TicketDetailPageState* state_;
    QToolButton* back_ = nullptr;
    QPushButton* closeTicket_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* statusChip_ = nullptr;
    QLabel* priorityChip_ = nullptr;
    QLabel* subject_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* statusPill_ = nullptr;
    QLabel* priorityPill_ = nullptr;
    QLabel* createdPill_ = nullptr;
    QVBoxLayout* notesColumn_ = nullptr;
    QLabel* noReplies_ = nullptr;
    QWidget* composer_ = nullptr;
    QPlainTextEdit* reply_ = nullptr;
    QToolButton* send_ = nullptr;
    QWidget* lockBar_ = nullptr;
    QList<QWidget*> bubbles_;
};

}  // namespace app
