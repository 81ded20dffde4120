#include "support/tickets_tab_state.h"

#include <QSet>
#include <QWidget>

#include "shell/write_check.h"
#include "support/support_requests.h"

namespace app {

TicketsTabState::TicketsTabState(QString userId, QString branchCode, QWidget* tab)
    : QObject(tab), userId_(std::move(userId)), branchCode_(std::move(branchCode)), tab_(tab) {}

QString TicketsTabState::greeting() const {
    const bool label = displayName_ == kLoading || displayName_ == QLatin1String("Offline");
    return QStringLiteral("Hi, ") + (label ? QStringLiteral("User") : displayName_);
}

void TicketsTabState::choosePriority(const QString& priority) {
    priority_ = priority.isEmpty() ? QStringLiteral("Medium") : priority;
    emit changed();
}

void TicketsTabState::chooseFilter(const QString& filter) {
    if (!kFilters.contains(filter) || filter_ == filter) return;
    filter_ = filter;
    emit changed();
}

QList<SupportTicket> TicketsTabState::_filteredTickets() const {
    if (filter_ == QLatin1String("All")) return tickets_;
    QList<SupportTicket> out;
    for (const SupportTicket& t : tickets_)
        if (t.status == filter_) out << t;
    return out;
}

int TicketsTabState::countOf(const QString& status) const {
    int n = 0;
    for (const SupportTicket& t : tickets_)
        if (t.status == status) ++n;
    return n;
}
int TicketsTabState::_countNew() const { return countOf(tickets::kNew); }
int TicketsTabState::_countProgress() const { return countOf(tickets::kInProgress); }
int TicketsTabState::_countClosed() const { return countOf(tickets::kClosed); }

void TicketsTabState::notice(const QString& text, NoticeKind kind) {
    if (tab_) showCustomSnackBar(tab_, text, kind);
}

void TicketsTabState::_setOffline(bool offline) {
    spell_.setOffline(offline);
    emit changed();
}

void TicketsTabState::_handleNetworkError(const ApiResult& failure) {
    if (const std::optional<Notice> n = spell_.handle(failure)) notice(n->message, n->kind);
    emit changed();
}

QCoro::Task<> TicketsTabState::_initLoad() {
    QPointer<TicketsTabState> self(this);
    co_await _fetchUserName();
    if (!self) co_return;
    co_await _fetchTickets();
}

QCoro::Task<> TicketsTabState::_fetchUserName() {
    QPointer<TicketsTabState> self(this);
    const FormFields fields{{QStringLiteral("userid"), userId_}, {QStringLiteral("branch_code"), branchCode_}};
    const ApiResult r = co_await ApiClient::instance().postRead(support::kUserDetailPath, fields, support::limit(20s));
    if (!self) co_return;
    bool isJson = false;
    const std::optional<RawJson> answer = support::objectOf(r, &isJson);
    if (!r.answered() || (r.status == 200 && !isJson)) {
        // A failed request, or a body that is no JSON.
        _handleNetworkError(r.answered() ? SafeNet::unexpectedAnswer() : r);
        if (!self) co_return;
        displayName_ = QStringLiteral("Offline");
        emit changed();
        co_return;
    }
    _setOffline(false);
    displayName_ = QStringLiteral("Unknown");
    if (r.status == 200 && answer && answer->value(u"status").isText(u"success")) {
        const RawJson name = answer->value(u"user_details").value(u"user_name");
        if (!name.isNone()) displayName_ = name.text();
    }
    emit changed();
}

QCoro::Task<> TicketsTabState::_fetchTickets() {
    if (loading_) co_return;
    QPointer<TicketsTabState> self(this);
    loading_ = true;
    emit changed();
    const FormFields fields{{QStringLiteral("ticket_source_type"), _ticketSourceType},
                            {QStringLiteral("ticket_source_id"), userId_},
                            {QStringLiteral("user_branch_code"), branchCode_},
                            {QStringLiteral("limit"), QStringLiteral("50")},
                            {QStringLiteral("offset"), QStringLiteral("0")}};
    const ApiResult r = co_await ApiClient::instance().postRead(support::kListTicketsPath, fields, support::limit(25s));
    if (!self) co_return;
    loading_ = false;
    bool isJson = false;
    const std::optional<RawJson> answer = support::objectOf(r, &isJson);
    if (!r.answered() || (r.status == 200 && !isJson)) {
        _handleNetworkError(r.answered() ? SafeNet::unexpectedAnswer() : r);
        co_return;
    }
    _setOffline(false);
    if (r.status != 200) {
        notice(QStringLiteral("Server error. Please try again."), NoticeKind::failure);
    } else if (answer && answer->value(u"status").isText(u"success") && answer->value(u"tickets").isArray()) {
        QList<SupportTicket> list;
        for (const RawJson& entry : answer->value(u"tickets").elements())
            if (entry.isObject()) list << SupportTicket::fromJson(entry);
        tickets_ = list;
        ++listReads_;
    } else {
        const QString message = answer ? answer->value(u"message").text() : QString();
        notice(message.trimmed().isEmpty() ? QStringLiteral("Unable to load tickets.") : message, NoticeKind::failure);
    }
    emit changed();
}

QCoro::Task<bool> TicketsTabState::_createTicket() {
    if (creating_) co_return false;
    const QString subject = subject_.trimmed();
    const QString message = message_.trimmed();
    if (subject.isEmpty()) {
        notice(QStringLiteral("Please enter subject."), NoticeKind::warning);
        co_return false;
    }
    if (message.isEmpty()) {
        notice(QStringLiteral("Please enter message."), NoticeKind::warning);
        co_return false;
    }
    QPointer<TicketsTabState> self(this);
    creating_ = true;
    emit changed();
    const FormFields fields{{QStringLiteral("ticket_source_type"), _ticketSourceType},
                            {QStringLiteral("ticket_source_id"), userId_},
                            {QStringLiteral("ticket_source_name"), tickets::sentName(displayName_)},
                            {QStringLiteral("user_branch_code"), branchCode_},
                            {QStringLiteral("subject"), subject},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("priority"), priority_}};
    // The tickets listed before the send: a new ticket is one with this subject and message whose id
    // is not among them (a list cut at 50 drops its oldest, so counting them would not do).
    QSet<qint64> listedBefore;
    for (const SupportTicket& t : tickets_) listedBefore.insert(t.ticketId);
    // The list, reloaded, shows whether the ticket was made; SUBMIT stays busy meanwhile, and an
    // earlier send of the same ticket left unsettled is settled before it is sent again.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    const WriteCheck::Probe probe = [this, subject, message, listedBefore] {
        return ticketWasCreated(subject, message, listedBefore);
    };
    const WriteGate::Send send = [fields] {
        return ApiClient::instance().postForm(support::kCreateTicketPath, fields, support::limit(30s));
    };
    const WriteGate::Outcome sent = co_await createGate_.send(owner, post, WriteGate::keyOf(fields), probe, send);
    if (!self) co_return false;
    const ApiResult& r = sent.result;
    if (sent.found) {
        const WriteFound found = *sent.found;
        creating_ = false;
        if (found == WriteFound::Saved) {
            notice(QStringLiteral("Ticket created."), NoticeKind::success);
            subject_.clear();
            message_.clear();
            emit ticketCreated();
            if (!self) co_return true;
        }
        emit changed();
        co_return found == WriteFound::Saved;
    }
    creating_ = false;
    bool isJson = false;
    const std::optional<RawJson> answer = support::objectOf(r, &isJson);
    if (!r.answered() || !isJson) {
        _handleNetworkError(r.answered() ? SafeNet::unexpectedAnswer() : r);
        co_return false;
    }
    _setOffline(false);
    if (r.status == 200 && answer && answer->value(u"status").isText(u"success")) {
        const RawJson shown = answer->value(u"message");
        notice(shown.isNone() ? QStringLiteral("Ticket created.") : shown.text(), NoticeKind::success);
        subject_.clear();
        message_.clear();
        emit ticketCreated();
        if (!self) co_return true;
        emit changed();
        co_await _fetchTickets();
        co_return true;
    }
    const RawJson shown = answer ? answer->value(u"message") : RawJson();
    notice(shown.isNone() ? QStringLiteral("Unable to create ticket.") : shown.text(), NoticeKind::failure);
    emit changed();
    co_return false;
}

bool TicketsTabState::newTicketListed(const QString& subject, const QString& message,
                                      const QSet<qint64>& listedBefore) const {
    for (const SupportTicket& t : tickets_)
        if (!listedBefore.contains(t.ticketId) && t.subject.trimmed() == subject && t.message.trimmed() == message)
            return true;
    return false;
}

QCoro::Task<std::optional<bool>> TicketsTabState::ticketWasCreated(QString subject, QString message,
                                                                   QSet<qint64> listedBefore) {
    QPointer<TicketsTabState> self(this);
    const int reads = listReads_;
    co_await _fetchTickets();
    if (!self || listReads_ == reads) co_return std::nullopt;
    co_return newTicketListed(subject, message, listedBefore);
}

}  // namespace app
