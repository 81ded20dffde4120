/*
 * Shows a form that looks up one client by WhatsApp number, lets its details be edited and sends
 * the update. The widgets are not the source of any value: input handlers pass what was entered to
 * EditClientScreenState, which emits changed, and refresh() then writes the whole state back into
 * the widgets. build() has to run before the state starts, because the first changed arrives while
 * initState() is still running. Dialogs and requests are coroutines started with startDetached(),
 * so the pickers check that the screen still exists when they resume.
 */
#include "manage_clients/edit_client_screen.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "manage_clients/edit_client_state.h"
#include "shell/detached_task.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/theme.h"
#include "ui/busy_action.h"
#include "ui/client_form.h"
#include "ui/glyph_icons.h"
#include "ui/offline_banner.h"
#include "ui/section_card.h"
#include "ui/typing_filter.h"

namespace app {

using Field = EditClientScreenState::Field;

// Holds the widgets that build() makes and refresh() updates. The pointers own nothing: the
// widgets belong to their Qt parents, and deleting Parts frees only this struct.
struct EditClientScreen::Parts {
    QStackedWidget* body = nullptr;
    QWidget* loadingPage = nullptr;
    QWidget* errorPage = nullptr;
    QWidget* formPage = nullptr;
    QLabel* errorText = nullptr;
    OfflineBanner* banner = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* searchButton = nullptr;
    // Indexed by int(Field). refresh() walks every slot, so build() must have filled each one
    // first.
    clientform::TextField fields[EditClientScreenState::kFieldCount];
    QComboBox* gender = nullptr;
    QComboBox* country = nullptr;
    QPushButton* stateButton = nullptr;
    QPushButton* cityButton = nullptr;
    QLabel* searchHint = nullptr;
    QLabel* requiredHint = nullptr;
    QWidget* updateKeys = nullptr;  // takes Enter for UPDATE
    QPushButton* update = nullptr;
    bool showing = false;  // the fields are being set from the state, not typed into
};

namespace {

// The Enter chain after the search field; the last one hands over to UPDATE.
const Field kChain[] = {Field::ClientName, Field::CountryCode, Field::Mobile2, Field::Email, Field::HouseNo,
                        Field::AptName,    Field::BuildNo,     Field::Nearby,  Field::Street, Field::Landmark,
                        Field::Area,       Field::Pin,         Field::Gst};

// The label is the caption and also chooses the icon of a typed field. Both strings are read as
// Latin-1, so they can hold no characters beyond it.
struct FieldSpec {
    Field field;
    const char* label;
    const char* name;
};
// The order here is the order of creation, not of layout, which build() sets card by card further
// down. A new Field needs a row here, or its slot in Parts::fields stays without an edit for
// refresh() to fill.
const FieldSpec kSpecs[] = {
    {Field::ClientName, "Enter Client Name", "ClientNameField"},
    {Field::Dob, "Date of Birth", "DobField"},
    {Field::Anniversary, "Date of Anniversary", "AnniversaryField"},
    {Field::CountryCode, "Enter Country Code", "CountryCodeField"},
    {Field::Mobile2, "Enter Mobile No2", "Mobile2Field"},
    {Field::Email, "Enter Email", "EmailField"},
    {Field::HouseNo, "Enter House No.", "HouseNoField"},
    {Field::AptName, "Enter Apartment Name", "AptNameField"},
    {Field::BuildNo, "Enter Building No. and Floor", "BuildNoField"},
    {Field::Nearby, "Enter Nearby", "NearbyField"},
    {Field::Street, "Enter Street Name", "StreetField"},
    {Field::Landmark, "Enter Landmark", "LandmarkField"},
    {Field::Area, "Enter Area", "AreaField"},
    {Field::Pin, "Enter PIN Code", "PinField"},
    {Field::Gst, "Enter GST No.", "GstField"},
};

// The leading icons of the typed fields, by the first keyword a label holds.
const QList<clientform::IconWord> kIconWords = {
    {"whatsapp", "💬"}, {"client name", "👤"}, {"country code", "⚑"}, {"mobile", "📞"}, {"email", "✉"},
    {"house", "🏠"},    {"apartment", "🏢"},   {"building", "🏬"},    {"nearby", "➤"},  {"street", "🪧"},
    {"landmark", "📍"}, {"area", "🗺"},       {"pin", "📌"},          {"gst", "🧾"},    {"date of", "📅"},
};

// Plain text format keeps Qt from taking a text with tags in it for rich text, and word wrap lets
// a long hint break instead of widening the screen.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// The order matters: build() connects handlers that use state_, the connections need both the
// state and the widgets, and initState() emits changed before it returns, which runs refresh() on
// the finished widgets. Were the state connected and started before build(), refresh() would
// follow null pointers.
EditClientScreen::EditClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent), userId_(std::move(userId)), branchCode_(std::move(branchCode)), parts_(new Parts) {
    state_ = createState();
    build(loginType);
    connect(state_, &EditClientScreenState::changed, this, &EditClientScreen::refresh);
    // clientLoaded comes after the changed that shows the record, so the name field already holds
    // the loaded name when it takes the focus.
    connect(state_, &EditClientScreenState::clientLoaded, this,
            [this] { parts_->fields[int(Field::ClientName)].edit->setFocus(); });
    connect(state_, &EditClientScreenState::formReset, this, [this] { parts_->search->setFocus(); });
    state_->initState();
    refresh();
}

// Only the struct is freed here; the widgets and the state are Qt children and go with the QWidget
// base.
EditClientScreen::~EditClientScreen() { delete parts_; }

// Passing this makes the screen both the parent that deletes the state and the widget its notices
// appear on. userId_ and branchCode_ must be set before the call.
EditClientScreenState* EditClientScreen::createState() { return new EditClientScreenState(userId_, branchCode_, this); }

// Lays out, from top to bottom, the offline banner, a stack of three pages (loading, error, form),
// the two hints, UPDATE and, for one login type, an advert. Only the stack stretches; what lies
// below it is outside the pages, so switching pages does not hide it. The handlers connected here
// change the state and leave showing the result to refresh().
void EditClientScreen::build(const QString& loginType) {
    Parts& p = *parts_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    p.banner = new OfflineBanner(this);
    outer->addWidget(p.banner);

    p.body = new QStackedWidget(this);
    outer->addWidget(p.body, 1);

    // Loading.
    p.loadingPage = new QWidget(p.body);
    p.loadingPage->setObjectName(QStringLiteral("LoadingPage"));
    auto* loadingBox = new QVBoxLayout(p.loadingPage);
    auto* spinner = new QProgressBar(p.loadingPage);
    // A range from 0 to 0 makes Qt draw a busy bar without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    loadingBox->addStretch();
    loadingBox->addWidget(spinner);
    loadingBox->addStretch();
    p.body->addWidget(p.loadingPage);

    // Error panel.
    p.errorPage = clientform::errorPanel(p.body, &p.errorText, [this] { state_->loadStateCities(); });
    p.body->addWidget(p.errorPage);

    // The form.
    auto* scroll = new QScrollArea(p.body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    p.formPage = scroll;
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    scroll->setWidget(form);
    p.body->addWidget(scroll);

    auto* header = new QWidget(form);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(glyphLabel(QStringLiteral("✎"), theme::kDeepBlue, 24, header));
    headerRow->addWidget(plainLabel(QStringLiteral("Search a client by WhatsApp number and update details."), header), 1);
    column->addWidget(header);

    const QColor accent(0x15, 0x65, 0xC0);
    // Each sectionCard() call below points box at the inside of the new card, so a widget added to
    // box lands in the card made last.
    QVBoxLayout* box = nullptr;

    // Search Client.
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Search Client"), QStringLiteral("🔍"), form, &box));
    auto* searchRow = new QHBoxLayout;
    const clientform::FieldLook look = clientform::FieldLook::client();
    const QString searchLabel = QStringLiteral("Whatsapp Mobile Number");
    // The pattern is a class for one character; the hyphen stands last so that it means itself and
    // not a range. Spaces and brackets are accepted, and the number goes to the server as typed
    // apart from trimmed ends.
    clientform::TextFieldSpec searchSpec{searchLabel, QStringLiteral("SearchField"),
                                         clientform::iconForLabel(searchLabel, kIconWords), QStringLiteral("[0-9 +()-]")};
    searchSpec.hints = Qt::ImhDialableCharactersOnly;
    const clientform::TextField searchField = clientform::textField(searchSpec, look, form);
    p.search = searchField.edit;
    // The search field has no Clear; its end holds the contacts button, which does nothing.
    p.search->removeAction(searchField.clear);
    auto* contacts = p.search->addAction(glyphIcon(QStringLiteral("👥"), theme::kSlateDeep, 16),
                                         QLineEdit::TrailingPosition);
    contacts->setToolTip(QStringLiteral("Contacts"));
    // Read the field, not the signal's text: the typing filter may have replaced it meanwhile.
    connect(p.search, &QLineEdit::textEdited, this, [this, search = p.search] { state_->setSearchText(search->text()); });
    // Enter starts the search and moves the focus at once, without waiting for the answer. With an
    // empty number fetchClientDetails() only shows its help notice, and the focus moves all the
    // same.
    connect(p.search, &QLineEdit::returnPressed, this, [this] {
        startDetached(state_->fetchClientDetails());
        parts_->fields[int(Field::ClientName)].edit->setFocus();
    });
    searchRow->addWidget(searchField.box, 1);
    p.searchButton = new QPushButton(QStringLiteral("SEARCH"), form);
    p.searchButton->setObjectName(QStringLiteral("SearchButton"));
    connect(p.searchButton, &QPushButton::clicked, this, [this] { startDetached(state_->fetchClientDetails()); });
    searchRow->addWidget(p.searchButton, 0, Qt::AlignBottom);
    box->addLayout(searchRow);
    box->addWidget(clientform::tipsBox(QStringLiteral("Tips:"),
                                       {QStringLiteral("Enter WhatsApp number and tap SEARCH"),
                                        QStringLiteral("After search, update fields and tap UPDATE")},
                                       form));

    // The typed fields.
    for (const FieldSpec& s : kSpecs) {
        const QString label = QString::fromLatin1(s.label);
        const Field f = s.field;
        // Dates take another path: openDatePicker() writes the choice to the state, and the
        // continue leaves out the textChanged handler that the typed fields get below.
        if (f == Field::Dob || f == Field::Anniversary) {
            p.fields[int(f)] = clientform::dateField(label, QLatin1String(s.name), look, form, [this, f] { startDetached(openDatePicker(f)); });
            continue;
        }
        clientform::TextFieldSpec spec{label, QLatin1String(s.name), clientform::iconForLabel(label, kIconWords)};
        // allowed limits which characters a field takes, while hints only suggest a keyboard to
        // the input method. Email gets a hint but no character limit, and fields in the default
        // branch take free text.
        switch (f) {
            case Field::CountryCode:
                spec.allowed = QStringLiteral("[0-9+ ]");
                spec.hints = Qt::ImhDialableCharactersOnly;
                break;
            case Field::Mobile2:
                spec.allowed = QStringLiteral("[0-9 +()-]");
                spec.hints = Qt::ImhDialableCharactersOnly;
                break;
            // With digits only and a length of six, a seventh digit is refused, so 4000012 cannot
            // be typed in full.
            case Field::Pin:
                spec.allowed = QStringLiteral("[0-9]");
                spec.maxLength = 6;
                spec.hints = Qt::ImhDigitsOnly;
                break;
            case Field::Email: spec.hints = Qt::ImhEmailCharactersOnly; break;
            default: break;
        }
        p.fields[int(f)] = clientform::textField(spec, look, form);
        QLineEdit* e = p.fields[int(f)].edit;
        // Every change goes to the state, which title-cases the fields that are; the
        // field then shows the state's text with the cursor at its end.
        connect(e, &QLineEdit::textChanged, this, [this, e, f] {
            // The showing check breaks the loop from field to state to refresh() and back to the
            // field. It also keeps a loaded record as the server gave it: without the check,
            // merely showing a title-cased field would send its text through setText() and could
            // change its capitals.
            if (!parts_->showing) state_->setText(f, e->text());
        });
    }
    // Dates, gender, country, state and city are not in the chain, so Enter in the client name
    // goes straight to the country code. After the GST field the focus lands on updateKeys, where
    // one more Enter can start the update.
    QList<QLineEdit*> chain;
    for (Field f : kChain) chain << p.fields[int(f)].edit;
    clientform::enterChain(chain, [this] { parts_->updateKeys->setFocus(); });

    p.gender = clientform::dropdown(QStringLiteral("Select Gender"), EditClientScreenState::kGenders,
                                    QStringLiteral("GenderDropdown"), form, nullptr);
    // activated fires only on a choice by the user, not when code sets the box, so refresh()
    // cannot overwrite a loaded value that is missing from the options.
    connect(p.gender, &QComboBox::activated, this, [this](int i) { state_->setGender(EditClientScreenState::kGenders.value(i)); });
    p.country = clientform::dropdown(QStringLiteral("Select Country"), EditClientScreenState::kCountries,
                                     QStringLiteral("CountryDropdown"), form, nullptr);
    connect(p.country, &QComboBox::activated, this,
            [this](int i) { state_->setCountry(EditClientScreenState::kCountries.value(i)); });

    p.stateButton = clientform::locationButton(QStringLiteral("StateButton"), form);
    connect(p.stateButton, &QPushButton::clicked, this, &EditClientScreen::pickState);
    p.cityButton = clientform::locationButton(QStringLiteral("CityButton"), form);
    connect(p.cityButton, &QPushButton::clicked, this, &EditClientScreen::pickCity);

    // The fields were made in the order of kSpecs; this picks out their boxes by Field so that
    // each card can arrange them freely.
    const auto boxOf = [&](Field f) { return p.fields[int(f)].box; };
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Basic Information"), QStringLiteral("👤"), form, &box));
    box->addWidget(boxOf(Field::ClientName));
    // The helper returns the combo box already inside a parent widget, and it is that parent which
    // has to go into the card.
    box->addWidget(p.gender->parentWidget());
    box->addWidget(boxOf(Field::Dob));
    box->addWidget(boxOf(Field::Anniversary));
    box->addWidget(p.country->parentWidget());
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Contact"), QStringLiteral("📞"), form, &box));
    for (Field f : {Field::CountryCode, Field::Mobile2, Field::Email}) box->addWidget(boxOf(f));
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Location"), QStringLiteral("📍"), form, &box));
    box->addWidget(p.stateButton);
    box->addWidget(p.cityButton);
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Address"), QStringLiteral("🏠"), form, &box));
    for (Field f : {Field::HouseNo, Field::AptName, Field::BuildNo, Field::Nearby, Field::Street, Field::Landmark,
                    Field::Area, Field::Pin})
        box->addWidget(boxOf(f));
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Tax Details"), QStringLiteral("🧾"), form, &box));
    box->addWidget(boxOf(Field::Gst));
    column->addStretch();

    // Below the body: hints, UPDATE, the advert.
    p.searchHint = plainLabel(QStringLiteral("Enter WhatsApp number to search"), this);
    p.searchHint->setObjectName(QStringLiteral("SearchHint"));
    p.requiredHint = plainLabel(QStringLiteral("Search client first and fill required fields"), this);
    p.requiredHint->setObjectName(QStringLiteral("RequiredHint"));
    outer->addWidget(p.searchHint);
    outer->addWidget(p.requiredHint);
    // UPDATE itself takes no focus; this wrapper does instead. A plain QWidget does nothing with
    // Enter on its own, so the screen watches its key presses in eventFilter().
    p.updateKeys = new QWidget(this);
    p.updateKeys->setObjectName(QStringLiteral("UpdateKeyHandler"));
    p.updateKeys->setFocusPolicy(Qt::StrongFocus);
    p.updateKeys->installEventFilter(this);
    auto* updateRow = new QVBoxLayout(p.updateKeys);
    updateRow->setContentsMargins(16, 4, 16, 8);
    p.update = new QPushButton(QStringLiteral("UPDATE"), p.updateKeys);
    p.update->setObjectName(QStringLiteral("UpdateButton"));
    p.update->setFocusPolicy(Qt::NoFocus);
    connect(p.update, &QPushButton::clicked, this, [this] {
        // The button has Qt::NoFocus, so a click would leave the cursor in the field being edited;
        // the focus has to be taken away by hand. updateClient() checks by itself for a running
        // save and for missing values.
        if (QWidget* w = focusWidget()) w->clearFocus();
        startDetached(state_->updateClient());
    });
    updateRow->addWidget(p.update);
    outer->addWidget(p.updateKeys);
    // The comparison is exact and case-sensitive, so any other login type gets no advert.
    if (loginType == QLatin1String("Standard")) {
        outer->addSpacing(8);
        outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);
    }
}

// Runs on every changed, often nested inside a setter that a widget's handler has called. It
// copies everything from the state to the widgets without tracking what changed, so a new value
// needs a line here and an emit in its setter.
void EditClientScreen::refresh() {
    Parts& p = *parts_;
    const EditClientScreenState& s = *state_;
    p.banner->setOffline(s.offline());
    // Loading wins over an error, and an error over the form. A retry after a failure clears the
    // error and sets loading, so the spinner replaces the error page until the table has been
    // read.
    QWidget* page = s.loadingLocations() ? p.loadingPage : s._hasError() ? p.errorPage : p.formPage;
    p.body->setCurrentWidget(page);
    p.errorText->setText(s.error());

    // The comparison leaves the cursor alone while the user types in the middle of the number,
    // since setText() moves it to the end. The handler listens to textEdited, which setText() does
    // not emit, so nothing comes back to the state.
    if (p.search->text() != s.searchText()) p.search->setText(s.searchText());
    // Typing "r" as the client name shows the path: textChanged calls setText(), the state stores
    // "R" and emits changed, and this call writes "R" into the field while showing is true, so the
    // second textChanged stops at the check. The rollback restores the old value however the
    // function is left; a flag stuck at true would cut the fields off from the state.
    const QScopedValueRollback showing(p.showing, true);
    for (int i = 0; i < EditClientScreenState::kFieldCount; ++i) {
        clientform::showText(p.fields[i].edit, s.text(Field(i)));
        clientform::showClear(p.fields[i]);
    }
    // A value outside the options shows the first option and stays as it is.
    clientform::showDropdownValue(p.gender, s.gender());
    clientform::showDropdownValue(p.country, s.country());
    // The prompts exist only on the buttons. The state keeps an unset choice as an empty optional,
    // and updateClient() sends it as an empty text.
    clientform::showLocation(p.stateButton, s.state().value_or(QStringLiteral("Select State")), s.stateEnabled());
    clientform::showLocation(p.cityButton, s.city().value_or(QStringLiteral("Select City")), s.cityEnabled());

    p.searchButton->setVisible(s.hintReady());
    p.searchButton->setEnabled(s.searchEnabled());
    p.searchButton->setText(s.searching() ? QStringLiteral("…") : QStringLiteral("SEARCH"));
    p.update->setText(s.saving() ? BusyAction::kBusyText : QStringLiteral("UPDATE"));
    BusyAction::show(p.update, s.saving(), s.updateEnabled(), QString());
    p.searchHint->setVisible(s.showSearchHint());
    p.requiredHint->setVisible(s.showRequiredHint());
}

// Catches Enter while updateKeys has the focus; Key_Return is the main key and Key_Enter the one
// on the keypad. updateEnabled() is asked first, so Enter on a form that is not ready does
// nothing, where updateClient() would show the help notice for missing values.
bool EditClientScreen::eventFilter(QObject* obj, QEvent* ev) {
    Parts& p = *parts_;
    if (obj == p.updateKeys && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (state_->updateEnabled()) startDetached(state_->updateClient());
            // Swallowed even when no update was started, so the key does not travel on to a parent
            // widget.
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

// A tap outside a field removes the keyboard focus.
void EditClientScreen::mousePressEvent(QMouseEvent* ev) {
    // focusWidget() can be null when no child has had the focus. Presses that a child accepts end
    // there, so only the others arrive here.
    if (QWidget* w = focusWidget()) w->clearFocus();
    QWidget::mousePressEvent(ev);
}

// The date picker of the client forms: from 1 January 1900 to today, opened
// on the field's date; the choice is written with two-digit day and month.
QCoro::Task<> EditClientScreen::openDatePicker(Field f) {
    // The screen can be gone by the time the dialog ends, so self is checked before state_ is
    // touched. Without a picked date the field stays as it is; a picked one goes to the state, and
    // refresh() puts it into the field.
    QPointer<EditClientScreen> self(this);
    const std::optional<QString> day = co_await clientform::selectDate(this, parts_->fields[int(f)].edit->text());
    if (self && day) state_->setText(f, *day);
}

void EditClientScreen::pickState() {
    if (!state_->stateEnabled()) return;
    QPointer<EditClientScreen> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame. Captures would live in the lambda object, which is gone
    // once this statement ends, while the dialog is still open.
    startDetached([](QPointer<EditClientScreen> self, QStringList states, QString current) -> QCoro::Task<> {
        const clientform::SelectionLook look{.current = current};
        const std::optional<QString> pick = co_await clientform::showSelectionDialog(self, states, look);
        // chooseState() also drops the chosen city, as the list of cities depends on the state.
        if (self && pick) self->state_->chooseState(*pick);
    }(self, state_->stateCities().states, state_->state().value_or(QString())));
}

void EditClientScreen::pickCity() {
    // The dialog works on a list of the chosen state's cities taken at this moment. Its current
    // value is empty when no city is set, not the prompt shown on the button.
    if (!state_->cityEnabled()) return;
    QPointer<EditClientScreen> self(this);
    startDetached([](QPointer<EditClientScreen> self, QStringList cities, QString current) -> QCoro::Task<> {
        const clientform::SelectionLook look{.current = current};
        const std::optional<QString> pick = co_await clientform::showSelectionDialog(self, cities, look);
        if (self && pick) self->state_->chooseCity(*pick);
    }(self, state_->citiesOfState(), state_->city().value_or(QString())));
}

}  // namespace app
