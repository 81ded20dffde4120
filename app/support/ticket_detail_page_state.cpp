#include "support/ticket_detail_page_state.h"

#include <QWidget>

#include "shell/write_check.h"
#include "support/support_requests.h"

namespace app {

TicketDetailPageState::TicketDetailPageState(SupportTicket ticket, QString sourceType, QString sourceId,
                                             QString branchCode, QString displayName, QString detailPath,
                                             QString addNotePath, QString closePath, QWidget* page)
    : QObject(page),
      given_(std::move(ticket)),
      sourceType_(std::move(sourceType)),
      sourceId_(std::move(sourceId)),
      branchCode_(std::move(branchCode)),
      displayName_(std::move(displayName)),
      detailPath_(std::move(detailPath)),
      addNotePath_(std::move(addNotePath)),
      closePath_(std::move(closePath)),
      page_(page) {}

void TicketDetailPageState::notice(const QString& text, NoticeKind kind) {
    if (page_) showCustomSnackBar(page_, text, kind);
}

FormFields TicketDetailPageState::ticketFields() const {
    return {{QStringLiteral("ticket_id"), QString::number(given_.ticketId)},
            {QStringLiteral("ticket_source_type"), sourceType_},
            {QStringLiteral("ticket_source_id"), sourceId_}};
}

QString TicketDetailPageState::authorOf(const SupportTicketNote& note) {
    const QString author = note.createdBy.trimmed();
    return author.isEmpty() ? QStringLiteral("Support") : author;
}

bool TicketDetailPageState::fromSupport(const SupportTicketNote& note) const {
    const QString author = authorOf(note).toLower();
    return author != displayName_.trimmed().toLower() || author == QLatin1String("admin") ||
           author == QLatin1String("support");
}

QString TicketDetailPageState::target() const {
    return WriteGate::targetOf(QStringLiteral("ticket"), {branchCode_, QString::number(given_.ticketId)});
}

namespace {

// The ticket and the notes a shop sees (internal ones dropped) of a detail answer; none
// unless it is a success with a ticket and a list of notes (or none).
std::optional<std::pair<SupportTicket, QList<SupportTicketNote>>> detailOf(const RawJson& answer) {
    const RawJson ticket = answer.value(u"ticket");
    const RawJson notes = answer.value(u"notes");
    if (!ticket.isObject() || !(notes.isArray() || notes.isNone())) return std::nullopt;
    QList<SupportTicketNote> read;
    for (const RawJson& entry : notes.elements()) {
        if (!entry.isObject()) continue;
        const SupportTicketNote note = SupportTicketNote::fromJson(entry);
        // Internal notes are the support team's own and never shown to a shop.
        if (!note.internal()) read << note;
    }
    return std::pair{SupportTicket::fromJson(ticket), read};
}

}  // namespace

QCoro::Task<> TicketDetailPageState::_loadDetail() { return loadDetail(false); }

QCoro::Task<> TicketDetailPageState::loadDetail(bool quiet) {
    QPointer<TicketDetailPageState> self(this);
    loading_ = true;
    emit changed();
    // A reply stored meanwhile may be missing from this read: then it is no baseline.
    const int made = repliesMade_;
    const ApiResult r = co_await ApiClient::instance().postRead(detailPath_, ticketFields(), support::limit(25s));
    if (!self) co_return;
    bool isJson = false;
    const std::optional<RawJson> answer = support::objectOf(r, &isJson);
    loading_ = false;
    if (!r.answered() || !isJson) {
        if (!quiet) notice(kNetworkError, NoticeKind::failure);
        emit changed();
        co_return;
    }
    if (r.status != 200 || !answer || !answer->value(u"status").isText(u"success")) {
        if (!quiet) notice(QStringLiteral("Unable to load ticket detail."), NoticeKind::failure);
        emit changed();
        co_return;
    }
    const auto detail = detailOf(*answer);
    if (!detail) {
        if (!quiet) notice(kNetworkError, NoticeKind::failure);
        emit changed();
        co_return;
    }
    loaded_ = detail->first;
    notes_ = detail->second;
    if (made == repliesMade_) readNotes_ = notes_;
    emit changed();
}

QCoro::Task<std::optional<TicketDetailPageState::Seen>> TicketDetailPageState::readDetail(QString path,
                                                                                          FormFields fields) {
    const std::optional<RawJson> answer = co_await ApiClient::instance().readObject(path, fields, support::limit(25s));
    if (!answer || !answer->value(u"status").isText(u"success")) co_return std::nullopt;
    const auto detail = detailOf(*answer);
    if (!detail) co_return std::nullopt;
    co_return Seen{detail->first, detail->second};
}

QCoro::Task<> TicketDetailPageState::_sendReply() {
    if (replying_) co_return;
    const QString text = reply_.trimmed();
    if (text.isEmpty()) {
        notice(QStringLiteral("Please type your message."), NoticeKind::warning);
        co_return;
    }
    QPointer<TicketDetailPageState> self(this);
    replying_ = true;
    emit changed();
    FormFields fields = ticketFields();
    fields << qMakePair(QStringLiteral("note"), text) << qMakePair(QStringLiteral("is_internal"), QStringLiteral("0"))
           << qMakePair(QStringLiteral("created_by"), tickets::sentName(displayName_));
    // A lost reply is found as one note more saying its text than a read in full showed
    // before it; without such a read the ticket is read first, quietly. Without that either,
    // an older note alike could pass for it, and a lost answer is left unknown.
    if (!readNotes_) {
        // Built before the co_await: GCC 12 mishandles such temporaries inside one.
        const FormFields read = ticketFields();
        const std::optional<Seen> seen = co_await readDetail(detailPath_, read);
        if (!self) co_return;
        if (seen && !readNotes_) readNotes_ = seen->notes;
    }
    // Send stays busy while a lost write to this ticket is checked; a reply or close pressed
    // here or on a new page meanwhile waits for it.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = target();
    write.description = QStringLiteral("a reply to a support ticket");
    write.key = WriteGate::keyOf(fields);
    write.limit = support::limit(25s);
    if (readNotes_) {
        write.probe = [path = detailPath_, read = ticketFields(), text, before = notesSaying(*readNotes_, text)] {
            return replyWasAdded(path, read, text, before);
        };
    }
    write.send = [path = addNotePath_, fields] {
        return ApiClient::instance().postForm(path, fields, support::limit(25s));
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = sent.result;
    if (sent.found) {
        replying_ = false;
        const bool saved = *sent.found == WriteFound::Saved;
        // Found by a check: this reply, or (`earlier`) a write to the ticket before it, whose
        // ticket is read again while this reply stays in the composer.
        const bool replied = saved && !sent.earlier;
        if (saved) {
            ++repliesMade_;
            readNotes_.reset();
        }
        if (replied) {
            reply_.clear();
            emit replySent();
        }
        emit changed();
        if (!saved) co_return;
        co_await loadDetail(true);
        if (!self) co_return;
        if (replied) notice(QStringLiteral("Sent."), NoticeKind::success);
        co_return;
    }
    replying_ = false;
    bool isJson = false;
    const std::optional<RawJson> answer = support::objectOf(r, &isJson);
    if (!r.answered() || !isJson) {
        notice(kNetworkError, NoticeKind::failure);
        emit changed();
        co_return;
    }
    const RawJson message = answer ? answer->value(u"message") : RawJson();
    if (r.status == 200 && answer && answer->value(u"status").isText(u"success")) {
        ++repliesMade_;
        readNotes_.reset();
        reply_.clear();
        emit replySent();
        co_await _loadDetail();
        if (!self) co_return;
        notice(message.isNone() ? QStringLiteral("Sent.") : message.text(), NoticeKind::success);
        co_return;
    }
    notice(message.isNone() ? QStringLiteral("Unable to send reply.") : message.text(), NoticeKind::failure);
    emit changed();
}

QCoro::Task<> TicketDetailPageState::_closeTicket() {
    if (closing_ || loading_) co_return;
    QPointer<TicketDetailPageState> self(this);
    closing_ = true;
    emit changed();
    FormFields fields = ticketFields();
    fields << qMakePair(QStringLiteral("closed_by"), tickets::sentName(displayName_));
    // A closed ticket stays closed: the ticket read again says whether the close was done.
    // CLOSE TICKET stays busy while a lost write to this ticket is checked.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = target();
    write.description = QStringLiteral("the closing of a support ticket");
    write.key = WriteGate::keyOf(fields);
    write.limit = support::limit(25s);
    write.probe = [path = detailPath_, read = ticketFields()] { return ticketWasClosed(path, read); };
    write.send = [path = closePath_, fields] {
        return ApiClient::instance().postForm(path, fields, support::limit(25s));
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = sent.result;
    if (sent.found) {
        closing_ = false;
        const bool saved = *sent.found == WriteFound::Saved;
        if (saved && !sent.earlier) {
            const QString closedText = QStringLiteral("Closed.");
            co_await showClosed(closedText, true);
            co_return;
        }
        emit changed();
        // An earlier write to the ticket was found (a reply): the page reads it again.
        if (saved) co_await loadDetail(true);
        co_return;
    }
    closing_ = false;
    bool isJson = false;
    const std::optional<RawJson> answer = support::objectOf(r, &isJson);
    if (!r.answered() || !isJson) {
        notice(kNetworkError, NoticeKind::failure);
        emit changed();
        co_return;
    }
    const RawJson message = answer ? answer->value(u"message") : RawJson();
    const bool done = r.status == 200 && answer && answer->value(u"status").isText(u"success");
    // A refusal that says the ticket is closed already is a close that is done (an earlier send, or
    // another hand): the page shows it closed, as after its own close.
    if (done || saysClosedAlready(message.text())) {
        QString closedText = QStringLiteral("Closed.");
        if (done && !message.isNone()) closedText = message.text();
        co_await showClosed(closedText, false);
        co_return;
    }
    notice(message.isNone() ? QStringLiteral("Unable to close ticket.") : message.text(), NoticeKind::failure);
    emit changed();
}

QCoro::Task<> TicketDetailPageState::showClosed(QString text, bool quiet) {
    QPointer<TicketDetailPageState> self(this);
    co_await loadDetail(quiet);
    if (!self) co_return;
    if (!closed()) {
        loaded_ = ticket();
        loaded_->status = tickets::kClosed;
        emit changed();
    }
    notice(text, NoticeKind::success);
}

bool TicketDetailPageState::saysClosedAlready(const QString& message) {
    return message.contains(QStringLiteral("already closed"), Qt::CaseInsensitive);
}

int TicketDetailPageState::notesSaying(const QList<SupportTicketNote>& notes, const QString& text) {
    int n = 0;
    for (const SupportTicketNote& note : notes) n += note.note.trimmed() == text;
    return n;
}

QCoro::Task<std::optional<bool>> TicketDetailPageState::replyWasAdded(QString path, FormFields fields, QString text,
                                                                      int before) {
    const std::optional<Seen> seen = co_await readDetail(path, fields);
    if (!seen) co_return std::nullopt;
    co_return notesSaying(seen->notes, text) > before;
}

QCoro::Task<std::optional<bool>> TicketDetailPageState::ticketWasClosed(QString path, FormFields fields) {
    const std::optional<Seen> seen = co_await readDetail(path, fields);
    if (!seen) co_return std::nullopt;
    co_return seen->ticket.isClosed();
}

}  // namespace app
