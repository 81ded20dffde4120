#include "manage_clients/new_client_screen.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "ui/message_dialog.h"
#include "ui/searchable_list_dialog.h"
#include "shell/state_cities.h"
#include "ui/drawn_symbols.h"
#include "shell/json_as_text.h"
#include "ui/glyph_icons.h"
#include "ui/offline_banner.h"
#include "ui/section_card.h"
#include "ui/typing_filter.h"
#include "ui/date_picker.h"

namespace app {

namespace {

int gHintDelayMs = 300;
bool gLocationOverridden = false;
std::optional<QByteArray> gLocationJson;

const QString kAddedSound = QStringLiteral("quenbys_dhwani/added.wav");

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

const FieldInfo& fieldInfo(ClientField f) {
    for (const FieldInfo& s : kFieldInfos)
        if (s.field == f) return s;
    return kFieldInfos[0];
}

bool isSuccessAnswer(const QJsonObject& o) { return SafeNet::statusOrSuccessFlag(o, success::kSuccessTextTrimmed); }

bool isJson(const QByteArray& body) {
    QJsonParseError err{};
    QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8(), &err);
    return err.error == QJsonParseError::NoError;
}

}  // namespace

// ---- rules -------------------------------------------------------------------

namespace clientform {

QString toTitleCase(const QString& text) {
    if (text.isEmpty()) return text;
    const bool trailing = text.back().isSpace();
    const QString core = text.trimmed();
    if (core.isEmpty()) return QString();
    QStringList words = core.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString& w : words) w = w.left(1).toUpper() + w.mid(1).toLower();
    QString out = words.join(QLatin1Char(' '));
    if (trailing) out += QLatin1Char(' ');
    return out;
}

QDate pickerStartDate(const QString& fieldText, const QDate& today) {
    QDate start = today;
    const QStringList parts = fieldText.split(QLatin1Char('-'));
    if (parts.size() == 3) {
        bool okD = false, okM = false, okY = false;
        const int d = parts[0].trimmed().toInt(&okD);
        const int m = parts[1].trimmed().toInt(&okM);
        const int y = parts[2].trimmed().toInt(&okY);
        if (okD && okM && okY) {
            // Month then day carried over as calendar arithmetic does.
            const int months = y * 12 + (m - 1);
            const int year = months >= 0 ? months / 12 : (months - 11) / 12;
            const int month = months - year * 12 + 1;
            const QDate first(year, month, 1);
            if (first.isValid()) start = first.addDays(d - 1);
        }
    }
    const QDate earliest(1900, 1, 1);
    if (start < earliest) return earliest;
    if (start > today) return today;
    return start;
}

QString formatPickedDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString iconForLabel(const QString& label) {
    static const std::pair<const char*, const char*> kIcons[] = {
        {"name", "☺"},     {"country code", "⚑"}, {"whatsapp", "✉︎"}, {"mobile", "✆"}, {"email", "✉"},
        {"house", "⌂"},    {"apt", "⌂"},          {"building", "▦"},  {"nearby", "➤"}, {"street", "⇆"},
        {"landmark", "⌖"}, {"area", "▤"},         {"pin", "⚲"},       {"gst", "₹"},
    };
    const QString lower = label.toLower();
    for (const auto& [word, icon] : kIcons)
        if (lower.contains(QLatin1String(word))) return QString::fromUtf8(icon);
    return QStringLiteral("✎");
}

}  // namespace clientform

// ---- state -------------------------------------------------------------------

NewClientScreenState::NewClientScreenState(QString userId, QString branchCode, QWidget* form)
    : QObject(form), form_(form), userId_(std::move(userId)), branchCode_(std::move(branchCode)) {
    texts_[int(ClientField::CountryCode)] = QStringLiteral("+91");
}

void NewClientScreenState::setHintDelayForTesting(int ms) { gHintDelayMs = ms; }

void NewClientScreenState::setLocationJsonForTesting(std::optional<QByteArray> json) {
    gLocationOverridden = true;
    gLocationJson = std::move(json);
}

void NewClientScreenState::clearLocationJsonForTesting() {
    gLocationOverridden = false;
    gLocationJson.reset();
}

bool NewClientScreenState::_requiredOk() const {
    return !text(ClientField::Name).trimmed().isEmpty() && !text(ClientField::WhatsApp).trimmed().isEmpty();
}

bool NewClientScreenState::_hasError() const { return error_ && !error_->trimmed().isEmpty(); }

bool NewClientScreenState::saveEnabled() const {
    return _requiredOk() && !_hasError() && !saving_ && !loadingLocations_;
}

bool NewClientScreenState::hintShown() const {
    return hintReady_ && !loadingLocations_ && !_hasError() && !saving_ && !_requiredOk();
}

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

void NewClientScreenState::setText(ClientField f, const QString& value) {
    if (texts_[int(f)] == value) return;
    texts_[int(f)] = value;
    emit changed();
}

void NewClientScreenState::setGender(const QString& value) {
    if (gender_ == value) return;
    gender_ = value;
    emit changed();
}

void NewClientScreenState::chooseState(const QString& value) {
    state_ = value;
    city_.reset();
    emit changed();
}

void NewClientScreenState::chooseCity(const QString& value) {
    city_ = value;
    emit changed();
}

void NewClientScreenState::nameLeft() {
    const QString formatted = clientform::toTitleCase(text(ClientField::Name));
    qDebug().noquote() << "Formatted name: " + formatted;
    setText(ClientField::Name, formatted);
}

void NewClientScreenState::initState() {
    QTimer::singleShot(0, this, [this] { loadStateCities(); });
    QTimer::singleShot(gHintDelayMs, this, [this] {
        hintReady_ = true;
        emit changed();
    });
}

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

void NewClientScreenState::_handleNetworkError(const ApiResult& result) {
    const auto n = spell_.handle(result);
    emit changed();
    if (n) notify(n->message, n->kind);
}

QCoro::Task<> NewClientScreenState::whatsAppLeft() {
    const QString number = text(ClientField::WhatsApp).trimmed();
    if (number.isEmpty() || number == lastCheckedMobile_ || checkingMobile_) co_return;
    QPointer<NewClientScreenState> self(this);
    checkingMobile_ = true;
    co_await checkMobileNo();
    if (!self) co_return;
    checkingMobile_ = false;
}

QCoro::Task<> NewClientScreenState::checkMobileNo() {
    const QString number = text(ClientField::WhatsApp).trimmed();
    if (number.isEmpty()) co_return;
    QPointer<NewClientScreenState> self(this);
    FormFields fields;
    fields.append({QStringLiteral("mobileNo"), number});
    const ApiResult r = co_await ApiClient::instance().postForm(kCheckPath, fields, requestLimit);
    if (!self || !form_) co_return;
    if (!r.answered()) {
        // The number stays unchecked, so leaving the field again retries it.
        _handleNetworkError(r);
        co_return;
    }
    lastCheckedMobile_ = number;
    _setOffline(false);
    const std::optional<QJsonObject> answer = jsonObjectOf(r.body);
    if (!answer) {
        if (!isJson(r.body)) _handleNetworkError(ApiResult{});  // "Something went wrong."
        co_return;
    }
    const QJsonValue message = answer->value(QStringLiteral("message"));
    if (message.isNull() || message.isUndefined()) co_return;
    const QString text = jsonAsText(message);
    if (text.trimmed().isEmpty()) co_return;
    emit mobileNotice(SafeNet::sanitizeServerMessage(text));
}

QCoro::Task<> NewClientScreenState::saveClient() {
    if (saving_) co_return;
    error_.reset();
    if (!_requiredOk()) {
        notify(QStringLiteral("Client name and WhatsApp number are required."), NoticeKind::help);
        emit changed();
        co_return;
    }
    saving_ = true;
    emit changed();
    QPointer<NewClientScreenState> self(this);
    const FormFields record = clientRecord();
    const ApiResult r = co_await ApiClient::instance().postForm(kSavePath, record, requestLimit);
    if (!self || !form_) co_return;
    if (!r.answered()) {
        _handleNetworkError(r);
    } else {
        _setOffline(false);
        if (r.status != 200) {
            notify(QStringLiteral("Server error. Please try again."), NoticeKind::failure);
        } else if (!isJson(r.body)) {
            notify(QStringLiteral("Unexpected response from the server."), NoticeKind::warning);
        } else {
            const std::optional<QJsonObject> answer = jsonObjectOf(r.body);
            const QJsonValue message = answer ? answer->value(QStringLiteral("message")) : QJsonValue();
            if (answer && isSuccessAnswer(*answer)) {
                // A success notice shows the server's own words, or ours when it sent none.
                const QString said = jsonAsText(message).trimmed();
                notify(said.isEmpty() ? QStringLiteral("Client added successfully!") : said, NoticeKind::success);
                // The sound never decides the outcome: the client is saved either way.
                const bool played = co_await Sounds::play(kAddedSound);
                if (!self) co_return;
                if (!played) qDebug().noquote() << "Added sound not played";
                if (form_) reset();
            } else {
                // A refusal in a 200 answer: the form keeps its values.
                notify(SafeNet::sanitizeServerMessage(jsonAsText(message)), NoticeKind::failure);
            }
        }
    }
    if (!form_) co_return;
    saving_ = false;
    emit changed();
}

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
    auto* st = new NewClientScreenState(std::move(userId), std::move(branchCode), this);
    state_ = st;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    OfflineBanner::Look strip = OfflineBanner::Look::fixed();
    strip.textName = QStringLiteral("OfflineStrip");
    offlineStrip_ = new OfflineBanner(this, strip);
    root->addWidget(offlineStrip_);

    body_ = new QStackedWidget(this);
    // 0: loading.
    auto* loading = new QWidget(body_);
    auto* loadingLay = new QVBoxLayout(loading);
    auto* spinner = new QProgressBar(loading);
    spinner->setObjectName(QStringLiteral("LocationSpinner"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loadingLay->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(loading);
    // 1: the failure panel.
    auto* failed = new QWidget(body_);
    auto* failedLay = new QVBoxLayout(failed);
    failedLay->addStretch();
    auto* mark = new QLabel(QStringLiteral("⚠"), failed);
    mark->setStyleSheet(theme::css("font-size:40px;color:@danger;"));
    failedLay->addWidget(mark, 0, Qt::AlignCenter);
    errorText_ = new QLabel(failed);
    errorText_->setObjectName(QStringLiteral("LocationError"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    failedLay->addWidget(errorText_, 0, Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("↻ Retry"), failed);
    retry->setObjectName(QStringLiteral("RetryButton"));
    connect(retry, &QPushButton::clicked, this, [this] {
        if (state_) state_->loadStateCities();
    });
    failedLay->addWidget(retry, 0, Qt::AlignCenter);
    failedLay->addStretch();
    body_->addWidget(failed);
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

    QWidget* name = _buildTextField(QString::fromLatin1(fieldInfo(ClientField::Name).label), ClientField::Name, column);
    auto* genderBox = new QWidget(column);
    auto* genderLay = new QVBoxLayout(genderBox);
    genderLay->setContentsMargins(0, 0, 0, 0);
    genderLay->addWidget(new QLabel(QStringLiteral("Select Gender"), genderBox));
    gender_ = new QComboBox(genderBox);
    gender_->setObjectName(QStringLiteral("GenderBox"));
    gender_->addItems({QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")});
    connect(gender_, &QComboBox::currentTextChanged, this, [this](const QString& g) {
        if (state_) state_->setGender(g);
    });
    genderLay->addWidget(gender_);
    QWidget* dob = _buildDateField(QString::fromLatin1(fieldInfo(ClientField::Dob).label), ClientField::Dob, column);
    QWidget* ann = _buildDateField(QString::fromLatin1(fieldInfo(ClientField::Anniversary).label), ClientField::Anniversary, column);
    QWidget* tips1 = _tipsBox(QStringLiteral("Tips:"),
                              {QStringLiteral("Name is saved in Title Case automatically"),
                               QStringLiteral("DOB/Anniversary are optional")},
                              column);
    col->addWidget(section(QStringLiteral("🪪"), QStringLiteral("Basic Information"), {name, genderBox, dob, ann, tips1}));

    QList<QWidget*> contact;
    for (ClientField f : {ClientField::CountryCode, ClientField::WhatsApp, ClientField::Mobile2, ClientField::Email})
        contact << _buildTextField(QString::fromLatin1(fieldInfo(f).label), f, column);
    contact << _tipsBox(QStringLiteral("Contact tips:"),
                        {QStringLiteral("WhatsApp number is required"),
                         QStringLiteral("When you leave WhatsApp field, we check for duplicates")},
                        column);
    col->addWidget(section(QStringLiteral("✆"), QStringLiteral("Contact"), contact));

    stateButton_ = new QPushButton(column);
    stateButton_->setObjectName(QStringLiteral("StateButton"));
    cityButton_ = new QPushButton(column);
    cityButton_->setObjectName(QStringLiteral("CityButton"));
    for (QPushButton* b : {stateButton_, cityButton_}) {
        b->setMinimumHeight(40);
        b->setStyleSheet(theme::css(
            "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);color:white;"
            "border-radius:12px;text-align:left;padding:6px 12px;}"
            "QPushButton:disabled{background:#B0BEC5;color:#ECEFF1;}"));
    }
    connect(stateButton_, &QPushButton::clicked, this, [this] {
        if (!state_ || state_->states().isEmpty()) return;
        QPointer<NewClientScreenState> st = state_;
        _showSelectionDialog(state_->states(), [st](const QString& s) {
            if (st) st->chooseState(s);
        });
    });
    connect(cityButton_, &QPushButton::clicked, this, [this] {
        if (!state_ || !state_->state() || !state_->hasCities(*state_->state())) return;
        QPointer<NewClientScreenState> st = state_;
        _showSelectionDialog(state_->citiesOf(*state_->state()), [st](const QString& c) {
            if (st) st->chooseCity(c);
        });
    });
    col->addWidget(section(QStringLiteral("🗺"), QStringLiteral("Location"), {stateButton_, cityButton_}));

    QList<QWidget*> address;
    for (ClientField f : {ClientField::House, ClientField::Apt, ClientField::Building, ClientField::Nearby,
                          ClientField::Street, ClientField::Landmark, ClientField::Area, ClientField::Pin})
        address << _buildTextField(QString::fromLatin1(fieldInfo(f).label), f, column);
    col->addWidget(section(QStringLiteral("⌂"), QStringLiteral("Address"), address));
    QWidget* gst = _buildTextField(QString::fromLatin1(fieldInfo(ClientField::Gst).label), ClientField::Gst, column);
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
    hint_->setStyleSheet(theme::css("background:#FFF3E0;color:@warning;border-radius:8px;padding:6px 6px 6px 30px;"));
    {
        // The hint's "i", drawn: the fonts of a plain desktop lack the circled letter.
        auto* info = new QLabel(hint_);
        info->setObjectName(QStringLiteral("RequiredHintIcon"));
        info->setPixmap(symbols::pixmap(symbols::kInfo, theme::kWarning, 16));
        info->setStyleSheet(QStringLiteral("background:transparent;padding:0;"));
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
    save_->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (state_ && state_->saveEnabled()) state_->saveClient();
    });
    bottomCol->addWidget(save_);
    if (loginType == QLatin1String("Standard")) bottomCol->addWidget(new QuenbysBannerAd(bottom));
    root->addWidget(bottom);

    // Enter moves on through the form; Enter in the GST field goes to Save.
    const std::pair<ClientField, ClientField> next[] = {
        {ClientField::Name, ClientField::CountryCode}, {ClientField::CountryCode, ClientField::WhatsApp},
        {ClientField::WhatsApp, ClientField::Mobile2}, {ClientField::Mobile2, ClientField::Email},
        {ClientField::Email, ClientField::House},      {ClientField::House, ClientField::Apt},
        {ClientField::Apt, ClientField::Building},     {ClientField::Building, ClientField::Nearby},
        {ClientField::Nearby, ClientField::Street},    {ClientField::Street, ClientField::Landmark},
        {ClientField::Landmark, ClientField::Area},    {ClientField::Area, ClientField::Pin},
        {ClientField::Pin, ClientField::Gst},
    };
    for (const auto& [from, to] : next) {
        QLineEdit* target = fields_[int(to)];
        connect(fields_[int(from)], &QLineEdit::returnPressed, target, [target] { target->setFocus(Qt::OtherFocusReason); });
    }
    connect(fields_[int(ClientField::Gst)], &QLineEdit::returnPressed, save_, [this] {
        save_->setFocus(Qt::OtherFocusReason);
    });

    connect(st, &NewClientScreenState::changed, this, &NewClientScreen::render);
    connect(st, &NewClientScreenState::mobileNotice, this, [this](const QString& m) { showMobileNotice(m); });
    connect(st, &NewClientScreenState::resetDone, this, [this] {
        fields_[int(ClientField::Name)]->setFocus(Qt::OtherFocusReason);
    });
    render();
    st->initState();
}

QWidget* NewClientScreen::section(const QString& icon, const QString& title, const QList<QWidget*>& content) {
    return sectionCard(SectionCardLook::plain(QStringLiteral("SectionCard"), theme::kPrimary, theme::kPrimary.name()), title,
                       icon, content, this);
}

QWidget* NewClientScreen::_tipsBox(const QString& title, const QStringList& lines, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("TipsBox"));
    box->setStyleSheet(theme::css("#TipsBox{background:@infoFill;border-radius:12px;}"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(12, 10, 12, 10);
    auto* t = new QLabel(title, box);
    t->setStyleSheet(theme::css("font-weight:600;color:@primary;"));
    lay->addWidget(t);
    for (const QString& line : lines) lay->addWidget(new QLabel(QStringLiteral("• ") + line, box));
    return box;
}

namespace {
// A field's box: its caption in small grey type above whatever is added to `*lay`.
QWidget* captionedBox(const QString& label, QWidget* parent, QVBoxLayout** lay) {
    auto* box = new QWidget(parent);
    *lay = new QVBoxLayout(box);
    (*lay)->setContentsMargins(0, 0, 0, 0);
    (*lay)->setSpacing(2);
    auto* caption = new QLabel(label, box);
    caption->setStyleSheet(theme::css("color:@slate;font-size:11px;padding-left:4px;"));
    (*lay)->addWidget(caption);
    return box;
}
}  // namespace

QWidget* NewClientScreen::_buildTextField(const QString& label, ClientField f, QWidget* parent) {
    const int i = int(f);
    QVBoxLayout* lay = nullptr;
    QWidget* box = captionedBox(label, parent, &lay);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(fieldInfo(f).objectName));
    edit->setPlaceholderText(label);
    edit->setMinimumHeight(38);
    edit->setStyleSheet(theme::css(
        "QLineEdit{background:white;border:1.5px solid @divider;border-radius:10px;padding:4px 8px;}"
        "QLineEdit:focus{border-color:@primary;}"));
    edit->addAction(glyphIcon(clientform::iconForLabel(label), theme::kSlateDark, 15, 20), QLineEdit::LeadingPosition);
    auto* clear = edit->addAction(glyphIcon(QStringLiteral("✕"), QColor(0x78909C), 15, 20), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("Clear"));
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, edit, [edit] {
        edit->clear();
        edit->setFocus(Qt::OtherFocusReason);
    });
    clear_[i] = clear;
    switch (f) {
        case ClientField::CountryCode:
            filterTyping(edit, QRegularExpression(QStringLiteral("[0-9+ ]")));
            edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            break;
        case ClientField::WhatsApp:
        case ClientField::Mobile2:
            filterTyping(edit, QRegularExpression(QStringLiteral("[0-9]")));
            edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            break;
        case ClientField::Pin:
            filterTyping(edit, QRegularExpression(QStringLiteral("[0-9]")), 6);
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
            break;
        case ClientField::Email: edit->setInputMethodHints(Qt::ImhEmailCharactersOnly); break;
        default: break;
    }
    if (f == ClientField::Name || f == ClientField::WhatsApp) edit->installEventFilter(this);
    // The field's text, not the signal's: the typing filter may have replaced it meanwhile.
    connect(edit, &QLineEdit::textChanged, this, [this, f, edit] {
        if (state_) state_->setText(f, edit->text());
    });
    lay->addWidget(edit);
    fields_[i] = edit;
    return box;
}

QWidget* NewClientScreen::_buildDateField(const QString& label, ClientField f, QWidget* parent) {
    QVBoxLayout* lay = nullptr;
    QWidget* box = captionedBox(label, parent, &lay);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(fieldInfo(f).objectName));
    edit->setReadOnly(true);
    edit->setPlaceholderText(label);
    edit->setMinimumHeight(38);
    edit->addAction(glyphIcon(QStringLiteral("📅"), theme::kSlateDark, 15, 20), QLineEdit::LeadingPosition);
    edit->installEventFilter(this);
    lay->addWidget(edit);
    fields_[int(f)] = edit;
    return box;
}

bool NewClientScreen::eventFilter(QObject* obj, QEvent* ev) {
    if (state_) {
        if (ev->type() == QEvent::FocusOut) {
            if (obj == fields_[int(ClientField::Name)]) {
                state_->nameLeft();
            } else if (obj == fields_[int(ClientField::WhatsApp)]) {
                state_->whatsAppLeft();
            }
        } else if (ev->type() == QEvent::MouseButtonRelease) {
            for (ClientField f : {ClientField::Dob, ClientField::Anniversary})
                if (obj == fields_[int(f)]) _selectDate(f);
        } else if (ev->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(ev);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (obj == save_ && enter) {
                if (state_->saveEnabled()) state_->saveClient();
                return true;
            }
            for (ClientField f : {ClientField::Dob, ClientField::Anniversary}) {
                if (obj == fields_[int(f)] && (enter || key->key() == Qt::Key_Space)) {
                    _selectDate(f);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void NewClientScreen::render() {
    NewClientScreenState* st = state_;
    if (!st) return;
    body_->setCurrentIndex(st->loadingLocations() ? 0 : st->_hasError() ? 1 : 2);
    errorText_->setText(st->error().value_or(QString()));
    offlineStrip_->setOffline(st->offline());
    hint_->setVisible(st->hintShown());
    save_->setEnabled(st->saveEnabled());
    save_->setText(st->saving() ? QStringLiteral("…") : QStringLiteral("Save"));
    for (int i = 0; i < kClientFieldCount; ++i) {
        QLineEdit* e = fields_[i];
        const QString t = st->text(ClientField(i));
        if (e->text() != t) {
            e->setText(t);
            e->setCursorPosition(t.size());
        }
        if (clear_[i]) clear_[i]->setVisible(!t.trimmed().isEmpty());
    }
    if (gender_->currentText() != st->gender()) gender_->setCurrentText(st->gender());
    stateButton_->setText(QStringLiteral("🏙  ") + st->state().value_or(QStringLiteral("Select State")) + QStringLiteral("  ▾"));
    stateButton_->setEnabled(!st->states().isEmpty());
    cityButton_->setText(QStringLiteral("🏙  ") + st->city().value_or(QStringLiteral("Select City")) + QStringLiteral("  ▾"));
    const std::optional<QString> chosen = st->state();
    cityButton_->setEnabled(chosen && !chosen->isEmpty() && st->hasCities(*chosen));
}

QCoro::Task<> NewClientScreen::showMobileNotice(QString message) {
    QPointer<NewClientScreen> self(this);
    QPointer<MessageDialog> dialog = new MessageDialog(QStringLiteral("Notice"), message, true, this);
    dialog->setObjectName(QStringLiteral("NoticeDialog"));
    dialog->open();
    co_await untilClosed(dialog);
    if (dialog) dialog->deleteLater();
    if (!self) co_return;
    if (dialog && dialog->result() == QDialog::Accepted)
        fields_[int(ClientField::WhatsApp)]->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> NewClientScreen::_selectDate(ClientField f) {
    // From 1 January 1900 to today.
    QPointer<NewClientScreen> self(this);
    const QDate today = QDate::currentDate();
    const std::optional<QDate> day = co_await pickDate(this, QDate(1900, 1, 1), today,
                                                       clientform::pickerStartDate(fields_[int(f)]->text(), today),
                                                       QStringLiteral("Select date"));
    if (!self || !state_ || !day) co_return;
    state_->setText(f, clientform::formatPickedDate(*day));
}

QCoro::Task<> NewClientScreen::_showSelectionDialog(QStringList items, std::function<void(const QString&)> onSelected) {
    QPointer<NewClientScreen> self(this);
    if (items.isEmpty()) {
        QPointer<QDialog> empty = new QDialog(this);
        empty->setObjectName(QStringLiteral("NoOptionsDialog"));
        empty->setWindowTitle(QStringLiteral("No options available"));
        auto* lay = new QVBoxLayout(empty);
        auto* t = new QLabel(QStringLiteral("No options available"), empty);
        t->setStyleSheet(QStringLiteral("font-weight:600;font-size:16px;"));
        lay->addWidget(t);
        lay->addWidget(new QLabel(QStringLiteral("Please try again later."), empty));
        empty->open();
        co_await untilClosed(empty);
        if (empty) empty->deleteLater();
        co_return;
    }
    auto* dialog = new SearchableListDialog(QStringLiteral("Select Option"), items, this);
    dialog->searchField()->setPlaceholderText(QStringLiteral("Search..."));
    const std::optional<QString> chosen = co_await askChoice(dialog);
    if (!self || !chosen) co_return;
    onSelected(*chosen);
}

}  // namespace app
