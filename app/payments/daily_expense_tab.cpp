/*
 * Runs the daily expenses screen of a branch: it loads the expense names and today's entries,
 * takes a new entry and removes old ones. The state object owns the loaded lists, the typed values
 * and the flags, and its coroutines change them around the network requests. The widget copies
 * typing into the state and redraws from it when changed, entriesChanged or fieldsReset arrives.
 * Saves and removals go through WriteGate::send with a probe that reads the day again when the
 * outcome is in doubt. After a wait the coroutines check that the state and its screen still exist
 * before touching either.
 */
#include "payments/daily_expense_tab.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include "shell/detached_task.h"
#include "shell/money.h"
#include "shell/write_check.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "shell/user_context.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/confirm_removal.h"
#include "ui/drawn_symbols.h"
#include "ui/error_panel.h"
#include "ui/offline_banner.h"
#include "ui/row_table.h"
#include "ui/searchable_list_dialog.h"
#include "ui/section_card.h"
#include "ui/typing_filter.h"

namespace app {

namespace {
// Unset in normal running, so limit() hands back the duration its caller asked for; a test that
// sets it replaces the time limit of the reads and writes here at once.
std::optional<std::chrono::milliseconds> gLimit;
// An empty function means the system clock. now() is the one place that reads it, so a replaced
// clock moves the label, the day asked for and the moment stamped on a new entry together.
std::function<QDateTime()> gClock;
int gReadyDelayMs = 250;
int gFocusDelayMs = 80;
std::chrono::milliseconds limit(std::chrono::milliseconds wanted) { return gLimit.value_or(wanted); }
QDateTime now() { return gClock ? gClock() : QDateTime::currentDateTime(); }

// The expenses tab's failure words: the standard ones without "/applications/".
const FailureProfile& expensesProfile() {
    // Built on first use from a copy of the standard profile, so taking a word out here leaves the
    // standard profile as it was for other users of it.
    static const FailureProfile p = [] {
        FailureProfile f = FailureProfile::standard();
        f.technicalWords.removeAll(QStringLiteral("/applications/"));
        return f;
    }();
    return p;
}

bool isSuccessText(const RawJson& v) { return v.isText(u"success"); }
}  // namespace

void DailyExpenseTabState::setRequestLimitForTesting(std::optional<std::chrono::milliseconds> l) { gLimit = l; }
void DailyExpenseTabState::setClockForTesting(std::function<QDateTime()> clock) { gClock = std::move(clock); }
void DailyExpenseTab::setReadyDelayForTesting(int ms) { gReadyDelayMs = ms; }
void DailyExpenseTab::setFocusDelayForTesting(int ms) { gFocusDelayMs = ms; }

// The screen is also the QObject parent, so the state is destroyed with it. A coroutine can still
// be waiting for an answer at that moment, which is why the ones below hold a QPointer to the
// state and test it before using a member.
DailyExpenseTabState::DailyExpenseTabState(QWidget* screen, QString user, QString branch)
    : QObject(screen), userId(std::move(user)), branchCode(std::move(branch)),
      todayLabel(now().date().toString(QStringLiteral("dd-MM-yyyy"))), screen_(screen) {}

void DailyExpenseTabState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

// Repeating "offline" while already offline does nothing, which keeps the running spell
// undisturbed, while "online" is passed on each time. No signal is sent from here: the callers
// emit changed() later, and that is when the banner follows.
void DailyExpenseTabState::setOffline(bool value) {
    if (offline.isOffline == value && value) return;
    offline.setOffline(value);
}

// A failed request: offline with one warning per spell on a network failure, else a failure notice.
void DailyExpenseTabState::failed(const ApiResult& r) {
    if (const auto n = offline.handle(r, expensesProfile())) notice(n->message, n->kind);
}

// Used for reads, where the failure also has to fill the error panel: errorText is set first, then
// failed() handles the banner and the notice. A timeout has its own text instead of the one
// derived from the result.
void DailyExpenseTabState::loadFailed(const ApiResult& r) {
    errorText = r.failure == ApiFailure::Timeout ? SafeNet::kTimeoutText : SafeNet::friendlyNetworkMessage(r, expensesProfile());
    failed(r);
}

// Returns the text for the first rule broken, or nothing when the entry may be sent. The type is
// checked before the amount, so an untouched form asks for the type first. The amount is trimmed
// for the check, but the member itself is left as typed.
std::optional<QString> DailyExpenseTabState::validateExpenseFields() const {
    if (selected == kPlaceholder) return QStringLiteral("Please select an expense type.");
    const QString a = amount.trimmed();
    if (a.isEmpty()) return QStringLiteral("Please enter the expense amount.");
    // Digits with at most one point ("5." and ".5" are numbers); above 0 when a digit is not 0.
    static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    // Needed beside the first pattern: "0.00" is a well-formed number but holds no digit from 1 to
    // 9, so it is refused here, while "1.2.3" already fails the first pattern. "0.05" passes both.
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    if (!number.match(a).hasMatch() || !nonZero.match(a).hasMatch()) return QStringLiteral("Please enter a valid positive amount.");
    return std::nullopt;
}

// Sums in whole paise, so no floating-point rounding creeps into the total. An absent amount is
// read as "0" and one that can't be parsed adds 0, so a single odd entry does not spoil the sum of
// the others.
qint64 DailyExpenseTabState::totalPaise() const {
    qint64 sum = 0;
    for (const DailyExpense& e : entries) sum += Money::parsePaise(e.amount.value_or(QStringLiteral("0")).trimmed()).value_or(0);
    return sum;
}

QString DailyExpenseTabState::totalText(qint64 paise) { return QStringLiteral("Exp Amt: ₹") + Money::format(paise); }

// The first reading that succeeds decides: a plain ISO date, then an ISO date-time, then the same
// with blanks turned into "T". "2025-04-03" becomes "03-04-2025". Blank text gives "N/A", and text
// that fits none of the readings is returned unchanged, so the user still sees what the server
// sent.
QString DailyExpenseTabState::formatDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("N/A");
    const QString shown = QStringLiteral("dd-MM-yyyy");
    if (const QDate d = QDate::fromString(t, Qt::ISODate); d.isValid()) return d.toString(shown);
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (dt.isValid()) {
        if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
        return dt.toString(shown);
    }
    return text;
}

// Keeps three cases apart: a missing list is an empty day, a well-formed array gives its entries,
// and anything else gives nothing. One element that is not an object rejects the whole list, so
// the caller reports an unexpected answer instead of showing a shortened day with a wrong total.
std::optional<QList<DailyExpense>> DailyExpenseTabState::readEntries(const RawJson& list) {
    QList<DailyExpense> out;
    if (list.isMissing()) return out;
    if (!list.isArray()) return std::nullopt;
    const auto elements = list.elements();
    out.reserve(qsizetype(elements.size()));
    for (const RawJson& e : elements) {
        if (!e.isObject()) return std::nullopt;
        DailyExpense x;
        x.expNo = e.value(u"exp_no").text();
        x.date = e.value(u"date").textIfAny();
        x.time = e.value(u"time").textIfAny();
        x.name = e.value(u"exp_nam").textIfAny();
        x.description = e.value(u"exp_descrp").textIfAny();
        x.amount = e.value(u"exp_amt").textIfAny();
        x.userName = e.value(u"user_name").textIfAny();
        out.append(std::move(x));
    }
    return out;
}

// The cells must stay in the order of expenseColumns(), since they are matched by position. The
// index counts from 0, so the first entry is numbered "1". The last cell is empty because its
// column holds the delete action.
QStringList DailyExpenseTabState::rowOf(int index, const DailyExpense& e) {
    const QString dash = QStringLiteral("-");
    return {QString::number(index + 1),
            e.date ? formatDate(*e.date) : dash,
            e.time.value_or(dash),
            e.name.value_or(dash),
            e.description.value_or(dash),
            e.amount.value_or(QStringLiteral("0")),
            e.userName.value_or(dash),
            QString()};
}

// Replaces the names only after a complete, well-formed list has arrived; on a failure or a
// refusal the earlier names stay available to the picker. Transport failures and malformed answers
// fill errorText, while a refusal or an answer without a list gives just a notice and leaves the
// form in view.
QCoro::Task<> DailyExpenseTabState::fetchNames() {
    QPointer<DailyExpenseTabState> self(this);
    errorText.clear();
    if (!screen_) co_return;
    // A count and not a flag, because loadBoth() runs two reads at once. With both started it
    // stands at 2; the first to finish brings it to 1 and loading stays true, the second brings it
    // to 0 and the busy view goes. An exit added after this line while the screen lives must lower
    // it too.
    ++readsUnderWay_;
    loading = true;
    emit changed();
    const FormFields fields{{QStringLiteral("userId"), userId}};
    const ApiResult r = co_await ApiClient::instance().postRead(kNamesPath, fields, limit(25s));
    if (!self || !screen_) co_return;
    if (!r.answered()) {
        loadFailed(r);
    } else {
        setOffline(false);
        // An answer with another status than 200 is not parsed at all, so the status has to be
        // tested before the empty result is read as invalid JSON.
        const auto a = r.status == 200 ? RawJson::parseObject(r.body) : std::nullopt;
        if (r.status != 200) {
            errorText = SafeNet::kNotRespondingText;
        } else if (!a) {
            errorText = SafeNet::kInvalidAnswerText;
        } else if (isSuccessText(a->value(u"status")) || a->value(u"success").isTrue()) {
            const RawJson data = a->value(u"data");
            if (!data.isArray()) {
                notice(QStringLiteral("No expense list found."), NoticeKind::warning);
            } else {
                QStringList read;
                // The names are gathered aside and taken over only if no element was malformed, so
                // a bad answer can't leave a half-read list behind.
                bool ok = true;
                for (const RawJson& e : data.elements()) {
                    if (!e.isObject()) ok = false;
                    read << e.value(u"exp_name").text();
                }
                if (ok)
                    names = read;
                else
                    loadFailed(SafeNet::unexpectedAnswer());
            }
        } else {
            notice(SafeNet::sanitizeServerMessage(a->value(u"message").text(), expensesProfile()), NoticeKind::warning);
        }
    }
    loading = --readsUnderWay_ > 0;
    emit changed();
}

// Reads today's entries and records, in shownDay_, which day they belong to and which numbers they
// had. A refusal counts as an empty day and clears the table, but a failed, malformed or non-200
// answer leaves the entries and shownDay_ from the last good read.
QCoro::Task<> DailyExpenseTabState::fetchDay() {
    QPointer<DailyExpenseTabState> self(this);
    errorText.clear();
    if (!screen_) co_return;
    ++readsUnderWay_;
    loading = true;
    emit changed();
    // Taken once before the wait, so the entries are filed under the day that was asked for even
    // if midnight passes before the answer comes.
    const QString day = now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const FormFields fields = dayFields(branchCode, day);
    const ApiResult r = co_await ApiClient::instance().postRead(kDayPath, fields, limit(25s));
    if (!self || !screen_) co_return;
    if (!r.answered()) {
        loadFailed(r);
    } else {
        setOffline(false);
        const auto a = r.status == 200 ? RawJson::parseObject(r.body) : std::nullopt;
        if (r.status != 200) {
            notice(QStringLiteral("Server error. Try again."), NoticeKind::failure);
        } else if (!a) {
            errorText = SafeNet::kInvalidAnswerText;
        } else if (isSuccessText(a->value(u"status"))) {
            if (auto read = readEntries(a->value(u"dailyexp"))) {
                entries = std::move(*read);
                // addDailyExpense() later uses these numbers to tell a new entry from older ones
                // that look alike, so they must change together with the entries.
                shownDay_ = ShownDay{day, expNosOf(entries)};
                emit entriesChanged();
            } else {
                loadFailed(SafeNet::unexpectedAnswer());
            }
        } else {
            const RawJson message = a->value(u"message");
            entries.clear();
            // An empty set is still knowledge: it says the day was read and had no entries, which
            // spares the extra read before a save. Leaving shownDay_ unset would mean that nothing
            // is known.
            shownDay_ = ShownDay{day, {}};
            emit entriesChanged();
            notice(SafeNet::sanitizeServerMessage(message.isNone() ? QStringLiteral("No records found.") : message.text(),
                                                  expensesProfile()),
                   NoticeKind::warning);
        }
    }
    loading = --readsUnderWay_ > 0;
    emit changed();
}

// Both reads are started without waiting for each other, unlike retryAll(), which runs them one
// after the other. Their answers may come in either order.
void DailyExpenseTabState::loadBoth() {
    startDetached(fetchNames());
    startDetached(fetchDay());
}

QCoro::Task<> DailyExpenseTabState::retryAll() {
    QPointer<DailyExpenseTabState> self(this);
    errorText.clear();
    emit changed();
    co_await fetchNames();
    // The names read also returns early when the tab has closed, so reaching this point does not
    // prove that the state is still there.
    if (!self) co_return;
    co_await fetchDay();
}

// Called before a save from the button's click and from Enter in the amount field. Only truly
// empty text gets the default; a description of blanks counts as typed and stays.
void DailyExpenseTabState::fillEmptyDescription() {
    if (description.isEmpty()) description = QStringLiteral("No Description");
}

// The members are cleared before the signal goes out, because the widget answers it by drawing the
// fields from them and moving the focus to the type tile.
void DailyExpenseTabState::resetFields() {
    description.clear();
    amount.clear();
    selected = kPlaceholder;
    emit fieldsReset();
}

// Validates, makes sure the day's earlier entry numbers are known, sends through the gate and then
// reports. The typed values are cleared only when this very entry is known to be stored; after a
// failure, a refusal or an undecided check they stay for another try.
QCoro::Task<> DailyExpenseTabState::addDailyExpense() {
    QPointer<DailyExpenseTabState> self(this);
    if (saving) co_return;
    if (const auto broken = validateExpenseFields()) {
        notice(*broken, NoticeKind::warning);
        co_return;
    }
    if (!screen_) co_return;
    // Set after the checks, so a refused entry does not leave the button busy, and before the
    // first wait, so a second press in the meantime returns at the top.
    saving = true;
    emit changed();
    // One reading of the clock supplies both date and time. The same strings go into the request
    // and into the entry the probe looks for; two readings could differ by a second, or by a day
    // at midnight, and the stored entry would not be recognised.
    const QDateTime moment = now();
    const QString day = moment.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = moment.toString(QStringLiteral("HH:mm:ss"));
    const FormFields fields{{QStringLiteral("userid"), userId},    {QStringLiteral("branch_code"), branchCode},
                            {QStringLiteral("date"), day},         {QStringLiteral("time"), time},
                            {QStringLiteral("expname"), selected}, {QStringLiteral("expdesp"), description},
                            {QStringLiteral("expamt"), amount}};
    // When the answer is lost, the entry may be stored: the day's list, read
    // again, says whether it is, before anything is written to the day's
    // expenses again. The read compares with the entries a read that succeeded
    // showed before the send (without one it reads them first): an older
    // entry alike is never taken for this one.
    std::optional<QSet<QString>> known;
    // The numbers on show serve only if they belong to the day being saved. With the list read on
    // 2025-04-03 and the save made on 2025-04-04 they say nothing about the new day, so that day
    // is read first.
    if (shownDay_ && shownDay_->day == day) known = shownDay_->expNos;
    if (!known) {
        const std::optional<QList<DailyExpense>> read = co_await readDay(branchCode, day);
        if (!self || !screen_) co_return;
        // If this read fails too, known stays empty and the write goes out without a probe, since
        // an older entry could not be told from the new one.
        if (read) known = expNosOf(*read);
    }
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    // The target is made of the branch and the day, the same way removeDailyExpense() makes it, so
    // a save and a removal on one day's list share a target.
    write.target = WriteGate::targetOf(QStringLiteral("expenses"), {branchCode, day});
    // Sent again, the same entry carries another time: the earlier one is what the check looks for.
    write.description = QStringLiteral("an expense");
    write.key = WriteGate::keyOf(fields, {QStringLiteral("date"), QStringLiteral("time")});
    write.limit = limit(25s);
    if (known) {
        // Everything is captured by value, so the check does not depend on members that may change
        // or vanish while it waits. The entry has no number yet and no user name; neither is
        // compared.
        write.probe = [branch = branchCode, day, known = *known,
                       entry = DailyExpense{QString(), day, time, selected, description, amount, std::nullopt}] {
            return entryWasStored(branch, day, known, entry);
        };
    }
    // The fields are copied into the function, so what is sent is the entry as it stood at the
    // press, whatever is typed meanwhile.
    write.send = [fields] { return ApiClient::instance().postForm(kSavePath, fields, limit(25s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self || !screen_) co_return;
    const ApiResult& r = outcome.result;
    // A value here means the outcome was settled by a check and not by a plain answer, so the
    // result's body is not examined. A verdict other than Saved or NotSaved falls through: the
    // lists are not read again and the entry stays as typed.
    if (outcome.found) {
        const WriteFound found = *outcome.found;
        if (found == WriteFound::Saved) {
            // Shown as after a save: both lists read again, then the outcome. An
            // earlier entry with other figures found instead of this one: the list
            // shows it, and this entry stays as typed, not sent.
            co_await fetchNames();
            if (!self || !screen_) co_return;
            co_await fetchDay();
            if (!self || !screen_) co_return;
            if (!outcome.earlier) {
                notice(QStringLiteral("Expense Saved Successfully!"), NoticeKind::success);
                resetFields();
            }
        } else if (found == WriteFound::NotSaved) {
            // The day as the server has it now, the entry kept as typed for another try.
            co_await fetchDay();
            if (!self || !screen_) co_return;
        }
    } else if (!r.answered()) {
        failed(r);
    } else {
        setOffline(false);
        const auto a = r.status == 200 ? RawJson::parseObject(r.body) : std::nullopt;
        if (r.status != 200) {
            notice(QStringLiteral("Server is not responding right now. Please try again."), NoticeKind::failure);
        } else if (!a) {
            notice(QStringLiteral("Invalid server response. Please try again."), NoticeKind::failure);
        } else {
            // Both lists are reloaded before the outcome shows, whatever it is.
            co_await fetchNames();
            if (!self || !screen_) co_return;
            co_await fetchDay();
            if (!self || !screen_) co_return;
            // Either form of success is accepted, as in fetchNames(). The answer was parsed before
            // the two reloads, so their results do not affect this decision.
            if (isSuccessText(a->value(u"status")) || a->value(u"success").isTrue()) {
                notice(QStringLiteral("Expense Saved Successfully!"), NoticeKind::success);
                resetFields();
            } else {
                const RawJson message = a->value(u"message");
                notice(SafeNet::sanitizeServerMessage(message.isNone() ? QStringLiteral("Failed to add Expense") : message.text(),
                                                      expensesProfile()),
                       NoticeKind::failure);
            }
        }
    }
    // Reached on each path where the tab still lives once saving was set; the early returns after
    // that point are for a state or screen that is gone. A new return in between would have to
    // reset it, or the button would stay busy.
    saving = false;
    emit changed();
}

FormFields DailyExpenseTabState::dayFields(const QString& branch, const QString& day) {
    return {{QStringLiteral("branch_code"), branch}, {QStringLiteral("date"), day}};
}

QSet<QString> DailyExpenseTabState::expNosOf(const QList<DailyExpense>& list) {
    QSet<QString> out;
    for (const DailyExpense& e : list) out.insert(e.expNo);
    return out;
}

// The result has three meanings: nothing when no usable answer came, an empty list when the server
// refused or the day has no entries, otherwise the entries. The callers rely on the first being
// distinct, as they must not conclude anything from a failed read. The arguments are taken by
// value because the coroutine outlives the call expression.
QCoro::Task<std::optional<QList<DailyExpense>>> DailyExpenseTabState::readDay(QString branch, QString day) {
    const ApiResult r = co_await ApiClient::instance().postRead(kDayPath, dayFields(branch, day), limit(25s));
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    const auto a = RawJson::parseObject(r.body);
    if (!a) co_return std::nullopt;
    // A day without entries is refused with its message, as the tab reads it.
    if (!isSuccessText(a->value(u"status"))) co_return QList<DailyExpense>();
    co_return readEntries(a->value(u"dailyexp"));
}

// Answers true when the entry is found, false when a good read lacks it, and nothing when the read
// failed. An entry whose number was known before the send is skipped even if its other values
// agree, so two equal purchases are not confused.
QCoro::Task<std::optional<bool>> DailyExpenseTabState::entryWasStored(QString branch, QString day, QSet<QString> known,
                                                                      DailyExpense entry) {
    const std::optional<QList<DailyExpense>> read = co_await readDay(branch, day);
    if (!read) co_return std::nullopt;
    // An absent value equals a blank one and surrounding spaces are ignored, so a description that
    // comes back as nothing still matches one sent empty.
    const auto same = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        return a.value_or(QString()).trimmed() == b.value_or(QString()).trimmed();
    };
    // The fallbacks differ on purpose, -1 here and -2 in the loop: two amounts that can't be
    // parsed then compare as -1 against -2 and do not count as equal.
    const qint64 paise = Money::parsePaise(entry.amount.value_or(QString()).trimmed()).value_or(-1);
    // Saved entries carry the moment the save was sent: a new one with that
    // time, name, description and amount is this one.
    for (const DailyExpense& e : *read)
        if (!known.contains(e.expNo) && same(e.time, entry.time) && same(e.name, entry.name) &&
            same(e.description, entry.description) &&
            Money::parsePaise(e.amount.value_or(QString()).trimmed()).value_or(-2) == paise)
            co_return true;
    co_return false;
}

// True means the removal took effect. An empty day gives true as well, since no entry in it can
// carry the number; a failed read gives nothing, so a lost connection is not taken for a removal.
QCoro::Task<std::optional<bool>> DailyExpenseTabState::entryGone(QString branch, QString day, QString expNo) {
    const std::optional<QList<DailyExpense>> read = co_await readDay(branch, day);
    if (!read) co_return std::nullopt;
    co_return std::none_of(read->begin(), read->end(), [&expNo](const DailyExpense& e) { return e.expNo == expNo; });
}

// Marks the entry's number as being removed, sends the removal and drops the row once the server
// or the check confirms it. Different entries may be under removal at the same time, because the
// guard is kept per number and not for the whole tab.
QCoro::Task<> DailyExpenseTabState::removeDailyExpense(QString expNo) {
    QPointer<DailyExpenseTabState> self(this);
    if (removing_.contains(expNo)) co_return;  // the removal under way is the only one
    const FormFields fields{{QStringLiteral("expno"), expNo}, {QStringLiteral("branch_code"), branchCode}};
    removing_.insert(expNo);
    // The day's list, read again, shows whether it is gone, before anything
    // is written to the day's expenses again. The entry was on the list a
    // read that succeeded showed. Built before the co_await: GCC 12 mishandles
    // such temporaries inside one.
    const QString day = shownDay_ ? shownDay_->day : now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(QStringLiteral("expenses"), {branchCode, day});
    write.description = QStringLiteral("the removal of an expense");
    write.key = WriteGate::keyOf(fields);
    write.limit = limit(25s);
    // Passes copies of the branch, day and number to a check that touches no member of the tab.
    // The day is that of the list on show where there is one, so an entry of yesterday's list is
    // looked for under yesterday.
    write.probe = [branch = branchCode, day, expNo] { return entryGone(branch, day, expNo); };
    write.send = [fields] { return ApiClient::instance().postForm(kRemovePath, fields, limit(25s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self || !screen_) co_return;
    const ApiResult& r = outcome.result;
    if (outcome.found) {
        const WriteFound found = *outcome.found;
        // Released before the signals and the reload, so that the row, if it is still listed, can
        // be asked about again. The path for a plain answer does the same.
        removing_.remove(expNo);
        if (found == WriteFound::Saved) {
            // Shown as after a removal: the day read again, then the outcome. An
            // earlier write found instead of this removal: the list shows it.
            if (!outcome.earlier) {
                const qsizetype before = entries.size();
                entries.removeIf([&expNo](const DailyExpense& e) { return e.expNo == expNo; });
                // Sent only if a row really went; a reload during the wait may already have
                // dropped it, and the table needs no redraw then.
                if (entries.size() != before) emit entriesChanged();
            }
            emit changed();
            co_await fetchDay();
            if (!self || !screen_) co_return;
            if (!outcome.earlier) notice(QStringLiteral("Expense removed"), NoticeKind::success);
            co_return;
        }
        // Not removed, or not decided: the row stays in the table and the user can try again.
        emit changed();
        co_return;
    }
    removing_.remove(expNo);
    if (!r.answered()) {
        failed(r);
        emit changed();
        co_return;
    }
    setOffline(false);
    const auto a = r.status == 200 ? RawJson::parseObject(r.body) : std::nullopt;
    // Covers both a status other than 200 and a body that is not a JSON object, as each leaves the
    // parsed answer empty.
    if (!a) {
        notice(QStringLiteral("Server is not responding. Please try again."), NoticeKind::failure);
        emit changed();
        co_return;
    }
    const RawJson ok = a->value(u"success");
    // Success may come as a true value, as the status text, or as text in "success" whose case is
    // ignored: "True" is lowered to "true" and accepted. An absent "success" is ruled out before
    // its text is read.
    if (!(ok.isTrue() || isSuccessText(a->value(u"status")) || (!ok.isNone() && ok.text().toLower() == QLatin1String("true")))) {
        const RawJson message = a->value(u"message");
        notice(SafeNet::sanitizeServerMessage(message.isNone() ? QStringLiteral("Unable to remove expense.") : message.text(),
                                              expensesProfile()),
               NoticeKind::failure);
        emit changed();
        co_return;
    }
    // Dropped by its number: a row index may point at another entry by now.
    const qsizetype before = entries.size();
    entries.removeIf([&expNo](const DailyExpense& e) { return e.expNo == expNo; });
    if (entries.size() != before) emit entriesChanged();
    emit changed();
    // The row is already gone from the table at this point, so it stays away even if this reload
    // fails; a good reload then brings the day as the server has it.
    co_await fetchDay();
    if (!self || !screen_) co_return;
    notice(QStringLiteral("Expense removed"), NoticeKind::success);
}

// ===========================================================================
// The screen
// ===========================================================================

namespace {

// "Remove Expense", naming the entry: "Remove Detergent, ₹65.00?".
RemovalQuestion removeExpenseQuestion(const DailyExpense& entry) {
    return {QStringLiteral("RemoveExpenseDialog"), QStringLiteral("Remove Expense"),
            removalText(entry.name.value_or(QString()), entry.amount.value_or(QString())),
            QStringLiteral("RemoveExpenseCancel"), QStringLiteral("RemoveExpenseConfirm")};
}

// Plain text is forced because a label otherwise guesses the format: an expense named "<b>Tea</b>"
// would be drawn as markup instead of as written.
QLabel* plain(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

QFrame* card(QWidget* parent) { return plainCard(parent, QStringLiteral("ExpenseCard")); }

// Puts the caption above the field and adds the pair to the given layout with stretch 1, so the
// two fields of the form share the width evenly. The caption doubles as the accessible name.
QLineEdit* labelledField(const QString& caption, const char* name, QWidget* parent, QBoxLayout* into) {
    auto* col = new QVBoxLayout;
    auto* c = plain(caption, parent);
    c->setProperty("look", "formCaption");
    col->addWidget(c);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(caption);
    e->setProperty("look", "formField");
    e->setClearButtonEnabled(true);
    col->addWidget(e);
    into->addLayout(col, 1);
    return e;
}

// The positions matter in two other places: rowOf() fills its cells in this order, and the
// constructor sets the delete action on column 7, counted from 0.
const QList<RowColumn>& expenseColumns() {
    static const QList<RowColumn> cols{
        {QStringLiteral("S.No"), 80, Qt::AlignCenter},          {QStringLiteral("Date"), 120, Qt::AlignCenter},
        {QStringLiteral("Time"), 120, Qt::AlignCenter},         {QStringLiteral("Expense Name"), 180, Qt::AlignCenter},
        {QStringLiteral("Expense Description"), 220, Qt::AlignCenter},
        {QStringLiteral("Expense Amount"), 160, Qt::AlignCenter}, {QStringLiteral("User Name"), 160, Qt::AlignCenter},
        {QStringLiteral("Action"), 80, Qt::AlignCenter},
    };
    return cols;
}

}  // namespace

// The state is created before the widgets because the date label and the type tile read their
// first text from it. Below the banner the stack shows one of the busy, error and content pages;
// the bar with the save button and the total lies outside that stack and so stays through a load.
DailyExpenseTab::DailyExpenseTab(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent), state_(new DailyExpenseTabState(this, std::move(userId), std::move(branchCode))) {
    setObjectName(QStringLiteral("DailyExpenseTab"));
    // F5 comes here from anywhere on the screen, the tab bar above included.
    setProperty("reloadsOnF5", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    banner_ = new OfflineBanner(this);
    outer->addWidget(banner_);

    body_ = new QStackedWidget(this);
    busy_ = busyView(body_, 160, QStringLiteral("ExpenseBusy"));
    error_ = new QWidget(body_);
    ErrorPanelLook errorLook;
    errorLook.textName = QStringLiteral("ExpenseErrorText");
    errorLook.retryName = QStringLiteral("ExpenseRetry");
    errorLook.retryText = QStringLiteral("Retry");
    errorLook.layout = ErrorPanelLook::Layout::Card;
    errorLook.middle = true;
    const ErrorPanelParts errorParts =
        fillErrorPanel(error_, errorLook, [this] { startDetached(state_->retryAll()); });
    errorText_ = errorParts.text;
    retry_ = errorParts.retry;

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = scroll;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto* head = card(page);
    auto* hl = new QVBoxLayout(head);
    auto* title = plain(QStringLiteral("Daily Expenses"), head);
    title->setStyleSheet(theme::css("font-weight:bold;font-size:18px;color:@primary;"));
    hl->addWidget(title);
    hl->addWidget(plain(QStringLiteral("Today: ") + state_->todayLabel, head, "ExpenseToday"));
    col->addWidget(head);

    auto* add = card(page);
    auto* al = new QVBoxLayout(add);
    auto* addTitle = plain(QStringLiteral("Add Expense"), add);
    addTitle->setStyleSheet(theme::css("font-weight:bold;font-size:15px;color:@primary;"));
    al->addWidget(addTitle);
    tile_ = new QPushButton(add);
    tile_->setObjectName(QStringLiteral("ExpenseTypeTile"));
    tile_->setMinimumHeight(48);
    auto* tl = new QHBoxLayout(tile_);
    tl->addWidget(plain(QStringLiteral("Expense Type *"), tile_));
    tl->addStretch();
    tileName_ = plain(state_->selected, tile_, "ExpenseSelectedName");
    tl->addWidget(tileName_);
    tl->addWidget(plain(QStringLiteral("▾"), tile_));
    tile_->installEventFilter(this);
    connect(tile_, &QPushButton::clicked, this, [this] { startDetached(pickExpense()); });
    al->addWidget(tile_);
    auto* pair = new QHBoxLayout;
    description_ = labelledField(QStringLiteral("Expense Description"), "ExpenseDescription", add, pair);
    amount_ = labelledField(QStringLiteral("Expense Amount *"), "ExpenseAmount", add, pair);
    // Letters are kept out, but digits and points pass in any arrangement, so "1.2.3" can still be
    // typed. That is why validateExpenseFields() checks the whole text.
    filterTyping(amount_, QRegularExpression(QStringLiteral("[0-9.]")));
    description_->installEventFilter(this);
    amount_->installEventFilter(this);
    al->addLayout(pair);
    auto* tips = new QFrame(add);
    tips->setObjectName(QStringLiteral("ExpenseTips"));
    auto* tipsCol = new QVBoxLayout(tips);
    tipsCol->addWidget(plain(QStringLiteral("Tips:"), tips));
    for (const char* tip : {"Expense Amount must be greater than 0", "Description is optional (defaults to 'No Description')",
                            "Keyboard: Enter to select expense / save"})
        tipsCol->addWidget(plain(QStringLiteral("• ") + QString::fromUtf8(tip), tips));
    al->addWidget(tips);
    col->addWidget(add);

    auto* today = card(page);
    auto* tdl = new QVBoxLayout(today);
    auto* todayTitle = plain(QStringLiteral("Today's Entries"), today);
    todayTitle->setStyleSheet(theme::css("font-weight:bold;font-size:15px;color:@primary;"));
    tdl->addWidget(todayTitle);
    entriesArea_ = new QStackedWidget(today);
    auto* none = plain(QStringLiteral("📭  No expenses added yet"), entriesArea_, "ExpenseNoEntries");
    none->setAlignment(Qt::AlignCenter);
    table_ = new RowTableView(expenseColumns(), entriesArea_);
    table_->setObjectName(QStringLiteral("ExpenseTable"));
    table_->setColumnsShareRoom(true);
    table_->setActionColumn(7, symbols::kBin, theme::kDanger, QStringLiteral("Delete"));
    table_->setHeaderGradient(theme::kPrimary, theme::kAccent, 12);
    table_->setAlternatingRowColors(true);
    table_->setFixedHeight(460);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Must be added first: showEntries() finds the empty message as widget 0 of this stack.
    entriesArea_->addWidget(none);
    entriesArea_->addWidget(table_);
    tdl->addWidget(entriesArea_);
    col->addWidget(today);
    col->addStretch();
    scroll->setWidget(page);
    for (QWidget* w : {busy_, error_, content_}) body_->addWidget(w);
    outer->addWidget(body_, 1);

    // The bottom bar: hint, save button, the day's total, the advert.
    auto* bar = new QWidget(this);
    auto* bl = new QVBoxLayout(bar);
    bl->setContentsMargins(16, 6, 16, 8);
    hint_ = plain(QStringLiteral("Required: Expense Type, Expense Amount"), bar, "ExpenseRequiredHint");
    hint_->setStyleSheet(theme::css("color:@danger;"));
    bl->addWidget(hint_, 0, Qt::AlignHCenter);
    save_ = new QPushButton(QStringLiteral("Save Expense"), bar);
    save_->setObjectName(QStringLiteral("ExpenseSave"));
    save_->setMinimumHeight(44);
    save_->installEventFilter(this);
    // The default description is filled in before the save starts, because the request copies its
    // fields from the state then.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (!state_->saveEnabled()) return;
        state_->fillEmptyDescription();
        startDetached(state_->addDailyExpense());
    });
    bl->addWidget(save_);
    total_ = plain(DailyExpenseTabState::totalText(0), bar, "ExpenseTotal");
    total_->setStyleSheet(theme::css("font-weight:bold;color:@primary;"));
    bl->addWidget(total_, 0, Qt::AlignHCenter);
    outer->addWidget(bar);
    if (UserContext{{}, {}, loginType, {}}.showsAdvert()) outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);

    // While render() writes into the field, syncing_ is set and the text is not copied back into
    // the state. Real typing is copied first and drawn afterwards, so the hint and the button
    // follow each keystroke.
    connect(description_, &QLineEdit::textChanged, state_, [this] {
        if (!syncing_) state_->description = description_->text();
        render();
    });
    connect(amount_, &QLineEdit::textChanged, state_, [this] {
        if (!syncing_) state_->amount = amount_->text();
        render();
    });
    connect(table_, &RowTableView::actionTriggered, this, [this](int row) { startDetached(confirmRemoval(row)); });
    connect(state_, &DailyExpenseTabState::changed, this, &DailyExpenseTab::render);
    connect(state_, &DailyExpenseTabState::entriesChanged, this, &DailyExpenseTab::showEntries);
    connect(state_, &DailyExpenseTabState::fieldsReset, this, [this] {
        render();
        tile_->setFocus(Qt::OtherFocusReason);
    });

    // Comes after the connections, so that the signals the reads emit when they start already
    // reach render().
    state_->loadBoth();
    // Until this fires the save button and the hint stay hidden. The state is the timer's context,
    // so a tab closed earlier cancels the call.
    QTimer::singleShot(gReadyDelayMs, state_, [this] {
        state_->ready = true;
        render();
    });
    render();
}

// Rebuilds the rows and the total from the same list in one go, so the two can't disagree. The
// rows keep the order of the entries, which lets confirmRemoval() use a table row as an index.
void DailyExpenseTab::showEntries() {
    const auto& entries = state_->entries;
    QList<QStringList> rows;
    rows.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) rows.append(DailyExpenseTabState::rowOf(i, entries[i]));
    table_->setRows(std::move(rows));
    entriesArea_->setCurrentWidget(entries.isEmpty() ? entriesArea_->widget(0) : table_);
    total_->setText(DailyExpenseTabState::totalText(state_->totalPaise()));
}

// Draws from the state alone and may be called at any time. Loading wins over an error and an
// error over the content, so a retry shows the busy view and not the old message.
void DailyExpenseTab::render() {
    const auto& st = *state_;
    banner_->setOffline(st.offline.isOffline);
    if (st.loading)
        body_->setCurrentWidget(busy_);
    else if (st.hasError()) {
        errorText_->setText(st.errorText);
        body_->setCurrentWidget(error_);
    } else
        body_->setCurrentWidget(content_);
    syncing_ = true;
    // Writing only on a difference keeps the cursor in place while the user types. It also ends
    // the recursion: setText() fires textChanged, which calls render() again, and by then the
    // texts agree.
    if (description_->text() != st.description) description_->setText(st.description);
    if (amount_->text() != st.amount) amount_->setText(st.amount);
    syncing_ = false;
    tileName_->setText(st.selected);
    // Decides the tile's style and nothing else; whether a type was chosen is judged by
    // validateExpenseFields(), which compares with the placeholder itself.
    const bool placeholder = st.selected.contains(QLatin1String("select"), Qt::CaseInsensitive);
    tileName_->setStyleSheet(placeholder ? theme::css("color:@slate;font-size:12px;") : theme::css("color:@primary;font-weight:bold;"));
    hint_->setVisible(st.ready && !st.hasError() && !st.loading && !st.saving && !st.requiredOk());
    save_->setVisible(st.ready);
    save_->setText(st.saving ? QStringLiteral("Saving...") : QStringLiteral("Save Expense"));
    BusyAction::show(save_, st.saving, st.saveEnabled(), QString());
}

// The flag keeps a second click or Enter from opening another dialog over the first. It is set
// after the check for an empty list, whose early return would otherwise leave the tile blocked,
// and cleared before the answer is examined, so a cancelled dialog frees it too.
QCoro::Task<> DailyExpenseTab::pickExpense() {
    if (picking_) co_return;
    QPointer<DailyExpenseTab> self(this);
    if (state_->names.isEmpty()) {
        showCustomSnackBar(this, QStringLiteral("Expense list is empty. Please refresh."), NoticeKind::warning);
        co_return;
    }
    picking_ = true;
    const SearchableListTexts texts{QStringLiteral("Search Expense"), QStringLiteral("No expense found")};
    const std::optional<QString> picked = co_await SearchableListDialog::ask(this, QStringLiteral("Select Expense"),
                                                                             state_->names, texts, state_->selected);
    if (!self) co_return;
    picking_ = false;
    if (!picked || picked->trimmed().isEmpty()) co_return;
    state_->selected = picked->trimmed();
    render();
    // The description field is the timer's context, so the focus call is dropped if the tab closes
    // within the delay.
    QTimer::singleShot(gFocusDelayMs, description_, [this] { description_->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<> DailyExpenseTab::confirmRemoval(int row) {
    QPointer<DailyExpenseTab> self(this);
    if (row < 0 || row >= state_->entries.size()) co_return;
    // Copied before the question is shown: the list may be read again while the dialog is open,
    // and the same row could then hold another entry.
    const QString expNo = state_->entries.at(row).expNo;
    if (state_->removing(expNo)) co_return;  // its removal is under way or being checked: nothing to ask
    auto* ask = new ConfirmRemovalOverlay(this, removeExpenseQuestion(state_->entries.at(row)));
    // The overlay must not outlive the tab it asks for, so it is deleted when the tab is
    // destroyed.
    connect(this, &QObject::destroyed, ask, &QObject::deleteLater);
    const QVariant yes = co_await showOverlay(ask);
    // Only a true boolean counts as consent; a dialog closed without an answer, or with another
    // kind of value, removes nothing.
    if (!self || yes.typeId() != QMetaType::Bool || !yes.toBool()) co_return;
    co_await state_->removeDailyExpense(expNo);
}

// F5 reloads both lists; an answer ends an offline spell.
void DailyExpenseTab::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        // Ignored during a load or a save, so reloads don't pile up or cross the save's own. The
        // key is consumed either way and is not passed on to the parent.
        if (!state_->loading && !state_->saving) startDetached(state_->retryAll());
        return;
    }
    QWidget::keyPressEvent(e);
}

// Lets Enter lead through the form: the tile opens the picker, which afterwards focuses the
// description, then comes the amount, and Enter there saves. Returning true stops the key, so the
// widget does not act on it a second time.
bool DailyExpenseTab::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && obj == tile_) {
            startDetached(pickExpense());
            return true;
        }
        if (enter && obj == description_) {
            amount_->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (enter && obj == amount_) {
            // Enter here saves whatever the tab's state; the save's own checks still run.
            state_->fillEmptyDescription();
            render();
            // Checked here as well as in addDailyExpense(), so a broken entry gets one notice and
            // no save is started. A save already under way is caught by the saving flag there.
            if (const auto broken = state_->validateExpenseFields())
                showCustomSnackBar(this, *broken, NoticeKind::warning);
            else
                startDetached(state_->addDailyExpense());
            return true;
        }
        if (enter && obj == save_) {
            // The description goes as typed here, without its default.
            if (state_->saveEnabled()) startDetached(state_->addDailyExpense());
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

}  // namespace app
