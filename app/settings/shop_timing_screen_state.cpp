/*
 * Keeps the state behind a settings screen with three tabs: the shop's opening times, its holidays
 * and its temporary closures. Setters change form fields and emit changed(), start() launches the
 * three loads side by side, and the bottom button saves whichever tab is shown. Holidays and
 * closures run through the same fetchList, addEntry and deleteEntry, steered by a ListSpec, while
 * the timing has its own load and save. Writes go through WriteGate with a probe that can read the
 * server again to learn whether a write arrived. A coroutine that uses members after a co_await
 * first checks a QPointer, because the screen may have been closed meanwhile.
 */
#include "settings/shop_timing_screen_state.h"

#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QTime>

#include "shell/detached_task.h"
#include "shell/iso_date.h"
#include "shell/json_as_text.h"
#include "shell/platform/platform.h"
#include "shell/write_check.h"

namespace app {

namespace {
const QString kNotRespondingText = SafeNet::kNotRespondingText;
const QString kInvalidAnswerText = SafeNet::kInvalidAnswerText;

// The first key's value unless it is absent or null, else the second key's.
QJsonValue eitherKey(const QJsonObject& entry, const QString& first, const QString& second) {
    // A null counts as missing, but an empty text does not: with "holiday_name" set to "" and
    // "name" set to "Fair", the result is the empty text.
    const QJsonValue v = entry.value(first);
    return v.isUndefined() || v.isNull() ? entry.value(second) : v;
}

// The day a listed or sent date falls on, yyyy-MM-dd (the text's own first ten characters when it is no date).
QString dayOf(const QJsonValue& value) {
    // Dropping the time of day lets an entry sent as midnight and the same entry listed with a
    // later hour give one day. The write targets of adds and deletes rely on that.
    const QString text = jsonAsText(value).trimmed();
    const std::optional<QDateTime> dt = readIsoLocal(text);
    return dt ? dt->date().toString(QStringLiteral("yyyy-MM-dd")) : text.left(10);
}

// Pads with a leading zero, so 7 gives "07"; a longer number is not cut.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// An id of 12 in the holiday list gives "holiday", a line break, then "holiday_id=12". The list
// name in front keeps a holiday and a closure apart in the one deleting_ set. The order of the
// fields is part of the key.
QString deleteKey(const QString& list, const FormFields& fields) {
    QString key = list;
    for (const auto& [name, value] : fields) key += QLatin1Char('\n') + name + QLatin1Char('=') + value;
    return key;
}
}  // namespace

// Holds what differs between the holiday and the closure list, so the shared coroutines need no
// branch per tab. State is named by pointers to members, which lets one static spec serve any
// instance through this->*.
struct ShopTimingScreenState::ListSpec {
    int tab;
    const SettingsEndpoint* list;
    const SettingsEndpoint* remove;
    bool ShopTimingScreenState::*loading;
    QList<QJsonObject> ShopTimingScreenState::*entries;
    // Number of the newest load of this list; an answer that belongs to an older number is
    // dropped.
    int ShopTimingScreenState::*generation;
    // Turns an entry into its shown title and dates, its day, and the fields that name it in a
    // delete. It is also applied to form fields about to be sent, so it has to understand their
    // key names too.
    TimingListRow (*row)(const QJsonObject&);
    // Prefix of both the delete keys and the write targets. Adds and deletes of one list must
    // share it, or they would not meet on the same target.
    QString key;
    QString deletedText;
    const SettingsEndpoint* add;
    // Shown when the answer to an add is no object; the next text is used when an object refuses
    // the add without giving a message.
    QString addNotObjectText;
    QString addRefusedFallback;
    QString addedText;
    void (ShopTimingScreenState::*clearForm)();
    // True only after a whole list was read. It tells a list known to be empty from one whose
    // content is unknown, which addEntry needs before it counts entries.
    bool ShopTimingScreenState::*read;
};

// The values are matched to ListSpec by position. The two bool member pointers and the
// neighbouring texts have the same types, so swapping them would still compile.
const ShopTimingScreenState::ListSpec ShopTimingScreenState::kHolidayList{
    HolidayTab,
    &settings_api::kGetHolidays,
    &settings_api::kDeleteHoliday,
    &ShopTimingScreenState::holidaysLoading_,
    &ShopTimingScreenState::holidays_,
    &ShopTimingScreenState::holidayGeneration_,
    &ShopTimingScreenState::holidayRow,
    QStringLiteral("holiday"),
    QStringLiteral("Holiday deleted successfully"),
    &settings_api::kAddHoliday,
    QStringLiteral("Unable to save holiday. Please try again."),
    QStringLiteral("Unable to save holiday"),
    QStringLiteral("Holiday added successfully"),
    &ShopTimingScreenState::clearHolidayForm,
    &ShopTimingScreenState::holidaysRead_};

const ShopTimingScreenState::ListSpec ShopTimingScreenState::kClosureList{
    TempCloseTab,
    &settings_api::kGetTempClosures,
    &settings_api::kDeleteTempClosure,
    &ShopTimingScreenState::closuresLoading_,
    &ShopTimingScreenState::closures_,
    &ShopTimingScreenState::closureGeneration_,
    &ShopTimingScreenState::closureRow,
    QStringLiteral("closure"),
    QStringLiteral("Temporary close deleted successfully"),
    &settings_api::kAddTempClose,
    QStringLiteral("Unable to save. Please try again."),
    QStringLiteral("Unable to save"),
    QStringLiteral("Temporary close saved successfully"),
    &ShopTimingScreenState::clearClosureForm,
    &ShopTimingScreenState::closuresRead_};

// Sends no request; the loads begin with start().
ShopTimingScreenState::ShopTimingScreenState(QString branchCode, QObject* parent)
    : QObject(parent), branchCode_(std::move(branchCode)) {}

// ---- Rules -----------------------------------------------------------------------

std::optional<TimeOfDay> ShopTimingScreenState::parseTimeOfDay(const std::optional<QString>& text) {
    // Absent, blank or colon-free text means no time: "0930" gives nothing, while "09:30:00" gives
    // 9 and 30. The range is not checked here, so "25:10" comes through as 25 and 10.
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(':'));
    if (parts.size() < 2) return std::nullopt;
    // A part that is no whole number counts as 0; seconds are ignored.
    return TimeOfDay{parts[0].trimmed().toInt(), parts[1].trimmed().toInt()};
}

QString ShopTimingScreenState::formatTime(const std::optional<TimeOfDay>& time) {
    // An unset time becomes an empty text, which is how an unset lunch break is sent. 9 and 5 give
    // "09:05:00".
    if (!time) return {};
    return twoDigits(time->hour) + QLatin1Char(':') + twoDigits(time->minute) + QStringLiteral(":00");
}

QString ShopTimingScreenState::timeForUi(const std::optional<TimeOfDay>& time) {
    if (!time) return QStringLiteral("Select");
    const QTime t(time->hour, time->minute);
    // QTime rejects an hour above 23 or a minute above 59. Such a time is shown by its plain
    // digits, for example "25:10", instead of as an empty label.
    if (!t.isValid()) return twoDigits(time->hour) + QLatin1Char(':') + twoDigits(time->minute);
    return QLocale::system().toString(t, QLocale::ShortFormat);
}

QString ShopTimingScreenState::formatDateForUi(const QJsonValue& value) {
    const QString text = jsonAsText(value).trimmed();
    if (text.isEmpty()) return QStringLiteral("N/A");
    const std::optional<QDateTime> dt = readIsoLocal(text);
    // Text that cannot be read as a date is shown unchanged, so the user still sees what the
    // server holds.
    if (!dt) return text;
    // The C locale keeps the month names English whatever the system language: 4 March 2025 gives
    // "04-Mar-2025". rowsLike compares these texts, so changing the format also changes what
    // counts as the same entry.
    return QLocale::c().toString(dt->date(), QStringLiteral("dd-MMM-yyyy"));
}

QString ShopTimingScreenState::formatDateForUi(const std::optional<QDate>& day) {
    if (!day || !day->isValid()) return QStringLiteral("N/A");
    return QLocale::c().toString(*day, QStringLiteral("dd-MMM-yyyy"));
}

QString ShopTimingScreenState::formatDate(const std::optional<QDate>& day) {
    if (!day) return {};
    return day->toString(QStringLiteral("yyyy-MM-dd"));
}

QString ShopTimingScreenState::formatDateTime(const std::optional<QDate>& day) {
    if (!day) return {};
    // Gives the day's first moment in local time, normally midnight: "2025-03-04 00:00:00".
    return day->startOfDay().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDate ShopTimingScreenState::pickerFirst() { return QDate(2024, 1, 1); }

// The end moves with the calendar but is not earlier than 2030. On 10 June 2024 five years ahead
// is still 2029, so 1 January 2030 holds; on 10 June 2025 it is 10 June 2030.
QDate ShopTimingScreenState::pickerLast(const QDate& today) { return std::max(QDate(2030, 1, 1), today.addYears(5)); }

QDate ShopTimingScreenState::pickerInitial(const QDate& today) {
    // clamp needs its lower bound not to exceed the upper one, which pickerLast ensures by
    // starting at 2030. A clock set before 2024 opens the picker on 1 January 2024.
    return std::clamp(today, pickerFirst(), pickerLast(today));
}

// Used for listed entries and, in addEntry and rowsLike, for the fields about to be sent. The keys
// "holiday_name" and "holiday_date" therefore have to stay the same as those addHoliday sends.
TimingListRow ShopTimingScreenState::holidayRow(const QJsonObject& entry) {
    TimingListRow row;
    const QString name = jsonAsText(eitherKey(entry, QStringLiteral("holiday_name"), QStringLiteral("name")));
    row.title = name.trimmed().isEmpty() ? QStringLiteral("Holiday") : name;
    const QJsonValue date = eitherKey(entry, QStringLiteral("holiday_date"), QStringLiteral("date"));
    row.dates << formatDateForUi(date);
    row.day = dayOf(date);
    // The delete names the entry by the keys the row is shown with.
    const QString id = jsonAsText(eitherKey(entry, QStringLiteral("id"), QStringLiteral("holiday_id"))).trimmed();
    // Kept as the server wrote it, not reformatted, because without an id this text is what names
    // the entry in the delete.
    const QString dateText = jsonAsText(date);
    // The id is preferred and the date is the fallback. With neither, deleteFields stays empty,
    // which turns the delete off and makes deleteEntry return at once.
    if (!id.isEmpty())
        row.deleteFields = FormFields{{QStringLiteral("holiday_id"), id}};
    else if (!dateText.trimmed().isEmpty())
        row.deleteFields = FormFields{{QStringLiteral("holiday_date"), dateText}};
    return row;
}

TimingListRow ShopTimingScreenState::closureRow(const QJsonObject& entry) {
    TimingListRow row;
    const QString reason = jsonAsText(eitherKey(entry, QStringLiteral("reason"), QStringLiteral("close_reason")));
    row.title = reason.trimmed().isEmpty() ? QStringLiteral("Temporary Close") : reason;
    const QJsonValue start = eitherKey(entry, QStringLiteral("close_start"), QStringLiteral("start"));
    const QJsonValue end = eitherKey(entry, QStringLiteral("close_end"), QStringLiteral("end"));
    // Both dates go into the row, so two closures with one reason and one start but different ends
    // are not taken for the same entry.
    row.dates << formatDateForUi(start) << formatDateForUi(end);
    // Only the start decides the day, so two closures that begin on one day share a write target
    // even when their ends differ.
    row.day = dayOf(start);
    const QString id = jsonAsText(eitherKey(entry, QStringLiteral("id"), QStringLiteral("temp_close_id"))).trimmed();
    const QString startText = jsonAsText(start);
    const QString endText = jsonAsText(end);
    // Without an id, start and end are both needed to name a closure. One of them alone leaves
    // deleteFields empty and the entry cannot be deleted.
    if (!id.isEmpty())
        row.deleteFields = FormFields{{QStringLiteral("temp_close_id"), id}};
    else if (!startText.trimmed().isEmpty() && !endText.trimmed().isEmpty())
        row.deleteFields =
            FormFields{{QStringLiteral("close_start"), startText}, {QStringLiteral("close_end"), endText}};
    return row;
}

// ---- Input -----------------------------------------------------------------------

void ShopTimingScreenState::setTab(int tab) {
    // An index outside the tabs moves to the nearest one: -1 becomes 0 and 7 becomes 2. The index
    // is later used on the per-tab state, so it has to stay in range.
    tab_ = std::clamp(tab, 0, 2);
    emit changed();
}

void ShopTimingScreenState::setTime(TimeField field, TimeOfDay time) {
    times_[field] = time;
    emit changed();
}

void ShopTimingScreenState::setDaySelected(const QString& day, bool selected) {
    // The list keeps the order the days were chosen in, and the server's other texts.
    if (selected && !workingDays_.contains(day))
        workingDays_.append(day);
    else if (!selected)
        workingDays_.removeOne(day);
    emit changed();
}

void ShopTimingScreenState::setHolidayName(const QString& name) {
    // Unchanged text emits nothing, so an input field that writes back the value it was just given
    // does not start a loop of changes.
    if (name == holidayName_) return;
    holidayName_ = name;
    emit changed();
}

void ShopTimingScreenState::setHolidayDate(std::optional<QDate> day) {
    holidayDate_ = day;
    emit changed();
}

void ShopTimingScreenState::setReason(const QString& reason) {
    if (reason == reason_) return;
    reason_ = reason;
    emit changed();
}

void ShopTimingScreenState::setCloseStart(std::optional<QDate> day) {
    closeStart_ = day;
    emit changed();
}

void ShopTimingScreenState::setCloseEnd(std::optional<QDate> day) {
    closeEnd_ = day;
    emit changed();
}

void ShopTimingScreenState::setButtonReady() {
    // Nothing here sets this back to false: once the button is ready, the hint about required
    // fields may appear for the rest of the screen's life.
    buttonReady_ = true;
    emit changed();
}

// ---- The bottom area -------------------------------------------------------------

bool ShopTimingScreenState::requiredOk(int tab) const {
    switch (tab) {
        // The lunch times are not asked for; they may stay unset and are then sent as empty texts.
        case TimingTab: return times_[ShopOpens] && times_[ShopCloses] && !workingDays_.isEmpty();
        case HolidayTab: return !holidayName_.trimmed().isEmpty() && holidayDate_.has_value();
        // An end equal to the start passes, which makes a closure of a single day. The dates are
        // compared only after both are known to be set.
        default: return !reason_.trimmed().isEmpty() && closeStart_ && closeEnd_ && !(*closeEnd_ < *closeStart_);
    }
}

QString ShopTimingScreenState::bottomButtonLabel() const {
    switch (tab_) {
        // Follows the same flag that saveOrUpdateTiming uses to choose its endpoint, so the label
        // and the request agree.
        case TimingTab: return timingLoaded_ ? QStringLiteral("Update Timing") : QStringLiteral("Save Timing");
        case HolidayTab: return QStringLiteral("Add Holiday");
        default: return QStringLiteral("Save Temporary Close");
    }
}

QString ShopTimingScreenState::requiredHintText() const {
    switch (tab_) {
        case TimingTab: return QStringLiteral("Required: Open Time, Close Time, Working Days");
        case HolidayTab: return QStringLiteral("Required: Holiday Name and Holiday Date");
        default: return QStringLiteral("Required: Reason, Start Date, End Date");
    }
}

bool ShopTimingScreenState::bottomButtonEnabled() const {
    // While the timing loads the button is off on every tab.
    return !hasError(tab_) && requiredOk(tab_) && !saving(tab_) && !timingLoading_;
}

bool ShopTimingScreenState::requiredHintShown() const {
    // The error, busy and loading states are excluded, so the hint appears only when missing or
    // wrong input is what keeps the button off.
    return buttonReady_ && !hasError(tab_) && !saving(tab_) && !requiredOk(tab_) && !timingLoading_;
}

bool ShopTimingScreenState::deleteEnabled(const ListSpec& spec, int row) const {
    const QList<QJsonObject>& entries = this->*spec.entries;
    // The row number may come from a view drawn before the list shrank, so it is checked before
    // the entry is read.
    if (row < 0 || row >= entries.size()) return false;
    const TimingListRow r = spec.row(entries[row]);
    // Off for an entry that nothing names and for one whose delete is still running. Deletes of
    // other entries do not affect it.
    return r.deleteFields && !deleting_.contains(deleteKey(spec.key, *r.deleteFields));
}

bool ShopTimingScreenState::holidayDeleteEnabled(int row) const { return deleteEnabled(kHolidayList, row); }
bool ShopTimingScreenState::closureDeleteEnabled(int row) const { return deleteEnabled(kClosureList, row); }

// ---- Failures --------------------------------------------------------------------

void ShopTimingScreenState::notify(const QString& text, NoticeKind kind) {
    emit noticeWanted(Notice{QString(), text, kind});
}

void ShopTimingScreenState::setOffline(bool offline) {
    spell_.setOffline(offline);
    emit changed();
}

void ShopTimingScreenState::handleNetworkError(const ApiResult& failure) {
    // The spell may return no notice for a failure; the state change is still announced, and
    // before any notice.
    const std::optional<Notice> n = spell_.handle(failure);
    emit changed();
    if (n) emit noticeWanted(*n);
}

void ShopTimingScreenState::failRequest(int tab, const ApiResult& failure) {
    // Also puts the error on the tab, which turns its button off until a later request of that tab
    // clears it. A failed timing save calls handleNetworkError directly and so leaves the tab
    // without an error.
    errors_[tab] = SafeNet::friendlyNetworkMessage(failure);
    handleNetworkError(failure);
}

// Posts exactly one notice on each path and returns true only for success. Callers clear forms or
// reload lists on that result alone.
bool ShopTimingScreenState::judgeWrite(const SettingsAnswer& answer, const SettingsEndpoint& endpoint,
                                       const QString& notObjectText, const QString& refusedFallback,
                                       const QString& successText) {
    // The HTTP status is not looked at: an object is judged by its `status`.
    if (!answer.object) {
        notify(notObjectText, NoticeKind::failure);
        return false;
    }
    const std::optional<QString> message = answer.message();
    if (answer.succeeded(endpoint)) {
        notify(SafeNet::successText(message.value_or(QString()), successText), NoticeKind::success);
        return true;
    }
    notify(SafeNet::sanitizeServerMessage(message.value_or(refusedFallback)), NoticeKind::failure);
    return false;
}

FormFields ShopTimingScreenState::withBranch() const {
    // Returns a new list each time, so callers can append their own fields. timingStored skips
    // this field when it compares, because it names the branch and is no part of the timing.
    return FormFields{{QStringLiteral("user_branch_code"), branchCode_}};
}

// ---- Loads -----------------------------------------------------------------------

void ShopTimingScreenState::start() {
    startDetached(fetchTiming());
    startDetached(fetchHolidays());
    startDetached(fetchTempClosures());
}

QCoro::Task<> ShopTimingScreenState::fetchTiming() {
    // Turns null when the screen is destroyed during the request. It has to be tested before
    // members are touched again.
    QPointer<ShopTimingScreenState> self(this);
    errors_[TimingTab].reset();
    timingLoading_ = true;
    emit changed();
    const SettingsAnswer a = co_await settingsGet(settings_api::kGetShopTiming, branchCode_);
    if (!self) co_return;
    // Reset before the answer is judged; only a stored record that could be read sets it again. It
    // decides whether the next save is an update or a first save.
    timingLoaded_ = false;
    if (a.failed()) {
        failRequest(TimingTab, a.result);
    } else {
        spell_.setOffline(false);
        const QJsonValue data = a.object ? a.object->value(QStringLiteral("data")) : QJsonValue();
        // Tested before the body, so an answer with a bad status is reported as such even when it
        // carries an object.
        if (a.outcome == SettingsOutcome::BadStatus) {
            errors_[TimingTab] = kNotRespondingText;
        } else if (!a.object) {
            errors_[TimingTab] = kInvalidAnswerText;
        } else if (a.succeeded(settings_api::kGetShopTiming) && !data.isUndefined() && !data.isNull()) {
            // Absent or null data means no timing is stored and ends in the warning below. Data of
            // another kind, such as an array, is treated as a failed request.
            if (!data.isObject()) {
                failRequest(TimingTab, SafeNet::unexpectedAnswer());
            } else {
                const QJsonObject record = data.toObject();
                // The order must match the TimeField values, because the loop stores by position
                // while the setters and saveTiming index times_ by those names.
                const QString keys[4] = {QStringLiteral("open_time"), QStringLiteral("close_time"),
                                         QStringLiteral("lunch_start"), QStringLiteral("lunch_end")};
                // All four times are overwritten, so one that cannot be parsed clears the field
                // instead of leaving an earlier value beside the new ones.
                for (int i = 0; i < 4; ++i) times_[i] = parseTimeOfDay(jsonAsTextIfAny(record.value(keys[i])));
                const QString days = jsonAsText(record.value(QStringLiteral("working_days"))).trimmed();
                if (days.isEmpty()) {
                    // A record without working days starts from the default days rather than from
                    // an empty choice, which requiredOk would reject.
                    workingDays_ = kWeekDays;
                } else {
                    workingDays_.clear();
                    // "Mon, Tue" gives "Mon" and "Tue". The parts are not checked against known
                    // names, so other texts from the server survive until the next save.
                    for (const QString& part : days.split(QLatin1Char(','))) workingDays_ << part.trimmed();
                }
                timingLoaded_ = true;
            }
        } else {
            // No timing yet (or a refusal): the form stays as it is, ready for a first save.
            notify(SafeNet::sanitizeServerMessage(a.message().value_or(QStringLiteral("Timing not set"))),
                   NoticeKind::warning);
        }
    }
    timingLoading_ = false;
    emit changed();
}

QCoro::Task<> ShopTimingScreenState::fetchHolidays() { return fetchList(kHolidayList); }
QCoro::Task<> ShopTimingScreenState::fetchTempClosures() { return fetchList(kClosureList); }

// The spec is taken by reference across a co_await; that works because both specs are static and
// outlive each request.
QCoro::Task<> ShopTimingScreenState::fetchList(const ListSpec& spec) {
    QPointer<ShopTimingScreenState> self(this);
    errors_[spec.tab].reset();
    // If a second load starts while the first waits, the numbers are 1 and 2. The first answer
    // then sees 1 against 2 and leaves without touching the list or the loading flag, which the
    // second load clears.
    const int generation = ++(this->*spec.generation);
    this->*spec.loading = true;
    emit changed();
    const SettingsAnswer a = co_await settingsGet(*spec.list, branchCode_);
    // A newer load of the same list (after an add or a delete) wins.
    if (!self || generation != this->*spec.generation) co_return;
    QList<QJsonObject>& entries = this->*spec.entries;
    // The old entries go before the answer is judged, so after a failure the tab shows no stale
    // rows and the list counts as not read.
    entries.clear();
    this->*spec.read = false;
    if (a.failed()) {
        failRequest(spec.tab, a.result);
    } else {
        spell_.setOffline(false);
        const QJsonValue data = a.object ? a.object->value(QStringLiteral("data")) : QJsonValue();
        if (a.outcome == SettingsOutcome::BadStatus) {
            errors_[spec.tab] = kNotRespondingText;
        } else if (!a.object) {
            errors_[spec.tab] = kInvalidAnswerText;
        } else if (a.succeeded(*spec.list) && data.isArray()) {
            // Rows are gathered aside and taken over only when each element is an object; one bad
            // element would otherwise leave half a list on show.
            QList<QJsonObject> rows;
            bool allObjects = true;
            for (const QJsonValue& v : data.toArray()) {
                if (!v.isObject()) {
                    allObjects = false;
                    break;
                }
                rows << v.toObject();
            }
            if (allObjects) {
                entries = rows;
                // An empty array is a full read too: an add may then count from zero without
                // reading the list first.
                this->*spec.read = true;
            } else
                failRequest(spec.tab, SafeNet::unexpectedAnswer());
        }
        // Any other answer: an empty list, without a text or a notice.
    }
    this->*spec.loading = false;
    emit changed();
}

// ---- Writes ----------------------------------------------------------------------

QCoro::Task<> ShopTimingScreenState::bottomButtonAction() {
    // Picks by the tab shown at the press; changing tabs afterwards does not redirect the save.
    switch (tab_) {
        case TimingTab: return saveOrUpdateTiming();
        case HolidayTab: return addHoliday();
        default: return saveTempClose();
    }
}

QCoro::Task<> ShopTimingScreenState::saveOrUpdateTiming() {
    // Stops a second press while the first save is running. The flag is set before the first
    // co_await, so no other press can slip in between.
    if (saving_[TimingTab]) co_return;
    if (!requiredOk(TimingTab)) {
        notify(QStringLiteral("Please fill required fields."), NoticeKind::help);
        co_return;
    }
    QPointer<ShopTimingScreenState> self(this);
    saving_[TimingTab] = true;
    emit changed();
    // Fixed before the request, so the endpoint and the texts shown afterwards agree even if
    // timingLoaded_ changes meanwhile.
    const bool update = timingLoaded_;
    co_await saveTiming(update ? settings_api::kUpdateShopTiming : settings_api::kSaveShopTiming, update);
    if (!self) co_return;
    saving_[TimingTab] = false;
    emit changed();
}

QCoro::Task<> ShopTimingScreenState::saveTiming(const SettingsEndpoint& endpoint, bool update) {
    QPointer<ShopTimingScreenState> self(this);
    errors_[TimingTab].reset();
    FormFields fields = withBranch();
    fields.append({QStringLiteral("open_time"), formatTime(times_[ShopOpens])});
    fields.append({QStringLiteral("close_time"), formatTime(times_[ShopCloses])});
    fields.append({QStringLiteral("lunch_start"), formatTime(times_[LunchFrom])});
    fields.append({QStringLiteral("lunch_end"), formatTime(times_[LunchTo])});
    fields.append({QStringLiteral("working_days"), workingDays_.join(QLatin1Char(','))});
    // The timing, fetched again, says whether it holds what was sent; Save stays busy meanwhile. A save
    // of the timing left in doubt, here or on a screen closed since, is settled before this one is sent.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { notify(n.message, n.kind); };
    WriteGate::Write write;
    // The branch alone names the target, so two saves of its timing meet there even when their
    // times differ. The key built from the fields tells those saves apart.
    write.target = WriteGate::targetOf(QStringLiteral("shoptiming"), {branchCode_});
    write.description = QStringLiteral("the shop timing");
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    // The probe and the sender below hold copies and not this, so neither depends on the screen
    // still being open when it runs.
    write.probe = [branch = branchCode_, fields] { return timingStored(branch, fields); };
    write.send = [path = endpoint.path, fields] {
        return ApiClient::instance().postForm(path, fields, settingsRequestLimit());
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    // When the check reported something, that decides the outcome and the classified answer is not
    // judged. The function then returns here in each case.
    if (sent.found) {
        const WriteFound found = *sent.found;
        // Any finding other than Unknown means the server answered, so the offline state can end.
        // A Saved finding, even of an earlier save, also proves that a timing exists, so the next
        // press becomes an update.
        if (found != WriteFound::Unknown) spell_.setOffline(false);
        // An earlier save with other times was found: this one was not sent, and the form keeps it.
        if (found == WriteFound::Saved) timingLoaded_ = true;
        if (found == WriteFound::Saved && !sent.earlier)
            notify(update ? QStringLiteral("Shop timing updated successfully")
                          : QStringLiteral("Shop timing saved successfully"),
                   NoticeKind::success);
        emit changed();
        co_return;
    }
    if (a.failed()) {
        // The form stays with what was typed; only a failed load shows the error panel.
        handleNetworkError(a.result);
        co_return;
    }
    spell_.setOffline(false);
    const bool done = judgeWrite(
        a, endpoint,
        update ? QStringLiteral("Update failed. Please try again.") : QStringLiteral("Save failed. Please try again."),
        update ? QStringLiteral("Update failed") : QStringLiteral("Save failed"),
        update ? QStringLiteral("Shop timing updated successfully") : QStringLiteral("Shop timing saved successfully"));
    // A first save turns the following ones into updates. After a refusal the flag and the typed
    // values stay as they were.
    if (done) {
        timingLoaded_ = true;
        // Only an update plays the sound; one that cannot play is only logged.
        if (update) startDetached(Sounds::play(kSaveSound));
    }
    emit changed();
}

// True means the stored timing equals what was sent, false that it differs or is absent, and no
// value that the read could not tell. The arguments are copies because the coroutine outlasts the
// call that started it.
QCoro::Task<std::optional<bool>> ShopTimingScreenState::timingStored(QString branchCode, FormFields sent) {
    const SettingsAnswer a = co_await settingsGet(settings_api::kGetShopTiming, branchCode);
    if (a.failed() || !a.object) co_return std::nullopt;
    const QJsonValue data = a.object->value(QStringLiteral("data"));
    // No timing stored at all: the first save did not arrive.
    if (!a.succeeded(settings_api::kGetShopTiming) || !data.isObject()) co_return false;
    const QJsonObject record = data.toObject();
    for (const auto& [key, value] : sent) {
        if (key == QLatin1String("branch_code") || key == QLatin1String("user_branch_code")) continue;
        // Times are compared once parsed, so a stored "9:00" equals a sent "09:00:00". A blank
        // stored time equals an unset one that was sent, since both parse to nothing.
        const QString stored = jsonAsText(record.value(key)).trimmed();
        if (key == QLatin1String("working_days")) {
            QStringList have = stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
            QStringList want = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString& d : have) d = d.trimmed();
            for (QString& d : want) d = d.trimmed();
            // The days are compared in order after trimming: "Mon, Tue" equals "Mon,Tue" but not
            // "Tue,Mon".
            if (have != want) co_return false;
        } else if (parseTimeOfDay(stored) != parseTimeOfDay(value)) {
            co_return false;
        }
    }
    co_return true;
}

bool ShopTimingScreenState::validateHolidayForm() {
    if (holidayName_.trimmed().isEmpty()) {
        notify(QStringLiteral("Please enter Holiday Name"), NoticeKind::warning);
        return false;
    }
    if (!holidayDate_) {
        notify(QStringLiteral("Please select Holiday Date"), NoticeKind::warning);
        return false;
    }
    return true;
}

QCoro::Task<> ShopTimingScreenState::addHoliday() {
    // The busy flag is tested first, so a press during a running save gives no warning about the
    // form.
    if (saving_[HolidayTab] || !validateHolidayForm()) co_return;
    FormFields fields = withBranch();
    // Sent without outer spaces; the field itself keeps what was typed until addEntry clears the
    // form after a success.
    fields.append({QStringLiteral("holiday_name"), holidayName_.trimmed()});
    fields.append({QStringLiteral("holiday_date"), formatDate(holidayDate_)});
    co_await addEntry(kHolidayList, fields);
}

void ShopTimingScreenState::clearHolidayForm() {
    holidayName_.clear();
    holidayDate_.reset();
}

// Counts similar entries, sends, judges the outcome, then reloads the list. The caller has checked
// the form and that no save is running on this tab. The form is cleared only when this very add is
// known to have succeeded.
QCoro::Task<> ShopTimingScreenState::addEntry(const ListSpec& spec, FormFields fields) {
    QPointer<ShopTimingScreenState> self(this);
    errors_[spec.tab].reset();
    saving_[spec.tab] = true;
    emit changed();
    // The check counts the entries like this one against a list a read showed before the send; with
    // no such list shown (its load failed or was refused), the list is read first. Without either, a
    // lost answer can only be called unknown: an older entry alike would pass for this one.
    std::optional<int> before;
    // The count has to be taken before the send, because afterwards the new entry could already be
    // in it.
    if (this->*spec.read) {
        before = rowsLike(spec.row, this->*spec.entries, fields);
    } else {
        const std::optional<QList<QJsonObject>> listed = co_await readEntries(*spec.list, branchCode_);
        if (!self) co_return;
        if (listed) before = rowsLike(spec.row, *listed, fields);
    }
    // A write to the same day (an add or a delete of its entry) left in doubt, here or on a screen closed
    // since, is settled before this one is sent.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { notify(n.message, n.kind); };
    // The fields are put into the shape of a listed entry, so that spec.row works out the day by
    // the same rule as for rows from the server.
    QJsonObject asListed;
    for (const auto& [key, value] : fields) asListed.insert(key, value);
    WriteGate::Write write;
    // List, branch and day make up the target, so an add and a delete on one day meet there while
    // writes for other days have their own.
    write.target = WriteGate::targetOf(spec.key, {branchCode_, spec.row(asListed).day});
    write.description = QStringLiteral("a new holiday or temporary close");
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    // Without a count there is nothing to compare with, so no probe is set.
    if (before) {
        write.probe = [list = *spec.list, row = spec.row, branch = branchCode_, fields, n = *before] {
            return entryWasStored(list, row, branch, fields, n);
        };
    }
    write.send = [path = spec.add->path, fields] {
        return ApiClient::instance().postForm(path, fields, settingsRequestLimit());
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    if (sent.found) {
        // The check said what it found, and the list then shows what is stored. A check whose reads
        // got no answer leaves the tab as it was: no reload to fail, no offline look.
        const WriteFound found = *sent.found;
        if (found == WriteFound::Saved && !sent.earlier) {
            notify(spec.addedText, NoticeKind::success);
            (this->*spec.clearForm)();
        }
        // An earlier add with other values was found: the list shows it, and the form keeps this one.
        if (found != WriteFound::Unknown) {
            spell_.setOffline(false);
            emit changed();
            co_await fetchList(spec);
            if (!self) co_return;
        }
    } else if (a.failed()) {
        // Puts the error on the tab and leaves the form alone, so what was typed is still there
        // for another try.
        failRequest(spec.tab, a.result);
    } else {
        spell_.setOffline(false);
        if (judgeWrite(a, *spec.add, spec.addNotObjectText, spec.addRefusedFallback, spec.addedText)) {
            (this->*spec.clearForm)();
            emit changed();
            // The add stays busy until the list that holds the new entry has arrived.
            co_await fetchList(spec);
            if (!self) co_return;
        }
    }
    // Reached on each path where the screen still exists; otherwise the tab's button would stay
    // off.
    saving_[spec.tab] = false;
    emit changed();
}

int ShopTimingScreenState::rowsLike(RowOf rowOf, const QList<QJsonObject>& rows, const FormFields& sent) {
    // The sent entry as a listed row would show it: a row holds no branch, and a closure listed
    // ends at its last day's end while it is sent as that day's midnight.
    QJsonObject asListed;
    for (const auto& [key, value] : sent) asListed.insert(key, value);
    // Both sides go through the same row function, so they get the same fallback titles and date
    // format. A sent end of "2025-03-05 00:00:00" and a listed "2025-03-05 23:59:59" both read
    // "05-Mar-2025".
    const TimingListRow wanted = rowOf(asListed);
    int n = 0;
    for (const QJsonObject& entry : rows) {
        const TimingListRow row = rowOf(entry);
        // The comparison adds 1 for a match and 0 otherwise. Case and outer spaces of the title
        // are ignored, but all dates must agree.
        n += row.title.trimmed().compare(wanted.title.trimmed(), Qt::CaseInsensitive) == 0 && row.dates == wanted.dates;
    }
    return n;
}

// No value means the list could not be read, while an empty list means there are no entries. The
// callers must keep the two apart, or a failed read would look like a finished delete.
QCoro::Task<std::optional<QList<QJsonObject>>> ShopTimingScreenState::readEntries(SettingsEndpoint list,
                                                                                  QString branchCode) {
    const SettingsAnswer a = co_await settingsGet(list, branchCode);
    if (a.failed() || !a.object || !a.succeeded(list)) co_return std::nullopt;
    const QJsonValue data = a.object->value(QStringLiteral("data"));
    if (!data.isArray()) co_return std::nullopt;
    QList<QJsonObject> rows;
    for (const QJsonValue& v : data.toArray()) {
        // One element that is no object voids the whole read, since a count over the rest could be
        // too low.
        if (!v.isObject()) co_return std::nullopt;
        rows << v.toObject();
    }
    co_return rows;
}

QCoro::Task<std::optional<bool>> ShopTimingScreenState::entryWasStored(SettingsEndpoint list, RowOf row,
                                                                       QString branchCode, FormFields sent,
                                                                       int before) {
    const std::optional<QList<QJsonObject>> rows = co_await readEntries(list, branchCode);
    if (!rows) co_return std::nullopt;
    // Only growth proves the add: with one similar entry before, two now mean it was stored and
    // one means it was not. Testing for mere presence would mistake the older entry for the new
    // one.
    co_return rowsLike(row, *rows, sent) > before;
}

QCoro::Task<std::optional<bool>> ShopTimingScreenState::entryGone(SettingsEndpoint list, RowOf rowOf,
                                                                  QString branchCode, FormFields named) {
    const std::optional<QList<QJsonObject>> rows = co_await readEntries(list, branchCode);
    if (!rows) co_return std::nullopt;
    for (const QJsonObject& entry : *rows) {
        const TimingListRow row = rowOf(entry);
        // Rows are matched by the fields their delete would send, so the entry is recognised by
        // the same id or dates that named it. A row without such fields cannot match and is passed
        // over.
        if (row.deleteFields && *row.deleteFields == named) co_return false;
    }
    co_return true;
}

bool ShopTimingScreenState::validateTempCloseForm() {
    QString warning;
    // The conditions mirror requiredOk for this tab, but the first one that fails is put into
    // words. The order of the tests ensures that both dates are set before they are compared.
    if (reason_.trimmed().isEmpty())
        warning = QStringLiteral("Please enter Reason");
    else if (!closeStart_)
        warning = QStringLiteral("Please select Start Date");
    else if (!closeEnd_)
        warning = QStringLiteral("Please select End Date");
    else if (*closeEnd_ < *closeStart_)
        warning = QStringLiteral("End Date cannot be before Start Date");
    if (warning.isEmpty()) return true;
    notify(warning, NoticeKind::warning);
    return false;
}

QCoro::Task<> ShopTimingScreenState::saveTempClose() {
    if (saving_[TempCloseTab] || !validateTempCloseForm()) co_return;
    FormFields fields = withBranch();
    fields.append({QStringLiteral("reason"), reason_.trimmed()});
    fields.append({QStringLiteral("close_start"), formatDateTime(closeStart_)});
    // Sent as the start of the last day, not its end. rowsLike compares days only, so a list that
    // shows a later hour still matches.
    fields.append({QStringLiteral("close_end"), formatDateTime(closeEnd_)});
    co_await addEntry(kClosureList, fields);
}

void ShopTimingScreenState::clearClosureForm() {
    reason_.clear();
    closeStart_.reset();
    closeEnd_.reset();
}

QCoro::Task<> ShopTimingScreenState::deleteHoliday(int row) {
    if (row < 0 || row >= holidays_.size()) co_return;
    // The row is built now and passed by value, because a reload can replace the list while the
    // delete is running.
    co_await deleteEntry(kHolidayList, holidayRow(holidays_[row]));
}

QCoro::Task<> ShopTimingScreenState::deleteTempClosure(int row) {
    if (row < 0 || row >= closures_.size()) co_return;
    co_await deleteEntry(kClosureList, closureRow(closures_[row]));
}

QCoro::Task<> ShopTimingScreenState::deleteEntry(const ListSpec& spec, TimingListRow row) {
    // An entry that names nothing is not sent: the server might take it for every entry.
    if (!row.deleteFields) co_return;
    // Made from the entry's own naming fields and not its row number, which can shift when the
    // list is reloaded. deleteEnabled builds the same key to switch the delete off.
    const QString key = deleteKey(spec.key, *row.deleteFields);
    if (deleting_.contains(key)) co_return;
    QPointer<ShopTimingScreenState> self(this);
    errors_[spec.tab].reset();
    deleting_.insert(key);
    emit changed();
    FormFields fields = withBranch();
    fields.append(*row.deleteFields);
    // The list, fetched again, says whether the entry is gone; its delete stays busy meanwhile. A delete
    // of this entry left in doubt, here or on a screen closed since, is settled before it is sent again;
    // deletes of two entries run side by side.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { notify(n.message, n.kind); };
    // Kept without the branch field, because entryGone compares it with the deleteFields of listed
    // rows, which hold no branch either.
    const FormFields named = *row.deleteFields;
    // The entry's day, as its add targets it; an entry listed without a date by what its delete names.
    QStringList ids{branchCode_};
    // A holiday on 2025-03-04 gives the branch and that day, the same target its add used. With no
    // day, an id of 12 gives the branch and "12".
    if (!row.day.isEmpty())
        ids << row.day;
    else
        for (const auto& [name, value] : named) ids << value;
    WriteGate::Write write;
    write.target = WriteGate::targetOf(spec.key, ids);
    write.description = QStringLiteral("the removal of a holiday or temporary close");
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    // No earlier count is needed here: the entry is either still named in the list or not.
    write.probe = [list = *spec.list, rowOf = spec.row, branch = branchCode_, named] {
        return entryGone(list, rowOf, branch, named);
    };
    write.send = [path = spec.remove->path, fields] {
        return ApiClient::instance().postForm(path, fields, settingsRequestLimit());
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    if (sent.found) {
        // The check said what it found, and the list then shows what is stored. A check whose reads
        // got no answer leaves the tab as it was: no reload to fail, no offline look.
        const WriteFound found = *sent.found;
        if (found == WriteFound::Saved && !sent.earlier) notify(spec.deletedText, NoticeKind::success);
        if (found != WriteFound::Unknown) {
            spell_.setOffline(false);
            co_await fetchList(spec);
            if (!self) co_return;
        }
    } else if (a.failed()) {
        failRequest(spec.tab, a.result);
    } else {
        spell_.setOffline(false);
        if (judgeWrite(a, *spec.remove, QStringLiteral("Delete failed. Please try again."),
                       QStringLiteral("Delete failed"), spec.deletedText)) {
            // The entry stays off until the list without it has arrived.
            co_await fetchList(spec);
            if (!self) co_return;
        }
    }
    // Released only after the reload, so the old row cannot be deleted twice in between. After a
    // failure or refusal it is released too, which lets the user try again.
    deleting_.remove(key);
    emit changed();
}

}  // namespace app
