#include "support/ticket_detail_page_state.h"

#include <QWidget>

#include "shell/write_check.h"
#include "support/support_requests.h"

namespace app {

TicketDetailPageState::TicketDetailPageState(SupportTicket ticket, QString sourceType, QString sourceId,
                                             QString displayName, QString detailPath, QString addNotePath,
                                             QString closePath, QWidget* page)
    : QObject(page),
      given_(std::move(ticket)),
      sourceType_(std::move(sourceType)),
      sourceId_(std::move(sourceId)),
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

QCoro::Task<> TicketDetailPageState::_loadDetail() { return loadDetail(false); }

QCoro::Task<> TicketDetailPageState::loadDetail(bool quiet) {
    QPointer<TicketDetailPageState> self(this);
    loading_ = true;
    emit changed();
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
    const RawJson ticket = answer->value(u"ticket");
    const RawJson notes = answer->value(u"notes");
    if (!ticket.isObject() || !(notes.isArray() || notes.isNone())) {
        if (!quiet) notice(kNetworkError, NoticeKind::failure);
        emit changed();
        co_return;
    }
    QList<SupportTicketNote> read;
    for (const RawJson& entry : notes.elements()) {
        if (!entry.isObject()) continue;
        const SupportTicketNote note = SupportTicketNote::fromJson(entry);
        // Internal notes are the support team's own and never shown to a shop.
        if (!note.internal()) read << note;
    }
    loaded_ = SupportTicket::fromJson(ticket);
    notes_ = read;
    ++detailReads_;
    emit changed();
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
    const int before = notesSaying(text);
    // The ticket, reloaded, shows whether the reply reached it; Send stays busy meanwhile, and an
    // earlier send of the same reply left unsettled is settled before it is sent again.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    const WriteCheck::Probe probe = [this, text, before] {
        return reloaded([this, text, before] { return notesSaying(text) > before; });
    };
    const WriteGate::Send send = [path = addNotePath_, fields] {
        return ApiClient::instance().postForm(path, fields, support::limit(25s));
    };
    const WriteGate::Outcome sent = co_await replyGate_.send(owner, post, WriteGate::keyOf(fields), probe, send);
    if (!self) co_return;
    const ApiResult& r = sent.result;
    if (sent.found) {
        const WriteFound found = *sent.found;
        replying_ = false;
        if (found == WriteFound::Saved) {
            reply_.clear();
            emit replySent();
            notice(QStringLiteral("Sent."), NoticeKind::success);
        }
        emit changed();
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
    // The ticket, reloaded, shows whether it is closed; CLOSE TICKET stays busy meanwhile, and an
    // earlier close left unsettled is settled before it is sent again.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    const WriteCheck::Probe probe = [this] { return reloaded([this] { return closed(); }); };
    const WriteGate::Send send = [path = closePath_, fields] {
        return ApiClient::instance().postForm(path, fields, support::limit(25s));
    };
    const WriteGate::Outcome sent = co_await closeGate_.send(owner, post, WriteGate::keyOf(fields), probe, send);
    if (!self) co_return;
    const ApiResult& r = sent.result;
    if (sent.found) {
        closing_ = false;
        if (*sent.found == WriteFound::Saved) notice(QStringLiteral("Closed."), NoticeKind::success);
        emit changed();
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
        co_await _loadDetail();
        if (!self) co_return;
        if (!closed()) {
            loaded_ = ticket();
            loaded_->status = tickets::kClosed;
            emit changed();
        }
        notice(done && !message.isNone() ? message.text() : QStringLiteral("Closed."), NoticeKind::success);
        co_return;
    }
    notice(message.isNone() ? QStringLiteral("Unable to close ticket.") : message.text(), NoticeKind::failure);
    emit changed();
}

bool TicketDetailPageState::saysClosedAlready(const QString& message) {
    return message.contains(QStringLiteral("already closed"), Qt::CaseInsensitive);
}

int TicketDetailPageState::notesSaying(const QString& text) const {
    int n = 0;
    for (const SupportTicketNote& note : notes_) n += note.note.trimmed() == text;
    return n;
}

QCoro::Task<std::optional<bool>> TicketDetailPageState::reloaded(std::function<bool()> shows) {
    QPointer<TicketDetailPageState> self(this);
    const int reads = detailReads_;
    // The check says what it found; a failed reload here is not the user's failure.
    co_await loadDetail(true);
    if (!self || detailReads_ == reads) co_return std::nullopt;
    co_return shows();
}

}  // namespace app
