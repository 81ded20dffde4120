/*
 * Keeps the broadcast messages of one branch: a state object reads, saves and deletes them through
 * the settings API, and a widget draws that state. The fields copy what is typed into the state's
 * values, and the state replies with signals: one redraws the screen, one also writes the values
 * back into the fields, one shows a notice. Saves and deletes pass through WriteGate with a probe
 * that reads the list again, so that a lost answer can be settled by what is stored. A successful
 * write ends with a new read of the list, not with a local change to it. The coroutines that use
 * the state or the widget after a wait hold a QPointer to it and stop once it is null.
 */
#include "settings/broadcast_message_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "settings/time_picker_overlay.h"
#include "shell/detached_task.h"
#include "shell/json_as_text.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "shell/write_check.h"
#include "ui/busy_action.h"
#include "ui/date_picker.h"
#include "ui/dialog_wait.h"
#include "ui/offline_banner.h"

namespace app {

namespace {

// Stands for an answer that arrived but can't be used: a status other than 200, no JSON object, or
// a body that doesn't report success. Timeouts and lost connections get their text from SafeNet
// instead.
const QString kListFailed = QStringLiteral("Unable to load broadcast messages. Please try again.");

// The broadcast tab's failure profile: the standard one without "errno" among the network words.
const FailureProfile& broadcastProfile() {
    // Built once, on the first call. The lambda edits its own copy, so the standard profile keeps
    // "errno" for its other users.
    static const FailureProfile p = [] {
        FailureProfile f = FailureProfile::standard();
        f.networkWords.removeAll(QStringLiteral("errno"));
        return f;
    }();
    return p;
}

// The comparisons of ids, texts and times below work on this text form, so the list, the form and
// the write checks read a field in the same way.
QString textOf(const QJsonObject& o, const char* key) { return jsonAsText(o.value(QLatin1String(key))); }

// `status` as text, `fallback` when it is missing.
QString statusOf(const QJsonObject& o, const QString& fallback) {
    // JSON null counts as missing, an empty string does not. The callers choose what silence
    // means: the list reads pass "success", so a body without a status is accepted, while save and
    // delete pass "error", so that such a body is not taken as a completed write.
    const QJsonValue v = o.value(QStringLiteral("status"));
    return v.isUndefined() || v.isNull() ? fallback : jsonAsText(v);
}

// Without the fixed format QLabel guesses whether its text is markup, and a broadcast containing
// something like <b>Sale</b> would be rendered instead of shown as typed.
QLabel* plain(const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The values are the page indexes of listArea_, so they must follow the order in which the
// constructor adds the pages: the status panel first (0), the list card second (1).
enum ListPage { kStatusPage, kCardPage };

}  // namespace

// ---- texts and checks ------------------------------------------------------------

QString BroadcastMessageSettingsScreenState::fmtDtApi(const QDateTime& t) {
    // The C locale keeps the digits and the layout the same whatever the user's language.
    // Milliseconds are cut off, and matchingBroadcasts compares in this same form, so a time sent
    // as 14:05:09 still matches though the state holds 14:05:09.730.
    return QLocale::c().toString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Gives a local date-time, or nullopt for blank or unreadable text. The callers depend on that
// difference: the display falls back to the raw text, and editing is refused.
std::optional<QDateTime> BroadcastMessageSettingsScreenState::parseServerDateTime(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (!t.contains(QLatin1Char('T'))) {
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        // The first blank becomes the ISO separator, so both spellings of a date-time take the
        // same way through the parser. Text that already has a T is left alone.
        if (blank >= 0) t[blank] = QLatin1Char('T');
    }
    // Milliseconds may be there or not. Text without a zone comes back as local time and skips the
    // conversion below; text ending in Z or an offset such as +02:00 does not.
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    if (d.timeSpec() != Qt::LocalTime) d = d.toLocalTime();  // a date-time with a zone is shown in local time
    return d;
}

// Text that can't be parsed is returned unchanged, so the entry still shows what the server holds.
QString BroadcastMessageSettingsScreenState::fmtServerDtUi(const QString& text) {
    const auto d = parseServerDateTime(text);
    // The AP marker is what makes hh a 12-hour value: 14:05 becomes 02:05 PM.
    return d ? QLocale::c().toString(*d, QStringLiteral("dd-MM-yyyy hh:mm AP")) : text;
}

QString BroadcastMessageSettingsScreenState::fmtDateUi(const std::optional<QDateTime>& t) {
    return t ? QLocale::c().toString(*t, QStringLiteral("dd-MM-yyyy")) : QStringLiteral("Select date");
}

// An unset time gives the button its prompt instead, as fmtDateUi does for the date.
QString BroadcastMessageSettingsScreenState::fmtTimeUi(const std::optional<QDateTime>& t) {
    return t ? QLocale::c().toString(*t, QStringLiteral("hh:mm AP")) : QStringLiteral("Select time");
}

// Returns the text of the first problem, or nullopt when the values can be sent.
// saveOrUpdateBroadcast dereferences start and end on the strength of that nullopt, so both tests
// for a missing time must stay.
std::optional<QString> BroadcastMessageSettingsScreenState::validate(const QString& message,
                                                                     const std::optional<QDateTime>& start,
                                                                     const std::optional<QDateTime>& end) {
    const QString m = message.trimmed();
    if (m.isEmpty()) return QStringLiteral("Please enter message");
    // The length is taken from the trimmed text because that is what is sent. QString counts
    // UTF-16 units, so many emoji count as two towards the 800.
    if (m.size() < 3) return QStringLiteral("Message is too short");
    if (m.size() > 800) return QStringLiteral("Message is too long (max 800 characters)");
    if (!start) return QStringLiteral("Please select Start date & time");
    if (!end) return QStringLiteral("Please select End date & time");
    // Comes before the duration test so that reversed times get a text of their own. Equal times
    // pass here and fail below with 0 minutes.
    if (*end < *start) return QStringLiteral("End time cannot be before start time");
    // The division drops the part minute: 299999 ms gives 4 and is refused, 300000 ms gives 5 and
    // passes.
    if (start->msecsTo(*end) / 60000 < 5) return QStringLiteral("Duration must be at least 5 minutes");
    return std::nullopt;
}

// ---- the state ---------------------------------------------------------------------

BroadcastMessageSettingsScreenState::BroadcastMessageSettingsScreenState(QString userId, QString branchCode,
                                                                         QObject* parent)
    : QObject(parent), userId_(std::move(userId)), branchCode_(std::move(branchCode)) {
    // One reading of the clock serves both ends, so the default period is exactly 86400 seconds,
    // one day, and passes the duration check as it stands.
    const QDateTime now = QDateTime::currentDateTime();
    start = now;
    end = now.addSecs(86400);
}

// Replaces items_ as a whole, or empties it when the read fails. listRead_ records that items_
// comes from a good read, which a save needs before it may count entries in it.
QCoro::Task<> BroadcastMessageSettingsScreenState::fetchBroadcasts() {
    // The object can be destroyed while the request runs. The pointer then turns null, and nothing
    // of this may be touched after the wait.
    QPointer<BroadcastMessageSettingsScreenState> self(this);
    listError_.clear();
    listLoading_ = true;
    emit changed();
    const SettingsAnswer a = co_await settingsGet(settings_api::kBroadcastList, branchCode_);
    if (!self) co_return;
    // Old entries are dropped together with listRead_, so that the emptied list is not taken by a
    // later save for a list that was really read as empty.
    const auto fail = [this](const QString& text) {
        listError_ = text;
        items_.clear();
        listRead_ = false;
    };
    const auto otherFailure = [&](const ApiResult& r) {
        if (SafeNet::isNetworkIssue(r, broadcastProfile())) {
            // Read before the flag is set, so that reads failing one after another show the notice
            // once, while the status panel goes on saying it.
            const bool first = !spell_.offlineNoticeShown;
            spell_.isOffline = true;
            spell_.offlineNoticeShown = true;
            fail(SafeNet::kNetworkText);
            if (first) notify(SafeNet::kNetworkText, NoticeKind::warning);
        } else {
            spell_.setOffline(false);
            fail(SafeNet::friendlyNetworkMessage(r, broadcastProfile()));
        }
    };
    if (a.failed()) {
        if (a.result.failure == ApiFailure::Timeout) {
            // refresh() looks at the offline state before the list error, so the spell has to end
            // here for the timeout text to be seen.
            spell_.setOffline(false);
            fail(SafeNet::kTimeoutText);
        } else {
            otherFailure(a.result);
        }
    } else {
        // An answer of whatever content shows that the connection works, so the offline look ends
        // before the body is judged.
        spell_.setOffline(false);
        if (a.result.status != 200 || !a.object) {
            fail(kListFailed);
        } else if (statusOf(*a.object, QStringLiteral("success")) != QLatin1String("success")) {
            fail(kListFailed);
        } else {
            const QJsonValue data = a.object->value(QStringLiteral("data"));
            // Gathered apart from items_, which is replaced only once the whole answer has proved
            // usable. A single entry that isn't an object spoils the read, instead of leaving a
            // list with an entry silently missing.
            QList<QJsonObject> list;
            bool ok = true;
            for (const QJsonValue& v : data.toArray()) {  // missing or not a list: none
                if (!v.isObject()) ok = false;
                list << v.toObject();
            }
            if (ok) {
                items_ = list;
                listRead_ = true;
            } else
                otherFailure(SafeNet::unexpectedAnswer());
        }
    }
    // Cleared after the entries or the error are in place, so this one signal draws the finished
    // result.
    listLoading_ = false;
    emit changed();
}

// Sends the form as a new broadcast, or as an edit when editingId is set. The outcome is judged in
// one of three ways: by the check of a lost answer, as a failed request, or by the body's status.
QCoro::Task<> BroadcastMessageSettingsScreenState::saveOrUpdateBroadcast() {
    if (saving_) co_return;
    if (const auto problem = validate(message, start, end)) {
        notify(*problem, NoticeKind::warning);
        co_return;
    }
    QPointer<BroadcastMessageSettingsScreenState> self(this);
    // Taken once, because editingId can change during the waits below, while the target and the
    // messages must speak of the write that was started.
    const bool editing = isEditing();
    // Set before the first wait: together with the test at the top it turns a second press away,
    // also while the list is being read first.
    saving_ = true;
    emit changed();
    // The same fields are the request body, the source of the gate's key and the pattern the probe
    // looks for. They are trimmed here because matchingBroadcasts compares them with trimmed
    // server values.
    FormFields fields;
    fields.append({QStringLiteral("user_branch_code"), branchCode_});
    fields.append({QStringLiteral("title"), title.trimmed()});
    fields.append({QStringLiteral("message"), message.trimmed()});
    fields.append({QStringLiteral("start_at"), fmtDtApi(*start)});
    fields.append({QStringLiteral("end_at"), fmtDtApi(*end)});
    fields.append({QStringLiteral("is_active"), active ? QStringLiteral("1") : QStringLiteral("0")});
    fields.append({QStringLiteral("created_by"), userId_});
    // The presence of an id is also how broadcastStored later tells an edit from a new broadcast.
    if (editing) fields.append({QStringLiteral("id"), editingId});
    // A new broadcast's check counts the entries like it against a list a read showed before the send;
    // with no such list shown, the list is read first, and without either a lost answer can only be
    // called unknown (an older entry alike would pass for this one). An edit is checked by its entry.
    std::optional<int> before;
    // For an edit the number itself is not used by the check, but before must hold a value for the
    // probe to be attached below.
    if (editing || listRead_) {
        before = matchingBroadcasts(items_, fields);
    } else {
        const std::optional<QList<QJsonObject>> listed = co_await readBroadcasts(branchCode_);
        if (!self) co_return;
        // A failed read leaves before empty, and the write then goes out without a probe.
        if (listed) before = matchingBroadcasts(*listed, fields);
    }
    // Save stays busy while a lost answer is checked. A new broadcast waits for one left in doubt, an
    // edit or a delete for one of the same entry left in doubt, here or on a screen closed since.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { emit noticeWanted(n); };
    WriteGate::Write write;
    // deleteBroadcast builds its target from the same word, branch and id, which is how an edit
    // and a delete of one entry meet. New broadcasts have no id yet, so those of a branch share
    // one target.
    write.target = editing ? WriteGate::targetOf(QStringLiteral("broadcast"), {branchCode_, editingId})
                           : WriteGate::targetOf(QStringLiteral("broadcasts"), {branchCode_});
    write.description = QStringLiteral("the broadcast message");
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    if (before)
        write.probe = [branch = branchCode_, fields, n = *before] { return broadcastStored(branch, fields, n); };
    // Like the probe, it holds copies and no pointer to this object, so it doesn't depend on the
    // screen still being open.
    write.send = [fields] {
        return ApiClient::instance().postForm(settings_api::kBroadcastSave.path, fields, settingsRequestLimit());
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    if (sent.found) {
        // The check said what it found, and the list then shows what is stored. A check whose reads
        // got no answer leaves the screen as it was: no reload to fail, no offline look.
        const WriteFound found = *sent.found;
        // Freed before the list is read again, so the save button doesn't stay busy for the length
        // of the reload.
        saving_ = false;
        // An earlier write with other values was found: the list shows it, and the form keeps this one.
        if (found == WriteFound::Saved && !sent.earlier) {
            notify(editing ? QStringLiteral("Updated successfully") : QStringLiteral("Saved successfully"),
                   NoticeKind::success);
            clearEditingAndResetForm();
        }
        emit changed();
        if (found != WriteFound::Unknown) {
            co_await fetchBroadcasts();
            if (!self) co_return;
        }
        co_return;
    }
    // No check has spoken from here on, so the write's own answer decides.
    saving_ = false;
    if (a.failed()) {
        if (a.result.failure == ApiFailure::Timeout) {
            spell_.setOffline(false);
            notify(SafeNet::kTimeoutText, NoticeKind::warning);
        } else {
            // The offline flag turns the list area to its offline panel, but the entries stay
            // loaded. The notice is shown on each failed save, unlike the list's, because it
            // answers a press of the button.
            if (SafeNet::isNetworkIssue(a.result, broadcastProfile())) spell_.isOffline = true;
            notify(SafeNet::friendlyNetworkMessage(a.result, broadcastProfile()), NoticeKind::warning);
        }
        emit changed();
        co_return;
    }
    spell_.setOffline(false);
    // The status code is not looked at: the body decides.
    if (!a.object) {
        notify(QStringLiteral("Save failed. Please try again."), NoticeKind::failure);
        emit changed();
        co_return;
    }
    // Where the server gives a text it takes the place of the fixed one, for success and refusal
    // alike, after passing through the sanitizer.
    const QString said = a.message().value_or(QString());
    if (statusOf(*a.object, QStringLiteral("error")) == QLatin1String("success")) {
        notify(said.isEmpty() ? (editing ? QStringLiteral("Updated successfully") : QStringLiteral("Saved successfully"))
                              : SafeNet::sanitizeServerMessage(said),
               NoticeKind::success);
        clearEditingAndResetForm();
        co_await fetchBroadcasts();
        if (!self) co_return;
    } else {
        // The form and editingId are left as they are, so the user can correct the values and
        // press again.
        notify(said.isEmpty() ? QStringLiteral("Save failed") : SafeNet::sanitizeServerMessage(said), NoticeKind::failure);
    }
    // The refusal needs this signal to show that saving has ended; after a success the list's
    // reload has already drawn it.
    emit changed();
}

// Counts the entries whose title, message, start and end equal those sent. With an id among the
// fields only the entry with that id can count.
int BroadcastMessageSettingsScreenState::matchingBroadcasts(const QList<QJsonObject>& items, const FormFields& sent) {
    // A missing field reads as an empty string, which for the id means a new broadcast.
    const auto field = [&sent](const char* key) {
        for (const auto& [k, v] : sent)
            if (k == QLatin1String(key)) return v;
        return QString();
    };
    // The server's time is parsed and written again in the format that was sent, so a T,
    // milliseconds or a zone in its text make no difference. Text that can't be parsed is compared
    // as it is.
    const auto sameMoment = [](const QString& server, const QString& text) {
        const auto t = parseServerDateTime(server);
        return t ? fmtDtApi(*t) == text : server.trimmed() == text;
    };
    const QString id = field("id");
    int n = 0;
    for (const QJsonObject& item : items) {
        if (!id.isEmpty() && textOf(item, "id").trimmed() != id) continue;
        if (textOf(item, "message").trimmed() == field("message") && textOf(item, "title").trimmed() == field("title") &&
            sameMoment(textOf(item, "start_at"), field("start_at")) && sameMoment(textOf(item, "end_at"), field("end_at")))
            ++n;
    }
    return n;
}

// nullopt means that the list could not be read, which differs from an empty list: the checks turn
// the first into "unknown" and the second into an answer. The branch is passed by value, so the
// coroutine holds its own copy across the wait.
QCoro::Task<std::optional<QList<QJsonObject>>> BroadcastMessageSettingsScreenState::readBroadcasts(QString branchCode) {
    const SettingsAnswer a = co_await settingsGet(settings_api::kBroadcastList, branchCode);
    // As the list reads it: a missing status is success, a missing list is none.
    if (a.failed() || a.result.status != 200 || !a.object ||
        statusOf(*a.object, QStringLiteral("success")) != QLatin1String("success"))
        co_return std::nullopt;
    QList<QJsonObject> items;
    for (const QJsonValue& v : a.object->value(QStringLiteral("data")).toArray()) {
        // One malformed entry voids the whole read, as a count over the rest could come out too
        // low.
        if (!v.isObject()) co_return std::nullopt;
        items << v.toObject();
    }
    co_return items;
}

// The probe for a save: true when the broadcast is stored, false when it is not, nullopt when the
// list gave no answer. It is static and gets copies, so it can run after the state is gone.
QCoro::Task<std::optional<bool>> BroadcastMessageSettingsScreenState::broadcastStored(QString branchCode,
                                                                                      FormFields sent, int before) {
    const std::optional<QList<QJsonObject>> items = co_await readBroadcasts(branchCode);
    if (!items) co_return std::nullopt;
    // An edit shows as the entry holding what was sent; a new one as one more such entry.
    const int now = matchingBroadcasts(*items, sent);
    const bool editing = std::any_of(sent.begin(), sent.end(), [](const auto& f) { return f.first == QLatin1String("id"); });
    // With one like it before, finding 2 now means the new broadcast was stored, and finding 1
    // means it was not. For an edit a single match is enough, because the id has already narrowed
    // the search to its entry.
    co_return editing ? now > 0 : now > before;
}

// The probe for a delete. An empty list that was read properly counts as gone; a list that could
// not be read gives nullopt.
QCoro::Task<std::optional<bool>> BroadcastMessageSettingsScreenState::broadcastGone(QString branchCode, QString id) {
    const std::optional<QList<QJsonObject>> items = co_await readBroadcasts(branchCode);
    if (!items) co_return std::nullopt;
    co_return std::none_of(items->begin(), items->end(),
                           [&id](const QJsonObject& item) { return textOf(item, "id").trimmed() == id; });
}

// Works per entry: deleting_ holds the ids under way, so different entries can be removed side by
// side while a repeated call for the same one returns at once.
QCoro::Task<> BroadcastMessageSettingsScreenState::deleteBroadcast(QString id) {
    if (id.isEmpty() || deleting_.contains(id)) co_return;
    QPointer<BroadcastMessageSettingsScreenState> self(this);
    FormFields fields;
    fields.append({QStringLiteral("user_branch_code"), branchCode_});
    fields.append({QStringLiteral("id"), id});
    // Entered before the signal, so that the redraw already shows the entry's bin as busy. Both
    // ways on after the wait take it out again.
    deleting_.insert(id);
    emit changed();
    // The list, read again, shows whether it is gone; a second delete of it sends nothing meanwhile. A
    // write to this entry left in doubt, here or on a screen closed since, is settled before it is sent.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { emit noticeWanted(n); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(QStringLiteral("broadcast"), {branchCode_, id});
    write.description = QStringLiteral("the removal of a broadcast message");
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    // Unlike a new broadcast this needs no count from before the send, since the absence of the id
    // answers the question by itself.
    write.probe = [branch = branchCode_, id] { return broadcastGone(branch, id); };
    write.send = [fields] {
        return ApiClient::instance().postForm(settings_api::kBroadcastDelete.path, fields, settingsRequestLimit());
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    if (sent.found) {
        // The check said what it found, and the list then shows what is stored. A check whose reads
        // got no answer leaves the screen as it was: no reload to fail, no offline look.
        const WriteFound found = *sent.found;
        deleting_.remove(id);
        // An earlier edit of it was found instead: the list shows the entry as it is now.
        if (found == WriteFound::Saved && !sent.earlier) {
            // If the deleted entry is the one in the form, the form goes back to a new broadcast;
            // otherwise the next save would be sent as an edit of an entry that no longer exists.
            if (id == editingId) clearEditingAndResetForm();
            notify(QStringLiteral("Deleted"), NoticeKind::success);
        }
        emit changed();
        if (found != WriteFound::Unknown) {
            co_await fetchBroadcasts();
            if (!self) co_return;
        }
        co_return;
    }
    deleting_.remove(id);
    if (a.failed()) {
        if (a.result.failure == ApiFailure::Timeout) {
            notify(SafeNet::kTimeoutText, NoticeKind::warning);
        } else if (SafeNet::isNetworkIssue(a.result, broadcastProfile())) {
            // items_ is kept: refresh() covers the entries with the offline panel, and they are
            // there again once an answer ends the spell.
            spell_.isOffline = true;
            notify(SafeNet::kNetworkText, NoticeKind::warning);
        } else {
            notify(QStringLiteral("Delete failed. Please try again."), NoticeKind::failure);
        }
        emit changed();
        co_return;
    }
    spell_.setOffline(false);
    if (!a.object) {
        notify(QStringLiteral("Delete failed. Please try again."), NoticeKind::failure);
        emit changed();
        co_return;
    }
    const QString said = a.message().value_or(QString());
    if (statusOf(*a.object, QStringLiteral("error")) == QLatin1String("success")) {
        if (id == editingId) clearEditingAndResetForm();
        notify(said.isEmpty() ? QStringLiteral("Deleted") : SafeNet::sanitizeServerMessage(said), NoticeKind::success);
        co_await fetchBroadcasts();
        if (!self) co_return;
    } else {
        notify(said.isEmpty() ? QStringLiteral("Delete failed") : SafeNet::sanitizeServerMessage(said),
               NoticeKind::failure);
    }
    emit changed();
}

// Loads an entry into the form. Every refusal comes before the first member is written, so on
// false the form still holds what it held. Unreadable dates get a notice; a bad index or an empty
// id is refused silently.
bool BroadcastMessageSettingsScreenState::startEditing(int index) {
    if (index < 0 || index >= items_.size()) return false;
    const QJsonObject& item = items_[index];
    const QString id = textOf(item, "id").trimmed();
    if (id.isEmpty()) return false;
    const auto s = parseServerDateTime(textOf(item, "start_at"));
    const auto e = parseServerDateTime(textOf(item, "end_at"));
    if (!s || !e) {
        notify(QStringLiteral("Unable to edit this message (invalid date/time)."), NoticeKind::warning);
        return false;
    }
    // From here a save is an edit. The id is stored trimmed, the form in which matchingBroadcasts
    // compares it.
    editingId = id;
    // Opens the panel if it was folded, as the fields would otherwise be filled out of sight.
    expanded = true;
    title = textOf(item, "title");
    message = textOf(item, "message");
    start = s;
    end = e;
    const QJsonValue act = item.value(QStringLiteral("is_active"));
    // A missing is_active counts as active; a value that is there must read as 1. rebuildList
    // applies the same test to the bell, so the list and the form agree.
    active = act.isUndefined() || jsonAsText(act) == QLatin1String("1");
    // This signal carries the values into the fields. changed alone redraws the labels and the
    // list but leaves the title, message and check box as they are.
    emit formReset();
    emit changed();
    return true;
}

// Emptying editingId is what makes the next save a new broadcast. The period starts again from the
// present moment, not from when the screen was opened, and the panel stays open or folded as it
// was.
void BroadcastMessageSettingsScreenState::clearEditingAndResetForm() {
    editingId.clear();
    title.clear();
    message.clear();
    const QDateTime now = QDateTime::currentDateTime();
    start = now;
    end = now.addSecs(86400);
    active = true;
    emit formReset();
    emit changed();
}

// ---- the screen --------------------------------------------------------------------

BroadcastMessageSettingsScreen::BroadcastMessageSettingsScreen(QString userId, QString branchCode, QString loginType,
                                                               QWidget* parent)
    : QWidget(parent),
      state_(new BroadcastMessageSettingsScreenState(std::move(userId), std::move(branchCode), this)) {
    setObjectName(QStringLiteral("BroadcastMessageSettingsScreen"));
    // F5 comes here from anywhere on the screen, the tab bar above included.
    setProperty("reloadsOnF5", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(this);
    // Placed outside the scrolling page, so it stays in view however far the page is scrolled.
    outer->addWidget(banner_);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setSpacing(12);

    // The form panel.
    QFrame* panel = settingsCard(page);
    // The cast relies on settingsCard giving its frame a QVBoxLayout; with another kind of layout
    // it would be undefined behaviour. The list card below depends on the same.
    auto* pcol = static_cast<QVBoxLayout*>(panel->layout());
    auto* headRow = new QHBoxLayout;
    header_ = new QPushButton(QStringLiteral("📣  Broadcast Message"), panel);
    header_->setObjectName(QStringLiteral("BroadcastHeader"));
    header_->setFlat(true);
    headRow->addWidget(header_, 1);
    editingBadge_ = plain(QStringLiteral("Editing"), panel);
    editingBadge_->setObjectName(QStringLiteral("EditingBadge"));
    headRow->addWidget(editingBadge_);
    pcol->addLayout(headRow);
    // Holds everything under the header, so that refresh() can fold the form by hiding this one
    // widget.
    content_ = new QWidget(panel);
    auto* ccol = new QVBoxLayout(content_);
    ccol->setContentsMargins(0, 0, 0, 0);
    ccol->setSpacing(10);
    const QColor blue = QColor::fromRgba(settings_look::kBrandBlue);
    const LabelledField t = labelledField(QStringLiteral("Title (optional)"), QStringLiteral("✎"), blue, content_);
    title_ = t.edit;
    ccol->addWidget(t.shell);
    auto* msgBox = new QWidget;
    auto* mcol = new QVBoxLayout(msgBox);
    mcol->setContentsMargins(0, 0, 0, 0);
    mcol->addWidget(plain(QStringLiteral("Message"), msgBox));
    message_ = new QPlainTextEdit(msgBox);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setAccessibleName(QStringLiteral("Message"));
    // Tab would otherwise be typed into the message, and the tab order set below would end here.
    message_->setTabChangesFocus(true);
    // Room for three lines: a line spacing of 17 pixels gives 17 * 3 + 16 = 67.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 3 + 16);
    mcol->addWidget(message_);
    ccol->addWidget(fieldShell(msgBox, content_));
    auto* times = new QHBoxLayout;
    startButton_ = new QPushButton(content_);
    startButton_->setObjectName(QStringLiteral("StartPicker"));
    endButton_ = new QPushButton(content_);
    endButton_->setObjectName(QStringLiteral("EndPicker"));
    times->addWidget(startButton_);
    times->addWidget(endButton_);
    ccol->addLayout(times);
    active_ = new QCheckBox(QStringLiteral("Active"), content_);
    active_->setObjectName(QStringLiteral("ActiveSwitch"));
    ccol->addWidget(active_);
    auto* hint = plain(QStringLiteral("Displays on booking app only when active & within selected time period"), content_);
    hint->setWordWrap(true);
    hint->setStyleSheet(theme::css("color:@subtext;font-size:11px;"));
    ccol->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    save_ = new SettingsSaveButton(QStringLiteral("Save"), content_);
    save_->setObjectName(QStringLiteral("BroadcastSave"));
    cancel_ = new QPushButton(QStringLiteral("✕  Cancel"), content_);
    cancel_->setObjectName(QStringLiteral("BroadcastCancel"));
    buttons->addWidget(save_, 1);
    buttons->addWidget(cancel_);
    ccol->addLayout(buttons);
    pcol->addWidget(content_);
    col->addWidget(panel);

    // The list card, or its status panel.
    listArea_ = new QStackedWidget(page);
    auto* status = new QFrame;
    auto* scol = new QVBoxLayout(status);
    statusText_ = plain(QString(), status);
    statusText_->setObjectName(QStringLiteral("ListStatusText"));
    statusText_->setAlignment(Qt::AlignCenter);
    statusText_->setWordWrap(true);
    scol->addWidget(statusText_);
    auto* retry = new QPushButton(QStringLiteral("↻  Retry"), status);
    retry->setObjectName(QStringLiteral("Retry"));
    scol->addWidget(retry, 0, Qt::AlignHCenter);
    listArea_->addWidget(status);
    QFrame* listCard = settingsCard(page);
    auto* lcol = static_cast<QVBoxLayout*>(listCard->layout());
    auto* lhead = new QHBoxLayout;
    lhead->addWidget(sectionTitle(QStringLiteral("Saved Broadcasts"), QStringLiteral("☰"), listCard), 1);
    listRefresh_ = new QToolButton(listCard);
    listRefresh_->setObjectName(QStringLiteral("ListRefresh"));
    listRefresh_->setText(QStringLiteral("↻"));
    lhead->addWidget(listRefresh_);
    lcol->addLayout(lhead);
    auto* bar = new QProgressBar(listCard);
    // An empty range makes the bar show activity without a percentage, as the length of a read
    // isn't known.
    bar->setRange(0, 0);
    bar->setMaximumHeight(4);
    bar->setTextVisible(false);
    progress_ = bar;
    lcol->addWidget(bar);
    emptyHint_ = new QWidget(listCard);
    auto* ecol = new QVBoxLayout(emptyHint_);
    ecol->addWidget(plain(QStringLiteral("📣"), emptyHint_), 0, Qt::AlignHCenter);
    ecol->addWidget(plain(QStringLiteral("No broadcast messages added yet"), emptyHint_), 0, Qt::AlignHCenter);
    ecol->addWidget(plain(QStringLiteral("Create a message above to display on booking app"), emptyHint_), 0,
                    Qt::AlignHCenter);
    lcol->addWidget(emptyHint_);
    // The rows have a layout of their own, so rebuildList can replace them without disturbing the
    // heading, the bar and the hint above.
    entries_ = new QVBoxLayout;
    lcol->addLayout(entries_);
    listArea_->addWidget(listCard);
    col->addWidget(listArea_);
    if (loginType == QLatin1String("Standard")) col->addWidget(new QuenbysBannerAd(page), 0, Qt::AlignHCenter);
    // Takes up the spare height, so the cards stay at the top when the page is taller than its
    // content.
    col->addStretch();
    outer->addWidget(scrollingPage(page, this), 1);

    connect(header_, &QPushButton::clicked, this, [this] {
        state_->expanded = !state_->expanded;
        refresh();
    });
    // The state follows every keystroke, so a save reads the state and not the widgets. No changed
    // signal is sent, which spares rebuilding the list while the user types.
    connect(title_, &QLineEdit::textChanged, this, [this] { state_->title = title_->text(); });
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { state_->message = message_->toPlainText(); });
    connect(active_, &QCheckBox::toggled, this, [this](bool on) { state_->active = on; });
    connect(startButton_, &QPushButton::clicked, this, [this] { startDetached(pickDateTime(true)); });
    connect(endButton_, &QPushButton::clicked, this, [this] { startDetached(pickDateTime(false)); });
    connect(save_, &QPushButton::clicked, this, [this] { startDetached(state_->saveOrUpdateBroadcast()); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // While a save runs its form must not be emptied; refresh() disables the button for the
        // same time.
        if (!state_->saving()) state_->clearEditingAndResetForm();
    });
    connect(retry, &QPushButton::clicked, this, [this] { startDetached(state_->fetchBroadcasts()); });
    connect(listRefresh_, &QToolButton::clicked, this, [this] {
        if (!state_->listLoading()) startDetached(state_->fetchBroadcasts());
    });
    connect(state_, &BroadcastMessageSettingsScreenState::formReset, this, &BroadcastMessageSettingsScreen::showForm);
    connect(state_, &BroadcastMessageSettingsScreenState::changed, this, &BroadcastMessageSettingsScreen::refresh);
    connect(state_, &BroadcastMessageSettingsScreenState::noticeWanted, this,
            [this](const Notice& n) { showCustomSnackBar(this, n.message, n.kind); });
    QWidget::setTabOrder(title_, message_);
    QWidget::setTabOrder(message_, startButton_);
    QWidget::setTabOrder(startButton_, endButton_);
    QWidget::setTabOrder(endButton_, active_);
    QWidget::setTabOrder(active_, save_);
    QWidget::setTabOrder(save_, cancel_);
    // Comes after the connections: fetchBroadcasts emits changed before its first wait, and the
    // screen has to be listening by then to show the progress bar. showForm puts the default
    // period and the check box in place first.
    showForm();
    startDetached(state_->fetchBroadcasts());
}

// F5 is used up here; other keys go to the base class, which passes them on to the parent.
void BroadcastMessageSettingsScreen::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        startDetached(state_->fetchBroadcasts());
        return;
    }
    QWidget::keyPressEvent(e);
}

// Finds the row made for an id by the property that rebuildList sets, comparing it untrimmed.
// Gives nullptr when no living row has it.
QWidget* BroadcastMessageSettingsScreen::entry(const QString& id) const {
    for (const QPointer<QWidget>& w : entryWidgets_)
        if (w && w->property("broadcastId").toString() == id) return w;
    return nullptr;
}

// Copies the state into the fields. Their signals are blocked meanwhile, so the change handlers
// don't write back into the state that is being read.
void BroadcastMessageSettingsScreen::showForm() {
    const QSignalBlocker b1(title_), b2(message_), b3(active_);
    title_->setText(state_->title);
    message_->setPlainText(state_->message);
    active_->setChecked(state_->active);
    refresh();
}

// Asks for a day and then a time. Cancelling either leaves the old value, since the state is
// written only when both are there.
QCoro::Task<> BroadcastMessageSettingsScreen::pickDateTime(bool isStart) {
    // One flag serves both buttons, so a second picker can't open over the first. It stays set
    // from the date question to the end of the time question.
    if (picking_) co_return;
    QPointer<BroadcastMessageSettingsScreen> self(this);
    // An unset end starts from the chosen start, so that the picker opens near the period being
    // entered, and from the present moment if that is unset too.
    const QDateTime initial = isStart ? state_->start.value_or(QDateTime::currentDateTime())
                                      : state_->end.value_or(state_->start.value_or(QDateTime::currentDateTime()));
    picking_ = true;
    const std::optional<QDate> day = co_await pickDate(this, QDate(2000, 1, 1), QDate(2101, 1, 1), initial.date());
    if (!self) co_return;
    std::optional<QTime> time;
    if (day) time = co_await pickTime(this, initial.time(), QString(), TimePickerOverlay::k12Hour);
    if (!self) co_return;
    picking_ = false;
    if (!day || !time) co_return;
    // The seconds are set to zero, so a pick of 14:05 is stored as 14:05:00.
    const QDateTime chosen(*day, QTime(time->hour(), time->minute(), 0));
    (isStart ? state_->start : state_->end) = chosen;
    // Writing the state's values directly emits no signal, so the buttons must be redrawn from
    // here.
    refresh();
}

// The id is taken by value because the row whose bin was pressed can be replaced while the
// question is open.
QCoro::Task<> BroadcastMessageSettingsScreen::askDelete(QString id) {
    QPointer<BroadcastMessageSettingsScreen> self(this);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("DeleteBroadcastDialog"));
    dialog->setWindowTitle(QStringLiteral("Delete broadcast?"));
    auto* col = new QVBoxLayout(dialog);
    auto* heading = plain(QStringLiteral("Delete broadcast?"), dialog);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    col->addWidget(heading);
    // Named, so that a list that changed under the press never takes another entry unseen.
    for (const QJsonObject& item : state_->items()) {
        // If the entry has left the list by now, nothing matches and the question appears without
        // its name.
        if (textOf(item, "id").trimmed() != id.trimmed()) continue;
        QString named = textOf(item, "title").trimmed();
        const QString message = textOf(item, "message").trimmed();
        // Title "Sale" with message "Open today" gives "Sale: Open today"; without a title the
        // message stands alone.
        if (!message.isEmpty()) named += (named.isEmpty() ? QString() : QStringLiteral(": ")) + message;
        // Cut to 200 characters, as a message may have 800 and would make the dialog very tall.
        auto* which = plain(QStringLiteral("“%1”").arg(named.left(200)), dialog);
        which->setObjectName(QStringLiteral("DeleteBroadcastNamed"));
        which->setWordWrap(true);
        col->addWidget(which);
        break;
    }
    col->addWidget(plain(QStringLiteral("This message will be removed permanently."), dialog));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* no = new QPushButton(QStringLiteral("Cancel"), dialog);
    no->setObjectName(QStringLiteral("DeleteCancel"));
    auto* yes = new QPushButton(QStringLiteral("Delete"), dialog);
    yes->setObjectName(QStringLiteral("DeleteConfirm"));
    yes->setStyleSheet(theme::css("QPushButton{color:white;background:@danger;border-radius:8px;padding:6px 14px;}"));
    row->addWidget(no);
    row->addWidget(yes);
    col->addLayout(row);
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    // The focus starts on Cancel, so an Enter or Space pressed without reading doesn't delete.
    no->setFocus();
    const int answer = co_await showAndWait(dialog);
    if (!self) co_return;
    // The question is a window of its own: the screen's window takes the keyboard
    // back, also where no window manager hands the activation back.
    window()->activateWindow();
    // Closing the dialog with Escape also counts as a refusal.
    if (answer != QDialog::Accepted) co_return;
    startDetached(state_->deleteBroadcast(id));
}

// Throws the rows away and makes them anew from the state at each refresh, so a row must hold
// nothing that isn't also in the state.
void BroadcastMessageSettingsScreen::rebuildList() {
    // The entry's control that had the focus (its bin, while its delete runs) has it again in the entry made anew.
    QString focusedId, focusedName;
    if (QWidget* f = QApplication::focusWidget())
        for (const QPointer<QWidget>& w : entryWidgets_)
            if (w && w->isAncestorOf(f)) {
                focusedId = w->property("broadcastId").toString();
                focusedName = f->objectName();
            }
    // Deleted later and not at once, because this can run inside a click on one of these rows: the
    // edit button calls startEditing, whose signals lead back here.
    for (const QPointer<QWidget>& w : entryWidgets_)
        if (w) w->deleteLater();
    entryWidgets_.clear();
    const auto& items = state_->items();
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject& item = items[i];
        const QString id = textOf(item, "id");
        const QJsonValue act = item.value(QStringLiteral("is_active"));
        const bool active = act.isUndefined() || jsonAsText(act) == QLatin1String("1");
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("BroadcastEntry"));
        row->setProperty("broadcastId", id);
        const bool editing = state_->isEditing() && id.trimmed() == state_->editingId.trimmed();
        // The selector names the frame, so the border and background don't spread to the labels
        // inside it.
        row->setStyleSheet(editing ? theme::css("#BroadcastEntry{border:1px solid @accent;border-radius:10px;"
                                                    "background:rgba(0,191,166,0.08);}")
                                   : theme::css("#BroadcastEntry{border:1px solid @cardLine;border-radius:10px;}"));
        auto* h = new QHBoxLayout(row);
        auto* bell = plain(QStringLiteral("🔔"), row);
        bell->setObjectName(active ? QStringLiteral("BellActive") : QStringLiteral("BellInactive"));
        if (!active) bell->setStyleSheet(theme::css("color:@muted;text-decoration:line-through;"));
        h->addWidget(bell);
        auto* texts = new QVBoxLayout;
        const QString title = textOf(item, "title").trimmed();
        auto* titleLine = plain((title.isEmpty() ? QStringLiteral("Broadcast") : title) +
                                    (editing ? QStringLiteral("  • Editing") : QString()),
                                row);
        titleLine->setObjectName(QStringLiteral("EntryTitle"));
        texts->addWidget(titleLine);
        auto* msg = plain(textOf(item, "message"), row);
        msg->setObjectName(QStringLiteral("EntryMessage"));
        msg->setWordWrap(true);
        // Two lines at most: a line spacing of 17 gives 17 * 2 + 2 = 36 pixels, and the rest of a
        // long message is cut from view.
        msg->setMaximumHeight(msg->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(msg);
        auto* startLine = plain(QStringLiteral("Start: ") + BroadcastMessageSettingsScreenState::fmtServerDtUi(textOf(item, "start_at")), row);
        startLine->setObjectName(QStringLiteral("EntryStart"));
        texts->addWidget(startLine);
        texts->addWidget(plain(QStringLiteral("End:   ") + BroadcastMessageSettingsScreenState::fmtServerDtUi(textOf(item, "end_at")), row));
        h->addLayout(texts, 1);
        auto* edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("EditEntry"));
        edit->setText(QStringLiteral("✎"));
        auto* del = new QToolButton(row);
        del->setObjectName(QStringLiteral("DeleteEntry"));
        del->setText(QStringLiteral("🗑"));
        del->setStyleSheet(theme::css("color:@danger;"));
        // A delete under way or being checked is the only one: its bin is busy.
        BusyAction::show(del, state_->deleting(id));
        h->addWidget(edit);
        h->addWidget(del);
        // The index fits as long as the rows mirror items_. fetchBroadcasts replaces items_ and
        // emits changed without waiting in between, so the rows are renewed with it, and
        // startEditing still checks the range.
        connect(edit, &QToolButton::clicked, this, [this, i] { state_->startEditing(i); });
        connect(del, &QToolButton::clicked, this, [this, id] {
            // Without an id there is nothing to ask about, as deleteBroadcast would turn it away
            // too.
            if (!id.isEmpty()) startDetached(askDelete(id));
        });
        entries_->addWidget(row);
        entryWidgets_ << row;
        // The old control is on its way to deletion, so its successor is found by the entry's id
        // and the control's object name. A disabled one is passed over.
        if (!focusedName.isEmpty() && id == focusedId)
            if (auto* again = row->findChild<QWidget*>(focusedName); again && again->isEnabled())
                again->setFocus(Qt::OtherFocusReason);
    }
}

// Draws the whole screen from the state, apart from the contents of the title, message and check
// box, which belong to showForm. It emits none of the state's signals, so its connection to
// changed can't loop.
void BroadcastMessageSettingsScreen::refresh() {
    using S = BroadcastMessageSettingsScreenState;
    banner_->setOffline(state_->isOffline());
    const bool editing = state_->isEditing();
    editingBadge_->setVisible(editing);
    header_->setText(QStringLiteral("📣  Broadcast Message  ") + (state_->expanded ? QStringLiteral("▴") : QStringLiteral("▾")));
    content_->setVisible(state_->expanded);
    startButton_->setText(QStringLiteral("📅 Start\n") + S::fmtDateUi(state_->start) + QLatin1Char('\n') + S::fmtTimeUi(state_->start));
    endButton_->setText(QStringLiteral("📅 End\n") + S::fmtDateUi(state_->end) + QLatin1Char('\n') + S::fmtTimeUi(state_->end));
    const bool saving = state_->saving();
    save_->setText(saving ? (editing ? QStringLiteral("Updating...") : QStringLiteral("Saving..."))
                          : (editing ? QStringLiteral("Update") : QStringLiteral("Save")));
    BusyAction::show(save_, saving, true, QString());  // its label says it
    cancel_->setVisible(editing);
    cancel_->setEnabled(!saving);
    // Offline is tested first because a failed read sets the list error as well, and the offline
    // text is to win.
    if (state_->isOffline()) {
        statusText_->setText(QStringLiteral("No internet connection.\nPlease check your Wi‑Fi/mobile data and try again."));
        listArea_->setCurrentIndex(kStatusPage);
    } else if (state_->hasListError()) {
        statusText_->setText(state_->listError());
        listArea_->setCurrentIndex(kStatusPage);
    } else {
        listArea_->setCurrentIndex(kCardPage);
    }
    listRefresh_->setEnabled(!state_->listLoading());
    progress_->setVisible(state_->listLoading());
    // Held back while a read runs, so that a list not yet read isn't announced as empty.
    emptyHint_->setVisible(!state_->listLoading() && state_->items().isEmpty());
    rebuildList();
}

}  // namespace app
