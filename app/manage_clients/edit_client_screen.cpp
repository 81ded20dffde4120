#include "manage_clients/edit_client_screen.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/theme.h"
#include "ui/glyph_icons.h"
#include "ui/section_card.h"
#include "ui/typing_filter.h"
#include "ui/offline_banner.h"
#include "manage_clients/edit_client_state.h"
#include "shell/quenbys_banner_ad.h"
#include "ui/picker_tile.h"
#include "ui/searchable_list_dialog.h"
#include "ui/date_picker.h"

namespace app {

using Field = EditClientScreenState::Field;

struct EditClientScreen::Parts {
    QStackedWidget* body = nullptr;
    QWidget* loadingPage = nullptr;
    QWidget* errorPage = nullptr;
    QWidget* formPage = nullptr;
    QLabel* errorText = nullptr;
    OfflineBanner* banner = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* searchButton = nullptr;
    QLineEdit* fields[EditClientScreenState::kFieldCount] = {};
    QAction* clears[EditClientScreenState::kFieldCount] = {};
    QComboBox* gender = nullptr;
    QComboBox* country = nullptr;
    DecoratedPickerTile* stateTile = nullptr;
    DecoratedPickerTile* cityTile = nullptr;
    QLabel* searchHint = nullptr;
    QLabel* requiredHint = nullptr;
    QWidget* updateKeys = nullptr;  // takes Enter for UPDATE
    QPushButton* update = nullptr;
};

namespace {

// The Enter chain after the search field; the last one hands over to UPDATE.
const Field kChain[] = {Field::ClientName, Field::CountryCode, Field::Mobile2, Field::Email, Field::HouseNo,
                        Field::AptName,    Field::BuildNo,     Field::Nearby,  Field::Street, Field::Landmark,
                        Field::Area,       Field::Pin,         Field::Gst};

struct FieldSpec {
    Field field;
    const char* label;
    const char* name;
};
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

// The leading icon of a typed field, by the first keyword its label holds.
QString iconForLabel(const QString& label) {
    static const std::pair<const char*, const char*> kIcons[] = {
        {"whatsapp", "💬"}, {"client name", "👤"}, {"country code", "⚑"}, {"mobile", "📞"}, {"email", "✉"},
        {"house", "🏠"},    {"apartment", "🏢"},   {"building", "🏬"},    {"nearby", "➤"},  {"street", "🪧"},
        {"landmark", "📍"}, {"area", "🗺"},       {"pin", "📌"},          {"gst", "🧾"},    {"date of", "📅"},
    };
    const QString lower = label.toLower();
    for (const auto& [word, icon] : kIcons)
        if (lower.contains(QLatin1String(word))) return QString::fromUtf8(icon);
    return QStringLiteral("✎");
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

QLineEdit* typedField(const QString& label, const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(label);
    e->setToolTip(label);
    e->addAction(glyphIcon(iconForLabel(label), theme::kSlateDeep, 16), QLineEdit::LeadingPosition);
    return e;
}

QComboBox* dropdown(const QStringList& options, const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(options);
    return c;
}

}  // namespace

EditClientScreen::EditClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent), userId_(std::move(userId)), branchCode_(std::move(branchCode)), parts_(new Parts) {
    state_ = createState();
    build(loginType);
    connect(state_, &EditClientScreenState::changed, this, &EditClientScreen::refresh);
    connect(state_, &EditClientScreenState::clientLoaded, this,
            [this] { parts_->fields[int(Field::ClientName)]->setFocus(); });
    connect(state_, &EditClientScreenState::formReset, this, [this] { parts_->search->setFocus(); });
    state_->initState();
    refresh();
}

EditClientScreen::~EditClientScreen() { delete parts_; }

EditClientScreenState* EditClientScreen::createState() { return new EditClientScreenState(userId_, branchCode_, this); }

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
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    loadingBox->addStretch();
    loadingBox->addWidget(spinner);
    loadingBox->addStretch();
    p.body->addWidget(p.loadingPage);

    // Error panel.
    p.errorPage = new QWidget(p.body);
    p.errorPage->setObjectName(QStringLiteral("ErrorPanel"));
    auto* errorBox = new QVBoxLayout(p.errorPage);
    p.errorText = plainLabel(QString(), p.errorPage);
    p.errorText->setObjectName(QStringLiteral("ErrorText"));
    p.errorText->setAlignment(Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("Retry"), p.errorPage);
    retry->setObjectName(QStringLiteral("RetryButton"));
    connect(retry, &QPushButton::clicked, this, [this] { state_->loadStateCities(); });
    errorBox->addStretch();
    errorBox->addWidget(p.errorText);
    errorBox->addWidget(retry, 0, Qt::AlignHCenter);
    errorBox->addStretch();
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
    QVBoxLayout* box = nullptr;

    // Search Client.
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Search Client"), QStringLiteral("🔍"), form, &box));
    auto* searchRow = new QHBoxLayout;
    p.search = typedField(QStringLiteral("Whatsapp Mobile Number"), "SearchField", form);
    p.search->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    filterTyping(p.search, QRegularExpression(QStringLiteral("[0-9 +()-]")));
    auto* contacts = p.search->addAction(glyphIcon(QStringLiteral("👥"), theme::kSlateDeep, 16),
                                         QLineEdit::TrailingPosition);
    contacts->setToolTip(QStringLiteral("Contacts"));
    // Read the field, not the signal's text: the typing filter may have replaced it meanwhile.
    connect(p.search, &QLineEdit::textEdited, this, [this, search = p.search] { state_->setSearchText(search->text()); });
    connect(p.search, &QLineEdit::returnPressed, this, [this] {
        state_->fetchClientDetails();
        parts_->fields[int(Field::ClientName)]->setFocus();
    });
    searchRow->addWidget(p.search, 1);
    p.searchButton = new QPushButton(QStringLiteral("SEARCH"), form);
    p.searchButton->setObjectName(QStringLiteral("SearchButton"));
    connect(p.searchButton, &QPushButton::clicked, this, [this] { state_->fetchClientDetails(); });
    searchRow->addWidget(p.searchButton);
    box->addLayout(searchRow);
    auto* tips = plainLabel(QStringLiteral("Tips:\n• Enter WhatsApp number and tap SEARCH\n• After search, update fields and tap UPDATE"), form);
    tips->setObjectName(QStringLiteral("Tips"));
    box->addWidget(tips);

    // The typed fields.
    for (const FieldSpec& s : kSpecs) {
        QLineEdit* e = typedField(QString::fromLatin1(s.label), s.name, form);
        p.fields[int(s.field)] = e;
        const Field f = s.field;
        if (f == Field::Dob || f == Field::Anniversary) {
            e->setReadOnly(true);
            e->installEventFilter(this);
            continue;
        }
        QAction* clear = e->addAction(glyphIcon(QStringLiteral("✕"), QColor(0x75, 0x75, 0x75), 14),
                                      QLineEdit::TrailingPosition);
        clear->setToolTip(QStringLiteral("Clear"));
        clear->setVisible(false);
        p.clears[int(f)] = clear;
        connect(clear, &QAction::triggered, this, [this, e, f] {
            state_->setText(f, QString());
            e->setFocus();
        });
        connect(e, &QLineEdit::textEdited, this, [this, e, f] {
            state_->setText(f, e->text());
            if (state_->text(f) != e->text()) {
                e->setText(state_->text(f));
                e->setCursorPosition(e->text().size());
            }
        });
        connect(e, &QLineEdit::returnPressed, this, [this, f] {
            const auto it = std::find(std::begin(kChain), std::end(kChain), f);
            if (it + 1 != std::end(kChain))
                parts_->fields[int(*(it + 1))]->setFocus();
            else
                parts_->updateKeys->setFocus();
        });
    }
    const QRegularExpression phone(QStringLiteral("[0-9 +()-]"));
    filterTyping(p.fields[int(Field::CountryCode)], QRegularExpression(QStringLiteral("[0-9+ ]")));
    filterTyping(p.fields[int(Field::Mobile2)], phone);
    filterTyping(p.fields[int(Field::Pin)], QRegularExpression(QStringLiteral("[0-9]")));
    p.fields[int(Field::Pin)]->setMaxLength(6);
    p.fields[int(Field::CountryCode)]->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    p.fields[int(Field::Mobile2)]->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    p.fields[int(Field::Email)]->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    p.fields[int(Field::Pin)]->setInputMethodHints(Qt::ImhDigitsOnly);

    p.gender = dropdown(EditClientScreenState::kGenders, "GenderDropdown", form);
    connect(p.gender, &QComboBox::activated, this, [this](int i) { state_->setGender(EditClientScreenState::kGenders.value(i)); });
    p.country = dropdown(EditClientScreenState::kCountries, "CountryDropdown", form);
    connect(p.country, &QComboBox::activated, this,
            [this](int i) { state_->setCountry(EditClientScreenState::kCountries.value(i)); });

    p.stateTile = new DecoratedPickerTile(QStringLiteral("🗺"), QStringLiteral("Select State"), QStringLiteral("State"), form);
    p.stateTile->setObjectName(QStringLiteral("StateTile"));
    connect(p.stateTile, &DecoratedPickerTile::opened, this, &EditClientScreen::pickState);
    p.cityTile = new DecoratedPickerTile(QStringLiteral("🏙"), QStringLiteral("Select City"), QStringLiteral("City"), form);
    p.cityTile->setObjectName(QStringLiteral("CityTile"));
    connect(p.cityTile, &DecoratedPickerTile::opened, this, &EditClientScreen::pickCity);

    const auto fieldOf = [&](Field f) { return p.fields[int(f)]; };
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Basic Information"), QStringLiteral("👤"), form, &box));
    box->addWidget(fieldOf(Field::ClientName));
    box->addWidget(plainLabel(QStringLiteral("Select Gender"), form));
    box->addWidget(p.gender);
    box->addWidget(fieldOf(Field::Dob));
    box->addWidget(fieldOf(Field::Anniversary));
    box->addWidget(plainLabel(QStringLiteral("Select Country"), form));
    box->addWidget(p.country);
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Contact"), QStringLiteral("📞"), form, &box));
    for (Field f : {Field::CountryCode, Field::Mobile2, Field::Email}) box->addWidget(fieldOf(f));
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Location"), QStringLiteral("📍"), form, &box));
    box->addWidget(p.stateTile);
    box->addWidget(p.cityTile);
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Address"), QStringLiteral("🏠"), form, &box));
    for (Field f : {Field::HouseNo, Field::AptName, Field::BuildNo, Field::Nearby, Field::Street, Field::Landmark,
                    Field::Area, Field::Pin})
        box->addWidget(fieldOf(f));
    column->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Tax Details"), QStringLiteral("🧾"), form, &box));
    box->addWidget(fieldOf(Field::Gst));
    column->addStretch();

    // Below the body: hints, UPDATE, the advert.
    p.searchHint = plainLabel(QStringLiteral("Enter WhatsApp number to search"), this);
    p.searchHint->setObjectName(QStringLiteral("SearchHint"));
    p.requiredHint = plainLabel(QStringLiteral("Search client first and fill required fields"), this);
    p.requiredHint->setObjectName(QStringLiteral("RequiredHint"));
    outer->addWidget(p.searchHint);
    outer->addWidget(p.requiredHint);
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
        if (QWidget* w = focusWidget()) w->clearFocus();
        state_->updateClient();
    });
    updateRow->addWidget(p.update);
    outer->addWidget(p.updateKeys);
    if (loginType == QLatin1String("Standard")) {
        outer->addSpacing(8);
        outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);
    }
}

void EditClientScreen::refresh() {
    Parts& p = *parts_;
    const EditClientScreenState& s = *state_;
    p.banner->setOffline(s.offline());
    QWidget* page = s.loadingLocations() ? p.loadingPage : s._hasError() ? p.errorPage : p.formPage;
    p.body->setCurrentWidget(page);
    p.errorText->setText(s.error());

    if (p.search->text() != s.searchText()) p.search->setText(s.searchText());
    for (int i = 0; i < EditClientScreenState::kFieldCount; ++i) {
        const QString v = s.text(Field(i));
        if (p.fields[i]->text() != v) p.fields[i]->setText(v);
        if (p.clears[i]) p.clears[i]->setVisible(!v.trimmed().isEmpty());
    }
    // A value outside the options shows the first option and stays as it is.
    p.gender->setCurrentIndex(qMax(0, EditClientScreenState::kGenders.indexOf(s.gender())));
    p.country->setCurrentIndex(qMax(0, EditClientScreenState::kCountries.indexOf(s.country())));
    p.stateTile->setValue(s.state().value_or(QString()));
    p.cityTile->setValue(s.city().value_or(QString()));
    p.stateTile->setEnabled(s.stateEnabled());
    p.cityTile->setEnabled(s.cityEnabled());

    p.searchButton->setVisible(s.hintReady());
    p.searchButton->setEnabled(s.searchEnabled());
    p.searchButton->setText(s.searching() ? QStringLiteral("…") : QStringLiteral("SEARCH"));
    p.update->setEnabled(s.updateEnabled());
    p.update->setText(s.saving() ? QStringLiteral("…") : QStringLiteral("UPDATE"));
    p.searchHint->setVisible(s.showSearchHint());
    p.requiredHint->setVisible(s.showRequiredHint());
}

bool EditClientScreen::eventFilter(QObject* obj, QEvent* ev) {
    Parts& p = *parts_;
    if (obj == p.updateKeys && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (state_->updateEnabled()) state_->updateClient();
            return true;
        }
    }
    if (ev->type() == QEvent::MouseButtonRelease) {
        for (Field f : {Field::Dob, Field::Anniversary})
            if (obj == p.fields[int(f)]) {
                openDatePicker(p.fields[int(f)]);
                return true;
            }
    }
    return QWidget::eventFilter(obj, ev);
}

// A tap outside a field removes the keyboard focus.
void EditClientScreen::mousePressEvent(QMouseEvent* ev) {
    if (QWidget* w = focusWidget()) w->clearFocus();
    QWidget::mousePressEvent(ev);
}

// The date picker (1 January 1900 to 31 December 2100) writes its choice
// with two-digit day and month.
QCoro::Task<> EditClientScreen::openDatePicker(QLineEdit* field) {
    const Field f = field == parts_->fields[int(Field::Dob)] ? Field::Dob : Field::Anniversary;
    const QDate current = QDate::fromString(field->text(), QStringLiteral("d-M-yyyy"));
    QPointer<EditClientScreen> self(this);
    const std::optional<QDate> day =
        co_await pickDate(this, QDate(1900, 1, 1), QDate(2100, 12, 31), current.isValid() ? current : QDate::currentDate());
    if (self && day) state_->setText(f, day->toString(QStringLiteral("dd-MM-yyyy")));
}

void EditClientScreen::pickState() {
    if (!state_->stateEnabled()) return;
    QPointer<EditClientScreen> self(this);
    [](QPointer<EditClientScreen> self, QStringList states) -> QCoro::Task<> {
        const std::optional<QString> pick = co_await SearchableListDialog::ask(self, QStringLiteral("Select State"), states);
        if (self && pick) self->state_->chooseState(*pick);
    }(self, state_->stateCities().states);
}

void EditClientScreen::pickCity() {
    if (!state_->cityEnabled()) return;
    QPointer<EditClientScreen> self(this);
    [](QPointer<EditClientScreen> self, QStringList cities) -> QCoro::Task<> {
        const std::optional<QString> pick = co_await SearchableListDialog::ask(self, QStringLiteral("Select City"), cities);
        if (self && pick) self->state_->chooseCity(*pick);
    }(self, state_->citiesOfState());
}

}  // namespace app
