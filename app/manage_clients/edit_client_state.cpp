/*
 * Keeps the values of the client edit form and runs its two server calls, the search and the
 * update. Setters store a value and emit changed, on which the screen redraws itself. A search
 * fills the state from the client's record or, on any other outcome, drops the client; an update
 * is sent only while a client code is held. It goes through WriteGate, which is given recordSeen()
 * to read the record again when the fate of an update is in doubt. The coroutines hold a QPointer
 * to this object, because closing the screen during a request deletes it.
 */
#include "manage_clients/edit_client_state.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <QWidget>

#include "manage_clients/client_record.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/json_text.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"
#include "ui/client_form.h"

namespace app {

namespace {
// These three are shared by every state object in the process, so the ForTesting setters change
// them for all. An empty gLocationSource means that the real table is read.
int gHintDelayMs = 300;
// The one limit handed to the search, the update and the check of a lost update.
std::chrono::milliseconds gRequestLimit = std::chrono::seconds(25);
std::function<std::optional<StateCities>()> gLocationSource;

const QString kSearchHelp = QStringLiteral("Enter WhatsApp number to search.");
const QString kRequiredHelp = QStringLiteral("Search client first and fill required fields.");
const QString kServerError = QStringLiteral("Server error. Please try again.");
const QString kInvalidAnswer = QStringLiteral("Invalid server response. Please try again later.");
const QString kLocationError = QStringLiteral("Unable to load location data. Please try again.");

// The record keys of the text fields, in the order of Field.
const char* const kRecordKeys[EditClientScreenState::kFieldCount] = {
    "c_name", "c_dob", "c_doa", "c_country_code", "c_mobileno2", "c_email", "c_houseNo", "c_aptNam",
    "c_buildNo", "c_nearby", "c_stretNam", "c_landmrk", "c_area", "c_pin", "c_gstNo",
};
}  // namespace

void EditClientScreenState::setHintDelayForTesting(int ms) { gHintDelayMs = ms; }
void EditClientScreenState::setRequestLimitForTesting(std::chrono::milliseconds limit) { gRequestLimit = limit; }
void EditClientScreenState::setLocationSourceForTesting(std::function<std::optional<StateCities>()> source) {
    gLocationSource = std::move(source);
}

// The screen is both the QObject parent, which deletes this object, and the widget that notices
// are shown on. Nothing is loaded yet, so the caller can connect to the signals before it calls
// initState().
EditClientScreenState::EditClientScreenState(QString userId, QString branchCode, QWidget* screen)
    : QObject(screen), screen_(screen), userId_(std::move(userId)), branchCode_(std::move(branchCode)) {}

void EditClientScreenState::initState() {
    loadStateCities();
    // With this as the context object, the timer does not fire into a state that has been deleted
    // meanwhile.
    QTimer::singleShot(gHintDelayMs, this, [this] {
        _hintReady = true;
        emit changed();
    });
}

// The table is read on the next turn of the event loop, so the spinner shows first.
void EditClientScreenState::loadStateCities() {
    // Also serves as the retry after a failure: the flags are set and announced first, so the
    // loading page takes the place of the error.
    _loadingLocations = true;
    _clearError();
    emit changed();
    QTimer::singleShot(0, this, [this] {
        // The app:: prefix picks the free function; without it the name would mean this very
        // member. An empty optional stands for failure, and stateCities_ then keeps what it held
        // before.
        const std::optional<StateCities> table = gLocationSource ? gLocationSource() : app::loadStateCities();
        _loadingLocations = false;
        if (table) {
            stateCities_ = *table;
        } else {
            _setError(kLocationError);
        }
        emit changed();
    });
}

// ---- Values -------------------------------------------------------------------

bool EditClientScreenState::isTitleCased(Field f) {
    // Nearby, the house number, the email and the other fields not listed keep the case they were
    // typed in.
    return f == Field::ClientName || f == Field::AptName || f == Field::BuildNo || f == Field::Street ||
           f == Field::Landmark || f == Field::Area;
}

QString EditClientScreenState::toTitleCase(const QString& text) { return clientform::toTitleCase(text); }

// Gives day-month-year without leading zeros: 2024-03-05 becomes 5-3-2024. Empty text and text
// that neither parser understands come back unchanged, so 05/03/2024 stays as it is and no stored
// value is lost.
QString EditClientScreenState::formatDate(const QString& text) {
    if (text.isEmpty()) return text;
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        QString iso = text;
        if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
        QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!dt.isValid()) return text;
        if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
        date = dt.date();
    }
    return QStringLiteral("%1-%2-%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// Ends are trimmed for the comparison. With a client loaded by 12345, typing a space after it
// keeps the client, while 123456 sets the code to 0. Deleting the 6 again does not bring the code
// back; only a new search does. The other fields keep their texts throughout.
void EditClientScreenState::setSearchText(const QString& value) {
    if (search_ == value) return;
    search_ = value;
    // The loaded client belongs to the number it was found by: another number
    // must be searched before anything is updated.
    if (_clientCode != 0 && value.trimmed() != loadedNumber_) _clientCode = 0;
    emit changed();
}

void EditClientScreenState::setText(Field field, const QString& value) {
    // Cased before the comparison, so the state holds the final form and an equal value emits
    // nothing.
    const QString v = isTitleCased(field) ? toTitleCase(value) : value;
    QString& slot = texts_[int(field)];
    if (slot == v) return;
    slot = v;
    emit changed();
}

void EditClientScreenState::setGender(const QString& value) {
    gender_ = value;
    emit changed();
}

void EditClientScreenState::setCountry(const QString& value) {
    country_ = value;
    emit changed();
}

void EditClientScreenState::chooseState(const QString& value) {
    state_ = value;
    // The city came from the former state's list, so it is dropped, even when the same state is
    // picked again.
    city_.reset();
    emit changed();
}

void EditClientScreenState::chooseCity(const QString& value) {
    city_ = value;
    emit changed();
}

QStringList EditClientScreenState::citiesOfState() const {
    // An unset state, or one that is missing from the table, gives an empty list.
    return state_ ? stateCities_.cities.value(*state_) : QStringList();
}

bool EditClientScreenState::_requiredOk() const {
    // A client code of 0 means that no client is loaded. A name and a number typed by hand are
    // therefore not enough; the code has to come from a search.
    return _clientCode != 0 && !text(Field::ClientName).trimmed().isEmpty() && !search_.trimmed().isEmpty();
}

// ---- Helpers --------------------------------------------------------------------

void EditClientScreenState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

void EditClientScreenState::_setError(const QString& text) {
    _error = text;
    emit changed();
}

void EditClientScreenState::_clearError() {
    _error.reset();
    emit changed();
}

void EditClientScreenState::_setOffline(bool value) {
    spell_.setOffline(value);
    emit changed();
}

void EditClientScreenState::_handleNetworkError(const ApiResult& failure) {
    // The new state is announced before the notice appears. handle() may give no notice, and the
    // failure then passes without one.
    const auto n = spell_.handle(failure);
    emit changed();
    if (n) notice(n->message, n->kind);
}

// ---- Search -----------------------------------------------------------------------

QCoro::Task<> EditClientScreenState::fetchClientDetails() {
    // A second press while a search is running is dropped, so two answers cannot race to fill the
    // form.
    if (_searching) co_return;
    const QString number = search_.trimmed();
    if (number.isEmpty()) {
        notice(kSearchHelp, NoticeKind::help);
        co_return;
    }
    // Closing the screen during the request deletes this object. self is null then, and the check
    // after the co_await returns before any member is touched.
    QPointer<EditClientScreenState> self(this);
    _clearError();
    _searching = true;
    emit changed();

    const FormFields fields{{QStringLiteral("whatsapp_no"), number}, {QStringLiteral("branch_code"), branchCode_}};
    const ApiResult r = co_await ApiClient::instance().postRead(kFetchPath, fields, gRequestLimit);
    if (!self) co_return;

    // Whatever the outcome, the client loaded before is no longer the one searched for.
    bool found = false;
    if (!r.answered()) {
        _handleNetworkError(r);
    } else {
        // Any HTTP answer, even one with an error status, shows that the server was reached, so
        // the offline mark is lifted before the answer is judged.
        _setOffline(false);
        const std::optional<RawJson> answer = r.status == 200 ? RawJson::parse(r.body) : std::nullopt;
        if (r.status != 200) {
            notice(kServerError, NoticeKind::failure);
        } else if (!answer || !answer->isObject()) {
            // An answer of the wrong shape sets the error, which swaps the form for the error
            // page. A client that is not found only brings up a notice, and the form stays.
            _setError(kInvalidAnswer);
        } else if (!answer->value(u"status").isText(u"success")) {
            notice(QStringLiteral("Client not found"), NoticeKind::warning);
        } else if (!answer->value(u"client_data").isObject()) {
            _setError(kInvalidAnswer);
        } else {
            loadedNumber_ = number;
            fill(answer->value(u"client_data"));
            found = true;
        }
    }
    if (!found) dropClient();
    _searching = false;
    emit changed();
    // Sent last, after changed has shown the fields, because the screen reacts by moving the focus
    // into the name field.
    if (found) emit clientLoaded();
}

// Writes the members directly and not through the setters: loaded texts are not title-cased, and
// the caller sends one changed at the end in place of one for each field.
void EditClientScreenState::fill(const RawJson& record) {
    // A c_code that is not a whole number ends as 0, and _requiredOk() then refuses an update
    // although the fields are filled.
    const std::optional<qint64> code = [&]() -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = record.value(u"c_code").text().trimmed().toLongLong(&ok);
        return ok ? std::optional(n) : std::nullopt;
    }();
    _clientCode = code.value_or(0);
    // The record as it stood at the search. recordSeen() compares against it later to tell an
    // update that did not arrive from a change made elsewhere.
    loaded_ = clientrecord::valuesOf(record);
    for (int i = 0; i < kFieldCount; ++i) texts_[i] = record.value(QString::fromLatin1(kRecordKeys[i])).text();
    texts_[int(Field::Dob)] = formatDate(texts_[int(Field::Dob)]);
    texts_[int(Field::Anniversary)] = formatDate(texts_[int(Field::Anniversary)]);

    const QString gender = record.value(u"c_gender").text();
    // An empty gender or country takes the same default that dropClient() sets.
    gender_ = gender.isEmpty() ? QStringLiteral("Male") : gender;
    const QString country = record.value(u"c_country").text();
    country_ = country.isEmpty() ? QStringLiteral("Bharat") : country;

    const QString st = record.value(u"c_state").text();
    const QString ct = record.value(u"c_city").text();
    state_.reset();
    city_.reset();
    // A state is accepted only if the table lists exactly this text, and a city only under an
    // accepted state. With a state the table does not hold, both stay unset and the buttons show
    // their prompts.
    if (!st.isEmpty() && stateCities_.states.contains(st)) {
        state_ = st;
        if (!ct.isEmpty() && stateCities_.cities.value(st).contains(ct)) city_ = ct;
    }
}

// ---- Update -------------------------------------------------------------------------

QCoro::Task<> EditClientScreenState::updateClient() {
    if (_saving) co_return;
    // The button and the Enter key both lead here, so this check holds for both.
    if (!_requiredOk()) {
        notice(kRequiredHelp, NoticeKind::help);
        co_return;
    }
    QPointer<EditClientScreenState> self(this);
    _clearError();
    _saving = true;
    emit changed();

    // Trims only what is sent; the form keeps the text as typed. Gender, country, state and city
    // are sent as they are held.
    const auto t = [this](Field f) { return text(f).trimmed(); };
    // The branch goes last so the server can check that the user and the client belong to it.
    const FormFields fields{
        {QStringLiteral("client_code"), QString::number(_clientCode)},
        {QStringLiteral("client_name"), t(Field::ClientName)},
        {QStringLiteral("country_code"), t(Field::CountryCode)},
        {QStringLiteral("whatsapp_no"), search_.trimmed()},
        {QStringLiteral("mobile_no"), t(Field::Mobile2)},
        {QStringLiteral("email"), t(Field::Email)},
        {QStringLiteral("gender"), gender_},
        {QStringLiteral("state"), state_.value_or(QString())},
        {QStringLiteral("city"), city_.value_or(QString())},
        {QStringLiteral("dob"), t(Field::Dob)},
        {QStringLiteral("anniversary"), t(Field::Anniversary)},
        {QStringLiteral("country"), country_},
        {QStringLiteral("area"), t(Field::Area)},
        {QStringLiteral("houseno"), t(Field::HouseNo)},
        {QStringLiteral("aptname"), t(Field::AptName)},
        {QStringLiteral("buildno"), t(Field::BuildNo)},
        {QStringLiteral("nearby"), t(Field::Nearby)},
        {QStringLiteral("street"), t(Field::Street)},
        {QStringLiteral("landmark"), t(Field::Landmark)},
        {QStringLiteral("pin"), t(Field::Pin)},
        {QStringLiteral("gst_no"), t(Field::Gst)},
        {QStringLiteral("user_id"), userId_},
        {QStringLiteral("branch_code"), branchCode_},
    };
    // The client's record, read again, shows whether it holds what was sent, or still what the search
    // loaded; anything else may be another copy's update. Update stays busy while a lost update is
    // checked; an update of this client pressed here or on a new screen meanwhile waits for it. The
    // form was filled by a search that found the client, so the record exists.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    const QString number = search_.trimmed();
    WriteGate::Write write;
    // Branch and number together name the record, so updates of the same client share a target,
    // while the key is built from all the fields that are sent.
    write.target = WriteGate::targetOf(QStringLiteral("client"), {branchCode_, number});
    write.description = QStringLiteral("the client's details");
    write.key = WriteGate::keyOf(fields);
    write.limit = gRequestLimit;
    // Captures copies and not this. recordSeen() needs no object either, so the check can run
    // after the screen has closed; the same goes for send below.
    write.look = [number, branch = branchCode_, fields, loaded = loaded_] {
        return recordSeen(number, branch, fields, loaded);
    };
    write.send = [fields] { return ApiClient::instance().postForm(kUpdatePath, fields, gRequestLimit); };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = sent.result;
    // When found is set, it decides the outcome and sent.result is not looked at.
    if (sent.found) {
        const WriteFound found = *sent.found;
        // `earlier`: an update with other values, sent before, was found and this one was not
        // sent; the form keeps what was typed, to be sent once more if still wanted.
        if (found == WriteFound::Saved && !sent.earlier) {
            notice(QStringLiteral("Client updated successfully!"), NoticeKind::success);
            startDetached(Sounds::play(kUpdateSound));
            resetForm();
        }
        _saving = false;
        emit changed();
        co_return;
    }
    if (!r.answered()) {
        _handleNetworkError(r);
    } else {
        _setOffline(false);
        const std::optional<RawJson> answer = RawJson::parse(r.body);
        if (r.status != 200) {
            notice(kServerError, NoticeKind::failure);
        } else if (!answer) {
            notice(QStringLiteral("Unexpected response from the server."), NoticeKind::warning);
        } else {
            const QString message = answer->value(u"message").text();
            if (SafeNet::statusOrSuccessFlag(*answer)) {
                notice(SafeNet::successText(message, QStringLiteral("Client updated successfully!")), NoticeKind::success);
                // The sound never decides the outcome; the form resets either way.
                startDetached(Sounds::play(kUpdateSound));
                resetForm();
            } else {
                // A refusal in a 200 answer: the form keeps the client and its values.
                notice(SafeNet::sanitizeServerMessage(message), NoticeKind::failure);
            }
        }
    }
    // Every way out that still has a live object clears _saving, here or in the branch for found.
    // A path that left it set would make each later update return at the first line.
    _saving = false;
    emit changed();
}

// Compares the record on the server with two sets of values. If the search loaded email A and the
// update sent B, a record with B gives true, one with A gives false, and one with C is unclear, as
// someone else may have changed it. An empty result means that the record could not be read.
QCoro::Task<WriteCheck::Seen> EditClientScreenState::recordSeen(QString number, QString branch, FormFields sent,
                                                                FormFields loaded) {
    const FormFields fields{{QStringLiteral("whatsapp_no"), number}, {QStringLiteral("branch_code"), branch}};
    const ApiResult r = co_await ApiClient::instance().postRead(kFetchPath, fields, gRequestLimit);
    // A failed read says nothing about the update, so it must not count as false, which would mean
    // that the old values are still there.
    if (!r.answered() || r.status != 200) co_return WriteCheck::Seen(std::nullopt);
    const std::optional<RawJson> answer = RawJson::parse(r.body);
    if (!answer || !answer->isObject() || !answer->value(u"status").isText(u"success"))
        co_return WriteCheck::Seen(std::nullopt);
    const RawJson record = answer->value(u"client_data");
    if (!record.isObject()) co_return WriteCheck::Seen(std::nullopt);
    // The sent values are tested first. If nothing was edited, the record can match both sets, and
    // this order then reports the update as saved.
    if (clientrecord::holds(record, sent)) co_return WriteCheck::Seen(true);
    if (clientrecord::sameValues(clientrecord::valuesOf(record), loaded)) co_return WriteCheck::Seen(false);
    co_return WriteCheck::Seen::unclear(kOtherDetailsText);
}

// Leaves search_ alone and emits nothing: after a failed search the number stays in place to be
// corrected, and the callers announce the change themselves.
void EditClientScreenState::dropClient() {
    _clientCode = 0;
    loadedNumber_.clear();
    loaded_.clear();
    for (QString& s : texts_) s.clear();
    gender_ = QStringLiteral("Male");
    country_ = QStringLiteral("Bharat");
    state_.reset();
    city_.reset();
}

// changed goes out before formReset, so the fields are already empty when the search field takes
// the focus. _saving is still set at this point; updateClient() clears it afterwards.
void EditClientScreenState::resetForm() {
    dropClient();
    search_.clear();
    emit changed();
    emit formReset();
}

}  // namespace app
