/*
 * Collects a client's mobile number, name and delivery date, creates a bill on the server and
 * passes its ids to the items screen. The state object holds the values and runs the requests; its
 * changed signal makes render() copy them into the widgets, whose own signals feed the state.
 * Creation goes through WriteGate, and findCreatedBill tells it whether a send whose answer was
 * lost made a bill after all. What stays unclear is kept in doubtFor_, foundBill_ and
 * askingRepeat_ until the user answers the repeat question. Coroutines that use the state or
 * screen after a co_await check a QPointer first.
 */
#include "billing/bill_entry_screen.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "billing/bill_items_screen.h"
#include "billing/bill_scaffold.h"
#include "shell/detached_task.h"
#include "shell/net_backend.h"
#include "shell/safe_net.h"
#include "shell/api_client.h"
#include "shell/navigator.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"
#include "billing/bill_screen_state.h"
#include "billing/bill_look.h"
#include "billing/bill_action_button.h"
#include "shell/json_text.h"
#include "shell/write_check.h"
#include "ui/glyph_icons.h"
#include "ui/section_card.h"
#include "ui/typing_filter.h"
#include "ui/offline_banner.h"
#include "ui/modal_overlay.h"
#include "ui/date_picker.h"

namespace app {

namespace {
// Both values belong to the whole process, so a test that changes them changes later screens too
// until it sets them back.
int gShowContentDelayMs = 300;
std::chrono::milliseconds gLimitOverride{0};

// An override of zero means none. With 200 ms set, limit(25s) and limit(15s) both give 200 ms;
// otherwise each caller's own value stands.
std::chrono::milliseconds limit(std::chrono::milliseconds usual) {
    return gLimitOverride.count() > 0 ? gLimitOverride : usual;
}

// This format serves the labels, the date fields sent to the server and the parsing in dateOf,
// likeness and findCreatedBill. A change here changes the requests as well as the screen.
const QString kDateFormat = QStringLiteral("dd-MM-yyyy");
const QString kFillRequired = QStringLiteral("Please fill required fields");
// The client's bills of a kind, newest first (the bill searches' path).
const QString kClientBillsPath = QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php");
}  // namespace

void BillEntryScreenState::setShowContentDelayForTesting(int ms) { gShowContentDelayMs = ms; }
void BillEntryScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimitOverride = l; }

BillEntryScreenState::BillEntryScreenState(QWidget* screen, BillKind kind, UserContext ctx,
                                           std::optional<QString> bookingNo, std::optional<QString> clientMobile)
    : BillScreenState(screen),
      billDateText(QDate::currentDate().toString(kDateFormat)),
      kind_(BillKinds::of(kind)),
      ctx_(std::move(ctx)),
      bookingNo_(std::move(bookingNo)),
      clientMobile_(std::move(clientMobile)) {}

// ---- Values ----------------------------------------------------------------

QString BillEntryScreenState::_normalizeMobile(const QString& text) {
    // Keeps the digits 0 to 9 and then the last ten of them, which drops a country prefix: "+91
    // 00000-12345" becomes "910000012345" and then "0000012345". Shorter input comes back with the
    // digits it has, so callers must still check for a size of ten.
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits.size() > 10 ? digits.right(10) : digits;
}

bool BillEntryScreenState::_mobileLooksValid() const { return _normalizeMobile(mobile_).size() == 10; }

// The delivery date seldom decides this, since initState fills in today when no other date is
// there; usually the number or the name is what is missing.
bool BillEntryScreenState::_requiredOk() const {
    return _mobileLooksValid() && !name_.trimmed().isEmpty() && selectedDeliveryDate.has_value();
}

bool BillEntryScreenState::startBillingEnabled() const {
    // An open repeat question blocks the button, so no second creation starts behind the dialog.
    // For the same reason answerRepeat has to clear askingRepeat_ before it calls this.
    return _requiredOk() && !isCreating && !askingRepeat_ && !isOffline();
}

bool BillEntryScreenState::requiredHintShown() const {
    // Being offline is left out on purpose of the test's meaning: the hint speaks of fields, so
    // with all of them filled it stays hidden even while the button is inactive.
    return showContent && !_requiredOk() && !isCreating && !askingRepeat_;
}

QString BillEntryScreenState::requiredHintText() const {
    // Only what is still missing: a filled field is never listed.
    QStringList missing;
    // With five digits typed, no name and a date set, the text is "Required: Valid 10-digit
    // Mobile, Client Name". With nothing missing only the bare prefix is left, which render()
    // writes into a label it hides.
    if (!_mobileLooksValid()) missing << QStringLiteral("Valid 10-digit Mobile");
    if (name_.trimmed().isEmpty()) missing << QStringLiteral("Client Name");
    if (!selectedDeliveryDate) missing << QStringLiteral("Delivery Date");
    return QStringLiteral("Required: ") + missing.join(QStringLiteral(", "));
}

QString BillEntryScreenState::deliveryDateLabel() const {
    return selectedDeliveryDate ? selectedDeliveryDate->toString(kDateFormat) : QStringLiteral("Select Date");
}

QString BillEntryScreenState::headerSubtitle() const {
    if (bookingNo_ && !bookingNo_->trimmed().isEmpty()) return QStringLiteral("Booking: ") + *bookingNo_;
    return QStringLiteral("Enter client details and start billing.");
}

void BillEntryScreenState::setMobileText(const QString& text) {
    // Compared before the value is stored, because a call with the same text must not cause a
    // rebuild unless it also ends a found client.
    const bool changedText = text != mobile_;
    mobile_ = text;
    // Another client: the doubt about the earlier one's bill is not theirs.
    if (doubtFor_ && _normalizeMobile(text) != *doubtFor_) {
        // The comparison uses the normalised digits, so added spaces or a prefix keep the doubt.
        // Deleting one digit ends it, and typing the digit again does not bring it back; the
        // record WriteGate holds under the creation's target is not touched here.
        doubtFor_.reset();
        foundBill_.reset();
    }
    if (clientFound) {
        // This unlocks the name field but leaves the name in it. nameFromLookup_ stays set, so a
        // later look-up that finds nobody can still clear that name.
        clientFound = false;
        rebuild();
    } else if (changedText) {
        rebuild();
    }
}

void BillEntryScreenState::mobileCursorMoved() {
    // Placing the cursor or selecting in the number counts as the start of an edit, so the name
    // becomes writable again before any digit has changed.
    if (!clientFound) return;
    clientFound = false;
    rebuild();
}

void BillEntryScreenState::setNameText(const QString& text) {
    // An unchanged text must not reach the lines below, or a name read from the server would be
    // marked as typed by the user.
    if (text == name_) return;
    name_ = text;
    // From now on the name is the user's own, and forgetLoadedName will not clear it when a
    // look-up fails.
    nameFromLookup_ = false;
    rebuild();
}

void BillEntryScreenState::pickDeliveryDate(const QDate& day) {
    selectedDeliveryDate = QDateTime(day, QTime(0, 0));
    // Once set, this flag makes setDeliveryFromProposal return early, so a slow delivery-days
    // answer cannot replace the user's choice.
    deliveryPicked_ = true;
    rebuild();
}

void BillEntryScreenState::setDeliveryFromProposal(int days) {
    // A date the user picked stays: the proposal only fills in.
    if (deliveryPicked_) return;
    // The days count from the moment the answer is handled: 3 gives the date three days from
    // today, and 0 gives today.
    selectedDeliveryDate = QDateTime::currentDateTime().addDays(days);
    rebuild();
}

// ---- Start -------------------------------------------------------------------

void BillEntryScreenState::initState() {
    // Started before the default date is set further down. That default applies only when no date
    // is there yet, so a proposal that came first is kept.
    startDetached(fetchDeliDays());
    QPointer<BillEntryScreenState> self(this);
    if (clientMobile_ && !clientMobile_->trimmed().isEmpty()) {
        // Stored directly and not through setMobileText; the screen's render() then puts the ten
        // digits into the field with its signals blocked.
        mobile_ = _normalizeMobile(clientMobile_->trimmed());
        // After the first frame: look the booking's client up, then wait on Start Billing.
        QTimer::singleShot(0, this, [self] {
            // The pointer is passed as a parameter because a coroutine copies its parameters into
            // its own frame. A capture would live in the lambda object, which is gone by the time
            // the look-up resumes.
            startDetached([](QPointer<BillEntryScreenState> s) -> QCoro::Task<> {
                co_await s->fetchClientDetails();
                if (s) emit s->focusRequested(Focus::StartBilling);
            }(self));
        });
    } else {
        QTimer::singleShot(0, this, [this] { emit focusRequested(Focus::Mobile); });
    }
    // Until this timer fires, render() keeps both action buttons and the hint hidden. The state is
    // the timer's context object, so a state destroyed earlier is not called.
    QTimer::singleShot(gShowContentDelayMs, this, [this] {
        showContent = true;
        rebuild();
    });
    // The delivery-days answer, when it arrives, replaces this.
    if (!selectedDeliveryDate) selectedDeliveryDate = QDateTime::currentDateTime();
    rebuild();
}

// ---- Delivery days -----------------------------------------------------------

QCoro::Task<> BillEntryScreenState::fetchDeliDays() {
    // Each way out, except the one for a destroyed state, makes a proposal. Where the answer is
    // lost, refused or unreadable it is 0 days, which means today.
    QPointer<BillEntryScreenState> self(this);
    rebuild();
    const FormFields fields{{QStringLiteral("branch_code"), ctx_.branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(BillKinds::kDeliveryDaysPath, fields, limit(25s));
    if (!self) co_return;
    if (!r.answered()) {
        handleNetworkError(r);
        setDeliveryFromProposal(0);
        co_return;
    }
    // An answer of any HTTP status proves the server can be reached, so the offline mark goes
    // before the status is judged.
    setOffline(false);
    if (r.status != 200) {
        setDeliveryFromProposal(0);
        co_return;
    }
    const auto json = RawJson::parseObject(r.body);
    // This default stands when the body is no JSON object, when the server reports no success or
    // when there is no data, and it ends as a proposal of 0.
    QString daysText = QStringLiteral("0");
    if (json && SafeNet::statusOrSuccessFlag(*json)) {
        const RawJson data = json->value(u"data");
        if (!data.isNone()) {
            if (!data.isObject()) {  // an answer of another shape
                handleNetworkError(SafeNet::unexpectedAnswer());
                setDeliveryFromProposal(0);
                co_return;
            }
            daysText = data.value(kind_.deliveryDaysKey).text();
        }
    }
    // A whole number of days, as a number or as text ("3", "3.0"); anything
    // else is no proposal.
    bool ok = false;
    int days = daysText.trimmed().toInt(&ok);
    if (!ok) {
        // "3" is already read by toInt. "3.0" fails there, equals its own floor here and gives 3,
        // while "2.5" differs from its floor and gives 0. The bound keeps the conversion to int
        // within range, as a double too large for an int has no defined result.
        const double d = daysText.trimmed().toDouble(&ok);
        days = (ok && d == std::floor(d) && std::abs(d) < 100000) ? int(d) : 0;
    }
    setDeliveryFromProposal(days);
}

// ---- Client look-up ----------------------------------------------------------

QCoro::Task<> BillEntryScreenState::fetchClientDetails() {
    QPointer<BillEntryScreenState> self(this);
    // The number as it stands at the start is kept, so the answer can be compared with what the
    // field holds once it arrives.
    const QString mobile = _normalizeMobile(mobile_);
    if (mobile.size() != 10) co_return;
    rebuild();
    // Raised before the request so that render() shows the OK button as busy while the look-up
    // runs.
    isFetchingClient = true;
    rebuild();
    // The shop goes with the number: a client of the same number at another shop is not this shop's.
    const FormFields fields{{QStringLiteral("mobile_no"), mobile}, {QStringLiteral("branch_code"), ctx_.branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(BillKinds::kClientLookupPath, fields, limit(25s));
    if (!self) co_return;
    // A name read for an earlier number must not land on the number typed
    // since: such an answer only tells whether the server is reachable.
    const bool stale = _normalizeMobile(mobile_) != mobile;
    // A look-up that finds no client takes back the name the previous one read.
    auto forgetLoadedName = [this] {
        // A name the user typed is left alone; only one that came from an earlier look-up is
        // cleared, since it belongs to another number.
        if (!nameFromLookup_) return;
        name_.clear();
        nameFromLookup_ = false;
        clientFound = false;
    };
    if (!r.answered()) {
        const ApiResult& failure = r;
        // A failure for the number now in the field drops the loaded name and is reported. One for
        // an earlier number matters only when it is network trouble, as anything else would speak
        // of a client no longer asked for.
        if (!stale) {
            forgetLoadedName();
            handleNetworkError(failure);
        } else if (SafeNet::isNetworkIssue(failure)) {
            handleNetworkError(failure);
        }
    } else if (stale) {
        setOffline(false);
    } else {
        setOffline(false);
        const auto json = RawJson::parseObject(r.body);
        if (r.status != 200) {
            forgetLoadedName();
            notice(QStringLiteral("Error fetching client details. Please try again."), NoticeKind::failure);
        } else if (!json) {
            forgetLoadedName();
            notice(QStringLiteral("Invalid server response. Please try again."), NoticeKind::failure);
        } else {
            const RawJson data = json->value(u"data");
            // A refused status, data that is no list and an empty list all make this false and
            // lead to the "Client not found" branch below.
            const bool listed = success::kSuccessText(json->value(u"status")) && data.isArray() && data.size() > 0;
            // The first record of this shop: one that names another shop is skipped (a server that
            // does not read `branch_code` answers every shop's clients of the number).
            std::optional<RawJson> client;
            // With `listed` false the loop body never runs, so data.at() is not called on
            // something that is no list. For the shop "B1" and records of "B2" and "B1", the first
            // is skipped and the second taken; a record without a branch code is accepted as well.
            for (qsizetype i = 0; listed && i < data.size() && !client; ++i) {
                const RawJson record = data.at(i);
                const QString branch = record.value(u"branch_code").text().trimmed();
                if (record.isObject() && (branch.isEmpty() || branch == ctx_.branchCode.trimmed())) client = record;
            }
            // Tested before `client`, so a list that starts with something other than an object is
            // refused as a whole, even if a later record would have matched.
            if (listed && !data.at(0).isObject()) {
                forgetLoadedName();
                handleNetworkError(SafeNet::unexpectedAnswer());
            } else if (client) {
                // Assigned directly because setNameText would mark the name as typed by the user.
                // Any name typed before is replaced by the server's.
                name_ = client->value(u"c_name").text();
                nameFromLookup_ = true;
                // render() makes the name field read-only and hides its Clear action while this is
                // set.
                clientFound = true;
                rebuild();
            } else {
                forgetLoadedName();
                notice(QStringLiteral("Client not found. Enter Client Name (will be saved on Start Billing)."),
                       NoticeKind::warning);
                // Needed in addition to forgetLoadedName, which returns early for a typed name and
                // then leaves this flag as it was.
                clientFound = false;
                rebuild();
                emit focusRequested(Focus::Name);
            }
        }
    }
    // The branches above all fall through to this line. An early co_return in one of them would
    // leave the OK button busy for good.
    isFetchingClient = false;
    rebuild();
}

// ---- Bill creation -----------------------------------------------------------

QCoro::Task<> BillEntryScreenState::createBill(QString clientName, QString mobileText) {
    // Sends one creation and sorts its outcome: settled by a check, unanswered, refused,
    // incomplete, or a bill to open. Both texts are taken by value, so later typing cannot change
    // them while the coroutine waits. runCreation clears isCreating afterwards, which is why the
    // exits here can simply leave.
    QPointer<BillEntryScreenState> self(this);
    rebuild();
    // One reading of the clock gives both date and time, so the two cannot fall on different sides
    // of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString billDate = now.toString(kDateFormat);
    const QString delivDate = selectedDeliveryDate ? selectedDeliveryDate->toString(kDateFormat) : billDate;
    const QString whatsapp = _normalizeMobile(mobileText);
    FormFields fields{
        {QStringLiteral("bill_type"), kind_.billType},
        {QStringLiteral("client_name"), clientName},
        {QStringLiteral("whatsapp_no"), whatsapp},
        {QStringLiteral("user_id"), ctx_.userId},
        {QStringLiteral("branch_code"), ctx_.branchCode},
        {QStringLiteral("bill_date"), billDate},
        {QStringLiteral("bill_time"), now.toString(QStringLiteral("HH:mm:ss"))},
        {QStringLiteral("deliv_date"), delivDate},
    };
    // The two booking fields go together; a bill made without a booking number carries neither of
    // them.
    if (bookingNo_ && !bookingNo_->isEmpty()) {
        fields.append({QStringLiteral("booking_no"), *bookingNo_});
        fields.append({QStringLiteral("from_booking"), QStringLiteral("1")});
    }
    // This is the number the screen was opened with. It is sent beside whatsapp_no because the
    // user may have typed another one since.
    if (clientMobile_ && !clientMobile_->trimmed().isEmpty())
        fields.append({QStringLiteral("client_mobile"), _normalizeMobile(clientMobile_->trimmed())});

    // The bill may have been made when the answer is lost: the client's newest
    // bill says whether it was, before anything is sent again for this client
    // and kind, from this screen or a new one. Built before the co_await: GCC
    // 12 mishandles such temporaries inside one.
    CreationLook look;
    // The look holds copies of what the check needs, so findCreatedBill can work from it without
    // reading this screen's fields, which may have changed by then.
    look.target = creationTarget(whatsapp);
    look.branch = ctx_.branchCode;
    look.billType = kind_.billType;
    look.headerPath = kind_.billHeaderPath();
    // The two empty strings stand where the bill id and bill number go. findCreatedBill fills them
    // in a copy once it has found the bill; the other values are as sent.
    look.sent = BillRoute{ctx_.userId, ctx_.branchCode, ctx_.loginType, ctx_.userType, QString(), QString(),
                          billDate,    delivDate,       clientName,     whatsapp,      bookingNo_};
    // Must have the same form as the bill_time field above, because likeness() compares the two
    // times as plain text.
    look.billTime = now.toString(QStringLiteral("HH:mm:ss"));
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = look.target;
    // Sent again, the same bill carries another time: the earlier one is what the check looks for.
    write.description = QStringLiteral("a new bill");
    write.key = WriteGate::keyOf(fields, {QStringLiteral("bill_date"), QStringLiteral("bill_time")});
    write.limit = limit(25s);
    write.look = [look] { return findCreatedBill(look); };
    // The path and the fields are captured by value, so the send does not depend on the state or
    // on this function's locals.
    write.send = [path = kind_.createBillPath(), fields] {
        return ApiClient::instance().postForm(path, fields, limit(25s));
    };
    // A bill found by an earlier run must not be offered as the result of this one.
    foundBill_.reset();
    // A bill found for an earlier creation nobody took is not this one's.
    if (!WriteGate::pending(write.target)) takeFoundBill(write.target);
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    // A value here means a check has spoken, so this block decides alone and leaves before the
    // HTTP result is looked at.
    if (outcome.found) {
        const WriteFound found = *outcome.found;
        if (found == WriteFound::Saved) foundBill_ = takeFoundBill(write.target);
        if (found == WriteFound::Saved && foundBill_) {
            setOffline(false);
            // Set although the bill is known, because the user may still choose Create Anyway, and
            // answerRepeat accepts that only while the creation counts as in doubt.
            doubtFor_ = whatsapp;
            askingRepeat_ = true;
            rebuild();
            emit repeatCreationAsked();
        } else if (found == WriteFound::NotSaved) {
            // The check has shown that no bill was made, so the doubt ends and a new press of
            // Start Billing is an ordinary creation.
            setOffline(false);
            doubtFor_.reset();
        } else {
            // Reached when the check could not tell, and also when it reported a saved bill whose
            // route is no longer in foundBills(). Without a route there is nothing to open, so the
            // case is handled as a doubt.
            markCreationInDoubt(whatsapp);
            if (!outcome.sent) {
                // Checked again, still without an answer: only the user's word sends it again.
                askingRepeat_ = true;
                rebuild();
                emit repeatCreationAsked();
            }
        }
        co_return;
    }
    if (!r.answered()) {
        // A time-out, or a connection lost once it was made, may have left
        // the bill created; a refused or unknown host never reached the server.
        const bool mayExist = r.failure == ApiFailure::Timeout ||
                              (r.failure == ApiFailure::Network && r.networkError != neterror::kConnectionRefused &&
                               r.networkError != neterror::kHostNotFound);
        // With the doubt marked, the next press goes through startCreation, which has the gate
        // check first or asks the user, so no second bill is sent straight away.
        if (mayExist) markCreationInDoubt(whatsapp);
        if (r.failure == ApiFailure::Other)
            notice(QStringLiteral("Unable to create bill. Please try again."), NoticeKind::failure);
        else
            handleNetworkError(r);
        co_return;
    }
    setOffline(false);
    if (r.status != 200) {
        notice(QStringLiteral("Server is not responding. Please try again."), NoticeKind::failure);
        co_return;
    }
    const auto json = RawJson::parseObject(r.body);
    if (!json) {
        notice(QStringLiteral("Invalid server response. Please try again."), NoticeKind::failure);
        co_return;
    }
    // An answer without a success status is the server's refusal. Its message is cleaned by
    // SafeNet before it is shown, and no doubt is marked.
    if (!success::kTrueOrSuccessAnyCase(json->value(u"status"))) {
        notice(SafeNet::sanitizeServerMessage(json->value(u"message").text()), NoticeKind::warning);
        co_return;
    }
    const QString billNo = json->value(u"bill_no").text();
    QString billId = json->value(u"bill_id").text();
    if (billNo.isEmpty()) {
        // The server reported success, so a bill probably exists even without its number. Marking
        // the doubt keeps the next press from making another one unasked.
        markCreationInDoubt(whatsapp);
        notice(QStringLiteral("Bill created but number missing."), NoticeKind::warning);
        co_return;
    }
    if (billId.isEmpty()) {
        // The answer gave a number but no id, so the id is read from the bill's header. A failed
        // read becomes an empty string, which the next test handles.
        billId = (co_await _ensureBillId(billNo)).value_or(QString());
        if (!self) co_return;
    }
    if (billId.isEmpty()) {
        // Lines posted without a bill id would attach to no bill: stay here.
        markCreationInDoubt(whatsapp);
        notice(QStringLiteral("Bill created but id missing."), NoticeKind::failure);
        co_return;
    }
    if (!screen_) co_return;
    // The screen answers this signal by putting the items screen in its own place, so nothing of
    // the state is used after it; runCreation checks its pointer again for the same reason.
    emit billOpened(BillRoute{ctx_.userId, ctx_.branchCode, ctx_.loginType, ctx_.userType, billId, billNo, billDate,
                              delivDate, clientName, whatsapp, bookingNo_});
}

namespace {
// Bills that checks found made by creations whose answers were lost, by the
// creation's target, until the screen that goes on takes them.
QHash<QString, BillRoute>& foundBills() {
    // One table for the whole process, so a bill found after its screen was closed can still be
    // taken by a later screen with the same target.
    static QHash<QString, BillRoute> all;
    return all;
}
}  // namespace

QString BillEntryScreenState::creationTarget(const QString& whatsapp) const {
    // Shop, kind of bill and number together name a creation. The same client's bill of another
    // kind is a different target, and so is the same number at another shop. The gate and
    // foundBills() are both keyed by this text, so it has to be built here in each case.
    return WriteGate::targetOf(QStringLiteral("newbill"), {ctx_.branchCode, kind_.billType, whatsapp});
}

std::optional<BillRoute> BillEntryScreenState::takeFoundBill(const QString& target) {
    const auto it = foundBills().constFind(target);
    if (it == foundBills().cend()) return std::nullopt;
    // Copied before the entry is erased, since erasing makes the iterator invalid. Taking the bill
    // out means it is offered once.
    const BillRoute route = *it;
    foundBills().erase(it);
    return route;
}

namespace {

// A date as the server writes it ("yyyy-MM-dd", with or without a time, or "dd-MM-yyyy"); invalid when unreadable.
QDate dateOf(const QString& text) {
    // The ISO form is tried first on ten characters, which cuts off a time: "2025-03-07 10:15:00"
    // gives 7 March. "07-03-2025" is not ISO, as the year does not come first, and falls to the
    // second form.
    const QString t = text.trimmed();
    const QDate iso = QDate::fromString(t.left(10), Qt::ISODate);
    return iso.isValid() ? iso : QDate::fromString(t, kDateFormat);
}

// Two names the same but for case and spacing.
bool sameName(const QString& a, const QString& b) {
    // Inner runs of spaces shrink to one and outer ones go, so " A  B" and "a b" count as the same
    // name.
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

// How a bill header stands to a creation.
enum class Likeness {
    Made,   // its time and every value it shows are those the creation sent
    Alike,  // sent at the same time, but a value differs: another copy's, or this one's written otherwise
    Other,  // sent at another time or on another day: not this creation's
    Unsure  // it shows no time: nothing can tell
};

// `sent`: the bill as the creation sent it, at `sentTime`, of the kind `billType`.
Likeness likeness(const RawJson& header, const BillRoute& sent, const QString& sentTime, const QString& billType) {
    // The time decides first, then the day, then the values shown. For a creation sent at
    // 10:15:30, a header of 10:15:31 is Other and one without a time is Unsure; one of 10:15:30
    // goes on to the tests below.
    const QString time = header.value(u"bill_time").text().trimmed();
    if (time.isEmpty()) return Likeness::Unsure;
    if (time != sentTime) return Likeness::Other;
    const QDate day = dateOf(header.value(u"bill_date").text());
    // Only a readable date of another day rules the bill out. An unreadable one is passed over,
    // and the time and the values decide.
    if (day.isValid() && day != QDate::fromString(sent.bdate, kDateFormat)) return Likeness::Other;
    // The values it shows, where it shows them.
    const auto differs = [&header](const char16_t* key, const std::function<bool(const QString&)>& same) {
        // A value the header does not have is no difference; one that is there must pass its own
        // test.
        const RawJson v = header.value(key);
        return !v.isNone() && !same(v.text().trimmed());
    };
    // An empty number, kind or unreadable delivery date is let pass, but an empty name differs
    // from the name sent. A booking number must match exactly, and an empty one matches a creation
    // without a booking. If the header says "2025-03-09" and "10-03-2025" was sent, the bill is
    // Alike and not Made.
    if (differs(u"client_name", [&](const QString& t) { return sameName(t, sent.clientName); }) ||
        differs(u"whatsapp_no", [&](const QString& t) { return t.isEmpty() || t == sent.whatsappNo; }) ||
        differs(u"bill_type", [&](const QString& t) { return t.isEmpty() || sameName(t, billType); }) ||
        differs(u"deliv_date", [&](const QString& t) {
            const QDate d = dateOf(t);
            return !d.isValid() || d == QDate::fromString(sent.delidate, kDateFormat);
        }) ||
        differs(u"booking_no", [&](const QString& t) { return t == sent.bookingNo.value_or(QString()).trimmed(); }))
        return Likeness::Alike;
    return Likeness::Made;
}

// The most headers one check reads: the client's bills of the kind made on the
// day of the creation, newest first. A bill made since the send is among the first.
constexpr int kMostHeaders = 12;

}  // namespace

// Answers true when exactly one bill fits, false when the day's bills were all read and none could
// be it, unclear when several readings remain, and nullopt when something could not be read. The
// route itself goes into foundBills(), since the answer only says whether the bill was saved.
// `look` is taken by value so that it lives as long as the coroutine.
QCoro::Task<WriteCheck::Seen> BillEntryScreenState::findCreatedBill(CreationLook look) {
    const FormFields search{{QStringLiteral("branch_code"), look.branch},
                            {QStringLiteral("mobNo"), look.sent.whatsappNo},
                            {QStringLiteral("billType"), look.billType}};
    const std::optional<RawJson> list = co_await ApiClient::instance().readObject(kClientBillsPath, search, limit(15s));
    // A failed search must not become "not saved", because that would clear the way for a second
    // bill; nullopt says that there was no answer.
    if (!list || !list->value(u"success").isTrue()) co_return std::nullopt;
    const RawJson bills = list->value(u"data").value(u"bills");
    if (!bills.isArray()) co_return std::nullopt;
    // Every bill of the day the creation was sent, not the newest alone: another
    // copy of the program may have made one for this client since.
    const QDate sentDay = QDate::fromString(look.sent.bdate, kDateFormat);
    QStringList candidates;
    for (const RawJson& bill : bills.elements()) {
        const QString billNo = bill.value(u"bill_no").text().trimmed();
        // A bill without a number cannot have its header read. It might be the one looked for, so
        // the whole look gives no answer.
        if (billNo.isEmpty()) co_return std::nullopt;
        const QDate day = dateOf(bill.value(u"bill_date").text());
        // A bill with an unreadable date stays a candidate, and its header is left to decide.
        if (!day.isValid() || day == sentDay) candidates << billNo;
    }
    int made = 0, alike = 0, unsure = 0;
    std::optional<BillRoute> mine;
    // The headers are read one after another, so a slow server may use up the time limit for each
    // of up to twelve requests.
    for (qsizetype i = 0; i < candidates.size() && i < kMostHeaders; ++i) {
        const FormFields fields{{QStringLiteral("billNo"), candidates.at(i)}, {QStringLiteral("branch_code"), look.branch}};
        const std::optional<RawJson> o = co_await ApiClient::instance().readObject(look.headerPath, fields, limit(15s));
        // One unread header is enough to stop, since the counts below would be missing a bill that
        // might be this creation's.
        if (!o || !SafeNet::statusOrSuccessFlag(*o)) co_return std::nullopt;
        RawJson header = o->value(u"data");
        // The header may come as an object or as a list holding it; in a list the first entry is
        // used.
        if (header.isArray() && header.size() > 0) header = header.at(0);
        if (!header.isObject()) co_return std::nullopt;
        switch (likeness(header, look.sent, look.billTime, look.billType)) {
            case Likeness::Made: {
                ++made;
                const QString id = header.value(u"bill_id").text();
                // Without an id the items screen could not attach lines to the bill, so a match of
                // that kind is no usable answer.
                if (id.isEmpty()) co_return std::nullopt;
                // The route starts as the creation sent it, and only the id and the number are
                // taken from the server.
                mine = look.sent;
                mine->billId = id;
                mine->billNo = candidates.at(i);
                break;
            }
            case Likeness::Alike: ++alike; break;
            case Likeness::Unsure: ++unsure; break;
            case Likeness::Other: break;
        }
    }
    // This limits the answer "not saved" but not the answer "saved". With 14 candidates, 12 are
    // read: one clear match among them still gives true, while no match gives unclear, as the last
    // two were not looked at.
    const bool allRead = candidates.size() <= kMostHeaders;
    if (made == 1 && alike == 0 && unsure == 0) {
        // Stored before the answer goes back, because createBill looks for the route under the
        // same target as soon as it learns that the bill was saved.
        foundBills().insert(look.target, *mine);
        co_return true;
    }
    if (made == 0 && alike == 0 && unsure == 0 && allRead) co_return false;
    // Two bills made as this one was, one made at its time with other values,
    // one that shows no time, or more bills of the day than one look reads:
    // nothing tells which one, if any, is this creation's.
    co_return WriteCheck::Seen::unclear(kLookAlikeBillText);
}

// Reads the bill's header by number and shop to get an id the creation's answer lacked. A failed
// request, a refusal, an unexpected shape and an empty id all give nullopt, so the caller has one
// failure to handle.
QCoro::Task<std::optional<QString>> BillEntryScreenState::_ensureBillId(QString billNo) {
    const FormFields fields{{QStringLiteral("billNo"), billNo}, {QStringLiteral("branch_code"), ctx_.branchCode}};
    const std::optional<RawJson> o = co_await ApiClient::instance().readObject(kind_.billHeaderPath(), fields, limit(15s));
    if (!o || !SafeNet::statusOrSuccessFlag(*o)) co_return std::nullopt;
    RawJson header = o->value(u"data");
    if (header.isArray() && header.size() > 0) header = header.at(0);
    if (!header.isObject()) co_return std::nullopt;
    const QString id = header.value(u"bill_id").text();
    if (id.isEmpty()) co_return std::nullopt;
    co_return id;
}

// ---- Controls ------------------------------------------------------------------

QCoro::Task<> BillEntryScreenState::okClicked() {
    QPointer<BillEntryScreenState> self(this);
    if (!okEnabled()) co_return;
    if (!_mobileLooksValid()) {
        notice(QStringLiteral("Enter valid 10-digit mobile number"), NoticeKind::warning);
        co_return;
    }
    // Rewrites the field as its ten digits before the look-up, so that the user sees the number
    // that is really asked for.
    setMobileText(_normalizeMobile(mobile_));
    co_await fetchClientDetails();
    if (self) emit focusRequested(Focus::StartBilling);
}

// The result goes back to BillActionButton::keyPressEvent: false lets the key pass on to the
// parent widget, true keeps it. The look-up runs detached because a key handler cannot wait for
// it.
bool BillEntryScreenState::okEnter() {
    if (!okEnabled()) return false;
    startDetached([](QPointer<BillEntryScreenState> s) -> QCoro::Task<> {
        co_await s->fetchClientDetails();
        if (s) emit s->focusRequested(Focus::StartBilling);
    }(this));
    return true;
}

// Wraps createBill so that isCreating is set before the first wait and cleared after each of its
// exits. A QCoro task starts running at once, so a second press already finds the flag set. The
// texts are copies and stay as they were when the button was pressed.
QCoro::Task<> BillEntryScreenState::runCreation(QString name, QString mobile) {
    QPointer<BillEntryScreenState> self(this);
    isCreating = true;
    rebuild();
    co_await createBill(name, mobile);
    if (!self) co_return;
    isCreating = false;
    rebuild();
}

void BillEntryScreenState::markCreationInDoubt(const QString& whatsapp) {
    // Callers pass the normalised ten digits, the form setMobileText compares with and
    // creationTarget builds its key from.
    doubtFor_ = whatsapp;
    emit creationOutcomeUnknown();
}

void BillEntryScreenState::startCreation() {
    // A creation whose check got no answer is checked again first (the gate
    // does that before any send); one the check could not settle otherwise
    // is sent again only on the user's word.
    if (creationInDoubt() && !WriteGate::pending(creationTarget(*doubtFor_))) {
        // The gate has nothing pending here, so running the creation would send it without a
        // check; the question takes the check's place.
        askingRepeat_ = true;
        rebuild();
        emit repeatCreationAsked();
        return;
    }
    startDetached(runCreation(name_.trimmed(), mobile_.trimmed()));
}

QCoro::Task<> BillEntryScreenState::startBillingClicked() {
    if (!startBillingEnabled()) co_return;
    if (!_requiredOk()) {
        notice(kFillRequired, NoticeKind::warning);
        co_return;
    }
    // A doubtful creation takes the route that may ask first. The ordinary one is awaited here, so
    // this task ends when the creation does.
    if (creationInDoubt()) {
        startCreation();
        co_return;
    }
    co_await runCreation(name_.trimmed(), mobile_.trimmed());
}

// The button calls onEnter without looking at its active flag, so Enter arrives here on an
// inactive button too and the conditions have to be tested again.
void BillEntryScreenState::startBillingEnter() {
    if (isCreating || askingRepeat_) return;  // the running creation or question is the only one
    if (!startBillingEnabled()) {
        notice(kFillRequired, NoticeKind::warning);
        return;
    }
    startCreation();
}

void BillEntryScreenState::openFoundBill() {
    if (!askingRepeat_ || !foundBill_) return;
    askingRepeat_ = false;
    // The route is copied and the doubt cleared before the signal goes out, since its handler
    // replaces the screen and foundBill_ must not be read after that.
    const BillRoute route = *foundBill_;
    foundBill_.reset();
    doubtFor_.reset();
    rebuild();
    emit billOpened(route);
}

void BillEntryScreenState::answerRepeat(bool goOn) {
    if (!askingRepeat_) return;
    askingRepeat_ = false;
    // Tested again because the form may no longer allow a creation when the answer comes, for
    // instance after the connection was lost.
    if (goOn && creationInDoubt() && startBillingEnabled()) {
        // "Create Anyway": the user's word, no check first.
        WriteGate::forget(creationTarget(*doubtFor_));
        // Cleared only after the gate has forgotten the target, because that target is built from
        // doubtFor_.
        doubtFor_.reset();
        foundBill_.reset();
        startDetached(runCreation(name_.trimmed(), mobile_.trimmed()));
        return;
    }
    // A refusal leaves doubtFor_ as it is, so the next Start Billing goes through startCreation
    // again and does not simply send.
    rebuild();
}

// ===========================================================================
// The screen
// ===========================================================================

namespace {

// "the earlier bill may already exist": Cancel answers no, Create Anyway yes;
// any other way out answers nothing, which counts as no.
// With `foundBillNo`, the bill the earlier attempt made is known: "Open" (answers
// "open") comes first and Create Anyway stays the last choice.
class RepeatBillDialog : public ModalOverlay {
public:
    explicit RepeatBillDialog(QWidget* anchor, const QString& foundBillNo = QString()) : ModalOverlay(anchor) {
        setObjectName(QStringLiteral("RepeatBillDialog"));
        auto* col = new QVBoxLayout(card());
        col->setContentsMargins(24, 20, 24, 14);
        col->setSpacing(12);
        auto* title = new QLabel(foundBillNo.isEmpty() ? QStringLiteral("Bill May Already Exist")
                                                       : QStringLiteral("Bill Already Created"),
                                 card());
        QFont f = title->font();
        f.setBold(true);
        f.setPixelSize(18);
        title->setFont(f);
        col->addWidget(title);
        auto* text = new QLabel(QStringLiteral("The earlier attempt to create a bill for this client did not finish "
                                               "clearly, so that bill may already exist. Create another bill anyway?"),
                                card());
        text->setObjectName(QStringLiteral("RepeatBillText"));
        // Plain text keeps a bill number that came from the server from being read as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        if (!foundBillNo.isEmpty())
            text->setText(QStringLiteral("A bill was created: %1. Open it?").arg(foundBillNo));
        col->addWidget(text);
        auto* row = new QHBoxLayout;
        row->addStretch();
        cancel_ = new QPushButton(QStringLiteral("Cancel"), card());
        cancel_->setObjectName(QStringLiteral("RepeatBillCancel"));
        cancel_->setFlat(true);
        cancel_->setProperty("look", "textAction");
        auto* goOn = new QPushButton(QStringLiteral("Create Anyway"), card());
        goOn->setObjectName(QStringLiteral("RepeatBillConfirm"));
        goOn->setProperty("look", "filledAction");
        if (!foundBillNo.isEmpty()) {
            auto* open = new QPushButton(QStringLiteral("Open"), card());
            open->setObjectName(QStringLiteral("RepeatBillOpen"));
            open->setProperty("look", "filledAction");
            // Once a bill is known, Open becomes the filled button and this one steps back to a
            // text action.
            goOn->setProperty("look", "textAction");
            goOn->setFlat(true);
            row->addWidget(open);
            // Open answers with a string where the other two answer with a bool; askRepeatCreation
            // tells the choices apart by that type.
            connect(open, &QPushButton::clicked, this, [this] { finish(QStringLiteral("open")); });
            open_ = open;
        }
        row->addWidget(cancel_);
        row->addWidget(goOn);
        if (open_) {  // Tab in the order they stand: Open first, made last
            setTabOrder(open_, cancel_);
            setTabOrder(cancel_, goOn);
        }
        col->addLayout(row);
        connect(cancel_, &QPushButton::clicked, this, [this] { finish(false); });
        connect(goOn, &QPushButton::clicked, this, [this] { finish(true); });
    }

protected:
    // The first focus is on Open when there is a bill to open and on Cancel otherwise, so Create
    // Anyway always has to be chosen deliberately.
    QWidget* initialFocus() const override { return open_ ? open_ : cancel_; }

private:
    QPushButton* cancel_;
    // The null default matters: the constructor sets this only for a known bill number, and both
    // the tab order and initialFocus() test it.
    QPushButton* open_ = nullptr;
};

// A date tile: icon, bold label and, at its end, the value.
class DateTile : public QFrame {
public:
    // With an empty onTap the tile only displays its value: it takes no focus, shows no hand
    // cursor and hands keys to the base class.
    DateTile(const QString& symbol, const QColor& accent, const QString& label, QWidget* parent,
             std::function<void()> onTap)
        : QFrame(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("DateTile"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(glyphLabel(symbol, accent, 16, this));
        auto* l = new QLabel(label, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        row->addWidget(l);
        row->addStretch();
        value = new QLabel(this);
        value->setTextFormat(Qt::PlainText);
        value->setFont(f);
        row->addWidget(value);
        if (onTap_) {
            setCursor(Qt::PointingHandCursor);
            // A tile that opens a picker is reached by Tab and opened by Enter or Space.
            setFocusPolicy(Qt::StrongFocus);
            focusmark::ownMark(this);
            setAccessibleName(label);
        }
    }
    // Left public so that the screen can keep the label, give it an object name and write the date
    // into it from render().
    QLabel* value;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts on release and only inside the tile, so a press can be taken back by dragging off
        // before letting go.
        if (onTap_ && rect().contains(e->position().toPoint())) onTap_();
        QFrame::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int key = e->key();
        // The keypad modifier is masked out, so the keypad's Enter opens the picker too. A
        // combination such as Ctrl+Enter goes to the base class.
        if (onTap_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            !(e->modifiers() & ~Qt::KeypadModifier)) {
            onTap_();
            return;
        }
        QFrame::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (!hasFocus()) return;
        QPainter p(this);
        focusmark::paint(p, QRectF(rect()), 12);
    }
    // The focus mark is painted by hand, so gaining and losing focus both have to ask for a
    // repaint or the mark would appear or vanish late.
    void focusInEvent(QFocusEvent* e) override {
        QFrame::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QFrame::focusOutEvent(e);
        update();
    }

private:
    std::function<void()> onTap_;
};

// Adds a caption and a field to `into` and returns the field. The label is also the field's object
// name and placeholder, so rewording it changes the name by which the field can be found.
QLineEdit* makeField(const QString& label, QWidget* parent, QVBoxLayout* into, const QString& symbol, const QColor& accent) {
    auto* caption = new QLabel(label, parent);
    caption->setProperty("look", "billCaption");
    into->addWidget(caption);
    auto* field = new QLineEdit(parent);
    field->setObjectName(label);
    field->setPlaceholderText(label);
    field->setProperty("look", "billField");
    auto* lead = new QAction(field);
    lead->setIcon(glyphIcon(symbol, accent, 16));
    field->addAction(lead, QLineEdit::LeadingPosition);
    into->addWidget(field);
    return field;
}

}  // namespace

// The widgets are built first, then connected, and only then does initState run, because render()
// writes to nearly all of them and must find them there. `ctx` is copied into the state and not
// moved, since the advert test and the scaffold below still read it.
BillEntryScreen::BillEntryScreen(BillKind kind, UserContext ctx, std::optional<QString> bookingNo,
                                 std::optional<QString> clientMobile, QWidget* parent)
    : QWidget(parent), state_(new BillEntryScreenState(this, kind, ctx, std::move(bookingNo), std::move(clientMobile))) {
    const BillKindInfo& k = state_->kind();
    const QColor accent = QColor::fromRgba(k.accent);
    setObjectName(QStringLiteral("BillEntryScreen"));
    setFocusPolicy(Qt::StrongFocus);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("BillEntryBody"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(body);
    col->addWidget(banner_);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("BillEntryContent"));
    auto* cards = new QVBoxLayout(content);
    cards->setSpacing(12);
    cards->addWidget(billHeaderCard(kind, k.entryBadgeTint, k.entryHeading, &subtitle_, content));

    QVBoxLayout* dates = nullptr;
    cards->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Dates"), QStringLiteral("▦"), content, &dates));
    auto* dateRow = new QHBoxLayout;
    // The empty callback makes this tile display only; the billing date cannot be picked.
    auto* billTile = new DateTile(QStringLiteral("≡"), accent, QStringLiteral("Billing Date"), content, {});
    billDateValue_ = billTile->value;
    billDateValue_->setObjectName(QStringLiteral("BillingDateValue"));
    auto* delivTile = new DateTile(QStringLiteral("➜"), accent, QStringLiteral("Delivery Date"), content,
                                   [this] { startDetached(selectDeliveryDate()); });
    deliveryTile_ = delivTile;
    deliveryValue_ = delivTile->value;
    deliveryValue_->setObjectName(QStringLiteral("DeliveryDateValue"));
    dateRow->addWidget(billTile, 1);
    dateRow->addWidget(delivTile, 1);
    dates->addLayout(dateRow);

    QVBoxLayout* client = nullptr;
    cards->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Client Details"), QStringLiteral("☺"), content, &client));
    auto* mobileRow = new QHBoxLayout;
    auto* mobileCol = new QVBoxLayout;
    mobile_ = makeField(QStringLiteral("Whatsapp Mobile Number *"), content, mobileCol, QStringLiteral("☎"), accent);
    mobile_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The pattern describes a single character: a digit, a plus, a hyphen or white space.
    // _normalizeMobile later drops whatever is not a digit.
    filterTyping(mobile_, QRegularExpression(QStringLiteral("^[0-9+\\-\\s]$")));
    auto* contacts = new QAction(mobile_);
    contacts->setToolTip(QStringLiteral("Contacts"));
    contacts->setText(QStringLiteral("Contacts"));
    contacts->setIcon(glyphIcon(QStringLiteral("☏"), accent, 16));
    contacts->setEnabled(false);
    mobile_->addAction(contacts, QLineEdit::TrailingPosition);
    mobileRow->addLayout(mobileCol, 1);
    ok_ = new BillActionButton(QStringLiteral("OK"), 0.85, content);
    ok_->setObjectName(QStringLiteral("OkButton"));
    ok_->setFixedWidth(90);
    // Hidden until render() sees showContent. The button's entry animation starts with its first
    // show, so it plays at that moment and not during construction.
    ok_->hide();
    mobileRow->addWidget(ok_, 0, Qt::AlignBottom);
    client->addLayout(mobileRow);
    name_ = makeField(QStringLiteral("Client Name *"), content, client, QStringLiteral("☺"), accent);
    nameClear_ = new QAction(name_);
    nameClear_->setObjectName(QStringLiteral("Clear"));
    nameClear_->setToolTip(QStringLiteral("Clear"));
    nameClear_->setText(QStringLiteral("Clear"));
    nameClear_->setIcon(glyphIcon(QStringLiteral("✕"), QColor(Qt::gray), 14));
    name_->addAction(nameClear_, QLineEdit::TrailingPosition);
    // Clearing raises textChanged, so the state learns of it through setNameText like any other
    // edit.
    connect(nameClear_, &QAction::triggered, this, [this] { name_->clear(); });
    cards->addStretch();
    scroll->setWidget(content);
    col->addWidget(scroll, 1);

    // The hint and Start Billing sit below the scroll area and not in it, so they stay in view
    // however far the cards are scrolled.
    auto* panel = new QVBoxLayout;
    hint_ = billRequiredHint(body);
    hint_->hide();
    panel->addWidget(hint_);
    start_ = new BillActionButton(QStringLiteral("Start Billing"), 0.8, body);
    start_->setObjectName(QStringLiteral("StartBillingButton"));
    start_->hide();
    panel->addWidget(start_);
    if (ctx.showsAdvert()) {
        advert_ = new QuenbysBannerAd(body);
        panel->addSpacing(6);
        panel->addWidget(advert_, 0, Qt::AlignHCenter);
    }
    col->addLayout(panel);

    auto* scaffold = new BillScaffold(body, k.title, ctx.userId, ctx.branchCode, ctx.loginType, ctx.userType, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    // Fields to state.
    // The field's current text, not the signal's: a typing filter may have
    // changed it since the signal was raised.
    connect(mobile_, &QLineEdit::textChanged, state_, [this] { state_->setMobileText(mobile_->text()); });
    connect(mobile_, &QLineEdit::cursorPositionChanged, state_, [this] { state_->mobileCursorMoved(); });
    connect(mobile_, &QLineEdit::selectionChanged, state_, [this] { state_->mobileCursorMoved(); });
    connect(name_, &QLineEdit::textChanged, state_, [this] { state_->setNameText(name_->text()); });
    // Enter in the number field only moves the focus to OK; a second Enter there starts the
    // look-up through okEnter.
    connect(mobile_, &QLineEdit::returnPressed, this, [this] { moveFocus(BillEntryScreenState::Focus::Ok); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { moveFocus(BillEntryScreenState::Focus::StartBilling); });
    ok_->onClick = [this] { startDetached(state_->okClicked()); };
    ok_->onEnter = [this] { return state_->okEnter(); };
    start_->onClick = [this] { startDetached(state_->startBillingClicked()); };
    // The key is reported as consumed even when nothing was started, so it does not reach a parent
    // widget as well.
    start_->onEnter = [this] {
        state_->startBillingEnter();
        return true;
    };
    connect(state_, &BillEntryScreenState::changed, this, &BillEntryScreen::render);
    connect(state_, &BillEntryScreenState::focusRequested, this, &BillEntryScreen::moveFocus);
    connect(state_, &BillEntryScreenState::repeatCreationAsked, this, [this] { startDetached(askRepeatCreation()); });
    connect(state_, &BillEntryScreenState::billOpened, this, [this](const BillRoute& r) {
        if (Navigator* nav = Navigator::of(this)) nav->replace(makeBillItemsScreen(state_->kind().kind, r));
    });

    // The screen itself holds the focus at first; the timers set by initState then ask for the
    // field or button to go on with.
    setFocus();
    state_->initState();
    render();
}

void BillEntryScreen::moveFocus(BillEntryScreenState::Focus target) {
    switch (target) {
        case BillEntryScreenState::Focus::Mobile: mobile_->setFocus(); break;
        case BillEntryScreenState::Focus::Name: name_->setFocus(); break;
        case BillEntryScreenState::Focus::Ok: ok_->setFocus(); break;
        case BillEntryScreenState::Focus::StartBilling: start_->setFocus(); break;
    }
}

QCoro::Task<> BillEntryScreen::selectDeliveryDate() {
    QPointer<BillEntryScreen> self(this);
    // The picker opens on the date now shown, be it a proposal or an earlier choice.
    const QDate initial = state_->selectedDeliveryDate ? state_->selectedDeliveryDate->date() : QDate::currentDate();
    // From today to 1 January 2101.
    const std::optional<QDate> day = co_await pickDate(this, QDate::currentDate(), QDate(2101, 1, 1), initial);
    if (!self) co_return;
    // The keyboard goes on where the user was: to Start Billing once a date
    // is picked, back to the tile when the picker was closed without one.
    if (!day) {
        if (deliveryTile_) deliveryTile_->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    state_->pickDeliveryDate(*day);
    moveFocus(BillEntryScreenState::Focus::StartBilling);
}

QCoro::Task<> BillEntryScreen::askRepeatCreation() {
    QPointer<BillEntryScreen> self(this);
    // An empty number makes the dialog ask in general terms; with a number it names the bill and
    // offers Open.
    const QString found = state_->foundBill() ? state_->foundBill()->billNo : QString();
    const QVariant answer = co_await showOverlay(new RepeatBillDialog(this, found));
    if (!self) co_return;
    // A dialog closed in another way gives neither the string nor a true bool, so it ends in
    // answerRepeat(false) and nothing is sent.
    if (answer.typeId() == QMetaType::QString && answer.toString() == QLatin1String("open"))
        state_->openFoundBill();
    else
        state_->answerRepeat(answer.typeId() == QMetaType::Bool && answer.toBool());
}

void BillEntryScreen::render() {
    // Everything flows from the state to the widgets here. It runs on each change, so it has to
    // give the same result when nothing has changed.
    const BillEntryScreenState& s = *state_;
    banner_->setOffline(s.isOffline());
    subtitle_->setText(s.headerSubtitle());
    billDateValue_->setText(s.billDateText);
    billDateValue_->setStyleSheet(theme::css("color:@primary;"));
    deliveryValue_->setText(s.deliveryDateLabel());
    deliveryValue_->setStyleSheet(s.selectedDeliveryDate ? theme::css("color:@primary;") : QStringLiteral("color:grey;"));
    // Written only when it differs, because setText moves the cursor to the end and would disturb
    // the user's typing.
    if (mobile_->text() != s.mobileText()) {
        // Without the blocker, setText would raise the text and cursor signals, and their handlers
        // would clear clientFound as if the user had edited the number.
        const QSignalBlocker block(mobile_);
        mobile_->setText(s.mobileText());
    }
    if (name_->text() != s.nameText()) {
        const QSignalBlocker block(name_);
        name_->setText(s.nameText());
    }
    // The name of a found client is locked together with its Clear action. Editing the number, or
    // just moving the cursor in it, unlocks both.
    name_->setReadOnly(s.clientFound);
    nameClear_->setVisible(!s.clientFound && !s.nameText().trimmed().isEmpty());

    ok_->setVisible(s.showContent);
    ok_->setActive(s.okEnabled());
    ok_->setBusy(s.isFetchingClient);
    start_->setVisible(s.showContent);
    start_->setActive(s.startBillingEnabled());
    start_->setBusy(s.isCreating);
    hint_->setVisible(s.requiredHintShown());
    hint_->setText(s.requiredHintText());
}

// Makes the screen class that belongs to the kind, without a parent, so the caller has to place it
// or delete it. The null at the end is reached only by a value outside the four kinds listed.
BillEntryScreen* makeBillEntryScreen(BillKind kind, const UserContext& ctx, std::optional<QString> bookingNo,
                                     std::optional<QString> clientMobile) {
    switch (kind) {
        case BillKind::DryClean: return new DryCleanScreen(ctx, std::move(bookingNo), std::move(clientMobile));
        case BillKind::Press: return new PressScreen(ctx, std::move(bookingNo), std::move(clientMobile));
        case BillKind::Washing: return new WashingScreen(ctx, std::move(bookingNo), std::move(clientMobile));
        case BillKind::Other: return new OtherScreen(ctx, std::move(bookingNo), std::move(clientMobile));
    }
    return nullptr;
}

}  // namespace app
