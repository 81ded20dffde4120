/*
 * Holds the support desk's data for one tab and carries its requests: the user's name, the ticket
 * list and the sending of a new ticket. The requests are coroutines that keep a QPointer to the
 * state, stop after a wait if it has gone, and otherwise write their result into members and emit
 * `changed()`. Reading and creating meet in `listedIds_`: a list read fills it, a ticket made
 * empties it, and the check after a lost create compares the server's list with it.
 */
#include "support/tickets_tab_state.h"

#include <QSet>
#include <QWidget>

#include "shell/write_check.h"
#include "support/support_requests.h"

namespace app {

TicketsTabState::TicketsTabState(QString userId, QString branchCode, QWidget* tab)
    : QObject(tab), userId_(std::move(userId)), branchCode_(std::move(branchCode)), tab_(tab) {}

QString TicketsTabState::greeting() const {
    // These two words are placeholders, not names. "Unknown", set when the server was reached but
    // gave no usable name, is not among them.
    const bool label = displayName_ == kLoading || displayName_ == QLatin1String("Offline");
    return QStringLiteral("Hi, ") + (label ? QStringLiteral("User") : displayName_);
}

void TicketsTabState::choosePriority(const QString& priority) {
    priority_ = priority.isEmpty() ? QStringLiteral("Medium") : priority;
    emit changed();
}

void TicketsTabState::chooseFilter(const QString& filter) {
    // A word outside kFilters is ignored, so filter_ stays one that has a chip. Choosing the
    // present filter again emits nothing.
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

// Counts over the whole list read, not the filtered one, so the counters stay the same whichever
// chip is chosen. The read asks for 50 tickets, so older ones beyond these are not counted.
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
    // With no notice from the spell the failure stays silent, but `changed()` still goes out
    // because the offline state may have moved.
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
    // A status such as 500 passes this test: the server was reached, so the offline state is
    // lifted below and the name becomes "Unknown".
    if (!r.answered() || (r.status == 200 && !isJson)) {
        // A failed request, or a body that is no JSON.
        _handleNetworkError(r.answered() ? SafeNet::unexpectedAnswer() : r);
        // `_handleNetworkError` emits `changed()` and may show a notice, so the state is tested
        // again before its members are written.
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

FormFields TicketsTabState::listFields() const {
    return {{QStringLiteral("ticket_source_type"), _ticketSourceType},
            {QStringLiteral("ticket_source_id"), userId_},
            {QStringLiteral("user_branch_code"), branchCode_},
            {QStringLiteral("limit"), QStringLiteral("50")},
            {QStringLiteral("offset"), QStringLiteral("0")}};
}

namespace {

// The tickets of a list answer; none unless it is a success with a list.
std::optional<QList<SupportTicket>> ticketsOf(const std::optional<RawJson>& answer) {
    // None and an empty list differ: a success with an empty array clears the rows, while none
    // leaves the old rows standing and leads to a failure notice.
    if (!answer || !answer->value(u"status").isText(u"success") || !answer->value(u"tickets").isArray())
        return std::nullopt;
    QList<SupportTicket> list;
    for (const RawJson& entry : answer->value(u"tickets").elements())
        if (entry.isObject()) list << SupportTicket::fromJson(entry);
    return list;
}

QSet<qint64> idsOf(const QList<SupportTicket>& tickets) {
    QSet<qint64> ids;
    for (const SupportTicket& t : tickets) ids.insert(t.ticketId);
    return ids;
}

}  // namespace

QCoro::Task<> TicketsTabState::_fetchTickets() {
    // A call during a running read returns at once; it does not wait for that read's answer.
    if (loading_) co_return;
    QPointer<TicketsTabState> self(this);
    loading_ = true;
    emit changed();
    // A ticket made meanwhile may be missing from this read: then it is no baseline.
    const int made = ticketsMade_;
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const FormFields fields = listFields();
    const ApiResult r = co_await ApiClient::instance().postRead(support::kListTicketsPath, fields, support::limit(25s));
    if (!self) co_return;
    // Cleared before the answer is judged, so the failure exit below does not leave later reads
    // locked out.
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
    } else if (const std::optional<QList<SupportTicket>> list = ticketsOf(answer)) {
        tickets_ = *list;
        // If a ticket was made during the read, `made` is 0 and ticketsMade_ is 1, for example:
        // the rows are shown, but the next create has to read a baseline of its own.
        if (made == ticketsMade_) listedIds_ = idsOf(tickets_);
    } else {
        const QString message = answer ? answer->value(u"message").text() : QString();
        notice(message.trimmed().isEmpty() ? QStringLiteral("Unable to load tickets.") : message, NoticeKind::failure);
    }
    emit changed();
}

void TicketsTabState::ticketMade() {
    // The count warns a read already under way that its answer may be older than the ticket; the
    // reset drops the baseline already stored.
    ++ticketsMade_;
    listedIds_.reset();
}

QCoro::Task<bool> TicketsTabState::_createTicket() {
    if (creating_) co_return false;
    // The trimmed texts are what is sent and what the check compares. The members keep the text as
    // typed.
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
    // Set after the empty-field exits, which therefore have nothing to undo. Later exits clear it
    // unless the state itself has gone.
    creating_ = true;
    emit changed();
    const FormFields fields{{QStringLiteral("ticket_source_type"), _ticketSourceType},
                            {QStringLiteral("ticket_source_id"), userId_},
                            {QStringLiteral("ticket_source_name"), tickets::sentName(displayName_)},
                            {QStringLiteral("user_branch_code"), branchCode_},
                            {QStringLiteral("subject"), subject},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("priority"), priority_}};
    // A lost create is told from the tickets listed before it by id (a list cut at 50 drops its
    // oldest, so counting would not do), and only a list read in full says which those are: without
    // one the list is read first, quietly. Without that either, nothing could tell the new ticket
    // from an older one alike, and a lost answer is left unknown.
    if (!listedIds_) {
        const FormFields read = listFields();
        const std::optional<QList<SupportTicket>> listed = co_await readTickets(read);
        if (!self) co_return false;
        // Tested again because a list read running at the same time may have stored a baseline
        // during the wait.
        if (listed && !listedIds_) listedIds_ = idsOf(*listed);
    }
    // SUBMIT stays busy while a lost create is checked; a create pressed here or on a new tab
    // meanwhile waits for it.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(QStringLiteral("tickets"), {branchCode_});
    write.description = QStringLiteral("the new support ticket");
    write.key = WriteGate::keyOf(fields);
    write.limit = support::limit(30s);
    if (listedIds_) {
        // The check owns copies and calls a static function, so it needs nothing of this object.
        // `before` is fixed here, and later list reads do not shift it.
        write.probe = [list = listFields(), subject, message, before = *listedIds_] {
            return ticketWasCreated(list, subject, message, before);
        };
    }
    write.send = [fields] {
        return ApiClient::instance().postForm(support::kCreateTicketPath, fields, support::limit(30s));
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return false;
    const ApiResult& r = sent.result;
    if (sent.found) {
        creating_ = false;
        const bool saved = *sent.found == WriteFound::Saved;
        // Found by a check: this ticket, or (`earlier`) one sent before it with other text, whose
        // list is read again while this text stays in the sheet.
        const bool created = saved && !sent.earlier;
        if (saved) ticketMade();
        if (created) {
            notice(QStringLiteral("Ticket created."), NoticeKind::success);
            subject_.clear();
            message_.clear();
            emit ticketCreated();
            if (!self) co_return true;
        }
        emit changed();
        // An earlier ticket found also leads here: its row appears in the list, while false is
        // returned and the sheet keeps its text.
        if (saved) co_await _fetchTickets();
        co_return created;
    }
    creating_ = false;
    bool isJson = false;
    const std::optional<RawJson> answer = support::objectOf(r, &isJson);
    // Stricter than the reads: a body that is no JSON object fails at any status, since it cannot
    // tell whether the ticket was made. A refusal in JSON goes on and has its message shown.
    if (!r.answered() || !isJson) {
        _handleNetworkError(r.answered() ? SafeNet::unexpectedAnswer() : r);
        co_return false;
    }
    _setOffline(false);
    if (r.status == 200 && answer && answer->value(u"status").isText(u"success")) {
        ticketMade();
        const RawJson shown = answer->value(u"message");
        notice(shown.isNone() ? QStringLiteral("Ticket created.") : shown.text(), NoticeKind::success);
        subject_.clear();
        message_.clear();
        emit ticketCreated();
        // The signal's receivers may have destroyed the state. The ticket exists all the same, so
        // the answer stays true.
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

QCoro::Task<std::optional<QList<SupportTicket>>> TicketsTabState::readTickets(FormFields fields) {
    const std::optional<RawJson> answer =
        co_await ApiClient::instance().readObject(support::kListTicketsPath, fields, support::limit(25s));
    co_return ticketsOf(answer);
}

QCoro::Task<std::optional<bool>> TicketsTabState::ticketWasCreated(FormFields fields, QString subject, QString message,
                                                                   QSet<qint64> listedBefore) {
    const std::optional<QList<SupportTicket>> listed = co_await readTickets(fields);
    // None means the list could not be read, which is not the same as false, a list read without
    // the ticket.
    if (!listed) co_return std::nullopt;
    // With 7 and 8 listed before and 8 and 9 listed now, 7 has merely dropped off and 9 is new, so
    // 9 counts if its texts match. Ticket 8 does not count even with the same texts.
    for (const SupportTicket& t : *listed)
        if (!listedBefore.contains(t.ticketId) && t.subject.trimmed() == subject && t.message.trimmed() == message)
            co_return true;
    co_return false;
}

}  // namespace app
