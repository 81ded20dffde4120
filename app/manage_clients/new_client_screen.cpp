/*
 * Runs the form for adding a client: it collects the values, checks the WhatsApp number when its
 * field is left, and sends the record to the server. Widgets write into the state object through
 * its setters; the state announces a change with changed(), and the screen then redraws itself
 * from the state. The form page and Save become available only once the state and city lists have
 * loaded. A save first reads which client already has the number, then hands the write to
 * WriteGate with a way to look the client up again if the answer is lost. The coroutines can
 * outlive the screen, so they hold QPointers and test them after a wait before touching members
 * again.
 */
#include "manage_clients/new_client_screen.h"

#include <QComboBox>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "manage_clients/client_record.h"
#include "shell/detached_task.h"
#include "shell/json_text.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/safe_net.h"
#include "shell/state_cities.h"
#include "shell/theme.h"
#include "shell/write_check.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/dialog_wait.h"
#include "ui/drawn_symbols.h"
#include "ui/message_dialog.h"
#include "ui/offline_banner.h"
#include "ui/section_card.h"

namespace app {

namespace {

// initState() reads this when it starts its timer, so a test must change it before the screen is
// built; a later change does not move a timer already running.
int gHintDelayMs = 300;
// The flag is kept apart from the JSON so that a test can also force a failed load: flag set and
// no JSON gives no lists, while flag clear means the normal source.
bool gLocationOverridden = false;
std::optional<QByteArray> gLocationJson;

const QString kAddedSound = QStringLiteral("quenbys_dhwani/added.wav");

// One row ties a field to its label and to the object name its edit is given. Both texts go
// through QString::fromLatin1, so they must stay within Latin-1.
struct FieldInfo {
    ClientField field;
    const char* label;
    const char* objectName;
};

// The text fields in screen order, with their labels.
const FieldInfo kFieldInfos[] = {
    {ClientField::Name, "Enter Client Name", "ClientNameField"},
    {ClientField::CountryCode, "Enter Country Code e.g. 91", "CountryCodeField"},
    {ClientField::WhatsApp, "Enter WhatsApp Mobile No.", "WhatsAppField"},
    {ClientField::Mobile2, "Enter Mobile No. 2", "Mobile2Field"},
    {ClientField::Email, "Enter Email Id", "EmailField"},
    {ClientField::House, "Enter House No./Apt. No.", "HouseField"},
    {ClientField::Apt, "Enter Apartment Name", "AptField"},
    {ClientField::Building, "Enter Building No.", "BuildingField"},
    {ClientField::Nearby, "Enter Nearby", "NearbyField"},
    {ClientField::Street, "Enter Street Name", "StreetField"},
    {ClientField::Landmark, "Enter Landmark", "LandmarkField"},
    {ClientField::Area, "Enter Area", "AreaField"},
    {ClientField::Pin, "Enter PIN Code", "PinField"},
    {ClientField::Gst, "Enter GST No.", "GstField"},
    {ClientField::Dob, "Date of Birth", "DobField"},
    {ClientField::Anniversary, "Date of Anniversary", "AnniversaryField"},
};

// A field without a row falls back to the first row, so it would carry the label and object name
// of the name field. Every new ClientField used on the form therefore needs its own row above.
const FieldInfo& fieldInfo(ClientField f) {
    for (const FieldInfo& s : kFieldInfos)
        if (s.field == f) return s;
    return kFieldInfos[0];
}

// The icon words of this form's labels, first match first.
const QList<clientform::IconWord> kIconWords = {
    {"name", "☺"},     {"country code", "⚑"}, {"whatsapp", "✉︎"}, {"mobile", "✆"}, {"email", "✉"},
    {"house", "⌂"},    {"apt", "⌂"},          {"building", "▦"},  {"nearby", "➤"}, {"street", "⇆"},
    {"landmark", "⌖"}, {"area", "▤"},         {"pin", "⚲"},       {"gst", "₹"},
};

}  // namespace

// ---- state -------------------------------------------------------------------

NewClientScreenState::NewClientScreenState(QString userId, QString branchCode, QWidget* form)
    : QObject(form), form_(form), userId_(std::move(userId)), branchCode_(std::move(branchCode)) {
    // Written straight into the array, without changed(), because nothing can be connected to the
    // state yet. reset() restores the same starting value, so the two must be kept alike.
    texts_[int(ClientField::CountryCode)] = QStringLiteral("+91");
}

void NewClientScreenState::setHintDelayForTesting(int ms) { gHintDelayMs = ms; }

// Passing nullopt is not the same as clearing: the override stays on and each load fails, which
// brings up the failure panel, until clearLocationJsonForTesting() is called.
void NewClientScreenState::setLocationJsonForTesting(std::optional<QByteArray> json) {
    gLocationOverridden = true;
    gLocationJson = std::move(json);
}

void NewClientScreenState::clearLocationJsonForTesting() {
    gLocationOverridden = false;
    gLocationJson.reset();
}

// Both texts are trimmed first, so a name of only spaces counts as missing. The save button, the
// hint and saveClient() share this test and so agree on what is required.
bool NewClientScreenState::_requiredOk() const {
    return !text(ClientField::Name).trimmed().isEmpty() && !text(ClientField::WhatsApp).trimmed().isEmpty();
}

// A blank error text counts as no error, so render() would show the form and not an empty failure
// panel.
bool NewClientScreenState::_hasError() const { return error_ && !error_->trimmed().isEmpty(); }

// The click handler and the Enter handler of the save button both ask this before they start a
// save.
bool NewClientScreenState::saveEnabled() const {
    return _requiredOk() && !_hasError() && !saving_ && !loadingLocations_;
}

// Shows only once the form can be filled in. With the delay over, the lists loaded and a name but
// no number typed, the hint is visible; the first digit of the number hides it again.
bool NewClientScreenState::hintShown() const {
    return hintReady_ && !loadingLocations_ && !_hasError() && !saving_ && !_requiredOk();
}

// The same list is posted, turned into the gate's key and compared with the stored client after a
// lost answer, so a field added here takes part in all three. Texts are trimmed, and a state or
// city not chosen is sent as an empty string.
FormFields NewClientScreenState::clientRecord() const {
    auto t = [this](ClientField f) { return text(f).trimmed(); };
    return {
        {QStringLiteral("client_name"), t(ClientField::Name)},
        {QStringLiteral("country_code"), t(ClientField::CountryCode)},
        {QStringLiteral("whatsapp_no"), t(ClientField::WhatsApp)},
        {QStringLiteral("mobile_no"), t(ClientField::Mobile2)},
        {QStringLiteral("email"), t(ClientField::Email)},
        {QStringLiteral("gender"), gender_},
        {QStringLiteral("state"), state_.value_or(QString())},
        {QStringLiteral("city"), city_.value_or(QString())},
        {QStringLiteral("dob"), t(ClientField::Dob)},
        {QStringLiteral("anniversary"), t(ClientField::Anniversary)},
        {QStringLiteral("country"), country_},
        {QStringLiteral("area"), t(ClientField::Area)},
        {QStringLiteral("houseno"), t(ClientField::House)},
        {QStringLiteral("aptname"), t(ClientField::Apt)},
        {QStringLiteral("buildno"), t(ClientField::Building)},
        {QStringLiteral("nearby"), t(ClientField::Nearby)},
        {QStringLiteral("street"), t(ClientField::Street)},
        {QStringLiteral("landmark"), t(ClientField::Landmark)},
        {QStringLiteral("pin"), t(ClientField::Pin)},
        {QStringLiteral("gst_no"), t(ClientField::Gst)},
        {QStringLiteral("user_id"), userId_},
        {QStringLiteral("branch_code"), branchCode_},
    };
}

// Returning on an equal value ends the round trip in which render() writes a text into a field and
// the field reports it back here; without it, changed() could set off itself again.
void NewClientScreenState::setText(ClientField f, const QString& value) {
    if (texts_[int(f)] == value) return;
    texts_[int(f)] = value;
    emit changed();
}

// The equal test matters here too: the drop-down reports its current text whoever changed it,
// render() included.
void NewClientScreenState::setGender(const QString& value) {
    if (gender_ == value) return;
    gender_ = value;
    emit changed();
}

// The city belongs to the state chosen before, so it is dropped with it. Choosing the same state
// again also clears the city.
void NewClientScreenState::chooseState(const QString& value) {
    state_ = value;
    city_.reset();
    emit changed();
}

void NewClientScreenState::chooseCity(const QString& value) {
    city_ = value;
    emit changed();
}

// Title case is applied when the field is left, not while typing, so the text does not change
// under the cursor. The new text reaches the field through setText(), changed() and render().
void NewClientScreenState::nameLeft() {
    const QString formatted = clientform::toTitleCase(text(ClientField::Name));
    qDebug().noquote() << "Formatted name: " + formatted;
    setText(ClientField::Name, formatted);
}

// The zero timer puts the load off until control is back in the event loop, after the screen's
// constructor has finished. Both timers have the state as their context object, so neither fires
// once it is destroyed.
void NewClientScreenState::initState() {
    QTimer::singleShot(0, this, [this] { loadStateCities(); });
    QTimer::singleShot(gHintDelayMs, this, [this] {
        hintReady_ = true;
        emit changed();
    });
}

// Serves both the first load and the retry from the failure panel. The old error is cleared and
// the loading flag set before the first changed(), so the screen turns to the loading page. If the
// load fails, lists from an earlier load are left as they were.
void NewClientScreenState::loadStateCities() {
    error_.reset();
    loadingLocations_ = true;
    emit changed();
    std::optional<StateCities> lists;
    if (gLocationOverridden)
        lists = gLocationJson ? parseStateCities(*gLocationJson) : std::nullopt;
    else
        lists = app::loadStateCities();
    if (lists) {
        states_ = lists->states;
        cities_ = lists->cities;
    } else {
        // A non-blank error makes render() show the failure panel and keeps saveEnabled() false
        // until a retry succeeds.
        error_ = kLocationError;
    }
    loadingLocations_ = false;
    emit changed();
}

void NewClientScreenState::notify(const QString& message, NoticeKind kind) {
    if (form_) showCustomSnackBar(form_, message, kind);
}

void NewClientScreenState::_setOffline(bool value) {
    spell_.setOffline(value);
    emit changed();
}

// The spell takes in the failure and decides whether there is a notice to show. The screen is
// redrawn either way, and before the notice, so the offline strip is already up to date when it
// appears.
void NewClientScreenState::_handleNetworkError(const ApiResult& result) {
    const auto n = spell_.handle(result);
    emit changed();
    if (n) notify(n->message, n->kind);
}

// Asks the server only for a number that is not blank, differs from the last one answered, and
// when no other check is running. After 12345 has been answered, leaving the field with 12345
// again sends nothing, while 12346 is checked.
QCoro::Task<> NewClientScreenState::whatsAppLeft() {
    const QString number = text(ClientField::WhatsApp).trimmed();
    if (number.isEmpty() || number == lastCheckedMobile_ || checkingMobile_) co_return;
    QPointer<NewClientScreenState> self(this);
    checkingMobile_ = true;
    co_await checkMobileNo();
    // The state may have been destroyed during the wait, and then even clearing the flag would
    // write to freed memory.
    if (!self) co_return;
    checkingMobile_ = false;
}

// The number is copied before the wait, so the answer is recorded for the number that was asked
// about even if the field has been edited meanwhile.
QCoro::Task<> NewClientScreenState::checkMobileNo() {
    const QString number = text(ClientField::WhatsApp).trimmed();
    if (number.isEmpty()) co_return;
    QPointer<NewClientScreenState> self(this);
    FormFields fields;
    fields.append({QStringLiteral("mobileNo"), number});
    const ApiResult r = co_await ApiClient::instance().postRead(kCheckPath, fields, requestLimit);
    if (!self || !form_) co_return;
    if (!r.answered()) {
        // The number stays unchecked, so leaving the field again retries it.
        _handleNetworkError(r);
        co_return;
    }
    // Recorded as soon as the server has answered, before the body is read, so an answer that
    // cannot be parsed is not asked for again by merely leaving the field.
    lastCheckedMobile_ = number;
    _setOffline(false);
    const std::optional<RawJson> answer = RawJson::parse(r.body);
    if (!answer) {
        _handleNetworkError(SafeNet::unexpectedAnswer());  // "Something went wrong."
        co_return;
    }
    const QString message = answer->value(u"message").text();
    if (message.trimmed().isEmpty()) co_return;  // missing, null or blank: nothing to say
    // The state opens no dialog itself; the screen connects this signal to showMobileNotice().
    emit mobileNotice(SafeNet::sanitizeServerMessage(message));
}

// There are three ends to a save: the outcome was found by looking the client up, no answer came,
// or the server answered. Only the two successes empty the form; after a refusal or failure the
// typed values stay for another try.
QCoro::Task<> NewClientScreenState::saveClient() {
    if (saving_) co_return;
    error_.reset();
    if (!_requiredOk()) {
        notify(QStringLiteral("Client name and WhatsApp number are required."), NoticeKind::help);
        emit changed();
        co_return;
    }
    // Set before the first wait, so a second press during the look-up or the send returns at the
    // top of this method.
    saving_ = true;
    emit changed();
    QPointer<NewClientScreenState> self(this);
    // Taken once, before the waits: edits made in the form meanwhile change neither what is sent
    // nor what a later look compares with.
    const FormFields record = clientRecord();
    // The client may be stored when the answer is lost: the shop's client of this number says whether it
    // is, a client that was not there before the send (a number already taken is refused) and holds
    // every value this save sent; another copy of the program may have added one with other details.
    // That is read first, quietly; when it cannot be read, the save is not sent. Save stays busy while
    // a lost save is checked; a write to this client pressed here or on another screen waits for it.
    const QString whatsApp = text(ClientField::WhatsApp).trimmed();
    // No value means the number could not be looked up; a value with an empty code means it has no
    // client yet. Only with a value is the write given a look.
    const std::optional<ClientSeen> before = co_await clientOfNumber(whatsApp, branchCode_, requestLimit);
    if (!self || !form_) co_return;
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notify(n.message, n.kind); };
    WriteGate::Write write;
    // The target is built from branch and number alone and the key from the whole record. Two
    // saves for one number with different addresses thus share a target but are built from
    // different key data.
    write.target = WriteGate::targetOf(QStringLiteral("client"), {branchCode_, whatsApp});
    write.description = QStringLiteral("the new client");
    write.key = WriteGate::keyOf(record);
    write.limit = requestLimit;
    if (before) {
        // Captures copies and not the state, so the look can still run after the screen has
        // closed. The code is the one read before the send, and is empty when the number had no
        // client.
        write.look = [record, branch = branchCode_, code = before->code, limit = requestLimit] {
            return clientSeen(record, branch, code, limit);
        };
    }
    write.send = [record, limit = requestLimit] { return ApiClient::instance().postForm(kSavePath, record, limit); };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self || !form_) co_return;
    const ApiResult& r = sent.result;
    if (sent.found) {
        const WriteFound found = *sent.found;
        // Anything but Unknown rests on a look-up that the server answered, so the offline state
        // ends.
        if (found != WriteFound::Unknown) _setOffline(false);
        // `earlier`: a write to this client with other values, sent before, was found and this
        // one was not sent; the form keeps what was typed. Unknown (no answer, or another client
        // of the number found: the gate said which) keeps the form too, Save free again.
        if (found == WriteFound::Saved && !sent.earlier) {
            notify(QStringLiteral("Client added successfully!"), NoticeKind::success);
            // The sound runs on its own here and the form is emptied at once; in the answered
            // branch below, the form is emptied only after the sound.
            startDetached(Sounds::play(kAddedSound));
            reset();
        }
    } else if (!r.answered()) {
        _handleNetworkError(r);
    } else {
        _setOffline(false);
        // The status is tested before the body, so a success flag inside an error page cannot
        // count as a saved client.
        if (r.status != 200) {
            notify(QStringLiteral("Server error. Please try again."), NoticeKind::failure);
        } else if (const std::optional<RawJson> answer = RawJson::parse(r.body); !answer) {
            notify(QStringLiteral("Unexpected response from the server."), NoticeKind::warning);
        } else {
            const QString message = answer->value(u"message").text();
            // The flag in the answer decides the outcome; the message only supplies the wording of
            // the notice.
            if (SafeNet::statusOrSuccessFlag(*answer)) {
                notify(SafeNet::successText(message, QStringLiteral("Client added successfully!")), NoticeKind::success);
                // The sound never decides the outcome: the client is saved either way.
                const bool played = co_await Sounds::play(kAddedSound);
                if (!self) co_return;
                if (!played) qDebug().noquote() << "Added sound not played";
                // The state may have outlived its form during the sound, hence a second test after
                // the one on self. Save has stayed busy all this time, because saving_ is cleared
                // only at the end.
                if (form_) reset();
            } else {
                // A refusal in a 200 answer: the form keeps its values.
                notify(SafeNet::sanitizeServerMessage(message), NoticeKind::failure);
            }
        }
    }
    // Reading this member is allowed because each path that gets here has tested self since its
    // last wait.
    if (!form_) co_return;
    saving_ = false;
    emit changed();
}

// Gives three different answers: no value when the client could not be read, an empty ClientSeen
// when the server reports no client, and otherwise the client's code with its record. Callers
// depend on the first two staying apart.
QCoro::Task<std::optional<NewClientScreenState::ClientSeen>> NewClientScreenState::clientOfNumber(
    QString whatsApp, QString branch, std::chrono::milliseconds limit) {
    const FormFields fields{{QStringLiteral("whatsapp_no"), whatsApp}, {QStringLiteral("branch_code"), branch}};
    const std::optional<RawJson> answer = co_await ApiClient::instance().readObject(kFetchPath, fields, limit);
    if (!answer) co_return std::nullopt;
    if (!SafeNet::statusOrSuccessFlag(*answer)) co_return ClientSeen{};  // "Client not found"
    const RawJson client = answer->value(u"client_data");
    // A success flag without a client object counts as unreadable and not as a free number, so
    // saveClient() does not take the number for unused.
    if (!client.isObject()) co_return std::nullopt;
    co_return ClientSeen{client.value(u"c_code").text().trimmed(), client};
}

// Decides what became of a save whose answer was lost. Suppose the number had no client before: if
// there is still none, the result is false; a client 57 holding the sent values gives true; a
// client 57 with other values is unclear. Had 57 been there before the send, the result would be
// false.
QCoro::Task<WriteCheck::Seen> NewClientScreenState::clientSeen(FormFields sent, QString branch, QString codeBefore,
                                                               std::chrono::milliseconds limit) {
    // The number comes from the record that was sent and not from the form, which may hold another
    // one by now or be gone.
    QString whatsApp;
    for (const auto& [key, value] : sent)
        if (key == QLatin1String("whatsapp_no")) whatsApp = value;
    const std::optional<ClientSeen> seen = co_await clientOfNumber(whatsApp, branch, limit);
    if (!seen) co_return WriteCheck::Seen(std::nullopt);
    // Must come before the comparison of values: a client that was there before the send may hold
    // the same details and would otherwise be taken for this save.
    if (seen->code.isEmpty() || seen->code == codeBefore) co_return WriteCheck::Seen(false);
    if (clientrecord::holds(seen->record, sent)) co_return WriteCheck::Seen(true);
    co_return WriteCheck::Seen::unclear(kOtherClientText);
}

// The loaded state and city lists stay, so the emptied form is usable at once. changed() goes out
// before resetDone(), so the fields are already cleared when the focus moves to the name. The
// saving flag is left for the caller to clear.
void NewClientScreenState::reset() {
    for (QString& t : texts_) t.clear();
    texts_[int(ClientField::CountryCode)] = QStringLiteral("+91");
    gender_ = QStringLiteral("Male");
    country_ = QStringLiteral("Bharat");
    state_.reset();
    city_.reset();
    emit changed();
    emit resetDone();
}

// ---- screen ------------------------------------------------------------------

NewClientScreen::NewClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("NewClientScreen"));
    // The screen is both the state's parent and its form, so Qt deletes the state along with the
    // screen.
    auto* st = new NewClientScreenState(std::move(userId), std::move(branchCode), this);
    state_ = st;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    OfflineBanner::Look strip = OfflineBanner::Look::fixed();
    strip.textName = QStringLiteral("OfflineStrip");
    offlineStrip_ = new OfflineBanner(this, strip);
    root->addWidget(offlineStrip_);

    // render() picks the page by number, so the three pages must be added in this order.
    body_ = new QStackedWidget(this);
    // 0: loading.
    body_->addWidget(busyView(body_, 160, QStringLiteral("LocationSpinner")));
    // 1: the failure panel.
    body_->addWidget(clientform::errorPanel(body_, &errorText_, [this] {
        if (state_) state_->loadStateCities();
    }));
    errorText_->setObjectName(QStringLiteral("LocationError"));
    // 2: the form.
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("FormColumn"));
    column->setStyleSheet(theme::css("#FormColumn{background:@formBack;}"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);

    auto* intro = new QLabel(QStringLiteral("Add a new client. Client Name and WhatsApp number are required."), column);
    intro->setWordWrap(true);
    col->addWidget(section(QStringLiteral("➕"), QString(), {intro}));

    const auto label = [](ClientField f) { return QString::fromLatin1(fieldInfo(f).label); };
    QWidget* name = _buildTextField(label(ClientField::Name), ClientField::Name, column);
    QWidget* genderBox = nullptr;
    gender_ = clientform::dropdown(QStringLiteral("Select Gender"),
                                   {QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")},
                                   QStringLiteral("GenderBox"), column, &genderBox);
    // This fires for the user's choice and also when render() sets the box; setGender() ignores
    // the second case because the value is equal.
    connect(gender_, &QComboBox::currentTextChanged, this, [this](const QString& g) {
        if (state_) state_->setGender(g);
    });
    QWidget* dob = _buildDateField(label(ClientField::Dob), ClientField::Dob, column);
    QWidget* ann = _buildDateField(label(ClientField::Anniversary), ClientField::Anniversary, column);
    QWidget* tips1 = clientform::tipsBox(QStringLiteral("Tips:"),
                                         {QStringLiteral("Name is saved in Title Case automatically"),
                                          QStringLiteral("DOB/Anniversary are optional")},
                                         column);
    col->addWidget(section(QStringLiteral("🪪"), QStringLiteral("Basic Information"), {name, genderBox, dob, ann, tips1}));

    QList<QWidget*> contact;
    for (ClientField f : {ClientField::CountryCode, ClientField::WhatsApp, ClientField::Mobile2, ClientField::Email})
        contact << _buildTextField(label(f), f, column);
    contact << clientform::tipsBox(QStringLiteral("Contact tips:"),
                                   {QStringLiteral("WhatsApp number is required"),
                                    QStringLiteral("When you leave WhatsApp field, we check for duplicates")},
                                   column);
    col->addWidget(section(QStringLiteral("✆"), QStringLiteral("Contact"), contact));

    stateButton_ = clientform::locationButton(QStringLiteral("StateButton"), column);
    cityButton_ = clientform::locationButton(QStringLiteral("CityButton"), column);
    connect(stateButton_, &QPushButton::clicked, this, [this] {
        if (!state_ || state_->states().isEmpty()) return;
        // The callback runs after the dialog closes, so it holds a guarded pointer to the state
        // and not the screen's this.
        QPointer<NewClientScreenState> st = state_;
        startDetached(_showSelectionDialog(state_->states(), state_->state(), [st](const QString& s) {
            if (st) st->chooseState(s);
        }));
    });
    connect(cityButton_, &QPushButton::clicked, this, [this] {
        // A city can be chosen only under a chosen state that has cities in the lists, the same
        // condition by which render() enables the button.
        if (!state_ || !state_->state() || !state_->hasCities(*state_->state())) return;
        QPointer<NewClientScreenState> st = state_;
        startDetached(_showSelectionDialog(state_->citiesOf(*state_->state()), state_->city(), [st](const QString& c) {
            if (st) st->chooseCity(c);
        }));
    });
    col->addWidget(section(QStringLiteral("🗺"), QStringLiteral("Location"), {stateButton_, cityButton_}));

    QList<QWidget*> address;
    for (ClientField f : {ClientField::House, ClientField::Apt, ClientField::Building, ClientField::Nearby,
                          ClientField::Street, ClientField::Landmark, ClientField::Area, ClientField::Pin})
        address << _buildTextField(label(f), f, column);
    col->addWidget(section(QStringLiteral("⌂"), QStringLiteral("Address"), address));
    QWidget* gst = _buildTextField(label(ClientField::Gst), ClientField::Gst, column);
    col->addWidget(section(QStringLiteral("🧾"), QStringLiteral("Tax Details"), {gst}));
    col->addStretch();
    scroll->setWidget(column);
    body_->addWidget(scroll);
    root->addWidget(body_, 1);

    // Fixed below: the required hint, Save and the advert.
    auto* bottom = new QWidget(this);
    auto* bottomCol = new QVBoxLayout(bottom);
    bottomCol->setContentsMargins(16, 6, 16, 6);
    hint_ = new QLabel(QStringLiteral("Required fields missing"), bottom);
    hint_->setObjectName(QStringLiteral("RequiredHint"));
    hint_->setStyleSheet(theme::css("background:@orangeFill;color:@warning;border-radius:8px;padding:6px 6px 6px 30px;"));
    {
        // The hint's "i", drawn: the fonts of a plain desktop lack the circled letter.
        auto* info = new QLabel(hint_);
        info->setObjectName(QStringLiteral("RequiredHintIcon"));
        info->setPixmap(symbols::pixmap(symbols::kInfo, theme::kWarning, 16));
        info->setStyleSheet(QStringLiteral("background:transparent;padding:0;"));
        // No layout places the icon. It spans 8 to 24 pixels from the left, inside the 30 pixels
        // of left padding in the hint's style, so the text starts 6 pixels after it. Changing the
        // padding or the icon size means changing the other too.
        info->setGeometry(8, 7, 16, 16);
    }
    hint_->hide();
    bottomCol->addWidget(hint_);
    save_ = new QPushButton(QStringLiteral("Save"), bottom);
    save_->setObjectName(QStringLiteral("SaveButton"));
    save_->setMinimumHeight(46);
    save_->setStyleSheet(theme::css(
        "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);color:white;"
        "border-radius:23px;font-weight:600;}"
        "QPushButton:disabled{background:rgba(158,158,158,140);color:white;}"));
    // Lets eventFilter() start a save on Enter when the button has the focus, which is where Enter
    // in the GST field leads.
    save_->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (state_ && state_->saveEnabled()) startDetached(state_->saveClient());
    });
    bottomCol->addWidget(save_);
    // The comparison is exact and case-sensitive; for any other login type no advert is created.
    if (loginType == QLatin1String("Standard")) bottomCol->addWidget(new QuenbysBannerAd(bottom));
    root->addWidget(bottom);

    // Enter moves on through the form; Enter in the GST field goes to Save.
    QList<QLineEdit*> chain;
    // Holds 14 of the 16 fields: the two dates are passed over, as they are filled from a date
    // dialog. The chain has to be built after the fields, since field() returns what the build
    // methods stored.
    for (ClientField f : {ClientField::Name, ClientField::CountryCode, ClientField::WhatsApp, ClientField::Mobile2,
                          ClientField::Email, ClientField::House, ClientField::Apt, ClientField::Building,
                          ClientField::Nearby, ClientField::Street, ClientField::Landmark, ClientField::Area,
                          ClientField::Pin, ClientField::Gst})
        chain << field(f);
    clientform::enterChain(chain, [this] { save_->setFocus(Qt::OtherFocusReason); });

    connect(st, &NewClientScreenState::changed, this, &NewClientScreen::render);
    connect(st, &NewClientScreenState::mobileNotice, this, [this](const QString& m) { startDetached(showMobileNotice(m)); });
    connect(st, &NewClientScreenState::resetDone, this, [this] { field(ClientField::Name)->setFocus(Qt::OtherFocusReason); });
    // Draws the starting state once by hand, as no changed() has been sent so far. It must stay
    // below the creation of the widgets, because render() uses them without testing for null.
    render();
    st->initState();
}

QWidget* NewClientScreen::section(const QString& icon, const QString& title, const QList<QWidget*>& content) {
    return sectionCard(SectionCardLook::plain(QStringLiteral("SectionCard"), theme::kPrimary, theme::kPrimary.name()), title,
                       icon, content, this);
}

// The field decides which characters, length and keyboard hints apply. The finished edit is tied
// to the state through textChanged and stored for render(), eventFilter() and the Enter chain.
QWidget* NewClientScreen::_buildTextField(const QString& label, ClientField f, QWidget* parent) {
    clientform::TextFieldSpec spec{label, QString::fromLatin1(fieldInfo(f).objectName),
                                   clientform::iconForLabel(label, kIconWords)};
    switch (f) {
        case ClientField::CountryCode:
            // The plus sign has to be allowed because the field starts as +91; the two mobile
            // numbers take digits only.
            spec.allowed = QStringLiteral("[0-9+ ]");
            spec.hints = Qt::ImhDialableCharactersOnly;
            break;
        case ClientField::WhatsApp:
        case ClientField::Mobile2:
            spec.allowed = QStringLiteral("[0-9]");
            spec.hints = Qt::ImhDialableCharactersOnly;
            break;
        case ClientField::Pin:
            spec.allowed = QStringLiteral("[0-9]");
            spec.maxLength = 6;
            spec.hints = Qt::ImhDigitsOnly;
            break;
        case ClientField::Email: spec.hints = Qt::ImhEmailCharactersOnly; break;
        default: break;
    }
    const clientform::TextField built = clientform::textField(spec, clientform::FieldLook::client(), parent);
    QLineEdit* edit = built.edit;
    // Only these two fields do something when they are left: the name is put in title case and the
    // number is checked.
    if (f == ClientField::Name || f == ClientField::WhatsApp) edit->installEventFilter(this);
    // The field's text, not the signal's: the typing filter may have replaced it meanwhile.
    connect(edit, &QLineEdit::textChanged, this, [this, f, edit] {
        if (state_) state_->setText(f, edit->text());
    });
    // The slot is the enum's value, and render() turns the index back into a ClientField, so the
    // enum must run from 0 without gaps up to kClientFieldCount.
    fields_[int(f)] = built;
    return built.box;
}

// Has no textChanged connection: a date enters the state only through _selectDate(), and render()
// then writes it into the field.
QWidget* NewClientScreen::_buildDateField(const QString& label, ClientField f, QWidget* parent) {
    fields_[int(f)] = clientform::dateField(label, QString::fromLatin1(fieldInfo(f).objectName),
                                            clientform::FieldLook::client(), parent, [this, f] { startDetached(_selectDate(f)); });
    return fields_[int(f)].box;
}

// Focus events are only observed and passed on, so the fields still handle them as usual. Qt also
// sends FocusOut when the window loses activation; whatsAppLeft() then skips a number that has
// already been answered.
bool NewClientScreen::eventFilter(QObject* obj, QEvent* ev) {
    if (state_) {
        if (ev->type() == QEvent::FocusOut) {
            if (obj == field(ClientField::Name)) {
                state_->nameLeft();
            } else if (obj == field(ClientField::WhatsApp)) {
                startDetached(state_->whatsAppLeft());
            }
        } else if (ev->type() == QEvent::KeyPress && obj == save_) {
            const int key = static_cast<QKeyEvent*>(ev)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (state_->saveEnabled()) startDetached(state_->saveClient());
                // Consumed even when saving is not allowed at the moment, so the key press goes no
                // further than the button.
                return true;
            }
        }
    }
    return QWidget::eventFilter(obj, ev);
}

// Redraws the whole screen from the state and keeps nothing of its own, so it can run after any
// change and as often as needed.
void NewClientScreen::render() {
    NewClientScreenState* st = state_;
    if (!st) return;
    // Loading outranks an error: a running load shows page 0, a failed one page 1, and otherwise
    // the form is page 2.
    body_->setCurrentIndex(st->loadingLocations() ? 0 : st->_hasError() ? 1 : 2);
    errorText_->setText(st->error().value_or(QString()));
    offlineStrip_->setOffline(st->offline());
    hint_->setVisible(st->hintShown());
    save_->setText(st->saving() ? BusyAction::kBusyText : QStringLiteral("Save"));
    BusyAction::show(save_, st->saving(), st->saveEnabled(), QString());
    for (int i = 0; i < kClientFieldCount; ++i) {
        clientform::showText(fields_[i].edit, st->text(ClientField(i)));
        clientform::showClear(fields_[i]);
    }
    clientform::showDropdownValue(gender_, st->gender());
    clientform::showLocation(stateButton_, st->state().value_or(QStringLiteral("Select State")), !st->states().isEmpty());
    const std::optional<QString> chosen = st->state();
    // With no state chosen, or with one that has no cities in the lists, the city button is shown
    // as not available, matching the test in its click handler.
    clientform::showLocation(cityButton_, st->city().value_or(QStringLiteral("Select City")),
                             chosen && !chosen->isEmpty() && st->hasCities(*chosen));
}

// The message is taken by value because the coroutine goes on after the caller's string is gone.
// The dialog is a child of the screen and may be destroyed with it, hence a guarded pointer for
// each.
QCoro::Task<> NewClientScreen::showMobileNotice(QString message) {
    QPointer<NewClientScreen> self(this);
    QPointer<MessageDialog> dialog = new MessageDialog(QStringLiteral("Notice"), message, true, this);
    dialog->setObjectName(QStringLiteral("NoticeDialog"));
    dialog->open();
    co_await untilClosed(dialog);
    // Deletion is only queued here and happens back in the event loop, so result() can still be
    // read below.
    if (dialog) dialog->deleteLater();
    if (!self) co_return;
    if (dialog && dialog->result() == QDialog::Accepted) field(ClientField::WhatsApp)->setFocus(Qt::OtherFocusReason);
}

// A cancelled dialog gives no value and leaves the date as it was. The chosen day goes into the
// state and not the field, so it shows through changed() like any other value.
QCoro::Task<> NewClientScreen::_selectDate(ClientField f) {
    QPointer<NewClientScreen> self(this);
    const std::optional<QString> day = co_await clientform::selectDate(this, field(f)->text());
    if (self && state_ && day) state_->setText(f, *day);
}

// The list, the current value and the callback are taken by value, since they must outlast the
// wait for the dialog. The callback runs only if something was chosen and the screen still exists.
QCoro::Task<> NewClientScreen::_showSelectionDialog(QStringList items, std::optional<QString> current,
                                                    std::function<void(const QString&)> onSelected) {
    QPointer<NewClientScreen> self(this);
    const clientform::SelectionLook look{.current = current.value_or(QString())};
    const std::optional<QString> chosen = co_await clientform::showSelectionDialog(this, items, look);
    if (self && chosen) onSelected(*chosen);
}

}  // namespace app
