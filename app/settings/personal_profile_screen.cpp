/*
 * Shows and saves a user's personal profile on top of SettingsFormFrame. The constructor builds
 * cards for the photo, basic data, contact and link, then start() lets the frame fetch; fill()
 * spreads the answer over the widgets and saveFields() gathers the editable values again. Fields
 * are found by their label through field(), so the label texts work as keys throughout. The gender
 * is kept in genderValue_ beside its box, and the photo has its own upload path, whose failures
 * and answers are reported to the frame.
 */
#include "settings/personal_profile_screen.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "settings/picture_upload.h"
#include "settings/profile_kit.h"
#include "settings/settings_kit.h"
#include "shell/detached_task.h"
#include "shell/json_as_text.h"
#include "shell/platform/platform.h"
#include "shell/theme.h"
#include "ui/glyph_icons.h"

namespace app {

namespace {
const QColor kBlue = QColor::fromRgba(settings_look::kBrandBlue);
// Serves both as the visible label and as the key for field(), so it is kept in one place.
const QString kZavLabel = QStringLiteral("ZAV Link (exp: https://zav.example/yourname)");

QFrame* card(QWidget* parent, const QString& title, const QString& symbol) {
    QFrame* c = settingsCard(parent);
    c->layout()->addWidget(sectionTitle(title, symbol, c));
    return c;
}

// The value as text; `fallback` when it is missing or null.
QString valueOf(const QJsonObject& o, const char* key, const QString& fallback = QString()) {
    return jsonAsTextIfAny(o.value(QLatin1String(key))).value_or(fallback);
}
}  // namespace

// userId_ is set in the initializer list because fetchFields(), called further down in this
// constructor, already reads it.
PersonalProfileScreen::PersonalProfileScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : SettingsFormFrame(std::move(branchCode), std::move(loginType), parent), userId_(std::move(userId)) {
    setObjectName(QStringLiteral("PersonalProfileScreen"));
    Slots s{settings_api::kFetchPersonalProfile,
            settings_api::kUpdatePersonalProfile,
            QStringLiteral("👤"),
            QStringLiteral("Update your personal profile details."),
            QString(),
            QString(),
            {}};
    s.saveLabel = QStringLiteral("UPDATE PERSONAL");
    s.saveCoversForm = true;
    s.saveBadStatusText = QStringLiteral("Server is not responding. Try again.");
    s.requiredHint = false;
    s.record = QStringLiteral("personalprofile");
    build(s);
    // The cards become children of the widget that holds the frame's field layout, so this comes
    // after build().
    QWidget* form = fieldsLayout()->parentWidget();

    QFrame* photoCard = settingsCard(form);
    // The block keeps its own copy of the id fields and sends them with each upload. userId_
    // becomes the stem of the file name, so for user "17" a PNG goes out as "17.png".
    photo_ = new PictureUploadBlock(PictureUploadSpec::userPhoto(), fetchFields(), userId_, photoCard);
    photoCard->layout()->addWidget(photo_);
    // Lost connections and answers of the photo upload go to the same frame that handles the
    // form's own requests.
    connect(photo_->state(), &PictureUploadState::requestFailed, this, &PersonalProfileScreen::reportRequestFailure);
    connect(photo_->state(), &PictureUploadState::answered, this, &PersonalProfileScreen::reportAnswered);
    fieldsLayout()->addWidget(photoCard);

    QFrame* basic = card(form, QStringLiteral("Basic Information"), QStringLiteral("👤"));
    addField(basic, QStringLiteral("User ID"), QStringLiteral("🪪"), true);
    rewriteToTitleCase(addField(basic, QStringLiteral("Full Name"), QStringLiteral("👤"), false));
    addField(basic, QStringLiteral("Login Name"), QStringLiteral("@"), true);
    auto* genderBox = new QWidget;
    auto* gcol = new QVBoxLayout(genderBox);
    gcol->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Gender"), genderBox);
    caption->setStyleSheet(theme::css("color:@subtext;font-size:11px;"));
    gcol->addWidget(caption);
    gender_ = new QComboBox(genderBox);
    gender_->setObjectName(QStringLiteral("Gender"));
    gender_->setAccessibleName(QStringLiteral("Gender"));
    gender_->addItems({QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")});
    gcol->addWidget(gender_);
    basic->layout()->addWidget(fieldShell(genderBox, basic));
    // activated() fires for a choice made by the user and not for setCurrentIndex(). With
    // currentIndexChanged() instead, fill() would overwrite a stored gender that the list does not
    // offer.
    connect(gender_, &QComboBox::activated, this, [this](int i) {
        genderValue_ = gender_->itemText(i);
        refresh();
    });
    fieldsLayout()->addWidget(basic);
    // Must come after the "Full Name" field is added; before that field() returns null.
    photo_->followName(field(QStringLiteral("Full Name")));

    QFrame* contact = card(form, QStringLiteral("Contact"), QStringLiteral("☎"));
    addField(contact, QStringLiteral("Country Code"), QStringLiteral("⚑"), false)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addField(contact, QStringLiteral("Mobile No.1"), QStringLiteral("📱"), true)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addField(contact, QStringLiteral("Email ID"), QStringLiteral("✉"), true)->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    fieldsLayout()->addWidget(contact);

    QFrame* zav = card(form, QStringLiteral("ZAV Link"), QStringLiteral("🔗"));
    QLineEdit* link = addField(zav, kZavLabel, QStringLiteral("🔗"), false);
    // field() goes by accessible name, so changing the object name does not affect looking the
    // link up by kZavLabel.
    link->setObjectName(QStringLiteral("ZavLink"));
    QAction* copy = link->addAction(glyphIcon(QStringLiteral("⧉"), kBlue, 14), QLineEdit::TrailingPosition);
    copy->setObjectName(QStringLiteral("Copy"));
    copy->setToolTip(QStringLiteral("Copy"));
    QAction* share = link->addAction(glyphIcon(QStringLiteral("⤴"), kBlue, 14), QLineEdit::TrailingPosition);
    share->setObjectName(QStringLiteral("Share"));
    share->setToolTip(QStringLiteral("Share"));
    connect(copy, &QAction::triggered, this, &PersonalProfileScreen::copyZavLink);
    // Sharing waits for the system, so it runs detached and the click returns at once.
    connect(share, &QAction::triggered, this, [this] { startDetached(shareZavLink()); });
    zav->layout()->addWidget(tipsBox({QStringLiteral("Paste a complete link (include https://)"),
                                      QStringLiteral("Use Copy to save it quickly"),
                                      QStringLiteral("Use Share to send it on WhatsApp/SMS")},
                                     zav, QStringLiteral("ZAV link tips:")));
    fieldsLayout()->addWidget(zav);

    QWidget::setTabOrder(link, saveButton());
    // Last, because fill() uses the result of field() without a null check and needs each of its
    // labels to exist.
    start();
}

QLineEdit* PersonalProfileScreen::addField(QWidget* c, const QString& label, const QString& symbol, bool readOnly) {
    const LabelledField f = labelledField(label, symbol, kBlue, c);
    c->layout()->addWidget(f.shell);
    if (readOnly) {
        f.edit->setReadOnly(true);
        // A read-only field must not be emptied by its clear button, so the action is disabled as
        // well as hidden.
        if (QAction* clear = f.edit->findChild<QAction*>(QStringLiteral("Clear"))) {
            clear->setEnabled(false);
            // Hidden again whenever the text changes, such as when fill() sets it. Qt calls slots
            // in the order they were connected, so this runs after those connected inside
            // labelledField(). The action is the context object, so the connection ends with it.
            connect(f.edit, &QLineEdit::textChanged, clear, [clear] { clear->setVisible(false); });
        }
    }
    connect(f.edit, &QLineEdit::textChanged, this, &PersonalProfileScreen::refresh);
    // field() searches this list, so an input made without addField() is not found by its label.
    fields_ << f.edit;
    return f.edit;
}

// The label must match exactly, case included; an unknown one gives null. Changing a label
// therefore means changing its uses in fill(), requiredOk() and saveFields() too.
QLineEdit* PersonalProfileScreen::field(const QString& label) const {
    for (QLineEdit* e : fields_)
        if (e->accessibleName() == label) return e;
    return nullptr;
}

// Used for more than the fetch: the photo upload sends the same two fields, and saveFields()
// starts with them.
FormFields PersonalProfileScreen::fetchFields() const {
    FormFields f;
    f.append({QStringLiteral("userid"), userId_});
    f.append({QStringLiteral("branch_code"), branchCode()});
    return f;
}

bool PersonalProfileScreen::fill(const SettingsAnswer& answer) {
    if (!answer.succeeded(settings_api::kFetchPersonalProfile)) return false;
    // toObject() gives an empty object for a missing part, whose fields then show empty instead of
    // stopping the fill.
    const QJsonObject user = answer.object->value(QStringLiteral("user_details")).toObject();
    const QJsonObject personal = answer.object->value(QStringLiteral("personal_profile")).toObject();
    field(QStringLiteral("User ID"))->setText(valueOf(user, "user_id"));
    field(QStringLiteral("Full Name"))->setText(valueOf(user, "user_name"));
    field(QStringLiteral("Login Name"))->setText(valueOf(user, "user_loginNm"));
    field(QStringLiteral("Mobile No.1"))->setText(valueOf(user, "user_mbno1"));
    field(QStringLiteral("Email ID"))->setText(valueOf(user, "user_email"));
    field(QStringLiteral("Country Code"))->setText(valueOf(personal, "user_country_code"));
    field(kZavLabel)->setText(valueOf(personal, "user_zav_link"));
    // A value the list does not offer shows no choice and is sent back unchanged.
    genderValue_ = valueOf(user, "user_gender", QStringLiteral("Male"));
    // findText() matches exactly, case included. A stored "male" gives -1, so the box shows no
    // choice while genderValue_ stays "male".
    gender_->setCurrentIndex(gender_->findText(genderValue_));
    const QString photo = valueOf(user, "user_photo_url");
    // The time in milliseconds makes the address differ at each fill, for example "me.png?t=1000"
    // and later "me.png?t=2000". The preview skips an address it already shows, so without this a
    // replaced photo would not be loaded again. An empty address stays empty, which brings up the
    // placeholder.
    photo_->state()->setAddress(photo.isEmpty() ? QString()
                                                : photo + QStringLiteral("?t=") +
                                                      QString::number(QDateTime::currentMSecsSinceEpoch()));
    return true;
}

bool PersonalProfileScreen::requiredOk() const {
    const QLineEdit* name = field(QStringLiteral("Full Name"));
    const QLineEdit* code = field(QStringLiteral("Country Code"));
    // Fields that do not exist yet count as not filled, so the check may run while the form is
    // being built. The link is not required.
    return name && code && !name->text().trimmed().isEmpty() && !code->text().trimmed().isEmpty();
}

// The read-only fields are left out. The gender comes from genderValue_ and not from the box,
// which may show no choice.
FormFields PersonalProfileScreen::saveFields() const {
    FormFields out = fetchFields();
    out.append({QStringLiteral("user_name"), field(QStringLiteral("Full Name"))->text().trimmed()});
    out.append({QStringLiteral("user_gender"), genderValue_});
    out.append({QStringLiteral("user_zav_link"), field(kZavLabel)->text().trimmed()});
    out.append({QStringLiteral("user_country_code"), field(QStringLiteral("Country Code"))->text().trimmed()});
    return out;
}

Notice PersonalProfileScreen::successNotice(const SettingsAnswer&) const {
    return {QString(), QStringLiteral("Personal profile updated!"), NoticeKind::success};
}

Notice PersonalProfileScreen::refusalNotice(const SettingsAnswer& answer) const {
    // The server's own text is sanitized before it is shown; without a message an empty string is
    // passed.
    return {QString(), SafeNet::sanitizeServerMessage(answer.message().value_or(QString())), NoticeKind::failure};
}

// Takes the link as it stands in the field, whether or not it has been saved.
void PersonalProfileScreen::copyZavLink() {
    const QString link = field(kZavLabel)->text().trimmed();
    if (link.isEmpty()) {
        showCustomSnackBar(this, QStringLiteral("ZAV link is empty"), NoticeKind::warning);
        return;
    }
    QApplication::clipboard()->setText(link);
    showCustomSnackBar(this, QStringLiteral("ZAV link copied to clipboard"), NoticeKind::success);
}

QCoro::Task<> PersonalProfileScreen::shareZavLink() {
    const QString link = field(kZavLabel)->text().trimmed();
    if (link.isEmpty()) {
        showCustomSnackBar(this, QStringLiteral("ZAV link is empty"), NoticeKind::warning);
        co_return;
    }
    // The screen can be closed while the share sheet is open, so the wait is guarded.
    QPointer<PersonalProfileScreen> self(this);
    const auto shared = co_await ShareSheet::shareText(link, QStringLiteral("ZAV Link"));
    // self is tested first, because showCustomSnackBar() needs a live screen. A share that worked
    // shows nothing here.
    if (self && !shared.ok()) showCustomSnackBar(this, QStringLiteral("Unable to share the link"), NoticeKind::failure);
}

}  // namespace app
