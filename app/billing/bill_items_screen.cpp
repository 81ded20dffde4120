/*
 * Lets the user put cloth lines on an already created bill, one at a time, and go on to the bill's
 * summary. The state object holds the typed texts, the flags and the requests; the screen builds
 * the widgets, passes edits and clicks to the state, and redraws from it in render. An edit goes
 * from the field to the state, which recalculates the amount and has the screen rendered again.
 * Opening the screen starts two independent reads, cloths and work types, and choosing a cloth
 * starts a third for its rate. Coroutines that go on using the state or the screen after a wait
 * check a QPointer first, because either may be gone by then.
 */
#include "billing/bill_items_screen.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/bill_scaffold.h"
#include "billing/bill_summary_screen.h"
#include "shell/detached_task.h"
#include "ui/cloth_picker.h"
#include "billing/work_type_picker.h"
#include "shell/safe_net.h"
#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/json_value.h"
#include "shell/write_check.h"
#include "shell/money.h"
#include "shell/navigator.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"
#include "billing/bill_screen_state.h"
#include "billing/bill_look.h"
#include "billing/bill_action_button.h"
#include "shell/json_as_text.h"
#include "ui/glyph_icons.h"
#include "ui/section_card.h"
#include "ui/typing_filter.h"
#include "ui/offline_banner.h"
#include "ui/modal_overlay.h"

namespace app {

namespace {
// Milliseconds from the start of the state until the two bottom buttons and the hint may appear.
int gShowContentDelayMs = 300;
// Milliseconds between the end of a cloth choice and the focus moving to the work type tile.
int gFocusDelayMs = 80;
// Zero means no override, so limit() gives its usual 25 seconds.
std::chrono::milliseconds gLimitOverride{0};

// Read anew for each request, so a changed override applies to the next request and leaves a
// running one as it was.
std::chrono::milliseconds limit() { return gLimitOverride.count() > 0 ? gLimitOverride : std::chrono::milliseconds(25s); }

// Matches exactly one character, a digit or a dot, and not a whole number: "12" does not match.
// Whether the finished text is a usable number is left to Money::lineAmount.
const QString kTextFieldPattern = QStringLiteral("^[0-9.]$");
}  // namespace

// The delay is read in initState, which the screen's constructor calls, so it has to be set before
// the screen is made.
void BillItemsScreenState::setShowContentDelayForTesting(int ms) { gShowContentDelayMs = ms; }
// A limit of zero or less brings back the usual one.
void BillItemsScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimitOverride = l; }
void BillItemsScreen::setFocusDelayForTesting(int ms) { gFocusDelayMs = ms; }

// The work type is read through BillKinds::of and not through kind_, so it does not depend on
// kind_ having been bound first.
BillItemsScreenState::BillItemsScreenState(QWidget* screen, BillKind kind, BillRoute route)
    : BillScreenState(screen), selectedWorkType(BillKinds::of(kind).defaultWorkType),
      kind_(BillKinds::of(kind)), route_(std::move(route)) {}

// A text that is not blank makes render show the error page in place of the form, and keeps Add
// disabled until clearError runs.
void BillItemsScreenState::setError(const QString& text) {
    errorText = text;
    rebuild();
}

// Both list reads begin with this, so a fresh attempt does not start under the message of an
// earlier one.
void BillItemsScreenState::clearError() {
    errorText.reset();
    rebuild();
}

// A blank text counts as no error; otherwise the user would get an error page with nothing written
// on it.
bool BillItemsScreenState::_hasError() const { return errorText && !errorText->trimmed().isEmpty(); }

// ---- Start -------------------------------------------------------------------

void BillItemsScreenState::initState() {
    // The lambda captures nothing and takes the pointer as a parameter, because a coroutine copies
    // its parameters into its own frame while captures would die with the temporary lambda. The
    // loading flag is cleared here, after the fetch, so each early exit inside _fetchClothesList
    // is covered.
    startDetached([](QPointer<BillItemsScreenState> s) -> QCoro::Task<> {
        co_await s->_fetchClothesList();
        if (!s) co_return;
        s->isLoadingClothes = false;
        s->rebuild();
    }(this));
    // Started without waiting for the cloths. It does not touch isLoadingClothes, so the form can
    // appear while the work types are still on their way.
    startDetached(fetchWorkTypes());
    // With this as the timer's context, the call is dropped when the state is destroyed before the
    // delay ends.
    QTimer::singleShot(gShowContentDelayMs, this, [this] {
        showContent = true;
        rebuild();
    });
}

// Reads the cloth list again, but not the work types, which _showTypeList reads when they are
// still missing. Raising the flag first swaps the error page for the busy page during the wait.
QCoro::Task<> BillItemsScreenState::retry() {
    QPointer<BillItemsScreenState> self(this);
    isLoadingClothes = true;
    rebuild();
    co_await _fetchClothesList();
    if (!self) co_return;
    isLoadingClothes = false;
    rebuild();
}

// ---- Cloth list ----------------------------------------------------------------

QCoro::Task<> BillItemsScreenState::_fetchClothesList() {
    // Taken before the wait: afterwards it is the one way to tell whether this still exists, so no
    // member may be touched until it has been checked.
    QPointer<BillItemsScreenState> self(this);
    clearError();
    const FormFields fields{{QStringLiteral("userId"), route_.userId}};
    const ApiResult r = co_await ApiClient::instance().postRead(BillKinds::kClothListPath, fields, limit());
    if (!self) co_return;
    // For failures that leave nothing to show: the text becomes the error page with its Retry
    // button, and the base class gets the result as well. Refusals by the server further down use
    // a notice instead and leave the form in place.
    auto fail = [this](const ApiResult& f) {
        setError(SafeNet::friendlyNetworkMessage(f));
        handleNetworkError(f);
    };
    if (!r.answered()) {
        fail(r);
        co_return;
    }
    // An answer of whatever status proves the connection works, so the offline mark goes before
    // the status is judged.
    setOffline(false);
    if (r.status != 200) {
        setError(QStringLiteral("Server is not responding right now. Please try again later."));
        co_return;
    }
    const auto json = billnet::decodeObject(r.body);
    if (!json) {
        setError(QStringLiteral("Invalid server response. Please try again later."));
        co_return;
    }
    // A refusal keeps the cloth list as it was. On a first load it stays empty, and
    // _handleClothSelection then warns instead of opening the picker.
    if (!SafeNet::statusOrSuccessFlag(*json)) {
        const QJsonValue m = json->value(QStringLiteral("message"));
        // A missing or null message gets the default text; anything else the server put there is
        // turned into text first.
        const QString text = (m.isNull() || m.isUndefined()) ? QStringLiteral("Unable to fetch cloths.") : jsonAsText(m);
        notice(SafeNet::sanitizeServerMessage(text), NoticeKind::warning);
        co_return;
    }
    const QJsonValue data = json->value(QStringLiteral("data"));
    if (!data.isArray()) {
        notice(QStringLiteral("No cloth list found."), NoticeKind::warning);
        co_return;
    }
    // Collected apart from clothList, so that one entry that is not an object rejects the whole
    // answer and leaves the earlier list untouched.
    QList<QJsonObject> list;
    for (const QJsonValue& v : data.toArray()) {
        if (!v.isObject()) {
            fail(SafeNet::unexpectedAnswer());
            co_return;
        }
        list << v.toObject();
    }
    clothList = list;
    rebuild();
}

// ---- Work types ------------------------------------------------------------------

QCoro::Task<> BillItemsScreenState::fetchWorkTypes() {
    // Past the wait there is no early return except for a destroyed state: each branch runs down
    // to the end, where isLoadingTypes is cleared. A return added in between would leave the flag
    // set, and the guard below would then refuse every later fetch.
    QPointer<BillItemsScreenState> self(this);
    if (isLoadingTypes) co_return;  // the running request serves
    clearError();
    isLoadingTypes = true;
    rebuild();
    const ApiResult r = co_await ApiClient::instance().postRead(kind_.workTypesPath, {}, limit());
    if (!self) co_return;
    if (!r.answered()) {
        // This one failure gets the kind's own wording; the others go to the handler shared
        // through the base class.
        if (r.failure == ApiFailure::Other)
            notice(kind_.typesUnableText, NoticeKind::failure);
        else
            handleNetworkError(r);
    } else {
        setOffline(false);
        const auto json = billnet::decodeObject(r.body);
        if (r.status != 200) {
            notice(kind_.typesFailedText, NoticeKind::failure);
        } else if (!json) {
            notice(kind_.typesInvalidText, NoticeKind::failure);
        } else {
            if (!SafeNet::statusOrSuccessFlag(*json, success::kTrueOrSuccessText)) {
                const QJsonValue m = json->value(QStringLiteral("message"));
                const QString text = (m.isNull() || m.isUndefined()) ? kind_.typesRefusedText : jsonAsText(m);
                notice(SafeNet::sanitizeServerMessage(text), NoticeKind::warning);
            } else if (const QJsonValue data = json->value(QStringLiteral("data")); data.isArray()) {
                QList<QJsonObject> list;
                // A flag and a break instead of a return, so the loading flag below is still
                // cleared.
                bool shapeOk = true;
                for (const QJsonValue& v : data.toArray()) {
                    if (!v.isObject()) {
                        shapeOk = false;
                        break;
                    }
                    list << v.toObject();
                }
                if (!shapeOk) {
                    notice(kind_.typesUnableText, NoticeKind::failure);
                } else {
                    // The field's name depends on the kind: its prefix followed by "_type".
                    const QString key = kind_.workTypePrefix + QStringLiteral("_type");
                    workTypes = list;
                    // Compared without case or outer spaces, so a selected "Steam " is kept when
                    // the list has "steam". The selection itself keeps its own spelling.
                    const QString current = selectedWorkType.trimmed().toLower();
                    bool keep = false;
                    for (const QJsonObject& t : list)
                        if (jsonAsText(t.value(key)).trimmed().toLower() == current) keep = true;
                    // When the current choice is not on the list, the first entry takes its place.
                    // An empty list changes nothing, so the default from the constructor stays.
                    if (!keep && !list.isEmpty()) {
                        // A first entry without a name (none, or blank) gives the fallback.
                        const QJsonValue first = list.first().value(key);
                        const QString name = (first.isNull() || first.isUndefined()) ? QString() : jsonAsText(first);
                        // Trimming serves only the test for blank; a usable name is stored as the
                        // server wrote it.
                        selectedWorkType = name.trimmed().isEmpty() ? kind_.workTypeFallback : name;
                    }
                    rebuild();
                }
            } else {
                notice(kind_.typesNoneText, NoticeKind::warning);
            }
        }
    }
    isLoadingTypes = false;
    rebuild();
}

// ---- The line -----------------------------------------------------------------

void BillItemsScreenState::setQuantityText(const QString& text) {
    // The text is kept as typed, even when it is no number yet; the validation judges it, and it
    // is sent to the server in this same form.
    quantity_ = text;
    addClothes();
}

// Serves typing in the field. A looked-up rate comes in through setRateFromLookup and ends in the
// same recalculation.
void BillItemsScreenState::setRateText(const QString& text) {
    rate_ = text;
    addClothes();
}

// Despite its name it puts nothing on the bill: it recalculates the amount from quantity and rate
// and redraws. The sending is done by _addCloth.
void BillItemsScreenState::addClothes() {
    // The server's own rule; a line it would refuse as too large shows no
    // amount, one without a quantity or rate shows 0.00.
    const Money::Line line = Money::lineAmount(quantity_, rate_);
    const QString amount = line.ok() ? Money::format(line.paise)
                           : line.verdict == Money::Line::Verdict::TooLarge ? QString()
                                                                             : Money::format(0);
    if (amount_ != amount) amount_ = amount;
    rebuild();
}

// Returns the text of the first problem, or nothing when the line can be sent. The tests run in
// the order of the form, from cloth to rate, so the user is led from top to bottom. It is not
// const, since it may fill an empty amount on the way.
std::optional<QString> BillItemsScreenState::_validateClothFields() {
    if (selectedCloth == kSelectCloth) return QStringLiteral("Please select a cloth.");
    if (selectedWorkType.isEmpty()) return kind_.noWorkTypeText;
    if (quantity_.trimmed().isEmpty()) return QStringLiteral("Please enter quantity.");
    if (rate_.trimmed().isEmpty()) return QStringLiteral("Please enter rate.");
    // Quantity and rate as the server takes them, so that a line it would
    // refuse is refused here with the same text before it is sent.
    const Money::Line line = Money::lineAmount(quantity_, rate_);
    // Blank texts were dealt with above, so what arrives here was typed but not accepted. By the
    // texts, a quantity has to be above zero while a rate of 0 is allowed.
    if (line.verdict == Money::Line::Verdict::BadQuantity) return QStringLiteral("Enter valid quantity (> 0)");
    if (line.verdict == Money::Line::Verdict::BadRate) return QStringLiteral("Enter valid rate (>= 0)");
    if (line.verdict == Money::Line::Verdict::TooLarge) return Money::tooLargeText();
    // Reached after the refusing verdicts have returned, so line.paise belongs to an accepted
    // line. The blank amount of a too large line does not get this far.
    if (amount_.trimmed().isEmpty()) amount_ = Money::format(line.paise);
    // The text itself is parsed again, because amount_ is what goes to the server as the line's
    // total.
    const auto a = Money::parsePaise(amount_);
    if (!a || *a < 0) return QStringLiteral("Amount must be >= 0.");
    return std::nullopt;
}

// Runs the whole validation, including its filling of an empty amount, so a mere question can
// change amount_.
bool BillItemsScreenState::_requiredOk() { return !_validateClothFields().has_value(); }

// _requiredOk stands last because it is the one test with a side effect: it is skipped when a flag
// already settles the answer. A running rate lookup blocks adding, since its answer is about to
// replace the rate.
bool BillItemsScreenState::addEnabled() {
    return !_hasError() && !isLoadingClothes && !isFetchingRate && !isAdding && !isOffline() && _requiredOk();
}

// Leaves out the rate lookup and the offline state, which also disable Add, because filling in
// fields would not help with either.
bool BillItemsScreenState::requiredHintShown() {
    return showContent && !_hasError() && !isLoadingClothes && !isAdding && !_requiredOk();
}

// The name is taken by value, so it does not hang on the caller's string while the coroutine
// waits. The cloth is shown at once, and the task ends when the rate lookup has ended, which lets
// the caller move the focus afterwards.
QCoro::Task<> BillItemsScreenState::chooseCloth(QString name) {
    selectedCloth = name;
    rebuild();
    co_await _getClothRate();
}

// Starts no rate lookup: the request names the cloth and the branch, and the rate's key comes from
// the bill's kind, so the work type has no part in it.
void BillItemsScreenState::chooseWorkType(const QString& name) {
    selectedWorkType = name;
    rebuild();
}

// Replaces whatever stands in the rate field, a typed rate included, and brings the amount in line
// with it.
void BillItemsScreenState::setRateFromLookup(const QString& rate) {
    rate_ = rate;
    addClothes();
}

QCoro::Task<> BillItemsScreenState::_getClothRate() {
    QPointer<BillItemsScreenState> self(this);
    // The newest lookup wins: an answer for a cloth that is no longer chosen,
    // or overtaken by a later lookup, is dropped.
    const int generation = ++rateGeneration_;
    // Kept for the comparison after the wait, when selectedCloth may already be another. For
    // example, lookup 1 for a coat is overtaken by lookup 2 for a shirt: the first answer finds
    // the counter at 2 and leaves, and the second one clears the flag and sets the rate.
    const QString cloth = selectedCloth;
    isFetchingRate = true;
    rebuild();
    const FormFields fields{{QStringLiteral("cloth_name"), cloth}, {QStringLiteral("branch_code"), route_.branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(BillKinds::kClothRatePath, fields, limit());
    if (!self) co_return;
    if (generation != rateGeneration_) co_return;  // the later lookup clears the flag
    isFetchingRate = false;
    // Needed beside the counter: resetFields puts the cloth back to the placeholder without
    // raising the counter, so a lookup can be the newest and still belong to a cloth no longer
    // chosen.
    if (selectedCloth != cloth) {
        rebuild();
        co_return;
    }
    if (!r.answered()) {
        // Each failure sets the rate to 0, so the rate of the cloth chosen before cannot stay in
        // the field under the new one.
        setRateFromLookup(QStringLiteral("0"));
        if (r.failure == ApiFailure::Other)
            notice(QStringLiteral("Unable to get rate. Please try again."), NoticeKind::failure);
        else
            handleNetworkError(r);
        co_return;
    }
    setOffline(false);
    const auto json = billnet::decodeObject(r.body);
    if (r.status != 200 || !json) {
        setRateFromLookup(QStringLiteral("0"));
        notice(QStringLiteral("Unable to get rate. Try again."), NoticeKind::failure);
        co_return;
    }
    const QJsonValue status = json->value(QStringLiteral("status"));
    const QJsonValue bills = json->value(QStringLiteral("bills"));
    const bool success = SafeNet::statusOrSuccessFlag(*json);
    if (success && bills.isArray() && !bills.toArray().isEmpty()) {
        const QJsonValue row = bills.toArray().first();
        if (!row.isObject()) {
            setRateFromLookup(QStringLiteral("0"));
            notice(QStringLiteral("Unable to get rate. Please try again."), NoticeKind::failure);
            co_return;
        }
        QString rate = QStringLiteral("0");
        // The kind's keys are tried in their order and the first that holds a value wins: with the
        // first one null and the second filled, the second is used. When none has a value, the
        // rate stays 0.
        for (const QString& key : kind_.rateKeys) {
            const QJsonValue v = row.toObject().value(key);
            if (!v.isNull() && !v.isUndefined()) {
                rate = jsonAsText(v);
                break;
            }
        }
        setRateFromLookup(rate);
        co_return;
    }
    setRateFromLookup(QStringLiteral("0"));
    const QJsonValue m = json->value(QStringLiteral("message"));
    // Tells a successful answer without rows from a real refusal. A missing, null or empty "bills"
    // counts as no rows; a value of another type, such as an object, does not. This picks only the
    // fallback text, since a message from the server goes first.
    const bool noRows = success::kSuccessText(status) &&
                        (bills.isNull() || bills.isUndefined() || (bills.isArray() && bills.toArray().isEmpty()));
    const QString fallback = noRows ? QStringLiteral("No data found.") : QStringLiteral("Failed to get cloth rate.");
    notice(SafeNet::sanitizeServerMessage((m.isNull() || m.isUndefined()) ? fallback : jsonAsText(m)),
           NoticeKind::warning);
}

// Identifies the bill when its lines are read. The spelling of the names differs from that in
// _addCloth ("userId" and "billNo" here, "userid" and "billno" there), so the two lists cannot be
// swapped.
FormFields BillItemsScreenState::linesFields() const {
    return {{QStringLiteral("userId"), route_.userId},
            {QStringLiteral("bill_id"), route_.billId},
            {QStringLiteral("billNo"), route_.billNo},
            {QStringLiteral("branch_code"), route_.branchCode}};
}

// Gives one entry for each matching line, so two equal lines give two entries. A line that came
// without a usable number is in the result as 0.
QList<qint64> BillItemsScreenState::SeenLines::like(const LineKey& key) const {
    QList<qint64> out;
    for (const auto& [no, line] : lines)
        if (line.sameAs(key)) out << no;
    return out;
}

// Works from its arguments alone and uses nothing of the state, so a look that runs after the
// screen has closed can still call it. No value means the lines could not be read, which differs
// from an empty result, a bill without matching lines.
QCoro::Task<std::optional<BillItemsScreenState::SeenLines>> BillItemsScreenState::fetchStoredLines(QString path,
                                                                                                     FormFields fields) {
    const std::optional<RawJson> json = co_await ApiClient::instance().readObject(path, fields, limit());
    if (!json || !SafeNet::statusOrSuccessFlag(*json)) co_return std::nullopt;
    SeenLines seen;
    for (const RawJson& item : json->value(u"items").elements()) {
        // One malformed item voids the whole reading: a list with a gap would give a wrong count
        // in lineWasStored.
        if (!item.isObject()) co_return std::nullopt;
        const qint64 no = JsonText::whole(item.value(u"bill_item_no").text()).value_or(0);
        // Cloth and work type are trimmed and lowered just as _addCloth does for its key, and both
        // places must stay alike for the comparison to work. An unreadable quantity becomes 0; an
        // unreadable amount becomes -1, which keeps it apart from a real amount of zero.
        seen.lines.append({no, LineKey{item.value(u"cloth_name").text().trimmed().toLower(),
                                       item.value(u"work_type").text().trimmed().toLower(),
                                       JsonText::whole(item.value(u"qty").text()).value_or(0),
                                       Money::parsePaise(item.value(u"amount").text()).value_or(-1)}});
    }
    co_return seen;
}

// Tells whether a line whose answer was lost reached the bill, by comparing the lines like it now
// with those before the send. It answers yes, no, unclear, or nothing when the bill could not be
// read.
QCoro::Task<WriteCheck::Seen> BillItemsScreenState::lineWasStored(QString path, FormFields fields, LineKey key,
                                                                  QList<qint64> before) {
    const auto seen = co_await fetchStoredLines(path, fields);
    if (!seen) co_return std::nullopt;
    const QList<qint64> now = seen->like(key);
    // By their numbers where every such line has one (a line another copy
    // removed meanwhile then counts for nothing); else by how many there are.
    const auto numbered = [](const QList<qint64>& nos) {
        // An empty list passes this test, so a bill that had no such line before is still compared
        // by numbers.
        return std::all_of(nos.cbegin(), nos.cend(), [](qint64 no) { return no > 0; });
    };
    // Counting is the weaker way: two lines before and three now make one added. When one was
    // removed and one added in between, the difference is 0 and hides the new line.
    qsizetype added = now.size() - before.size();
    // With the numbers the same case comes out right: before 4 and 7, now 7 and 9, and only 9 is
    // new, so one line was added although both lists have two entries.
    if (numbered(now) && numbered(before))
        added = std::count_if(now.cbegin(), now.cend(), [&before](qint64 no) { return !before.contains(no); });
    if (added == 1) co_return true;
    if (added == 0) co_return false;
    // Left are two or more new lines, or fewer than before when they were only counted. Neither
    // shows whether one of them is this line, so the user is told to look.
    co_return WriteCheck::Seen::unclear(kLookAlikeLineText);
}

QCoro::Task<> BillItemsScreenState::_addCloth() {
    QPointer<BillItemsScreenState> self(this);
    // Covers a second click or key press while the first line is still being sent.
    if (isAdding) co_return;
    if (const auto problem = _validateClothFields()) {
        notice(*problem, NoticeKind::warning);
        // The focus goes to the cloth tile whichever field failed, back to the start of the form.
        emit focusRequested(Focus::Cloth);
        co_return;
    }
    // Set before the first wait; otherwise a second call could pass the guard above while the
    // bill's lines are being read.
    isAdding = true;
    rebuild();
    // The bill's lines read just before the send: a line whose answer is lost
    // is told by one line like it more than these. Without them it is not sent.
    const std::optional<SeenLines> before = co_await fetchStoredLines(kind_.viewItemsPath(), linesFields());
    if (!self) co_return;
    // The key and the posted fields below are built with no wait between them, so both describe
    // the same line. The key is in normal form for comparing, while the fields carry the texts as
    // they are.
    const LineKey key{selectedCloth.trimmed().toLower(), selectedWorkType.trimmed().toLower(),
                      JsonText::whole(quantity_).value_or(0), Money::lineAmount(quantity_, rate_).paise};
    const FormFields fields{
        {QStringLiteral("bill_id"), route_.billId},       {QStringLiteral("billno"), route_.billNo},
        {QStringLiteral("userid"), route_.userId},        {QStringLiteral("branch_code"), route_.branchCode},
        {QStringLiteral("bdate"), route_.bdate},          {QStringLiteral("delidate"), route_.delidate},
        {QStringLiteral("whatsappNo"), route_.whatsappNo}, {QStringLiteral("clthname"), selectedCloth},
        {QStringLiteral("worktype"), selectedWorkType},   {QStringLiteral("clthqty"), quantity_},
        {QStringLiteral("clthrat"), rate_},               {QStringLiteral("clthtotamt"), amount_},
    };
    // The line may be on the bill when its answer is lost: the gate looks
    // before anything is sent to this bill again, from here or another screen.
    // The look compares with the lines read just before the send; without them
    // nothing could tell this line from an older one alike.
    const QPointer<QObject> owner(this);
    // Captures the bare this, so it may be called only while the owner beside it is alive.
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    // Branch and bill number make the target, so writes to the same bill share it whatever line
    // they carry.
    write.target = WriteGate::targetOf(QStringLiteral("bill"), {route_.branchCode, route_.billNo});
    write.description = QStringLiteral("a line added to bill %1").arg(route_.billNo);
    // Made from all the posted fields, quantity and rate included.
    write.key = WriteGate::keyOf(fields);
    write.limit = limit();
    if (before) {
        // The closure holds copies and not this, so the look does not need the state to exist. The
        // matching lines are worked out here, before the send, because afterwards the new line
        // could already be among them.
        write.look = [path = kind_.viewItemsPath(), lines = linesFields(), key, alike = before->like(key)]() {
            return lineWasStored(path, lines, key, alike);
        };
    }
    // Also free of this, so the request does not depend on the screen staying open.
    write.send = [path = kind_.addLinePath(), fields] { return ApiClient::instance().postForm(path, fields, limit()); };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = sent.result;
    // Shared by the two ways a line turns out saved: the server's direct answer, and a look after
    // a lost one.
    const auto stored = [this] {
        notice(QStringLiteral("Cloth Added successfully!"), NoticeKind::success);
        resetFields();
    };
    // When a look settled the matter, the request's own result is not examined. The typed line is
    // cleared only if it was found saved; in the other cases it stays in the form.
    if (sent.found) {
        const WriteFound found = *sent.found;
        if (found == WriteFound::Saved) {
            setOffline(false);
            // Another write to the bill found first: this line was not sent and
            // stays typed, for the user to add or leave.
            if (!sent.earlier) stored();
        } else if (found == WriteFound::NotSaved) {
            setOffline(false);
        }
    } else if (!r.answered()) {
        if (r.failure == ApiFailure::Other)
            notice(QStringLiteral("Unable to add cloth. Please try again."), NoticeKind::failure);
        else
            handleNetworkError(r);
    } else {
        setOffline(false);
        const auto json = billnet::decodeObject(r.body);
        if (r.status != 200) {
            notice(QStringLiteral("Failed to add cloth. Please try again."), NoticeKind::failure);
        } else if (!json) {
            notice(QStringLiteral("Invalid server response. Please try again."), NoticeKind::failure);
        } else if (SafeNet::statusOrSuccessFlag(*json)) {
            stored();
        } else {
            // A refused line stays typed, so the user can correct it and try again without
            // choosing the cloth anew.
            const QJsonValue m = json->value(QStringLiteral("message"));
            notice(SafeNet::sanitizeServerMessage((m.isNull() || m.isUndefined()) ? QStringLiteral("Failed to add cloth")
                                                                                   : jsonAsText(m)),
                   NoticeKind::failure);
        }
    }
    // Every path that began sending ends here while the state exists, so the guard at the top
    // opens again after failures too.
    isAdding = false;
    rebuild();
}

// Used after a stored line. The amount is cleared directly and not through addClothes, so the
// field becomes empty instead of showing 0.00; with no cloth chosen, the validation run by the
// redraw returns before it could fill it again.
void BillItemsScreenState::resetFields() {
    selectedCloth = kSelectCloth;
    selectedWorkType = kind_.defaultWorkType;
    quantity_.clear();
    rate_.clear();
    amount_.clear();
    rebuild();
    emit focusRequested(Focus::Cloth);
}

// The state knows nothing of navigation: it emits the route, and the screen opens the summary.
void BillItemsScreenState::viewSummary() { emit summaryWanted(route_.summary()); }

// ===========================================================================
// The screen
// ===========================================================================

namespace {

// A tile that opens a picker: icon, bold label, the value and a down arrow.
// A click or the main Enter key runs its action; the key is not consumed.
class SelectionTile : public QFrame {
public:
    SelectionTile(const QPixmap& icon, const QString& label, QWidget* parent, std::function<void()> action)
        : QFrame(parent), action_(std::move(action)) {
        setObjectName(QStringLiteral("SelectionTile"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Matched by a property: the screen renames each tile after it is made.
        setProperty("selectionTile", true);
        setStyleSheet(theme::css("QFrame[selectionTile=\"true\"]{background:white;border:1px solid @fieldBorder;"
                                     "border-radius:12px;}") +
                      focusmark::style(QStringLiteral("QFrame[selectionTile=\"true\"]")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        auto* i = new QLabel(this);
        i->setPixmap(icon);
        row->addWidget(i);
        auto* l = new QLabel(label, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        row->addWidget(l);
        value = new QLabel(this);
        // Cloth and work type names come from the server, so they are shown as plain characters
        // and not read as markup.
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(40);
        row->addWidget(value, 1);
        row->addWidget(new QLabel(QStringLiteral("▾"), this));
    }
    void setValue(const QString& text) {
        value->setText(text);
        // Looks for "select" anywhere in the text, in upper or lower case. It decides the tile's
        // look and the property, and has no effect on the validation.
        const bool placeholder = text.toLower().contains(QLatin1String("select"));
        value->setStyleSheet(placeholder ? QStringLiteral("color:grey;font-weight:bold;font-size:14px;")
                                         : theme::css("color:@primary;font-weight:bold;font-size:16px;"));
        value->setProperty("placeholder", placeholder);
    }
    QLabel* value;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts on release and only inside the tile, so a press can still be called off by moving
        // away before letting go.
        if (rect().contains(e->position().toPoint()) && action_) action_();
        QFrame::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Qt reports the keypad's key as Key_Enter with the keypad modifier, so both tests keep it
        // out.
        if (e->key() == Qt::Key_Return && !(e->modifiers() & Qt::KeypadModifier) && action_) action_();
        e->ignore();
    }

private:
    std::function<void()> action_;
};

// Adds the caption and then the field to the layout. It sets no filter or read-only mode, because
// the bill number, date and client name use it too; the callers add what they need. The label is
// also the object name, so a new wording changes the name the field is found by.
QLineEdit* numberField(const QString& label, const QString& symbol, const QColor& accent, QWidget* parent, QVBoxLayout* into) {
    auto* caption = new QLabel(label, parent);
    caption->setProperty("look", "billCaption");
    into->addWidget(caption);
    auto* field = new QLineEdit(parent);
    field->setObjectName(label);
    field->setPlaceholderText(label);
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setProperty("look", "billField");
    field->addAction(glyphIcon(symbol, accent, 16), QLineEdit::LeadingPosition);
    into->addWidget(field);
    return field;
}

// Clearing raises textChanged, so the state learns of it in the same way as of typing.
QAction* clearAction(QLineEdit* field) {
    auto* a = new QAction(glyphIcon(QStringLiteral("✕"), QColor(Qt::gray), 14), QStringLiteral("Clear"), field);
    a->setObjectName(QStringLiteral("Clear"));
    a->setToolTip(QStringLiteral("Clear"));
    field->addAction(a, QLineEdit::TrailingPosition);
    QObject::connect(a, &QAction::triggered, field, [field] { field->clear(); });
    return a;
}

// Selects a field's whole text whenever it gains the focus.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        // Put off until the event has been handled, because a mouse press that gives the focus
        // also places the cursor and would undo the selection. The field is the timer's context,
        // so nothing runs once it is destroyed.
        if (ev->type() == QEvent::FocusIn)
            if (auto* f = qobject_cast<QLineEdit*>(obj)) QTimer::singleShot(0, f, [f] { f->selectAll(); });
        return false;
    }
};

}  // namespace

// Builds the widgets from the kind and the route, then connects them, and starts the state last.
BillItemsScreen::BillItemsScreen(BillKind kind, BillRoute route, QWidget* parent)
    : QWidget(parent), state_(new BillItemsScreenState(this, kind, std::move(route))) {
    const BillKindInfo& k = state_->kind();
    const BillRoute& r = state_->route();
    const QColor accent = QColor::fromRgba(k.accent);
    setObjectName(QStringLiteral("BillItemsScreen"));
    setFocusPolicy(Qt::StrongFocus);

    auto* bodyWidget = new QWidget;
    bodyWidget->setObjectName(QStringLiteral("BillItemsBody"));
    auto* col = new QVBoxLayout(bodyWidget);
    col->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(bodyWidget);
    col->addWidget(banner_);

    // The order of the pages is relied on elsewhere: 0 is busy, 1 the error, 2 the form. render
    // chooses by these numbers and giveFirstFocus tests for 2.
    stack_ = new QStackedWidget(bodyWidget);
    auto* busy = new QLabel(QStringLiteral("Loading…"), stack_);
    busy->setObjectName(QStringLiteral("ItemsBusy"));
    busy->setAlignment(Qt::AlignCenter);
    stack_->addWidget(busy);

    auto* errorPage = new QWidget(stack_);
    auto* ec = new QVBoxLayout(errorPage);
    ec->addStretch();
    ec->addWidget(glyphLabel(QStringLiteral("⚠"), theme::kDanger, 40, errorPage));
    errorText_ = new QLabel(errorPage);
    errorText_->setObjectName(QStringLiteral("ErrorMessage"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorText_->setStyleSheet(QStringLiteral("font-weight:bold;"));
    ec->addWidget(errorText_);
    auto* retry = new QPushButton(glyphIcon(QStringLiteral("↻"), theme::kPrimary, 16),
                                  QStringLiteral("Retry"), errorPage);
    retry->setObjectName(QStringLiteral("RetryButton"));
    connect(retry, &QPushButton::clicked, this, [this] { startDetached(state_->retry()); });
    ec->addWidget(retry, 0, Qt::AlignHCenter);
    ec->addStretch();
    stack_->addWidget(errorPage);

    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("ItemsForm"));
    auto* cards = new QVBoxLayout(form);
    cards->setSpacing(12);
    cards->addWidget(billHeaderCard(kind, k.accent, k.itemsHeading, &subtitle_, form));
    // A booking number of mere spaces is treated as no booking.
    subtitle_->setText(r.bookingNo && !r.bookingNo->trimmed().isEmpty() ? QStringLiteral("Booking: ") + *r.bookingNo
                                                                        : QStringLiteral("Add cloth items and view bill summary."));

    QVBoxLayout* info = nullptr;
    cards->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Bill Info"), QStringLiteral("≡"), form, &info));
    // These values come from the route and do not change, so render does not touch them after the
    // start.
    auto readOnly = [&](const QString& label, const QString& symbol, const QString& value, QVBoxLayout* into) {
        QLineEdit* f = numberField(label, symbol, accent, form, into);
        f->setReadOnly(true);
        f->setText(value);
        return f;
    };
    auto* infoRow = new QHBoxLayout;
    auto* leftCol = new QVBoxLayout;
    auto* rightCol = new QVBoxLayout;
    billNo_ = readOnly(QStringLiteral("Bill No."), QStringLiteral("#"), r.billNo, leftCol);
    readOnly(QStringLiteral("Bill Date"), QStringLiteral("▦"), r.bdate, rightCol);
    infoRow->addLayout(leftCol, 1);
    infoRow->addLayout(rightCol, 1);
    info->addLayout(infoRow);
    readOnly(QStringLiteral("Client Name"), QStringLiteral("☺"), r.clientName, info);

    QVBoxLayout* add = nullptr;
    cards->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Add Clothes"), QStringLiteral("⌒"), form, &add));
    auto* clothTile = new SelectionTile(glyphIcon(QStringLiteral("⌒"), accent, 18).pixmap(22, 22),
                                        QStringLiteral("Cloth *"), form, [this] {
                                            // The pointer is passed as a parameter for the same
                                            // reason as in initState. The focus goes on to the
                                            // work type even when the picker closed without a
                                            // choice.
                                            startDetached([](QPointer<BillItemsScreen> s) -> QCoro::Task<> {
                                                co_await s->_handleClothSelection();
                                                if (s) s->moveFocus(BillItemsScreenState::Focus::WorkType);
                                            }(this));
                                        });
    clothTile->setObjectName(QStringLiteral("ClothTile"));
    // SelectionTile is private to this source file, so the members keep more general pointers, and
    // render casts them back.
    clothTile_ = clothTile;
    clothValue_ = clothTile->value;
    add->addWidget(clothTile);
    auto* typeTile = new SelectionTile(billKindIcon(kind, accent, 22), k.workTypeLabel, form, [this] {
        startDetached([](QPointer<BillItemsScreen> s) -> QCoro::Task<> {
            co_await s->_showTypeList();
            if (s) s->moveFocus(BillItemsScreenState::Focus::Quantity);
        }(this));
    });
    typeTile->setObjectName(QStringLiteral("WorkTypeTile"));
    workTypeTile_ = typeTile;
    workTypeValue_ = typeTile->value;
    add->addWidget(typeTile);
    const QRegularExpression allowed(kTextFieldPattern);
    quantity_ = numberField(QStringLiteral("Quantity *"), QStringLiteral("×"), accent, form, add);
    rate_ = numberField(QStringLiteral("Rate *"), QStringLiteral("₹"), accent, form, add);
    amount_ = numberField(QStringLiteral("Amount"), QStringLiteral("∑"), accent, form, add);
    amount_->setReadOnly(true);
    // Leaves the amount out of the Tab order, while a click still allows its text to be selected
    // and copied.
    amount_->setFocusPolicy(Qt::ClickFocus);
    for (QLineEdit* f : {quantity_, rate_, amount_}) filterTyping(f, allowed);
    quantityClear_ = clearAction(quantity_);
    rateClear_ = clearAction(rate_);
    // Shares the end of the rate field with the Clear action; render shows at most one of the two.
    rateBusy_ = new QAction(glyphIcon(QStringLiteral("◌"), theme::kPrimary, 14),
                            QStringLiteral("Fetching rate"), rate_);
    rateBusy_->setObjectName(QStringLiteral("RateBusy"));
    rate_->addAction(rateBusy_, QLineEdit::TrailingPosition);
    // One filter object serves both fields, since it keeps no data about either.
    auto* selectAll = new SelectAllOnFocus(this);
    quantity_->installEventFilter(selectAll);
    rate_->installEventFilter(selectAll);
    cards->addStretch();
    scroll->setWidget(form);
    stack_->addWidget(scroll);
    col->addWidget(stack_, 1);

    auto* panel = new QVBoxLayout;
    hint_ = billRequiredHint(bodyWidget);
    hint_->setText(k.itemsRequiredHint);
    hint_->hide();
    panel->addWidget(hint_);
    add_ = new BillActionButton(QStringLiteral("Add Clothes"), 0.8, bodyWidget);
    add_->setObjectName(QStringLiteral("AddClothesButton"));
    // Both buttons stay hidden until the state sets showContent after its short delay.
    add_->hide();
    panel->addWidget(add_);
    view_ = new BillActionButton(QStringLiteral("View Bill"), 0.8, bodyWidget);
    view_->setObjectName(QStringLiteral("ViewBillButton"));
    view_->hide();
    panel->addWidget(view_);
    // The banner depends on the login type of the bill's route, and other types get no space for
    // it.
    if (r.loginType == QLatin1String("Standard")) {
        panel->addSpacing(6);
        panel->addWidget(new QuenbysBannerAd(bodyWidget), 0, Qt::AlignHCenter);
    }
    col->addLayout(panel);

    auto* scaffold = new BillScaffold(bodyWidget, k.title, r.userId, r.branchCode, r.loginType, r.userType, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    // The fields' current texts, not the signals': the typing filter may have
    // changed them since the signal was raised.
    connect(quantity_, &QLineEdit::textChanged, state_, [this] { state_->setQuantityText(quantity_->text()); });
    connect(rate_, &QLineEdit::textChanged, state_, [this] { state_->setRateText(rate_->text()); });
    connect(quantity_, &QLineEdit::returnPressed, this, [this] { moveFocus(BillItemsScreenState::Focus::Rate); });
    connect(rate_, &QLineEdit::returnPressed, this, [this] { moveFocus(BillItemsScreenState::Focus::Add); });
    add_->onClick = [this] { startDetached(state_->_addCloth()); };
    view_->onClick = [this] { state_->viewSummary(); };

    // Control+A adds the line and Control+V opens the summary, each only
    // while its button is enabled; in a text field they select and paste.
    auto* addKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(addKey, &QShortcut::activated, this, [this] { shortcut(true); });
    auto* viewKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(viewKey, &QShortcut::activated, this, [this] { shortcut(false); });

    connect(state_, &BillItemsScreenState::changed, this, &BillItemsScreen::render);
    connect(state_, &BillItemsScreenState::focusRequested, this, &BillItemsScreen::moveFocus);
    // Opens the summary only when the screen sits inside a navigator; otherwise the signal has no
    // effect.
    connect(state_, &BillItemsScreenState::summaryWanted, this, [this](const BillSummaryRoute& r) {
        if (Navigator* nav = Navigator::of(this)) nav->push(makeBillSummary(state_->kind().kind, r, nav->container()));
    });
    // giveFirstFocus hands the focus on only while the screen itself holds it, so this has to come
    // before the form can appear.
    setFocus();
    // Runs after the connections, because its coroutines start at once and may already report
    // changes before their first wait. The render below then draws the result in any case.
    state_->initState();
    render();
}

void BillItemsScreen::shortcut(bool add) {
    // Covers read-only fields as well, since the test is for the widget's type.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) return;
    if (add) {
        if (state_->addEnabled()) startDetached(state_->_addCloth());
    } else if (state_->viewBillEnabled()) {
        state_->viewSummary();
    }
}

// A newly opened screen holds the focus itself until its form shows; then the focus goes, marked,
// to the form's first field (the cloth), once: later the screen keeps the focus where it is put.
void BillItemsScreen::giveFirstFocus() {
    // Returning here leaves firstFocusGiven_ unset, so a later render or focus event tries again
    // once the form is visible.
    if (firstFocusGiven_ || stack_->currentIndex() != 2 || !clothTile_->isVisible()) return;
    // Asks the window and not the application, which also works while the window is not the active
    // one. If the user has already put the focus elsewhere, it is left there.
    if (window()->focusWidget() != this) return;
    // Set before the focus moves, so that events caused by the move cannot come through here
    // again.
    firstFocusGiven_ = true;
    clothTile_->setFocus(Qt::OtherFocusReason);
}

void BillItemsScreen::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // A click on the screen's empty area should not throw the focus to the cloth tile. Together
    // with the call in render this covers both orders: form first or focus first.
    if (e->reason() != Qt::MouseFocusReason) giveFirstFocus();
}

void BillItemsScreen::moveFocus(BillItemsScreenState::Focus target) {
    switch (target) {
        case BillItemsScreenState::Focus::Cloth: clothTile_->setFocus(); break;
        case BillItemsScreenState::Focus::WorkType: workTypeTile_->setFocus(); break;
        case BillItemsScreenState::Focus::Quantity: quantity_->setFocus(); break;
        case BillItemsScreenState::Focus::Rate: rate_->setFocus(); break;
        case BillItemsScreenState::Focus::Add: add_->setFocus(); break;
    }
}

QCoro::Task<> BillItemsScreen::_handleClothSelection() {
    QPointer<BillItemsScreen> self(this);
    if (state_->clothList.isEmpty()) {
        showCustomSnackBar(this, QStringLiteral("Cloth list is empty. Please refresh."), NoticeKind::warning);
        co_return;
    }
    const QVariant chosen = co_await showOverlay(new ClothPicker(this, state_->clothList));
    // An invalid value means the picker was closed without a choice, and the cloth and rate stay
    // as they were.
    if (!self || !chosen.isValid()) co_return;
    const QString name = chosen.toString();
    if (name.trimmed().isEmpty()) co_return;
    // Waits for the rate as well, so the focus moves on after the lookup has ended.
    co_await state_->chooseCloth(name);
    if (!self) co_return;
    // The screen is the timer's context, so a screen closed within the delay gets no call.
    QTimer::singleShot(gFocusDelayMs, this, [this] { moveFocus(BillItemsScreenState::Focus::WorkType); });
}

QCoro::Task<> BillItemsScreen::_showTypeList() {
    QPointer<BillItemsScreen> self(this);
    // Reads the types only when there are none and no request is running. During a running request
    // the sheet opens at once and is given the state; after a failed read it opens too.
    if (state_->workTypes.isEmpty() && !state_->isLoadingTypes) {
        co_await state_->fetchWorkTypes();
        if (!self) co_return;
    }
    const QVariant chosen = co_await showOverlay(new WorkTypeSheet(this, state_));
    if (!self || !chosen.isValid()) co_return;
    state_->chooseWorkType(chosen.toString());
    moveFocus(BillItemsScreenState::Focus::Quantity);
}

void BillItemsScreen::render() {
    BillItemsScreenState& s = *state_;
    // Has to come before the amount is synchronised below: the validation may fill it, and the
    // field would otherwise show the old value.
    const bool addEnabled = s.addEnabled();  // may fill an empty amount
    const bool hint = s.requiredHintShown();
    banner_->setOffline(s.isOffline());
    // Loading goes before an error, and the form appears only when there is neither.
    stack_->setCurrentIndex(s.isLoadingClothes ? 0 : s._hasError() ? 1 : 2);
    // Placed right after the page change, since it needs the form to be the current page.
    giveFirstFocus();
    errorText_->setText(s.errorText.value_or(QString()));
    static_cast<SelectionTile*>(clothTile_)->setValue(s.selectedCloth);
    static_cast<SelectionTile*>(workTypeTile_)->setValue(s.selectedWorkType);
    auto sync = [](QLineEdit* f, const QString& text) {
        // Leaving an equal text alone keeps the cursor and selection where they are while the user
        // types.
        if (f->text() == text) return;
        // Without the block, setText would raise textChanged, which goes back to the state,
        // recalculates and renders again from inside this render.
        const QSignalBlocker block(f);
        f->setText(text);
    };
    sync(quantity_, s.quantityText());
    sync(rate_, s.rateText());
    sync(amount_, s.amountText());
    quantityClear_->setVisible(!s.quantityText().trimmed().isEmpty());
    rateBusy_->setVisible(s.isFetchingRate);
    // Hidden during a lookup, when the busy mark stands in its place and the rate is about to be
    // replaced anyway.
    rateClear_->setVisible(!s.isFetchingRate && !s.rateText().trimmed().isEmpty());

    add_->setVisible(s.showContent);
    add_->setActive(addEnabled);
    add_->setBusy(s.isAdding);
    view_->setVisible(s.showContent);
    view_->setActive(s.viewBillEnabled());
    hint_->setVisible(hint);
}

// Makes the kind's own named screen without a parent and moves the route into it. The switch has
// no default, so a compiler can warn when a new kind is not handled; a value outside the
// enumeration gives null.
BillItemsScreen* makeBillItemsScreen(BillKind kind, BillRoute r) {
    switch (kind) {
        case BillKind::DryClean: return new DryCleanBillingDetailScreen(std::move(r));
        case BillKind::Press: return new PressBillingDetailScreen(std::move(r));
        case BillKind::Washing: return new WashingBillingDetailScreen(std::move(r));
        case BillKind::Other: return new OtherBillingDetailScreen(std::move(r));
    }
    return nullptr;
}

}  // namespace app
