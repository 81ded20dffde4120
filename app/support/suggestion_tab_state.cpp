/*
 * Keeps the values of the suggestion form, loads the user's name and posts the suggestion.
 * fetchUserDetails() has to get a name first, because sendSuggestion() refuses without one. Both
 * requests treat their result in the same order: no answer goes to _handleNetworkError(), any
 * answer ends the offline state, and then the HTTP status, the JSON and its status field are
 * looked at. Views follow through changed and, after a suggestion was taken, formReset.
 */
#include "support/suggestion_tab_state.h"

#include <QWidget>

#include "shell/write_check.h"
#include "support/support_requests.h"

namespace app {

SuggestionTabState::SuggestionTabState(QString userId, QString branchCode, QWidget* tab)
    : QObject(tab), userId_(std::move(userId)), branchCode_(std::move(branchCode)), tab_(tab) {}

const FailureProfile& SuggestionTabState::profile() {
    // Built on the first call and shared from then on. The word is removed from a copy, so the
    // standard profile keeps it.
    static const FailureProfile p = [] {
        FailureProfile f = FailureProfile::standard();
        f.technicalWords.removeAll(QStringLiteral("stack trace"));
        return f;
    }();
    return p;
}

QString SuggestionTabState::greeting() const {
    // The loading label is left out, giving a bare "Hello". Other labels that fetchUserDetails()
    // stores in userName_ do appear after it.
    const QString name = userName_ == kLoading ? QString() : userName_;
    return QStringLiteral("Hello ") + name + QStringLiteral("\nYour suggestions are valuable for us.");
}

void SuggestionTabState::setSubject(const QString& text) {
    // Stopping at an equal value also ends the echo when the view writes the state's own text back
    // into its field.
    if (subject_ == text) return;
    subject_ = text;
    emit changed();
}

void SuggestionTabState::setPriority(const QString& priority) {
    // A name outside kPriorities is ignored and the old priority stays.
    if (!kPriorities.contains(priority) || priority_ == priority) return;
    priority_ = priority;
    emit changed();
}

void SuggestionTabState::setSuggestion(const QString& text) {
    if (suggestion_ == text) return;
    suggestion_ = text;
    emit changed();
}

void SuggestionTabState::notice(const QString& text, NoticeKind kind) {
    if (tab_) showCustomSnackBar(tab_, text, kind);
}

void SuggestionTabState::_setOffline(bool offline) {
    // Only a repeated offline is skipped. Going online is passed on and announced even if the
    // state was online before.
    if (spell_.isOffline == offline && offline) return;
    spell_.setOffline(offline);
    emit changed();
}

void SuggestionTabState::_handleNetworkError(const ApiResult& failure) {
    // handle() can change the offline flag, so the old value is kept to tell whether the views
    // need a changed. It may also return no notice, and then none is shown.
    const bool wasOffline = spell_.isOffline;
    if (const std::optional<Notice> n = spell_.handle(failure, profile())) notice(n->message, n->kind);
    if (wasOffline != spell_.isOffline) emit changed();
}

QCoro::Task<> SuggestionTabState::fetchUserDetails() {
    QPointer<SuggestionTabState> self(this);
    const FormFields fields{{QStringLiteral("userid"), userId_}, {QStringLiteral("branch_code"), branchCode_}};
    const ApiResult r = co_await ApiClient::instance().postRead(support::kUserDetailPath, fields, support::limit(20s));
    if (!self) co_return;
    if (!r.answered()) {
        _handleNetworkError(r);
        // The notice and the signal above run other code, so the object is checked again before it
        // is written to.
        if (!self) co_return;
        // A timeout gets the same label as a network problem; other failures without an answer
        // read "Error".
        userName_ = SafeNet::isNetworkIssue(r, profile()) || r.failure == ApiFailure::Timeout ? QStringLiteral("Offline")
                                                                                               : QStringLiteral("Error");
        emit changed();
        co_return;
    }
    _setOffline(false);
    const std::optional<RawJson> answer = support::objectOf(r);
    if (r.status != 200) {
        userName_ = QStringLiteral("Unable to load user details");
    } else if (!answer) {
        userName_ = QStringLiteral("Invalid server response");
    } else if (answer->value(u"status").isText(u"success")) {
        const RawJson name = answer->value(u"user_details").value(u"user_name");
        // A success without a name still shows "Unknown User", but nameLoaded_ stays false and
        // that label can't be sent as a name.
        nameLoaded_ = !name.isNone();
        userName_ = nameLoaded_ ? name.text() : QStringLiteral("Unknown User");
    } else {
        userName_ = QStringLiteral("User Not Found");
    }
    emit changed();
}

QCoro::Task<> SuggestionTabState::sendSuggestion() {
    if (sending_) co_return;
    // Trimmed before the checks, so spaces at either end don't count towards the limits. size()
    // counts UTF-16 units: many emoji count as two.
    const QString text = suggestion_.trimmed();
    QString subject = subject_.trimmed();
    if (subject.isEmpty()) subject = kDefaultSubject;
    // Only a name the server gave is sent: a label of a pending or failed
    // load would reach the maker as the sender's name.
    if (!nameLoaded_ || userName_.trimmed().isEmpty()) {
        notice(QStringLiteral("User details not loaded. Please try again."), NoticeKind::warning);
        co_return;
    }
    if (subject.size() > kMaxSubject) {
        notice(QStringLiteral("Subject too long (max 150 characters)."), NoticeKind::warning);
        co_return;
    }
    if (text.size() > kMaxSuggestion) {
        notice(QStringLiteral("Suggestion too long (max 500 characters)."), NoticeKind::warning);
        co_return;
    }
    // Empty text ends without a notice, unlike the checks above.
    if (text.isEmpty()) co_return;
    QPointer<SuggestionTabState> self(this);
    // Set before the wait, so a second call returns at the top. The paths after the wait must set
    // it back, or SEND would stay blocked.
    sending_ = true;
    emit changed();
    const FormFields fields{{QStringLiteral("user_id"), userId_},
                            {QStringLiteral("user_name"), userName_},
                            {QStringLiteral("subject"), subject},
                            {QStringLiteral("priority"), priority_},
                            {QStringLiteral("suges"), text}};
    // No read shows a suggestion. One whose answer is lost holds the user's
    // suggestion box until the server can no longer finish it: the same one
    // pressed again meanwhile is not sent (it could be stored twice), another
    // waits for that time.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(QStringLiteral("suggestions"), {userId_});
    write.description = QStringLiteral("the suggestion");
    write.key = WriteGate::keyOf(fields);
    write.limit = support::limit(25s);
    write.unseen = true;
    // The same test as the one that picks the success notice below, in any letter case. The two
    // must change together, or the gate and the user would be told different things.
    write.accepted = [](const ApiResult& r) {
        const std::optional<RawJson> a = support::objectOf(r);
        return r.status == 200 && a && a->value(u"status").text().toLower() == QLatin1String("success");
    };
    // The fields are captured by value, so the request has its own copy of what the key was made
    // from.
    write.send = [fields] {
        return ApiClient::instance().postForm(support::kSuggestionPath, fields, support::limit(25s));
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    // The gate settled the matter without a result of this request to read. Unless it was found
    // saved, the form keeps its text.
    if (sent.found) {
        sending_ = false;
        if (*sent.found == WriteFound::Saved) {
            // The same suggestion, sent before from another screen, was taken meanwhile.
            notice(QStringLiteral("Your suggestion has been sent."), NoticeKind::success);
            // The values are set before formReset, because the view reads them from here while the
            // signal runs.
            subject_ = kDefaultSubject;
            priority_ = QStringLiteral("Medium");
            suggestion_.clear();
            emit formReset();
        }
        emit changed();
        co_return;
    }
    // Refers into sent, which lives in the coroutine until it ends.
    const ApiResult& r = sent.result;
    sending_ = false;
    if (!r.answered()) {
        _handleNetworkError(r);
        if (self) emit changed();
        co_return;
    }
    _setOffline(false);
    const std::optional<RawJson> answer = support::objectOf(r);
    if (r.status != 200) {
        notice(QStringLiteral("Server error. Please try again later."), NoticeKind::failure);
    } else if (!answer) {
        notice(SafeNet::kInvalidAnswerText, NoticeKind::failure);
    } else {
        const RawJson message = answer->value(u"message");
        const QString shown =
            SafeNet::sanitizeServerMessage(message.isNone() ? QStringLiteral("Unable to send suggestion") : message.text(), profile());
        if (answer->value(u"status").text().toLower() == QLatin1String("success")) {
            notice(shown, NoticeKind::success);
            subject_ = kDefaultSubject;
            priority_ = QStringLiteral("Medium");
            suggestion_.clear();
            emit formReset();
        } else {
            // The form is left as it is, so the user can press SEND again without retyping.
            notice(shown, NoticeKind::failure);
        }
    }
    if (self) emit changed();
}

}  // namespace app
