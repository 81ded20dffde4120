/*
 * Loads a branch's employees from the server, shows them as cards with six access switches and
 * sends one employee's switches back on request. The state object holds the entries, the search
 * text and the offline flag; the widget draws from them and calls back into the state by entry
 * index. A list request ends in listReplaced, which makes the cards anew, and in changed, which
 * brings the page, the count and the switches up to date. Indexes hold until the list is next
 * replaced, so code that resumes after a wait finds its employee by user id instead. Each request
 * can outlive the screen, so the state is checked through a QPointer before it is touched again.
 */
#include "settings/employee_access_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "shell/write_check.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"
#include "shell/json_as_text.h"
#include "shell/platform/platform.h"
#include "shell/theme.h"
#include "ui/busy_action.h"
#include "ui/offline_banner.h"
#include "ui/remote_image.h"

namespace app {

namespace {

// Shared by the list read, the save and the check after a save. It is read when a request is made,
// so a new value counts from the next request on.
std::chrono::milliseconds gLimit = std::chrono::seconds(20);

const QString kServerError = QStringLiteral("Server error. Please try again later.");

// The labels are UTF-8 literals and are turned into QString where the switches are built.
struct FlagLook {
    const char *title, *subtitle;
};
// The order must match EmployeeAccessEntry::kFlagKeys, because one index picks the label here, the
// key sent to the server and the slot in flags. Index 3, for example, is "Payments" here and
// can_payments there; moving a row in one table alone would make a switch change another
// permission.
constexpr FlagLook kFlagLooks[6] = {
    {"Manage Clients", "Allow add/view clients"}, {"Billing", "Allow create & manage bills"},
    {"Search", "Allow search bills/clients"},     {"Payments", "Allow payments & dues"},
    {"Reports", "Allow viewing reports"},         {"Settings", "Allow changing settings"},
};

QString text(const QJsonObject& o, const char* key) { return jsonAsText(o.value(QLatin1String(key))); }

// QLabel guesses the format of its text by default, so a name that holds markup would be drawn as
// rich text. Labels that show server data are made here to have it appear letter for letter.
QLabel* plain(const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// These values are the indexes of the pages in body_, so they must follow the order in which the
// constructor adds them: offline, spinner, empty, cards.
enum Page { kOfflinePage, kSpinnerPage, kEmptyPage, kCardsPage };

}  // namespace

// ---- one entry -------------------------------------------------------------------

QString EmployeeAccessEntry::userId() const { return text(record, "user_id"); }
QString EmployeeAccessEntry::name() const { return text(record, "user_name").trimmed(); }
QString EmployeeAccessEntry::loginName() const { return text(record, "user_loginNm").trimmed(); }
QString EmployeeAccessEntry::mobile() const { return text(record, "user_mbNo1").trimmed(); }
QString EmployeeAccessEntry::email() const { return text(record, "user_email").trimmed(); }
QString EmployeeAccessEntry::photo() const { return text(record, "user_photo").trimmed(); }

// A missing key counts as active, but a key that is present is judged by its text, null included.
// Case does not matter: "ACTIVE" is active, while "Inactive" or any other word is not.
bool EmployeeAccessEntry::active() const {
    const QJsonValue v = record.value(QStringLiteral("user_status"));
    const QString status = v.isUndefined() ? QStringLiteral("Active") : jsonAsText(v);
    return status.toLower() == QLatin1String("active");
}

QString EmployeeAccessEntry::title() const {
    const QString n = name();
    return n.isEmpty() ? QStringLiteral("Employee") : n;
}

// The source is already trimmed, so "  anna" gives "A".
QString EmployeeAccessEntry::initial() const {
    const QString source = !name().isEmpty() ? name() : loginName();
    if (source.isEmpty()) return QStringLiteral("E");
    // A character outside the basic plane, such as an emoji, takes two QChars, and taking one
    // would leave half a character. A lone high surrogate at the end of the text has no partner,
    // hence the size check.
    const int len = source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1;
    return source.left(len).toUpper();
}

// The reference is tried as a full address, then as a path from the server's root, then as a file
// name in the photo folder; the order matters, since the last case takes whatever is left. Empty
// means that the card keeps the initial.
QString EmployeeAccessEntry::photoAddress() const {
    const QString ref = photo();
    if (ref.isEmpty() || ref.toLower() == QLatin1String("no_image.png")) return {};
    if (ref.startsWith(QLatin1String("http://")) || ref.startsWith(QLatin1String("https://"))) return ref;
    const QUrl base(BuildSettings::serverUrl());
    // Scheme, host and port of the server address are kept and its own path is dropped: with a
    // server address ending in "/api", the reference "/img/a.png" leads to "/img/a.png" on that
    // host, not to "/api/img/a.png".
    if (ref.startsWith(QLatin1Char('/')))
        return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString() + ref;
    // When inFolder gives no address for the name, the result is empty, the same as for an
    // employee without a photo.
    return RemoteImage::inFolder(BuildSettings::serverUrl() + QStringLiteral("/applications/user_photos"), ref)
        .value_or(QString());
}

// The result is 0 or 1 and nothing else, so flags read from two answers can be compared with ==,
// as flagsStored does.
int EmployeeAccessEntry::readFlag(const QJsonValue& value) {
    // Numeric text is read as a number: "1", 1 and 1.0 allow; true, 2 or nothing do not.
    if (value.isBool() || value.isUndefined() || value.isNull()) return 0;
    bool ok = false;
    // Text that is no number leaves ok false and counts as 0: " 1 " allows after trimming, "yes"
    // does not.
    const double d = jsonAsText(value).trimmed().toDouble(&ok);
    return ok && d == 1.0 ? 1 : 0;
}

// The whole record is kept beside the flags because the name, mobile and other accessors read from
// it on each call. A missing key gives flag 0, so an access the server does not mention is shown
// as off.
EmployeeAccessEntry EmployeeAccessEntry::fromRecord(const QJsonObject& record) {
    EmployeeAccessEntry e;
    e.record = record;
    for (int i = 0; i < 6; ++i) e.flags[i] = readFlag(record.value(kFlagKeys[i]));
    return e;
}

// ---- the state ---------------------------------------------------------------------

void EmployeeAccessScreenState::setRequestLimitForTesting(std::chrono::milliseconds limit) { gLimit = limit; }

EmployeeAccessScreenState::EmployeeAccessScreenState(QString ownerUserId, QString branchCode, QObject* parent)
    : QObject(parent), owner_(std::move(ownerUserId)), branchCode_(std::move(branchCode)) {}

// The results are positions in entries_, not in the filtered list, so they can be handed to
// setFlag and saveEmployee as they are. The search text is trimmed and matched anywhere in a
// field: " ann " finds "Joanna". An empty search matches every entry.
QList<int> EmployeeAccessScreenState::filtered() const {
    const QString q = search_.trimmed().toLower();
    QList<int> out;
    for (int i = 0; i < entries_.size(); ++i) {
        const QJsonObject& r = entries_[i].record;
        if (q.isEmpty() || text(r, "user_name").toLower().contains(q) || text(r, "user_loginNm").toLower().contains(q) ||
            text(r, "user_mbNo1").toLower().contains(q))
            out << i;
    }
    return out;
}

// The entries stay as they are; listReplaced is emitted because the set of cards to show may
// differ, and unsaved switches survive since they live in the entries.
void EmployeeAccessScreenState::setSearch(const QString& t) {
    search_ = t;
    emit listReplaced();
    emit changed();
}

void EmployeeAccessScreenState::notify(const QString& t, NoticeKind kind) {
    emit noticeWanted({QString(), SafeNet::sanitizeServerMessage(t), kind});
}

// A timeout is told apart first, so that it gives its own notice and does not put the screen into
// the offline state. Being offline is announced once and then left to the banner, as long as
// offlineNoticeShown stays set; the other failures give a notice each time.
void EmployeeAccessScreenState::handleFailure(const ApiResult& failure, const QString& offlineText) {
    if (failure.failure == ApiFailure::Timeout) {
        spell_.setOffline(false);
        notify(SafeNet::kTimeoutText, NoticeKind::failure);
    } else if (SafeNet::isNetworkIssue(failure)) {
        const bool first = !spell_.offlineNoticeShown;
        spell_.isOffline = true;
        spell_.offlineNoticeShown = true;
        if (first) notify(offlineText, NoticeKind::warning);
    } else {
        spell_.setOffline(false);
        notify(SafeNet::kOtherText, NoticeKind::failure);
    }
    emit changed();
}

// A loud load shows the spinner and replaces the entries outright, switches not yet saved
// included. A silent one shows no spinner and carries those switches over. When the load fails,
// the entries held before stay in place.
QCoro::Task<> EmployeeAccessScreenState::fetchEmployees(bool silent) {
    QPointer<EmployeeAccessScreenState> self(this);
    if (!silent) {
        loading_ = true;
        emit changed();
    }
    FormFields fields;
    fields.append({QStringLiteral("owner_user_id"), owner_});
    fields.append({QStringLiteral("branch_code"), branchCode_});
    // Control goes back to the event loop here, and the list, the search or the screen itself may
    // have changed by the time the answer arrives.
    const ApiResult r = co_await ApiClient::instance().postRead(settings_api::kEmployeeAccessList.path, fields, gLimit);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(r);
    if (a.failed()) {
        handleFailure(r, SafeNet::kNetworkText);
    } else {
        // An answer arrived, so the connection works, even if what the server says turns out to be
        // a refusal.
        spell_.setOffline(false);
        if (!a.object) {
            notify(kServerError, NoticeKind::failure);
        } else if (r.status == 200 && a.succeeded(settings_api::kEmployeeAccessList)) {
            // A missing or null list counts as a branch without employees. Another type, or a
            // single element that is not an object, rejects the whole answer, so that a half-read
            // list does not replace a good one.
            const QJsonValue list = a.object->value(QStringLiteral("employees"));
            bool ok = list.isUndefined() || list.isNull() || list.isArray();
            QList<EmployeeAccessEntry> fresh;
            for (const QJsonValue& v : list.toArray()) {
                if (!v.isObject()) ok = false;
                fresh << EmployeeAccessEntry::fromRecord(v.toObject());
            }
            if (!ok) {
                handleFailure(SafeNet::unexpectedAnswer(), SafeNet::kNetworkText);
            } else {
                // A quiet reload after a save keeps the changes not yet saved in other cards.
                if (silent) {
                    // Entries are matched by user id, since the order and number of employees may
                    // differ between the two lists. An empty id is skipped because it could match
                    // several entries. An employee who is gone from the new list is dropped
                    // together with the changes.
                    for (EmployeeAccessEntry& e : fresh) {
                        for (const EmployeeAccessEntry& old : entries_) {
                            if (old.edited && !old.userId().isEmpty() && old.userId() == e.userId()) {
                                e.flags = old.flags;
                                e.edited = true;
                                e.saving = old.saving;
                            }
                        }
                    }
                }
                entries_ = fresh;
                // The old cards hold indexes into the previous list, so they must be made anew as
                // soon as the entries are replaced.
                emit listReplaced();
            }
        } else {
            notify(a.message().value_or(QStringLiteral("Failed to load employees")), NoticeKind::failure);
        }
    }
    // A silent load leaves the flag alone, since a loud one may be running at the same time and
    // still need its spinner.
    if (!silent) loading_ = false;
    emit changed();
}

// The index is used only up to the first co_await. After that a reload may have moved the employee
// to another position, so the entry is looked up by the user id copied here.
QCoro::Task<> EmployeeAccessScreenState::saveEmployee(int index) {
    if (index < 0 || index >= entries_.size()) co_return;
    const QString userId = entries_[index].userId();
    // Without an id the server could not be told whom to change, and a second click during a save
    // is ignored.
    if (userId.isEmpty() || entries_[index].saving) co_return;
    QPointer<EmployeeAccessScreenState> self(this);
    entries_[index].saving = true;
    emit changed();
    FormFields fields;
    fields.append({QStringLiteral("owner_user_id"), owner_});
    fields.append({QStringLiteral("branch_code"), branchCode_});
    fields.append({QStringLiteral("employee_user_id"), userId});
    // The tab offers no way to change the account's status; the server keeps it.
    fields.append({QStringLiteral("user_status"), QString()});
    // A copy of the flags as they are now: the switches may be moved during the request, and
    // comparing with this copy later tells whether anything changed.
    const std::array<int, 6> sent = entries_[index].flags;
    for (int i = 0; i < 6; ++i)
        fields.append({EmployeeAccessEntry::kFlagKeys[i], sent[i] == 1 ? QStringLiteral("1") : QStringLiteral("0")});
    // The list, read again, shows whether the employee holds the flags sent; the card stays busy meanwhile.
    // A save of this employee's access left in doubt, here or on a screen closed since, is settled before
    // this one is sent; two employees' saves run side by side.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { notify(n.message, n.kind); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(QStringLiteral("employeeaccess"), {branchCode_, userId});
    write.description = QStringLiteral("an employee's access");
    write.key = WriteGate::keyOf(fields);
    write.limit = gLimit;
    // Copies are captured instead of this, because the check may run after the screen has closed.
    write.probe = [ownerId = owner_, branch = branchCode_, userId, sent] {
        return flagsStored(ownerId, branch, userId, sent);
    };
    write.send = [fields] {
        return ApiClient::instance().postForm(settings_api::kEmployeeAccessUpdate.path, fields, gLimit);
    };
    const WriteGate::Outcome out = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = out.result;
    const SettingsAnswer a = classifySettingsAnswer(r);
    // The pointer goes into entries_ and is void once a reload replaces the list, so the lookup is
    // repeated after each wait. It is null when the employee is no longer listed.
    const auto entryOf = [this, &userId]() -> EmployeeAccessEntry* {
        for (EmployeeAccessEntry& e : entries_)
            if (e.userId() == userId) return &e;
        return nullptr;
    };
    if (out.found) {
        // The check said what it found; its reads that failed left the screen as it was.
        const WriteFound found = *out.found;
        if (found == WriteFound::Saved && out.earlier) {
            // Earlier flags of this employee were found instead: the card keeps these, still to be saved.
            co_await fetchEmployees(true);
            if (!self) co_return;
        } else if (found == WriteFound::Saved) {
            notify(QStringLiteral("Updated"), NoticeKind::success);
            // This must come before the reload, which keeps the flags of edited entries. If
            // {1,0,0,0,0,0} was sent and the second switch was turned on meanwhile, the flags
            // differ, edited stays true and the reload keeps {1,1,0,0,0,0}.
            if (EmployeeAccessEntry* e = entryOf(); e && e->flags == sent) e->edited = false;
            co_await fetchEmployees(true);
            if (!self) co_return;
            startDetached(Sounds::play(kSaveSound));
        }
    } else if (a.failed()) {
        handleFailure(r, QStringLiteral("No internet connection. Please try again."));
    } else {
        spell_.setOffline(false);
        if (!a.object) {
            notify(kServerError, NoticeKind::failure);
        } else if (r.status == 200 && a.succeeded(settings_api::kEmployeeAccessUpdate)) {
            notify(a.message().value_or(QStringLiteral("Updated")), NoticeKind::success);
            // What was sent is saved: a switch changed meanwhile stays a change.
            if (EmployeeAccessEntry* e = entryOf(); e && e->flags == sent) e->edited = false;
            co_await fetchEmployees(true);
            if (!self) co_return;
            startDetached(Sounds::play(kSaveSound));
        } else {
            notify(a.message().value_or(QStringLiteral("Update failed")), NoticeKind::failure);
        }
    }
    // Reached after success, refusal and failure alike, so that the card does not stay busy. The
    // reload may have put a new entry in place, hence the fresh lookup.
    if (EmployeeAccessEntry* e = entryOf()) e->saving = false;
    emit changed();
}

// The parameters are taken by value because a coroutine keeps its parameters in its own frame;
// references could point to data that is gone when the answer arrives.
QCoro::Task<std::optional<bool>> EmployeeAccessScreenState::flagsStored(QString owner, QString branchCode,
                                                                        QString userId, std::array<int, 6> sent) {
    FormFields fields;
    fields.append({QStringLiteral("owner_user_id"), owner});
    fields.append({QStringLiteral("branch_code"), branchCode});
    const ApiResult r = co_await ApiClient::instance().postRead(settings_api::kEmployeeAccessList.path, fields, gLimit);
    const SettingsAnswer a = classifySettingsAnswer(r);
    if (a.failed() || !a.object || r.status != 200 || !a.succeeded(settings_api::kEmployeeAccessList)) co_return std::nullopt;
    for (const QJsonValue& v : a.object->value(QStringLiteral("employees")).toArray()) {
        const EmployeeAccessEntry e = EmployeeAccessEntry::fromRecord(v.toObject());
        // Flags that differ give false, a definite answer that the list does not show what was
        // sent.
        if (e.userId() == userId) co_return e.flags == sent;
    }
    // An employee missing from the list proves neither outcome, so this counts as unknown, like a
    // failed read.
    co_return std::nullopt;
}

// Takes 1 or 0, as the two buttons pass it. Nothing is sent until saveEmployee runs; the changed
// signal moves the six switches of the card.
void EmployeeAccessScreenState::setAllPermissions(int index, int value) {
    if (index < 0 || index >= entries_.size()) return;
    entries_[index].flags.fill(value);
    entries_[index].edited = true;
    emit changed();
}

// The entry is marked as edited even if the switch ends where it began, so a silent reload keeps
// it until a save or a loud load.
void EmployeeAccessScreenState::setFlag(int index, int flag, bool on) {
    if (index < 0 || index >= entries_.size() || flag < 0 || flag >= 6) return;
    entries_[index].flags[flag] = on ? 1 : 0;
    entries_[index].edited = true;
    emit changed();
}

// ---- the screen --------------------------------------------------------------------

EmployeeAccessScreen::EmployeeAccessScreen(QString ownerUserId, QString branchCode, QWidget* parent)
    : QWidget(parent), state_(new EmployeeAccessScreenState(std::move(ownerUserId), std::move(branchCode), this)) {
    // F5 comes here from anywhere on the screen, the tab bar above included.
    setProperty("reloadsOnF5", true);
    setObjectName(QStringLiteral("EmployeeAccessScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(this);
    outer->addWidget(banner_);

    QFrame* header = settingsCard(this);
    auto* hcol = static_cast<QVBoxLayout*>(header->layout());
    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(sectionTitle(QStringLiteral("Employee Access Control"), QStringLiteral("🪪"), header));
    titles->addWidget(plain(QStringLiteral("Branch Code: ") + state_->branchCode(), header));
    top->addLayout(titles, 1);
    auto* reload = new QPushButton(QStringLiteral("↻  Refresh"), header);
    reload->setObjectName(QStringLiteral("RefreshButton"));
    connect(reload, &QPushButton::clicked, this, [this] { startDetached(state_->fetchEmployees()); });
    top->addWidget(reload);
    hcol->addLayout(top);
    search_ = new QLineEdit(header);
    search_->setObjectName(QStringLiteral("EmployeeSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by name / login / mobile..."));
    search_->setClearButtonEnabled(true);
    hcol->addWidget(search_);
    count_ = plain(QString(), header);
    count_->setObjectName(QStringLiteral("EmployeeCount"));
    hcol->addWidget(count_);
    outer->addWidget(header);
    // Each keystroke filters the entries already loaded; no request is made.
    connect(search_, &QLineEdit::textChanged, this, [this] { state_->setSearch(search_->text()); });

    // The pages must be added in the order of the Page enum, since refresh picks them by number.
    body_ = new QStackedWidget(this);
    // The no-internet panel.
    auto* offline = new QWidget;
    auto* ocol = new QVBoxLayout(offline);
    ocol->addStretch();
    ocol->addWidget(plain(QStringLiteral("No internet connection"), offline), 0, Qt::AlignHCenter);
    ocol->addWidget(plain(QStringLiteral("Please check your Wi‑Fi/mobile data and try again."), offline), 0,
                    Qt::AlignHCenter);
    auto* retry = new QPushButton(QStringLiteral("↻  Retry"), offline);
    retry->setObjectName(QStringLiteral("Retry"));
    connect(retry, &QPushButton::clicked, this, [this] { startDetached(state_->fetchEmployees()); });
    ocol->addWidget(retry, 0, Qt::AlignHCenter);
    ocol->addStretch();
    body_->addWidget(offline);
    body_->addWidget(settingsSpinner(body_));
    // The empty panel, for no entries and for no match.
    auto* empty = new QWidget;
    auto* ecol = new QVBoxLayout(empty);
    ecol->addStretch();
    emptyTitle_ = plain(QString(), empty);
    emptyTitle_->setObjectName(QStringLiteral("EmptyTitle"));
    emptyText_ = plain(QString(), empty);
    emptyText_->setObjectName(QStringLiteral("EmptyText"));
    emptyText_->setAlignment(Qt::AlignCenter);
    ecol->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    ecol->addWidget(emptyText_, 0, Qt::AlignHCenter);
    auto* again = new QPushButton(QStringLiteral("↻  Refresh"), empty);
    again->setObjectName(QStringLiteral("EmptyRefresh"));
    connect(again, &QPushButton::clicked, this, [this] { startDetached(state_->fetchEmployees()); });
    ecol->addWidget(again, 0, Qt::AlignHCenter);
    ecol->addStretch();
    body_->addWidget(empty);
    cardsBox_ = new QWidget;
    cardsBox_->setObjectName(QStringLiteral("EmployeeCards"));
    cards_ = new QVBoxLayout(cardsBox_);
    cards_->setSpacing(10);
    // The stretch stays the last item and pushes the cards to the top; rebuildCards inserts in
    // front of it.
    cards_->addStretch();
    body_->addWidget(scrollingPage(cardsBox_, body_));
    outer->addWidget(body_, 1);

    // The signals are connected before the first load starts, because the load emits changed at
    // once to show the spinner.
    connect(state_, &EmployeeAccessScreenState::changed, this, &EmployeeAccessScreen::refresh);
    connect(state_, &EmployeeAccessScreenState::listReplaced, this, &EmployeeAccessScreen::rebuildCards);
    connect(state_, &EmployeeAccessScreenState::noticeWanted, this,
            [this](const Notice& n) { showCustomSnackBar(this, n.message, n.kind); });
    refresh();
    startDetached(state_->fetchEmployees());
}

void EmployeeAccessScreen::keyPressEvent(QKeyEvent* e) {
    // F5 reloads, as a pull-down does.
    if (e->key() == Qt::Key_F5) {
        startDetached(state_->fetchEmployees());
        // Returning without the base call leaves the event accepted, so the key press does not
        // travel on to the parent widget as well.
        return;
    }
    QWidget::keyPressEvent(e);
}

// The cards are searched by the id stored as a property. A filtered-out employee has no card, so
// the result can be null although the entry exists.
QWidget* EmployeeAccessScreen::card(const QString& userId) const {
    for (const QPointer<QWidget>& c : cardWidgets_)
        if (c && c->property("userId").toString() == userId) return c;
    return nullptr;
}

void EmployeeAccessScreen::rebuildCards() {
    // The control that had the focus in a card (its save, after a save) has it again in the card made anew.
    QString focusedCard, focusedName;
    if (QWidget* f = QApplication::focusWidget())
        for (const QPointer<QWidget>& c : cardWidgets_)
            if (c && c->isAncestorOf(f) && !f->objectName().isEmpty()) {
                focusedCard = c->property("userId").toString();
                focusedName = f->objectName();
            }
    // The old cards live on until the event loop deletes them and can still receive changed before
    // that, which is why the sync step in makeCard checks its index.
    for (const QPointer<QWidget>& c : cardWidgets_)
        if (c) c->deleteLater();
    cardWidgets_.clear();
    for (int i : state_->filtered()) {
        QWidget* c = makeCard(i);
        // The last item of the layout is the stretch, so count() - 1 puts the card after the
        // earlier cards and before the stretch.
        cards_->insertWidget(cards_->count() - 1, c);
        cardWidgets_ << c;
    }
    refresh();
    // The empty check keeps a card with an empty user id from taking the focus when no card had
    // it. A control in a collapsed card or one that is disabled is passed over.
    if (QWidget* c = card(focusedCard); c && !focusedCard.isEmpty())
        if (auto* again = c->findChild<QWidget*>(focusedName); again && again->isVisibleTo(c) && again->isEnabled())
            again->setFocus(Qt::OtherFocusReason);
}

// The index is a position in entries() and must be in range. The card keeps this index, not the
// entry, and is thrown away when the list is replaced.
QWidget* EmployeeAccessScreen::makeCard(int index) {
    // This reference is good only while the card is being built; the handlers that run later
    // capture the index or a copy of the id.
    const EmployeeAccessEntry& e = state_->entries()[index];
    const QString uid = e.userId();
    QFrame* c = settingsCard(cardsBox_);
    c->setObjectName(QStringLiteral("EmployeeCard"));
    c->setProperty("userId", uid);
    c->setProperty("index", index);
    auto* col = static_cast<QVBoxLayout*>(c->layout());

    auto* head = new QHBoxLayout;
    auto* avatar = plain(e.initial(), c);
    avatar->setObjectName(QStringLiteral("Avatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(theme::css("background:@primary;color:white;border-radius:22px;font-weight:700;"));
    head->addWidget(avatar);
    if (const QString address = e.photoAddress(); !address.isEmpty()) {
        QPointer<QLabel> guard(avatar);
        // The lambda captures nothing and gets the label and address as parameters, since
        // parameters are kept in the coroutine's frame while captures would vanish with the
        // temporary lambda. The QPointer turns null if the card is deleted before the picture
        // arrives.
        startDetached([](QPointer<QLabel> label, QString url) -> QCoro::Task<> {
            const auto image = co_await RemoteImage::fetch(url, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::Fresh);
            if (!label || !image) co_return;  // the initial stays
            // Expanding fills the square and lets the longer side overflow: a picture of 200 by
            // 100 becomes 88 by 44, and the label, fixed at 44 by 44 and centred, shows its
            // middle.
            label->setPixmap(QPixmap::fromImage(image->scaled(44, 44, Qt::KeepAspectRatioByExpanding,
                                                               Qt::SmoothTransformation)));
        }(guard, address));
    }
    auto* lines = new QVBoxLayout;
    auto* title = plain(e.title(), c);
    title->setObjectName(QStringLiteral("EmployeeTitle"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    lines->addWidget(title);
    lines->addWidget(plain(QStringLiteral("User ID: ") + uid.trimmed(), c));
    lines->addWidget(plain(QStringLiteral("Login: ") + e.loginName(), c));
    lines->addWidget(plain(QStringLiteral("Mobile: ") + e.mobile(), c));
    if (!e.email().isEmpty()) lines->addWidget(plain(QStringLiteral("Email: ") + e.email(), c));
    head->addLayout(lines, 1);
    const auto chip = [&](QWidget* parent) {
        auto* l = plain(e.active() ? QStringLiteral("Active") : QStringLiteral("Deactive"), parent);
        l->setObjectName(QStringLiteral("StatusChip"));
        l->setStyleSheet(e.active() ? theme::css("color:@greenDark;font-weight:600;")
                                    : theme::css("color:@danger;font-weight:600;"));
        return l;
    };
    head->addWidget(chip(c));
    auto* spinner = plain(QStringLiteral("⏳"), c);
    spinner->setObjectName(QStringLiteral("SavingMark"));
    head->addWidget(spinner);
    auto* expand = new QToolButton(c);
    expand->setObjectName(QStringLiteral("Expand"));
    expand->setCheckable(true);
    // The open cards are remembered by user id, so a card stays open when a search or a reload
    // makes it anew.
    expand->setChecked(expanded_.contains(uid));
    expand->setText(expand->isChecked() ? QStringLiteral("▴") : QStringLiteral("▾"));
    head->addWidget(expand);
    col->addLayout(head);

    auto* details = new QWidget(c);
    details->setObjectName(QStringLiteral("Details"));
    auto* dcol = new QVBoxLayout(details);
    dcol->setContentsMargins(0, 0, 0, 0);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(plain(QStringLiteral("Account Status"), details));
    statusRow->addStretch();
    statusRow->addWidget(chip(details));
    dcol->addLayout(statusRow);
    auto* allRow = new QHBoxLayout;
    auto* enableAll = new QPushButton(QStringLiteral("Enable All"), details);
    enableAll->setObjectName(QStringLiteral("EnableAll"));
    auto* disableAll = new QPushButton(QStringLiteral("Disable All"), details);
    disableAll->setObjectName(QStringLiteral("DisableAll"));
    allRow->addWidget(enableAll);
    allRow->addWidget(disableAll);
    dcol->addLayout(allRow);
    connect(enableAll, &QPushButton::clicked, this, [this, index] { state_->setAllPermissions(index, 1); });
    connect(disableAll, &QPushButton::clicked, this, [this, index] { state_->setAllPermissions(index, 0); });
    QList<QCheckBox*> switches;
    // Switches 0 to 3 come under the first heading, 4 and 5 under the second.
    for (int i = 0; i < 6; ++i) {
        if (i == 0) dcol->addWidget(sectionTitle(QStringLiteral("Operations Access"), QStringLiteral("⚙"), details));
        if (i == 4) dcol->addWidget(sectionTitle(QStringLiteral("Admin Access"), QStringLiteral("🛡"), details));
        auto* box = new QCheckBox(QString::fromUtf8(kFlagLooks[i].title), details);
        // The key serves as object name, which is also what rebuildCards uses to find the focused
        // switch again in the new card.
        box->setObjectName(EmployeeAccessEntry::kFlagKeys[i]);
        box->setToolTip(QString::fromUtf8(kFlagLooks[i].subtitle));
        dcol->addWidget(box);
        auto* sub = plain(QString::fromUtf8(kFlagLooks[i].subtitle), details);
        sub->setStyleSheet(theme::css("color:@subtext;font-size:11px;margin-left:24px;"));
        dcol->addWidget(sub);
        connect(box, &QCheckBox::toggled, this, [this, index, i](bool on) { state_->setFlag(index, i, on); });
        switches << box;
    }
    auto* save = new SettingsSaveButton(QStringLiteral("💾  Save Changes"), details);
    save->setObjectName(QStringLiteral("SaveChanges"));
    connect(save, &QPushButton::clicked, this, [this, index] { startDetached(state_->saveEmployee(index)); });
    dcol->addWidget(save);
    // The toggled handler is connected below, after the button got its first state, so the first
    // visibility has to be set by hand.
    details->setVisible(expand->isChecked());
    col->addWidget(details);
    connect(expand, &QToolButton::toggled, this, [this, expand, details, uid](bool on) {
        details->setVisible(on);
        expand->setText(on ? QStringLiteral("▴") : QStringLiteral("▾"));
        if (on)
            expanded_.insert(uid);
        else
            expanded_.remove(uid);
    });

    // Follows the entry's flags and saving state on every change.
    const auto sync = [this, index, switches, save, spinner, expand] {
        // A card awaiting deletion may outlast its entry when the new list is shorter.
        if (index >= state_->entries().size()) return;
        const EmployeeAccessEntry& en = state_->entries()[index];
        for (int i = 0; i < 6; ++i) {
            // Without the blocker, setChecked would emit toggled, and setFlag would then mark the
            // entry as edited and emit changed again, although the user touched nothing.
            const QSignalBlocker block(switches[i]);
            switches[i]->setChecked(en.flags[i] == 1);
        }
        save->setText(en.saving ? QStringLiteral("Saving...") : QStringLiteral("💾  Save Changes"));
        BusyAction::show(save, en.saving, true, QString());
        spinner->setVisible(en.saving);
        expand->setVisible(!en.saving);
    };
    // Run once by hand, because the switches start unchecked and the next changed signal may be
    // far off.
    sync();
    // With the card as context, the connection ends when the card is deleted, and the widgets
    // captured by sync are not touched after that.
    connect(state_, &EmployeeAccessScreenState::changed, c, sync);
    return c;
}

// The tests go from the strongest reason to the weakest: offline hides even a list loaded earlier,
// loading comes before emptiness so that the first load does not claim there are no employees, and
// an empty list is told apart from a search without a match.
void EmployeeAccessScreen::refresh() {
    banner_->setOffline(state_->isOffline());
    const QList<int> shown = state_->filtered();
    // The first number counts the matches, the second all entries: 3 matches among 12 employees
    // read "Showing: 3/12".
    count_->setText(QStringLiteral("Showing: %1/%2").arg(shown.size()).arg(state_->entries().size()));
    if (state_->isOffline()) {
        body_->setCurrentIndex(kOfflinePage);
    } else if (state_->loading()) {
        body_->setCurrentIndex(kSpinnerPage);
    } else if (state_->entries().isEmpty()) {
        emptyTitle_->setText(QStringLiteral("No employees found"));
        emptyText_->setText(QStringLiteral("Register employees using Branch Code.\nThey will appear here for access control."));
        body_->setCurrentIndex(kEmptyPage);
    } else if (shown.isEmpty()) {
        emptyTitle_->setText(QStringLiteral("No matching employee found"));
        emptyText_->setText(QStringLiteral("Try a different search (name / login / mobile)."));
        body_->setCurrentIndex(kEmptyPage);
    } else {
        body_->setCurrentIndex(kCardsPage);
    }
}

}  // namespace app
