/*
 * Keeps what has been entered in a registration form, checks an employee's branch code with the
 * server and sends the registration through WriteGate. Edits land in members and are announced by
 * changed(); whether the button works, whether the hint shows and what error a field has are
 * computed from those members on request. A submission runs in a fixed order: branch check,
 * validation, terms, device facts, a snapshot of the fields, then the gate. The long steps are
 * coroutines during which the form may be destroyed, so they hold a QPointer to the state and test
 * it before touching members again.
 */
#include "signin/registration_form_state.h"

#include <QDateTime>
#include <QRegularExpression>

#include "shell/detached_task.h"
#include "shell/net_backend.h"
#include "shell/write_check.h"
#include "shell/json_text.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"

namespace app {

namespace {

const QString kDigitsMessage = QStringLiteral("Invalid Branch Code. Digits only (max 19 digits).");

// Expects trimmed text. The anchors make the whole code count: "0042" passes, while "12a", an
// empty code and one of 20 digits do not.
bool isBranchCode(const QString& code) {
    static const QRegularExpression digits(QStringLiteral("^\\d{1,19}$"));
    return digits.match(code).hasMatch();
}

const auto& kFieldLabels = UserRegistrationFormState::kFieldLabels;

}  // namespace

// The form is the QObject parent, so this state is destroyed with it; that is why the coroutines
// below must expect to resume without it.
UserRegistrationFormState::UserRegistrationFormState(QWidget* form) : QObject(form), form_(form) {
    // The offline state ends when the network returns.
    Connectivity::listen(this, [this](const QStringList& kinds) {
        // Only the return of a network is acted on here. Losing it does not set the offline state;
        // a failed request does, in _handleNetworkError.
        if (Connectivity::hasNetwork(kinds)) _setOffline(false);
    });
}

// Fields numbered kTextFields or higher have no slot in texts_ and read as empty.
QString UserRegistrationFormState::text(Input field) const {
    const int i = int(field);
    return i < kTextFields ? texts_[i] : QString();
}

// An unchanged value emits nothing, so a widget that writes back what it was just given starts no
// loop. A typed branch code belongs in editBranchCode instead: this setter leaves the old branch
// error and the last queried code standing.
void UserRegistrationFormState::setText(Input field, const QString& value) {
    const int i = int(field);
    if (i >= kTextFields || texts_[i] == value) return;
    texts_[i] = value;
    emit changed();
}

// Does not emit changed(): the callers here change other members too and emit once at the end.
void UserRegistrationFormState::setLaundryName(const QString& value) { texts_[int(Input::LaundryName)] = value; }

// What was known about the old code goes with it: its error, the shop name it brought, and the
// last queried code, so even retyping the same code asks the server again.
void UserRegistrationFormState::editBranchCode(const QString& value) {
    texts_[int(Input::BranchCode)] = value;
    lastQueriedCode_.clear();
    branchError_.reset();
    if (isEmployee()) setLaundryName(QString());
    emit changed();
}

// An employee's laundry name comes from the branch check and an owner has no branch code, so the
// value that does not fit the new type is cleared rather than carried along.
void UserRegistrationFormState::chooseUserType(const QString& value) {
    userType_ = value;
    branchError_.reset();
    lastQueriedCode_.clear();
    if (value == QLatin1String("Employee")) setLaundryName(QString());
    if (value == QLatin1String("Owner")) texts_[int(Input::BranchCode)].clear();
    emit changed();
}

void UserRegistrationFormState::chooseGender(const QString& value) {
    gender_ = value;
    emit changed();
}

// The city belongs to the previous state's list, so it cannot outlive a change of state.
void UserRegistrationFormState::chooseState(const QString& value) {
    state_ = value;
    city_.reset();
    emit changed();
}

void UserRegistrationFormState::chooseCity(const QString& value) {
    city_ = value;
    emit changed();
}

void UserRegistrationFormState::setTermsAccepted(bool accepted) {
    if (terms_ == accepted) return;
    terms_ = accepted;
    emit changed();
}

void UserRegistrationFormState::setStateCities(StateCities lists) {
    stateCities_ = std::move(lists);
    emit changed();
}

void UserRegistrationFormState::setReady() {
    ready_ = true;
    emit changed();
}

// A cheaper test than validationError, used for the button and the hint: it looks for missing
// values, not wrong ones. An employee's code "12a" passes here until a check has recorded an error
// for it. The laundry name counts too, and since editing the code empties it, an employee normally
// fails this test until the branch check fills it in.
bool UserRegistrationFormState::_requiredOkQuick() const {
    for (Input f : {Input::FullName, Input::LoginName, Input::LaundryName, Input::Phone, Input::EmailId,
                    Input::AreaName, Input::PinCode, Input::ReferenceUserId})
        if (text(f).trimmed().isEmpty()) return false;
    if (gender_.trimmed().isEmpty()) return false;
    const QString type = userType_.trimmed();
    if (type.isEmpty() || type == kSelectType) return false;
    if (isEmployee() && (text(Input::BranchCode).trimmed().isEmpty() || branchError_)) return false;
    return terms_;
}

// submissionRunning_ covers a submission from press to end, including the branch check and
// validation; submitting_ is set only once the fields are built for sending. Being offline blocks
// the button until the network returns, a server answer arrives or a later failure is not a
// network issue.
bool UserRegistrationFormState::submitEnabled() const {
    return !offline_ && !submitting_ && !submissionRunning_ && _requiredOkQuick();
}

bool UserRegistrationFormState::requiredHintShown() const { return ready_ && !submitting_ && !_requiredOkQuick(); }

QString UserRegistrationFormState::_requiredMissingHint() {
    return QStringLiteral("Required: Fill all fields and accept Terms & Conditions");
}

// An empty string means the field is valid. It judges by the members alone and asks no server; for
// a branch code the shape comes first, then the error the last check recorded.
QString UserRegistrationFormState::validationError(Input field) const {
    switch (field) {
        case Input::LaundryName:
            return text(field).trimmed().isEmpty() ? QStringLiteral("Laundry Name is required") : QString();
        case Input::BranchCode: {
            const QString code = text(field).trimmed();
            if (code.isEmpty()) return QStringLiteral("Branch Code is required");
            if (!isBranchCode(code)) return QStringLiteral("Digits only (max 19 digits)");
            return branchError_.value_or(QString());
        }
        case Input::UserType: {
            const QString v = userType_.trimmed();
            if (v.isEmpty() || v == kSelectType) return QStringLiteral("User Type is required");
            if (v != QLatin1String("Owner") && v != QLatin1String("Employee")) return QStringLiteral("Invalid User Type");
            return {};
        }
        case Input::Gender: {
            const QString v = gender_.trimmed();
            if (v.isEmpty()) return QStringLiteral("Please select Gender");
            if (v != QLatin1String("Male") && v != QLatin1String("Female") && v != QLatin1String("Other"))
                return QStringLiteral("Invalid Gender");
            return {};
        }
        // The label is found by the field's number, so kFieldLabels must stay in the order of
        // Input.
        default:
            if (text(field).trimmed().isEmpty())
                return QString::fromLatin1(kFieldLabels[int(field)]) + QStringLiteral(" is required");
            return {};
    }
}

void UserRegistrationFormState::notify(const QString& message, NoticeKind kind) {
    if (form_) showCustomSnackBar(form_, message, kind);
}

// Finishes once the view's dialog is closed, or at once when no callback is set or no error is
// recorded.
QCoro::Task<> UserRegistrationFormState::branchErrorShown() {
    if (showBranchError && branchError_) co_await showBranchError(*branchError_);
}

// True means the submission may go on, which for anyone but an employee needs no request. Without
// `force`, a code already queried is answered from branchError_, so a failed one is not asked
// again until it is edited or a user type is chosen. An empty code gives false and records no
// error.
QCoro::Task<bool> UserRegistrationFormState::_checkBranchCodeIfNeeded(bool force) {
    if (!isEmployee()) co_return true;
    const QString code = text(Input::BranchCode).trimmed();
    if (code.isEmpty()) co_return false;
    QPointer<UserRegistrationFormState> self(this);
    // A malformed code is refused here without a request, and lastQueriedCode_ keeps its value.
    if (!isBranchCode(code)) {
        branchError_ = kDigitsMessage;
        setLaundryName(QString());
        emit changed();
        co_await branchErrorShown();
        co_return false;
    }
    // One check at a time: a second call answers from what is recorded.
    if (checking_) co_return !branchError_;
    if (!force && code == lastQueriedCode_) co_return !branchError_;

    // Set before the first suspension, so a call made while the answer is awaited sees that a
    // check is running.
    checking_ = true;
    lastQueriedCode_ = code;
    emit changed();
    const FormFields fields{{QStringLiteral("branch_code"), code}};
    const ApiResult r = co_await ApiClient::instance().postRead(kCheckPath, fields, requestLimit);
    if (!self) co_return false;

    std::optional<QString> error;
    QString shopName;
    if (r.answered()) {
        _setOffline(false);  // any server answer ends the offline state
        const std::optional<RawJson> obj = r.status == 200 ? _tryDecodeMap(r.body) : std::nullopt;
        // The status is tested before the body: obj is also empty for any status but 200, and that
        // case has its own message.
        if (r.status != 200) {
            error = QStringLiteral("Server error while checking Branch Code.");
        } else if (!obj) {
            error = QStringLiteral("Invalid server response.");
        } else if (obj->value(u"success").isTrue() && obj->value(u"exists").isTrue()) {
            // An empty shop name still passes the check, but it leaves the laundry name blank, and
            // validationError then stops the submission.
            shopName = obj->value(u"shop_name").text().trimmed();
        } else {
            error = SafeNet::sanitizeServerMessage(
                obj->value(u"message").textIfAny().value_or(QStringLiteral("Branch code not found.")));
        }
    } else {
        _handleNetworkError(r);
        error = r.failure == ApiFailure::Timeout ? QStringLiteral("Request timed out while checking Branch Code.")
                                                 : QStringLiteral("Error checking Branch Code. Please try again.");
    }

    // The code was edited (or the user type changed) meanwhile: this answer
    // belongs to another code and changes nothing.
    if (!isEmployee() || text(Input::BranchCode).trimmed() != code) {
        // Released on this path as well: left set, it would make later checks answer from the
        // record without asking the server.
        checking_ = false;
        emit changed();
        co_return false;
    }
    if (!error) {
        branchError_.reset();
        setLaundryName(shopName);
        checking_ = false;
        emit changed();
        co_return true;
    }
    // The error is recorded and announced before the dialog opens. checking_ stays set while it is
    // open, so another call meanwhile gets false from the record instead of opening a second
    // dialog.
    branchError_ = error;
    setLaundryName(QString());
    emit changed();
    co_await branchErrorShown();  // the check answers once the dialog is closed
    if (!self) co_return false;
    checking_ = false;
    emit changed();
    co_return false;
}

// Each way out after the flag is set must call stop(), or later presses would do nothing; the
// exception is when the state itself is gone, since stop() uses `this`.
QCoro::Task<> UserRegistrationFormState::_submitForm() {
    if (submissionRunning_) co_return;
    QPointer<UserRegistrationFormState> self(this);
    // Nothing suspends between the test above and this line, so two quick presses cannot both get
    // through.
    submissionRunning_ = true;
    emit changed();
    auto stop = [this] {
        submissionRunning_ = false;
        emit changed();
    };

    if (isEmployee()) {
        // Forced, so a code that passed earlier is asked again before it is sent.
        const bool passed = co_await _checkBranchCodeIfNeeded(true);
        if (!self) co_return;
        if (!passed) {
            // The fallback text serves the failures that record no error, such as an empty code or
            // one edited during the check.
            notify(branchError_.value_or(QStringLiteral("Invalid Branch Code.")), NoticeKind::warning);
            stop();
            co_return;
        }
    }
    // Set only after the branch check, and it stays set until resetFields.
    errorsShown_ = true;
    bool valid = true;
    for (int i = 0; i <= int(Input::Gender); ++i) {
        const auto field = Input(i);
        // A branch code concerns employees only; without this skip an owner would fail on "Branch
        // Code is required".
        if (field == Input::BranchCode && !isEmployee()) continue;
        if (!validationError(field).isEmpty()) valid = false;
    }
    if (!valid) {
        notify(QStringLiteral("Please fill in all required fields"), NoticeKind::help);
        stop();
        co_return;
    }
    if (!terms_) {
        notify(QStringLiteral("Please agree to the Terms & Conditions"), NoticeKind::warning);
        stop();
        co_return;
    }

    const QHash<QString, QString> facts = co_await _getDeviceInfo();
    if (!self) co_return;
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    // A copy taken at this moment: edits made while the request waits or runs do not reach it.
    const FormFields fields = registrationFields(facts, now);
    submitting_ = true;
    emit changed();
    // The login name in its branch: a registration's name, which the server takes once.
    const QString login = registeredName(fields);
    // No read before sign-in shows a registration. One whose answer is lost
    // holds its login name until the server can no longer finish it; the same
    // form pressed again meanwhile is not sent, other values wait for that time.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notify(n.message, n.kind); };
    WriteGate::Write write;
    // The target is built from branch and login name, so two registrations for different names do
    // not wait for each other.
    write.target = WriteGate::targetOf(QStringLiteral("registration"), {login});
    write.description = QStringLiteral("the registration");
    // The time of sending differs on each press. Leaving it out gives the same form the same key a
    // second later, which is how the gate recognises a repeat.
    write.key = WriteGate::keyOf(fields, {QStringLiteral("regretted")});
    // The gate derives its waiting time from this: with a limit of 20 s, a lost answer would hold
    // the name for 40 s plus a margin of 10 s.
    write.limit = requestLimit;
    write.unseen = true;
    write.repeatable = true;  // the server takes a login name once: a copy is refused as taken
    // Only a 200 with success true counts as taken. A refusal does not, so a repeated press cannot
    // stand on it.
    write.accepted = [](const ApiResult& a) {
        const std::optional<RawJson> obj = a.status == 200 ? RawJson::parseObject(a.body) : std::nullopt;
        return obj && obj->value(u"success").isTrue();
    };
    // Holds its own copies of fields and limit and not `this`, because the gate may send a waiting
    // press after the form has closed.
    write.send = [fields, limit = requestLimit] { return ApiClient::instance().postForm(kRegisterPath, fields, limit); };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    // The outcome came from the gate's check, so there is no answer to read below. Unless it is
    // Saved the form keeps its values for another try, and no notice is added here because the
    // gate has already spoken.
    if (sent.found) {
        if (sent.sent) unsettledName_ = login;  // its own answer was lost
        submitting_ = false;
        if (*sent.found == WriteFound::Saved) {
            // The same registration, sent before, was taken meanwhile.
            notify(kRegisteredText, NoticeKind::success);
            resetFields();
        }
        stop();
        co_return;
    }
    const ApiResult& r = sent.result;
    // This also clears offlineNoticeShown_, so if this send failed for want of a network,
    // _handleNetworkError tells the user again.
    _setOffline(false);
    // An earlier send of this name whose answer was lost may have reached the server: none of the
    // ways an answer is lost (a time limit, a connection cut, an answer that is not an object) says
    // whether it did, nor whether the server took it. So a refusal saying the name is taken is never
    // read as that send's success: another copy of the program may have registered the name.
    const bool sentBefore = r.answered() && unsettledName_ && *unsettledName_ == login;
    if (r.answered() && r.status == 200) {
        const std::optional<RawJson> obj = _tryDecodeMap(r.body);
        const QString refusal = obj ? obj->value(u"message").textIfAny().value_or(QString()) : QString();
        if (!obj) {
            notify(QStringLiteral("Invalid server response. Please try again."), NoticeKind::failure);
        } else if (obj->value(u"success").isTrue()) {
            // The name is settled by a clear success, so a later refusal of it is shown as an
            // ordinary one.
            unsettledName_.reset();
            notify(kRegisteredText, NoticeKind::success);
            resetFields();
        } else if (sentBefore && saysNameTaken(refusal)) {
            // What was found, and that it cannot tell whose: the form stays, nothing is claimed.
            notify(kTakenUnclearText, NoticeKind::warning);
        } else {
            notify(SafeNet::sanitizeServerMessage(
                       obj->value(u"message").textIfAny().value_or(QStringLiteral("Something went wrong."))),
                   NoticeKind::warning);
        }
    } else if (r.answered()) {
        notify(QStringLiteral("Server Error! Please try again later."), NoticeKind::failure);
    } else if (r.failure == ApiFailure::Timeout) {
        _handleNetworkError(r);
    } else {
        _handleNetworkError(r);
        notify(QStringLiteral("An error occurred. Please check your internet connection."), NoticeKind::failure);
    }
    submitting_ = false;
    stop();
}

// Joins branch and login name with a line break: "12" and "asha" give "12\nasha", while an owner,
// whose branch is sent empty, gives "\nasha". It reads the fields as sent, not the form, so it
// matches what the server receives.
QString UserRegistrationFormState::registeredName(const FormFields& fields) {
    QString branch, login;
    for (const auto& [key, value] : fields) {
        if (key == QLatin1String("branch_code")) branch = value.trimmed();
        if (key == QLatin1String("logname")) login = value.trimmed();
    }
    return branch + QLatin1Char('\n') + login;
}

// Depends on the server's wording, and both phrases must occur: "Login name is already taken"
// matches, "Login name is required" does not. If that wording changes, the unclear case in
// _submitForm is no longer recognised.
bool UserRegistrationFormState::saysNameTaken(const QString& message) {
    return message.contains(QStringLiteral("login name"), Qt::CaseInsensitive) &&
           message.contains(QStringLiteral("already taken"), Qt::CaseInsensitive);
}

void UserRegistrationFormState::_launchURL(QString url) {
    startDetached(UrlLauncher::open(url));  // a page that cannot open is ignored
}

// Returns to the starting choices, not to empty ones, for user type and gender. errorsShown_ is
// cleared so the emptied form does not open full of errors. The running flags and unsettledName_
// are left alone, as this is called in the middle of a submission that still has to end.
void UserRegistrationFormState::resetFields() {
    for (QString& t : texts_) t.clear();
    terms_ = false;
    state_.reset();
    city_.reset();
    userType_ = kSelectType;
    gender_ = QStringLiteral("Male");
    branchError_.reset();
    lastQueriedCode_.clear();
    offline_ = false;
    offlineNoticeShown_ = false;
    errorsShown_ = false;
    emit changed();
}

// Going offline leaves the notice flag as it is and coming back clears it, so each offline spell
// gets one notice. Nothing is emitted when neither flag changed.
void UserRegistrationFormState::_setOffline(bool value) {
    const bool was = offline_, shown = offlineNoticeShown_;
    offline_ = value;
    if (!value) offlineNoticeShown_ = false;
    if (was != offline_ || shown != offlineNoticeShown_) emit changed();
}

void UserRegistrationFormState::_handleNetworkError(const ApiResult& f) {
    const QString message = SafeNet::friendlyNetworkMessage(f);
    if (SafeNet::isNetworkIssue(f)) {
        _setOffline(true);
        // Repeated failures within one offline spell stay silent after the first.
        if (!offlineNoticeShown_) {
            offlineNoticeShown_ = true;
            notify(message, NoticeKind::warning);
        }
    } else {
        _setOffline(false);
        notify(message, NoticeKind::failure);
    }
}

std::optional<RawJson> UserRegistrationFormState::_tryDecodeMap(const QByteArray& body) {
    // Malformed UTF-8 is replaced rather than refused; only an object counts.
    return RawJson::parseObject(body);
}

// Without a network the result is empty. Otherwise only the IP address is filled in, so
// registrationFields sends "N/A" for the facts it does not find.
QCoro::Task<QHash<QString, QString>> UserRegistrationFormState::_getDeviceInfo() {
    QHash<QString, QString> facts;
    const bool connected = co_await Connectivity::hasNetworkNow();
    if (!connected) co_return facts;
    // The first IPv4 address of the last interface that has one (loopback included).
    NetBackend* backend = netBackend();
    const QList<QList<InterfaceAddress>> interfaces =
        backend ? backend->interfaceAddresses() : QList<QList<InterfaceAddress>>();
    for (const QList<InterfaceAddress>& nif : interfaces) {
        for (const InterfaceAddress& entry : nif) {
            if (entry.ipv4) {
                // A later interface overwrites an earlier one's address; the break leaves only the
                // inner loop.
                facts.insert(QStringLiteral("ipAddress"), entry.ip);
                break;
            }
        }
    }
    co_return facts;
}

QString UserRegistrationFormState::formatRequestTime(qint64 micros) {
    // Rounds down for times before 1970 too, so the remainder stays between 0 and 999: -1 gives ms
    // -1 and us 999, where plain division would give 0 and -1.
    const qint64 ms = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    const int us = int(micros - ms * 1000);
    QString out = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Padded to three digits so the microseconds keep their place: 1234007 gives ms 1234 and us 7,
    // hence a fraction of ".234007". With no remainder the fraction keeps three digits.
    if (us != 0) out += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return out;
}

// Text values are trimmed here, so the request and the gate's key ignore stray spaces at the ends.
// A state or city not chosen is sent empty, and a branch code is sent only for an employee,
// whatever the field still holds.
FormFields UserRegistrationFormState::registrationFields(const QHash<QString, QString>& facts, qint64 micros) const {
    const QString na = QStringLiteral("N/A");
    auto t = [this](Input f) { return text(f).trimmed(); };
    return {
        {QStringLiteral("uname"), t(Input::FullName)},
        {QStringLiteral("shopname"), t(Input::LaundryName)},
        {QStringLiteral("mobileno"), t(Input::Phone)},
        {QStringLiteral("email_id"), t(Input::EmailId)},
        {QStringLiteral("logname"), t(Input::LoginName)},
        {QStringLiteral("user_type"), userType_.trimmed()},
        {QStringLiteral("branch_code"), isEmployee() ? t(Input::BranchCode) : QString()},
        {QStringLiteral("usergender"), gender_.trimmed()},
        {QStringLiteral("state"), state_.value_or(QString())},
        {QStringLiteral("city"), city_.value_or(QString())},
        {QStringLiteral("area"), t(Input::AreaName)},
        {QStringLiteral("pin"), t(Input::PinCode)},
        {QStringLiteral("refer_user_id"), t(Input::ReferenceUserId)},
        {QStringLiteral("device_id"), facts.value(QStringLiteral("deviceId"), na)},
        {QStringLiteral("device_name"), facts.value(QStringLiteral("deviceName"), na)},
        {QStringLiteral("manufacturer"), facts.value(QStringLiteral("manufacturer"), na)},
        {QStringLiteral("model"), facts.value(QStringLiteral("model"), na)},
        {QStringLiteral("android_version"), facts.value(QStringLiteral("androidVersion"), na)},
        {QStringLiteral("api_version"), facts.value(QStringLiteral("apiVersion"), na)},
        {QStringLiteral("ip_address"), facts.value(QStringLiteral("ipAddress"), na)},
        {QStringLiteral("regretted"), formatRequestTime(micros)},
        {QStringLiteral("editionName"), QStringLiteral("Lumo")},
    };
}

}  // namespace app
