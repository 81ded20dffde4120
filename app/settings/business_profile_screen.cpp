/*
 * Builds the shop profile form on top of SettingsFormFrame and supplies that frame with what to
 * fetch, how to fill the form, when it may be saved and what to send. The constructor builds the
 * cards, reads the state and city list and only then calls start(). An answer that succeeds goes
 * through fill() into the text fields, state_, city_ and the logo address. saveFields() later
 * gathers the same values again. State and city live outside fields_, and showLocation() has to
 * follow a change to them, because nothing else updates their two buttons.
 */
#include "settings/business_profile_screen.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/picture_upload.h"
#include "settings/profile_kit.h"
#include "settings/settings_kit.h"
#include "shell/detached_task.h"
#include "shell/json_as_text.h"
#include "ui/client_form.h"

namespace app {

namespace {

// Empty unless a test sets it, and an empty function makes the constructor use loadStateCities().
// It is read once per screen, so a test must set it before building one.
std::function<std::optional<StateCities>()> gSource;

const QColor kBlue = QColor::fromRgba(settings_look::kBrandBlue);

// The symbol of a field: the first fragment its lower-case label holds.
QString iconForLabel(const QString& label) {
    // The order matters because the search stops at the first hit: "Area Code" holds both "area
    // code" and "area", so the longer fragment has to come first or the field would get the map
    // symbol.
    static const QList<QPair<QString, QString>> icons{
        {QStringLiteral("shop name"), QStringLiteral("🏪")}, {QStringLiteral("mobile"), QStringLiteral("📱")},
        {QStringLiteral("area code"), QStringLiteral("⌗")},  {QStringLiteral("landline"), QStringLiteral("☎")},
        {QStringLiteral("shop no"), QStringLiteral("⌂")},    {QStringLiteral("house"), QStringLiteral("⌂")},
        {QStringLiteral("apartment"), QStringLiteral("🏢")}, {QStringLiteral("building"), QStringLiteral("🏬")},
        {QStringLiteral("nearby"), QStringLiteral("➤")},     {QStringLiteral("street"), QStringLiteral("🪧")},
        {QStringLiteral("landmark"), QStringLiteral("📍")},  {QStringLiteral("area"), QStringLiteral("🗺")},
        {QStringLiteral("pin"), QStringLiteral("📌")},
    };
    const QString l = label.toLower();
    for (const auto& [fragment, icon] : icons)
        if (l.contains(fragment)) return icon;
    return QStringLiteral("✎");
}

// The card is returned without being placed; the caller adds its rows and then puts it into
// fieldsLayout().
QFrame* card(QWidget* parent, const QString& title, const QString& symbol) {
    QFrame* c = settingsCard(parent);
    c->layout()->addWidget(sectionTitle(title, symbol, c));
    return c;
}

}  // namespace

void BusinessProfileScreen::setStateCitiesSourceForTesting(std::function<std::optional<StateCities>()> source) {
    gSource = std::move(source);
}

// Fifteen keys, of which thirteen have a text field; `user_state` and `user_city` are held in
// state_ and city_ instead. A key added here also needs an addField() call or its own branch in
// saveFields(), which otherwise dereferences the nullptr field() returns.
const QStringList& BusinessProfileScreen::fieldKeys() {
    static const QStringList keys{
        QStringLiteral("user_shopNm"),  QStringLiteral("user_mbno2"),    QStringLiteral("user_mbno3"),
        QStringLiteral("user_area_code"), QStringLiteral("user_lanline_no"), QStringLiteral("user_state"),
        QStringLiteral("user_city"),    QStringLiteral("user_shpNo"),    QStringLiteral("user_aptNam"),
        QStringLiteral("user_buildNo"), QStringLiteral("user_nearby"),   QStringLiteral("user_stretNam"),
        QStringLiteral("user_landmrk"), QStringLiteral("user_area"),     QStringLiteral("user_pin_code")};
    return keys;
}

BusinessProfileScreen::BusinessProfileScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : SettingsFormFrame(std::move(branchCode), std::move(loginType), parent), userId_(std::move(userId)) {
    setObjectName(QStringLiteral("BusinessProfileScreen"));
    Slots s{settings_api::kFetchBusinessProfile,
            settings_api::kUpdateBusinessProfile,
            QStringLiteral("🏪"),
            QStringLiteral("Update your business/shop details."),
            QString(),
            QString(),
            {}};
    s.saveLabel = QStringLiteral("UPDATE BUSINESS");
    s.saveCoversForm = true;
    s.saveBadStatusText = QStringLiteral("Server is not responding. Try again.");
    s.requiredHint = false;
    s.record = QStringLiteral("businessprofile");
    // fieldsLayout() is used from the next statement on, so the frame has to be built first.
    build(s);

    QWidget* form = fieldsLayout()->parentWidget();
    QFrame* info = card(form, QStringLiteral("Shop Information"), QStringLiteral("🏪"));
    // The shop name must stay the first field added, as requiredOk() looks at the front of fields_
    // and not at a key.
    addField(info, QStringLiteral("user_shopNm"), QStringLiteral("Shop Name"), true);
    fieldsLayout()->addWidget(info);

    QFrame* logoCard = settingsCard(form);
    // branchCode() is qualified because the constructor's parameter of the same name hides it, and
    // that parameter was already moved into the base. fetchFields() runs this class's own override
    // here, with userId_ already set.
    logo_ = new PictureUploadBlock(PictureUploadSpec::shopLogo(), fetchFields(), SettingsFormFrame::branchCode(), logoCard);
    logoCard->layout()->addWidget(logo_);
    logo_->followName(field(QStringLiteral("user_shopNm")));
    connect(logo_->state(), &PictureUploadState::requestFailed, this, &BusinessProfileScreen::reportRequestFailure);
    connect(logo_->state(), &PictureUploadState::answered, this, &BusinessProfileScreen::reportAnswered);
    // Connected before start(), so that the address fill() emits for the first profile reaches the
    // logo block.
    connect(this, &BusinessProfileScreen::logoAddressChanged, logo_->state(), &PictureUploadState::setAddress);
    fieldsLayout()->addWidget(logoCard);

    QFrame* contact = card(form, QStringLiteral("Contact (Shop)"), QStringLiteral("☎"));
    addField(contact, QStringLiteral("user_mbno2"), QStringLiteral("Mobile No.2"), false)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addField(contact, QStringLiteral("user_mbno3"), QStringLiteral("Mobile No.3"), false)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addField(contact, QStringLiteral("user_area_code"), QStringLiteral("Area Code"), false)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(contact, QStringLiteral("user_lanline_no"), QStringLiteral("Landline No."), false)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    fieldsLayout()->addWidget(contact);

    QFrame* location = card(form, QStringLiteral("Location"), QStringLiteral("🗺"));
    stateButton_ = new SettingsSaveButton(QStringLiteral("Select State"), location);
    stateButton_->setObjectName(QStringLiteral("StateButton"));
    cityButton_ = new SettingsSaveButton(QStringLiteral("Select City"), location);
    cityButton_->setObjectName(QStringLiteral("CityButton"));
    location->layout()->addWidget(stateButton_);
    location->layout()->addWidget(cityButton_);
    connect(stateButton_, &QPushButton::clicked, this, [this] { startDetached(pickState()); });
    connect(cityButton_, &QPushButton::clicked, this, [this] { startDetached(pickCity()); });
    fieldsLayout()->addWidget(location);

    QFrame* address = card(form, QStringLiteral("Address"), QStringLiteral("⌂"));
    addField(address, QStringLiteral("user_shpNo"), QStringLiteral("Shop No./House No."), false);
    addField(address, QStringLiteral("user_aptNam"), QStringLiteral("Apartment Name"), true);
    addField(address, QStringLiteral("user_buildNo"), QStringLiteral("Building No. and Floor"), true);
    addField(address, QStringLiteral("user_nearby"), QStringLiteral("Nearby"), true);
    addField(address, QStringLiteral("user_stretNam"), QStringLiteral("Street Name"), true);
    addField(address, QStringLiteral("user_landmrk"), QStringLiteral("Landmark"), true);
    addField(address, QStringLiteral("user_area"), QStringLiteral("Area"), true);
    addField(address, QStringLiteral("user_pin_code"), QStringLiteral("PIN Code"), false)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    fieldsLayout()->addWidget(address);

    // The packaged list is read before the profile, so that a fetched city can be tested
    // against its state; an unreadable list leaves the location buttons grey.
    if (std::optional<StateCities> lists = gSource ? gSource() : loadStateCities()) lists_ = std::move(*lists);
    // Run once before any profile arrives, so the buttons already show their placeholder texts and
    // the right enabled state while the fetch is under way.
    showLocation();
    // The last field hands Tab on to the save button.
    QWidget::setTabOrder(fields_.back().second, saveButton());
    // Comes last because an answer ends in fill(), which relies on the fields, both location
    // buttons and the logo connection made above.
    start();
}

// The order of calls becomes the order of fields_, and two places depend on it: the front is the
// required shop name, and the back hands Tab to the save button. Each edit triggers refresh().
QLineEdit* BusinessProfileScreen::addField(QWidget* c, const QString& key, const QString& label, bool titleCase) {
    const LabelledField f = labelledField(label, iconForLabel(label), kBlue, c);
    c->layout()->addWidget(f.shell);
    connect(f.edit, &QLineEdit::textChanged, this, &BusinessProfileScreen::refresh);
    if (titleCase) rewriteToTitleCase(f.edit);
    fields_.append({key, f.edit});
    return f.edit;
}

// Gives nullptr for a key without a text field, which includes `user_state` and `user_city`.
QLineEdit* BusinessProfileScreen::field(const QString& key) const {
    for (const auto& [k, edit] : fields_)
        if (k == key) return edit;
    return nullptr;
}

bool BusinessProfileScreen::stateButtonActive() const { return !lists_.isEmpty(); }

// state_ is tested first because it is dereferenced next. A stored state that the list does not
// hold, by exact spelling, leaves the city button grey until a listed state is picked.
bool BusinessProfileScreen::cityButtonActive() const { return state_ && lists_.cities.contains(*state_); }

// A button's text and its enabled state are independent: a stored city is still shown when its
// state is not in the list and the button cannot be pressed.
void BusinessProfileScreen::showLocation() {
    stateButton_->setText(state_.value_or(QStringLiteral("Select State")));
    cityButton_->setText(city_.value_or(QStringLiteral("Select City")));
    stateButton_->setEnabled(stateButtonActive());
    cityButton_->setEnabled(cityButtonActive());
}

QCoro::Task<> BusinessProfileScreen::pickState() {
    if (!stateButtonActive()) co_return;
    QPointer<BusinessProfileScreen> self(this);
    const clientform::SelectionLook look{.current = state_.value_or(QString())};
    const std::optional<QString> chosen = co_await clientform::showSelectionDialog(this, lists_.states, look);
    // The screen may have been destroyed while the dialog was open, so `self` is tested before any
    // member is touched. No choice leaves both state and city as they were.
    if (!self || !chosen) co_return;
    state_ = *chosen;
    city_.reset();  // also when the same state is chosen again
    showLocation();
}

// cityButtonActive() guarantees that state_ is set and listed, so `*state_` below is valid and its
// cities are found.
QCoro::Task<> BusinessProfileScreen::pickCity() {
    if (!cityButtonActive()) co_return;
    QPointer<BusinessProfileScreen> self(this);
    const clientform::SelectionLook look{.current = city_.value_or(QString())};
    const std::optional<QString> chosen =
        co_await clientform::showSelectionDialog(this, lists_.cities.value(*state_), look);
    if (!self || !chosen) co_return;
    city_ = *chosen;
    showLocation();
}

// Shared by the profile request, the logo block and the start of every save, so a pair added here
// is sent by all three.
FormFields BusinessProfileScreen::fetchFields() const {
    FormFields f;
    f.append({QStringLiteral("userid"), userId_});
    f.append({QStringLiteral("branch_code"), branchCode()});
    return f;
}

// Returns false before changing anything when the answer did not succeed, so the form keeps what
// it held.
bool BusinessProfileScreen::fill(const SettingsAnswer& answer) {
    if (!answer.succeeded(settings_api::kFetchBusinessProfile)) return false;
    // If `shop_details` is absent or not an object, toObject() gives an empty one, and the values
    // held so far are then replaced from undefined entries.
    const QJsonObject details = answer.object->value(QStringLiteral("shop_details")).toObject();
    for (const auto& [key, edit] : fields_) edit->setText(jsonAsText(details.value(key)));
    // Blank text counts as not chosen, while other text is kept untrimmed, so a stored name goes
    // back to the server exactly as it came.
    const auto chosen = [&](const QString& key) -> std::optional<QString> {
        const QString v = jsonAsText(details.value(key));
        return v.trimmed().isEmpty() ? std::nullopt : std::optional(v);
    };
    // A stored city the packaged list lacks is kept (it is the shop's real city); only a
    // choice of state or city replaces it.
    state_ = chosen(QStringLiteral("user_state"));
    city_ = chosen(QStringLiteral("user_city"));
    const QString logo = jsonAsText(details.value(QStringLiteral("user_shop_logo_url")));
    // The time in milliseconds makes the address differ between loads, so a picture cached under
    // an earlier address is not taken for the current one. "logo.png" read at 5000 ms becomes
    // "logo.png?t=5000"; an empty address stays empty and gets no suffix.
    logoAddress_ = logo.isEmpty() ? QString()
                                  : logo + QStringLiteral("?t=") + QString::number(QDateTime::currentMSecsSinceEpoch());
    showLocation();
    emit logoAddressChanged(logoAddress_);
    return true;
}

// A name of spaces only does not count. The empty test lets this be asked before the first
// addField() call.
bool BusinessProfileScreen::requiredOk() const {
    const QLineEdit* name = fields_.isEmpty() ? nullptr : fields_.front().second;
    return name && !name->text().trimmed().isEmpty();
}

// Sends `userid` and `branch_code` and then the fifteen keys in fieldKeys() order, seventeen pairs
// in all. Typed text is trimmed; state and city go as held, and as empty strings when unset, so
// the server still receives every key.
FormFields BusinessProfileScreen::saveFields() const {
    FormFields out = fetchFields();
    for (const QString& key : fieldKeys()) {
        if (key == QLatin1String("user_state"))
            out.append({key, state_.value_or(QString())});
        else if (key == QLatin1String("user_city"))
            out.append({key, city_.value_or(QString())});
        else
            out.append({key, field(key)->text().trimmed()});
    }
    return out;
}

Notice BusinessProfileScreen::successNotice(const SettingsAnswer&) const {
    return {QString(), QStringLiteral("Business profile updated!"), NoticeKind::success};
}

// An answer without a message passes an empty string to the sanitizer, which then decides the text
// shown.
Notice BusinessProfileScreen::refusalNotice(const SettingsAnswer& answer) const {
    return {QString(), SafeNet::sanitizeServerMessage(answer.message().value_or(QString())), NoticeKind::failure};
}

}  // namespace app
