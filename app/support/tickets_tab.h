#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "support/support_ticket.h"
#include "ui/modal_overlay.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;

namespace app {

class OfflineBanner;
class TicketsTabState;

// An entry of the priority picker: a flag and the label, both in its colour.
struct PriorityItem {
    QString label;
    QColor colour;
    // "Low" blue-grey, "Medium" orange, "High" red, in this order.
    static const QList<PriorityItem>& all();
};

// The create sheet: subject, message, priority and "SUBMIT TICKET". Its
// text lives in the tab's state, so closing it keeps what was typed.
class CreateTicketSheet : public ModalOverlay {
    Q_OBJECT
public:
    CreateTicketSheet(TicketsTabState* state, QWidget* anchor);

    QLineEdit* subjectField() const { return subject_; }
    QPlainTextEdit* messageField() const { return message_; }
    QComboBox* priorityField() const { return priority_; }
    QPushButton* submitButton() const { return submit_; }
    QToolButton* closeButton() const { return close_; }
    void dismiss() { finish(); }

protected:
    QRect cardGeometry(const QRect& area) const override;
    QWidget* initialFocus() const override;

private:
    void refresh();

    TicketsTabState* state_;
    QLineEdit* subject_ = nullptr;
    QToolButton* subjectClear_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QToolButton* messageClear_ = nullptr;
    QComboBox* priority_ = nullptr;
    QPushButton* submit_ = nullptr;
    QToolButton* close_ = nullptr;
};

// The "Tickets" tab of the contact page: the support desk with counters,
// filter chips and the ticket list; a ticket opens its detail page on the
// contact page's navigator. F5 fetches the list again.
class TicketsTab : public QWidget {
    Q_OBJECT
public:
    TicketsTab(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    TicketsTabState* state() const { return state_; }
    QLabel* greeting() const { return greeting_; }
    QLabel* offlinePill() const { return offlinePill_; }
    QToolButton* refreshButton() const { return refresh_; }
    QLabel* counter(const QString& name) const;  // "Open", "New", "Closed"
    QLabel* newBadge() const { return newBadge_; }
    QLabel* progressBadge() const { return progressBadge_; }
    QPushButton* filterChip(const QString& word) const;
    QListView* list() const { return list_; }
    QLabel* emptyHint() const { return emptyHint_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* floatingCreate() const { return floating_; }
    OfflineBanner* offlineBanner() const { return banner_; }
    // The open create sheet, if any.
    CreateTicketSheet* sheet() const { return sheet_; }

    QCoro::Task<> _showCreateTicketSheet();
    QCoro::Task<> _openTicketDetail(SupportTicket ticket);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();

    TicketsTabState* state_;
    OfflineBanner* banner_ = nullptr;
    QLabel* greeting_ = nullptr;
    QLabel* offlinePill_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QLabel* openCount_ = nullptr;
    QLabel* newCount_ = nullptr;
    QLabel* closedCount_ = nullptr;
    QLabel* newBadge_ = nullptr;
    QLabel* progressBadge_ = nullptr;
    QList<QPushButton*> chips_;
    QStackedWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    QStandardItemModel* rows_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* createNew_ = nullptr;
    QPushButton* floating_ = nullptr;
    QPointer<CreateTicketSheet> sheet_;
    bool detailOpen_ = false;
};

}  // namespace app
