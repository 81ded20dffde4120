/*
 * Builds the self-registration page and keeps it in step with a UserRegistrationFormState, which
 * holds the values and rules. Each input hands its change to the state; the state's changed signal
 * runs render(), which writes values, errors, visibility and button looks back into the widgets.
 * The arrays of fields, error labels and clear buttons share the Input enum as index, so the build
 * functions must fill them before render() or the focus tables use them. Pickers, branch checks
 * and submission run as detached coroutines that may outlive the page, so those touching it
 * afterwards check a QPointer first.
 */
#include "signin/user_registration_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "shell/assets.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/theme.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/safe_net.h"
#include "ui/busy_action.h"
#include "ui/client_form.h"
#include "ui/message_dialog.h"
#include "ui/picker_tile.h"
#include "ui/selector_sheet.h"
#include "ui/searchable_list_dialog.h"
#include "ui/focus_mark.h"
#include "ui/drawn_symbols.h"
#include "ui/glyph_icons.h"
#include "ui/offline_banner.h"
#include "shell/json_as_text.h"
#include "ui/section_card.h"
#include "ui/typing_filter.h"

namespace app {

namespace {

const auto& kFieldLabels = UserRegistrationFormState::kFieldLabels;

// Object names of the text fields in the order of Input, since they are looked up with int(field):
// Input::PinCode is 6 and gives "PinCode". A new text field has to take the same position here, in
// the enum and in kFieldLabels, and stand before UserType, because the loops treat the enum values
// below kTextFields as the text fields.
const char* const kFieldNames[] = {"FullName", "LoginName", "LaundryName", "Phone", "EmailId",
                                   "AreaName", "PinCode",   "ReferenceUserId", "BranchCode"};

// The registration form's main button: full width and rounded; "Submit", or
// a small turning arc while submitting; the blue-to-teal gradient when
// enabled, grey when not. It grows in elastically when it first appears, and
// scales to 1.02 under the pointer and 0.97 while pressed.
class SubmitButton : public QAbstractButton {
public:
    explicit SubmitButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("SubmitButton"));
        setText(QStringLiteral("Submit"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        scale_ = new QVariantAnimation(this);
        scale_->setDuration(150);
        connect(scale_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            hoverScale_ = v.toDouble();
            update();
        });
        // OutElastic swings past its end value before it settles, so the button briefly grows
        // beyond full size on its way from 0.85 to 1.
        entry_ = new QVariantAnimation(this);
        entry_->setDuration(800);
        entry_->setStartValue(0.85);
        entry_->setEndValue(1.0);
        entry_->setEasingCurve(QEasingCurve::OutElastic);
        connect(entry_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            entryScale_ = v.toDouble();
            update();
        });
        spin_ = new QVariantAnimation(this);
        spin_->setStartValue(0);
        spin_->setEndValue(360);
        spin_->setDuration(900);
        // -1 repeats until stop(); setBusy() starts and stops it, so the spinner causes no
        // repaints while the button is idle.
        spin_->setLoopCount(-1);
        connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(this, &QAbstractButton::pressed, this, [this] { settle(); });
        connect(this, &QAbstractButton::released, this, [this] { settle(); });
        focusmark::keepOwnEnter(this);  // the main Enter only (keyPressEvent)
        focusmark::ownMark(this);
    }

    void setBusy(bool busy) {
        if (busy_ == busy) return;
        busy_ = busy;
        busy ? spin_->start() : spin_->stop();
        update();
    }
    bool busy() const { return busy_; }
    QSize sizeHint() const override { return {320, 54}; }

protected:
    void showEvent(QShowEvent* e) override {
        QAbstractButton::showEvent(e);
        // The entry plays once per button: a later show, such as coming back to the page, leaves
        // the scale alone. The button is hidden until the form is ready, so the first show is the
        // moment it appears.
        if (!entered_) {
            entered_ = true;
            entry_->start();
        }
    }
    void enterEvent(QEnterEvent* e) override {
        hovered_ = true;
        settle();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        hovered_ = false;
        settle();
        QAbstractButton::leaveEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The main Enter key submits; the keypad's Enter does not.
        if (e->key() == Qt::Key_Return && !(e->modifiers() & Qt::KeypadModifier)) {
            // The key is swallowed even while busy, so a repeated Enter neither submits twice nor
            // moves on to a parent widget.
            if (isEnabled() && !busy_) click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        // The two scales multiply so that the entry and the hover animation can run together
        // without overwriting each other: 0.85 at the start with a pointer at 1.02 gives 0.867.
        const double s = entryScale_ * hoverScale_;
        // Moves the origin to the centre, scales and moves back, so the button grows from its
        // middle and not from its top left corner. At 320 by 54 the shape is 312 by 46, and at
        // 1.02 about 318 by 47.
        p.translate(r.center());
        p.scale(s, s);
        p.translate(-r.center());
        if (isEnabled()) {
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, theme::kSky);
            g.setColorAt(1, theme::kTealLight);
            p.setBrush(g);
        } else {
            p.setBrush(theme::kGrey400);
        }
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, 16, 16);
        if (hasFocus()) focusmark::paint(p, r, 16);
        if (busy_) {
            const QRectF arc(r.center().x() - 11, r.center().y() - 11, 22, 22);
            p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The negated start makes the arc turn clockwise, and 270 * 16 draws three quarters of
            // a circle; at 90 the start is -1440, the six o'clock point.
            p.drawArc(arc, -spin_->currentValue().toInt() * 16, 270 * 16);
            return;
        }
        p.setPen(Qt::white);
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.15);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, text());
    }

private:
    void settle() {
        // Pressed wins over hovered. Starting from the scale on screen, not from 1.0, keeps the
        // button from jumping when the pointer leaves halfway through an animation.
        const double target = isDown() ? 0.97 : hovered_ ? 1.02 : 1.0;
        scale_->stop();
        scale_->setStartValue(hoverScale_);
        scale_->setEndValue(target);
        scale_->start();
    }

    QVariantAnimation* scale_;
    QVariantAnimation* entry_;
    QVariantAnimation* spin_;
    double hoverScale_ = 1.0;
    double entryScale_ = 1.0;
    bool hovered_ = false;
    bool entered_ = false;
    bool busy_ = false;
};

}  // namespace

// ---- form ----------------------------------------------------------------------

UserRegistrationForm::UserRegistrationForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UserRegistrationForm"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::kFormBack);
    setPalette(pal);
    auto* st = new UserRegistrationFormState(this);
    state_ = st;
    // Lets the state show a dialog without knowing any widget: the task it gets back ends when the
    // user has closed the box.
    st->showBranchError = [this](QString error) { return _showBranchErrorDialog(error); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // App bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("AppBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("BackButton"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setFocusPolicy(Qt::NoFocus);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
    barRow->addWidget(back);
    auto* title = new QLabel(QStringLiteral("User Registration"), bar);
    title->setObjectName(QStringLiteral("AppBarTitle"));
    barRow->addWidget(title, 1);
    root->addWidget(bar);
    root->addWidget(_offlineBanner());

    // The scrolling cards.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    column->setObjectName(QStringLiteral("FormColumn"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);

    auto* headerText = new QLabel(QStringLiteral("Create your account details"), column);
    headerText->setObjectName(QStringLiteral("FormHeader"));
    col->addWidget(card(QStringLiteral("✎"), QString(), {headerText}));

    QWidget* fullName = _buildTextField(QString::fromLatin1(kFieldLabels[0]), Input::FullName, QStringLiteral("☺"));
    QWidget* loginName = _buildTextField(QString::fromLatin1(kFieldLabels[1]), Input::LoginName, QStringLiteral("@"));
    QWidget* userType = _buildUserTypeSelectorField();
    // Kept as a member because render() shows the row to employees only; its widgets exist either
    // way, so fields_ has no gaps.
    branchRow_ = _buildBranchCodeField();
    col->addWidget(card(QStringLiteral("☺"), QStringLiteral("Account"), {fullName, loginName, userType, branchRow_}));

    QWidget* laundry = _buildTextField(QString::fromLatin1(kFieldLabels[2]), Input::LaundryName, QStringLiteral("⌂"));
    QWidget* phone = _buildTextField(QString::fromLatin1(kFieldLabels[3]), Input::Phone, QStringLiteral("✆"));
    QWidget* email = _buildTextField(QString::fromLatin1(kFieldLabels[4]), Input::EmailId, QStringLiteral("✉"));
    QWidget* gender = _buildGenderSelectorField();
    col->addWidget(card(QStringLiteral("⌂"), QStringLiteral("Laundry & Contact"), {laundry, phone, email, gender}));

    QWidget* tiles = _buildLocationTiles();
    QWidget* area = _buildTextField(QString::fromLatin1(kFieldLabels[5]), Input::AreaName, QStringLiteral("⌖"));
    QWidget* pin = _buildTextField(QString::fromLatin1(kFieldLabels[6]), Input::PinCode, QStringLiteral("#"));
    QWidget* ref = _buildTextField(QString::fromLatin1(kFieldLabels[7]), Input::ReferenceUserId, QStringLiteral("☆"));
    col->addWidget(card(QStringLiteral("⌖"), QStringLiteral("Location"), {tiles, area, pin, ref}));

    QWidget* termsRow = _buildTermsRow();
    QWidget* tips = _tipsBox({QStringLiteral("Employee users must enter a valid Branch Code"),
                              QStringLiteral("Laundry Name will auto-fill after Branch Code verification")});
    col->addWidget(card(QStringLiteral("✔"), QStringLiteral("Terms"), {termsRow, tips}));
    col->addStretch();
    scroll->setWidget(column);
    root->addWidget(scroll, 1);

    // Fixed below: the required hint, Submit and the advert band.
    auto* bottom = new QWidget(this);
    auto* bottomCol = new QVBoxLayout(bottom);
    bottomCol->setContentsMargins(16, 6, 16, 0);
    bottomCol->setSpacing(4);
    hint_ = new QLabel(UserRegistrationFormState::_requiredMissingHint(), bottom);
    hint_->setObjectName(QStringLiteral("RequiredHint"));
    hint_->setProperty("look", "formHint");
    hint_->hide();
    bottomCol->addWidget(hint_);
    bottomCol->addWidget(_bottomPrimaryButton());
    auto* adBand = new QWidget(bottom);
    adBand->setFixedHeight(60);
    auto* adRow = new QHBoxLayout(adBand);
    adRow->setContentsMargins(0, 0, 0, 0);
    adRow->addWidget(new QuenbysBannerAd(adBand), 0, Qt::AlignCenter);
    bottomCol->addWidget(adBand);
    root->addWidget(bottom);

    // Enter moves on through the form.
    const std::pair<Input, QWidget*> next[] = {
        {Input::FullName, fields_[int(Input::LoginName)]}, {Input::LoginName, userTypeTile_},
        {Input::LaundryName, fields_[int(Input::Phone)]},  {Input::Phone, fields_[int(Input::EmailId)]},
        {Input::EmailId, genderTile_},                      {Input::AreaName, fields_[int(Input::PinCode)]},
        {Input::PinCode, fields_[int(Input::ReferenceUserId)]}, {Input::ReferenceUserId, terms_},
    };
    // The loop uses widgets that the build calls above have stored, so it has to stay below them.
    // Branch Code is absent from the table: its Enter runs checkFromBranchField(), which moves the
    // focus itself. The target is the connection's context, so the link ends with it.
    for (const auto& [from, to] : next)
        // An init-capture, not the binding itself: clang before 16 cannot capture a binding.
        connect(fields_[int(from)], &QLineEdit::returnPressed, to,
                [target = to] { target->setFocus(Qt::OtherFocusReason); });

    // Tab follows the same road through the fifteen stops.
    const QList<QWidget*> order{fields_[0],     fields_[1],    userTypeTile_, fields_[8], fields_[2],
                                fields_[3],     fields_[4],    genderTile_,   stateTile_, cityTile_,
                                fields_[5],     fields_[6],    fields_[7],    terms_,     submit_};
    // Fifteen widgets make fourteen pairs, each placing its second widget after its first.
    // fields_[8] is Branch Code, between the user type and Laundry Name as on screen; Qt passes
    // over it while its row is hidden.
    for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

    // Connected once the widgets exist, since render() uses pointers such as branchRow_ and
    // submit_ without testing them. The direct call two lines down shows the starting values even
    // if no signal has come.
    connect(st, &UserRegistrationFormState::changed, this, &UserRegistrationForm::render);
    if (std::optional<StateCities> lists = loadStateCities()) st->setStateCities(std::move(*lists));
    render();
    // Both timers take the form as context, so neither fires once it is destroyed. The focus waits
    // for the next turn of the event loop, when construction is over.
    QTimer::singleShot(0, this, [this] { fields_[int(Input::FullName)]->setFocus(Qt::OtherFocusReason); });
    QTimer::singleShot(300, this, [this] {
        // ready() is what render() goes by to show Submit, so the button's entry animation comes
        // after this delay and not with the page.
        if (state_) state_->setReady();
    });
}

UserRegistrationForm::~UserRegistrationForm() {
    // No branch check from a field that is going away.
    if (fields_[int(Input::BranchCode)]) fields_[int(Input::BranchCode)]->removeEventFilter(this);
}

QWidget* UserRegistrationForm::card(const QString& icon, const QString& title, const QList<QWidget*>& content) {
    return sectionCard(SectionCardLook::plain(QStringLiteral("Card"), theme::kSky, theme::kInk.name()), title, icon,
                       content, this);
}

QWidget* UserRegistrationForm::_buildTextField(const QString& label, Input field, const QString& icon) {
    const int i = int(field);
    clientform::TextFieldSpec spec{label, QString::fromLatin1(kFieldNames[i]), icon};
    spec.focusAfterClear = false;
    spec.placeholder = false;
    switch (field) {
        case Input::Phone:
            // The pattern covers digits, plus, white space and hyphens, so "+1 555-0100" fits as
            // written while letters and brackets do not. The input hints only suggest a keyboard
            // layout and do not replace the pattern.
            spec.allowed = QStringLiteral("[0-9+\\s-]");
            spec.hints = Qt::ImhDialableCharactersOnly;
            break;
        case Input::EmailId: spec.hints = Qt::ImhEmailCharactersOnly; break;
        case Input::PinCode:
            spec.allowed = QStringLiteral("[0-9]");
            spec.maxLength = 10;
            spec.hints = Qt::ImhDigitsOnly;
            break;
        case Input::ReferenceUserId:
            spec.allowed = QStringLiteral("[0-9]");
            spec.maxLength = 19;
            spec.hints = Qt::ImhDigitsOnly;
            break;
        default: break;
    }
    const clientform::TextField built = clientform::textField(spec, clientform::FieldLook::registration(), this);
    QWidget* box = built.box;
    QVBoxLayout* lay = built.column;
    QLineEdit* edit = built.edit;
    clear_[i] = built.clear;
    // The field's text, not the signal's: the typing filter may have replaced it meanwhile.
    connect(edit, &QLineEdit::textChanged, this, [this, field, edit] {
        if (state_) state_->setText(field, edit->text());
    });
    auto* error = new QLabel(box);
    error->setObjectName(QString::fromLatin1(kFieldNames[i]) + QStringLiteral("Error"));
    error->setTextFormat(Qt::PlainText);
    error->setProperty("look", "formError");
    error->hide();
    lay->addWidget(error);
    fields_[i] = edit;
    errors_[i] = error;
    return box;
}

QWidget* UserRegistrationForm::_buildBranchCodeField() {
    const int i = int(Input::BranchCode);
    auto* box = new QWidget(this);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto* caption = new QLabel(QString::fromLatin1(kFieldLabels[i]), box);
    caption->setProperty("look", "formCaption");
    lay->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QString::fromLatin1(kFieldNames[i]));
    edit->setMinimumHeight(38);
    edit->setProperty("look", "formField");  // never read-only
    edit->addAction(glyphIcon(QStringLiteral("#"), theme::kSlateDark, 15, 22), QLineEdit::LeadingPosition);
    filterTyping(edit, QRegularExpression(QStringLiteral("[0-9]")), 19);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typing (not the form's own changes) forgets the last check.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        if (state_) state_->editBranchCode(edit->text());
    });
    // Enter forces the check, even for a code that was checked before; leaving the field asks for
    // an unforced one.
    connect(edit, &QLineEdit::returnPressed, this, [this] { startDetached(checkFromBranchField()); });
    edit->installEventFilter(this);
    row->addWidget(edit, 1);
    checkButton_ = new QToolButton(box);
    checkButton_->setObjectName(QStringLiteral("CheckBranchButton"));
    checkButton_->setText(QStringLiteral("Check"));
    checkButton_->setToolTip(QStringLiteral("Check"));
    checkButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    checkButton_->setCursor(Qt::PointingHandCursor);
    // Taking no focus matters here: otherwise a click on Check would first push the focus out of
    // the field and start eventFilter()'s own check before the forced one.
    checkButton_->setFocusPolicy(Qt::NoFocus);
    connect(checkButton_, &QToolButton::clicked, this, [this] {
        if (state_) startDetached(state_->_checkBranchCodeIfNeeded(true));
    });
    row->addWidget(checkButton_);
    auto* busy = new QProgressBar(box);
    busy->setObjectName(QStringLiteral("BranchCheckProgress"));
    // A range of 0 to 0 turns a progress bar into a busy indicator without a percentage; render()
    // swaps it with the Check button while a check runs.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(28, 8);
    busy->hide();
    checkBusy_ = busy;
    row->addWidget(busy);
    lay->addLayout(row);
    auto* error = new QLabel(box);
    error->setObjectName(QStringLiteral("BranchCodeError"));
    error->setTextFormat(Qt::PlainText);  // may hold a server message
    error->setProperty("look", "formError");
    error->hide();
    lay->addWidget(error);
    fields_[i] = edit;
    errors_[i] = error;
    // This field has no clear button; render() tests for the null before it uses the entry.
    clear_[i] = nullptr;
    return box;
}

QWidget* UserRegistrationForm::_buildUserTypeSelectorField() {
    userTypeTile_ = new DecoratedPickerTile(QStringLiteral("☷"), UserRegistrationFormState::kSelectType,
                                            QStringLiteral("User Type *"), this);
    userTypeTile_->setObjectName(QStringLiteral("UserTypeTile"));
    connect(userTypeTile_, &DecoratedPickerTile::opened, this, [this] { startDetached(pickUserType()); });
    return userTypeTile_;
}

QWidget* UserRegistrationForm::_buildGenderSelectorField() {
    genderTile_ = new DecoratedPickerTile(QStringLiteral("⚥"), QStringLiteral("Select Gender"), QStringLiteral("Gender *"), this);
    genderTile_->setObjectName(QStringLiteral("GenderTile"));
    connect(genderTile_, &DecoratedPickerTile::opened, this, [this] { startDetached(pickGender()); });
    return genderTile_;
}

QWidget* UserRegistrationForm::_buildLocationTiles() {
    auto* box = new QWidget(this);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(10);
    stateTile_ = new DecoratedPickerTile(QStringLiteral("⚑"), QStringLiteral("Select State"), QStringLiteral("State"), box);
    stateTile_->setObjectName(QStringLiteral("StateTile"));
    cityTile_ = new DecoratedPickerTile(QStringLiteral("⌂"), QStringLiteral("Select City"), QStringLiteral("City"), box);
    cityTile_->setObjectName(QStringLiteral("CityTile"));
    connect(stateTile_, &DecoratedPickerTile::opened, this, [this] { startDetached(pickState()); });
    connect(cityTile_, &DecoratedPickerTile::opened, this, [this] { startDetached(pickCity()); });
    lay->addWidget(stateTile_);
    lay->addWidget(cityTile_);
    return box;
}

QWidget* UserRegistrationForm::_buildTermsRow() {
    auto* row = new QWidget(this);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // "&&": a single "&" in a button's text marks a shortcut and is not shown.
    terms_ = new QCheckBox(QStringLiteral("I agree with Terms && Conditions. "), row);
    terms_->setObjectName(QStringLiteral("TermsCheck"));
    // Routes the box's key presses through eventFilter(), where Enter is made to toggle it;
    // QCheckBox by itself answers to Space.
    terms_->installEventFilter(this);
    connect(terms_, &QCheckBox::toggled, this, [this](bool on) {
        if (state_) state_->setTermsAccepted(on);
    });
    lay->addWidget(terms_);
    auto* link = new QPushButton(QStringLiteral("View T&&C"), row);
    link->setObjectName(QStringLiteral("ViewTermsLink"));
    link->setFlat(true);
    link->setFocusPolicy(Qt::StrongFocus);  // the terms can be opened from the keyboard before they are accepted
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QPushButton::clicked, this, [this] {
        if (state_) state_->_launchURL(BuildSettings::webPageUrl(QStringLiteral("/lumo_terms.php")));
    });
    lay->addWidget(link);
    lay->addStretch();
    return row;
}

QWidget* UserRegistrationForm::_tipsBox(const QStringList& lines) {
    return clientform::tipsBox(QStringLiteral("Note:"), lines, this, theme::kNavy, theme::kIndigoDeep);
}

QWidget* UserRegistrationForm::_offlineBanner() {
    banner_ = new OfflineBanner(this, OfflineBanner::Look::flat());
    return banner_;
}

QWidget* UserRegistrationForm::_bottomPrimaryButton() {
    auto* button = new SubmitButton(this);
    button->hide();  // exists once the form is ready
    connect(button, &QAbstractButton::clicked, this, &UserRegistrationForm::submit);
    // render() casts submit_ back to SubmitButton without a run-time check, so no other kind of
    // button may be stored here.
    submit_ = button;
    return button;
}

// The state's rules decide again at the click, whatever the button looks like, so a click that
// comes when submitting is not allowed starts nothing. The work runs detached; its progress comes
// back through render().
void UserRegistrationForm::submit() {
    if (!state_ || !state_->submitEnabled()) return;
    startDetached(state_->_submitForm());
}

// Runs for Enter in the branch field. After a passed check the focus jumps to Phone, past Laundry
// Name, which is read-only for employees; otherwise it is not moved here. Moving it makes the
// branch field lose the focus, and eventFilter() then asks for a check again, but unforced.
QCoro::Task<> UserRegistrationForm::checkFromBranchField() {
    if (!state_) co_return;
    QPointer<UserRegistrationForm> self(this);
    const bool passed = co_await state_->_checkBranchCodeIfNeeded(true);
    if (self && passed) fields_[int(Input::Phone)]->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<QString>> UserRegistrationForm::_openSelectorSheet(QList<SelectorItem> items, QString title,
                                                                             QString current) {
    co_return co_await SelectorSheet::ask(this, title, items, current);
}

// Shared by the state and city pickers. The callback runs only for a real choice and only while
// the form exists, so callers may capture this in it; cancelling the dialog leaves the old value.
QCoro::Task<> UserRegistrationForm::_showSelectionDialog(QStringList list, std::function<void(const QString&)> onChosen,
                                                         QString title, std::optional<QString> current) {
    QPointer<UserRegistrationForm> self(this);
    clientform::SelectionLook look;
    look.title = title;
    look.searchHint = QStringLiteral("Search");
    look.emptyHasOk = true;
    look.mainEnterOnly = false;
    look.current = current.value_or(QString());
    const std::optional<QString> chosen = co_await clientform::showSelectionDialog(this, list, look);
    if (self && chosen) onChosen(*chosen);
}

QCoro::Task<> UserRegistrationForm::_showBranchErrorDialog(QString error) {
    QPointer<UserRegistrationForm> self(this);
    // The focus returns to the code after the user has closed the box, so that it can be corrected
    // at once; while the modal box is open, the field could not take keys.
    co_await MessageDialog::show(this, QStringLiteral("Notice"), error, true);
    if (self) fields_[int(Input::BranchCode)]->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> UserRegistrationForm::pickUserType() {
    QPointer<UserRegistrationForm> self(this);
    // The text "Employee" has to match the one isEmployee() compares with; if it were changed here
    // alone, choosing it would no longer bring up the branch row.
    const QList<SelectorItem> items{
        {QStringLiteral("Owner"), QStringLiteral("Owner"), QStringLiteral("♔"), theme::kAmber},
        {QStringLiteral("Employee"), QStringLiteral("Employee"), QStringLiteral("☷"), theme::kLimeAccent},
    };
    const std::optional<QString> chosen =
        co_await _openSelectorSheet(items, QStringLiteral("Select User Type"), state_ ? state_->userType() : QString());
    if (!self || !state_ || !chosen) co_return;
    state_->chooseUserType(*chosen);
    // Waits one turn of the event loop so that render() has shown or hidden the branch row before
    // the focus moves. Employee goes to Branch Code; Owner goes to Laundry Name, which an employee
    // cannot edit. The state is tested again because it may have gone in between.
    QTimer::singleShot(0, this, [this] {
        if (!state_) return;
        fields_[int(state_->isEmployee() ? Input::BranchCode : Input::LaundryName)]->setFocus(Qt::OtherFocusReason);
    });
}

QCoro::Task<> UserRegistrationForm::pickGender() {
    QPointer<UserRegistrationForm> self(this);
    const QList<SelectorItem> items{
        {QStringLiteral("Male"), QStringLiteral("Male"), QStringLiteral("♂"), theme::kSkyAccent},
        {QStringLiteral("Female"), QStringLiteral("Female"), QStringLiteral("♀"), theme::kPinkAccent},
        {QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("⚧"), theme::kGoldAccent},
    };
    const std::optional<QString> chosen =
        co_await _openSelectorSheet(items, QStringLiteral("Select Gender"), state_ ? state_->gender() : QString());
    if (self && state_ && chosen) state_->chooseGender(*chosen);
}

QCoro::Task<> UserRegistrationForm::pickState() {
    if (!state_) co_return;
    const QStringList states = state_->stateCities().states;
    // Captures this without a guard of its own: _showSelectionDialog() calls it after testing that
    // the form still exists.
    const std::function<void(const QString&)> choose = [this](const QString& s) { state_->chooseState(s); };
    co_await _showSelectionDialog(states, choose, QStringLiteral("Select State"), state_->state());
}

QCoro::Task<> UserRegistrationForm::pickCity() {
    if (!state_) co_return;
    const std::optional<QString> chosenState = state_->state();
    if (!chosenState) {
        // The city list depends on the state, so without one there is nothing to offer; the notice
        // says what to do first.
        showCustomSnackBar(this, QStringLiteral("Please select State first"), NoticeKind::help);
        co_return;
    }
    const QStringList cities = state_->stateCities().cities.value(*chosenState);
    const std::function<void(const QString&)> choose = [this](const QString& c) { state_->chooseCity(c); };
    co_await _showSelectionDialog(cities, choose, QStringLiteral("Select City"), state_->city());
}

bool UserRegistrationForm::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == fields_[int(Input::BranchCode)] && ev->type() == QEvent::FocusOut && state_ && isVisible()) {
        // Leaving the field checks the code (once per code); a window switch is not leaving it.
        const auto reason = static_cast<QFocusEvent*>(ev)->reason();
        // A popup counts as staying too: opening the field's context menu takes the focus for a
        // moment without the user having moved on. The check here is unforced; Enter and the Check
        // button force it.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) startDetached(state_->_checkBranchCodeIfNeeded(false));
    } else if (obj == terms_ && ev->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(ev);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // toggle() emits toggled, which carries the new value to the state; returning true
            // ends the key here so that no parent acts on it as well.
            terms_->toggle();
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

// Brings the widgets in line with the state. It runs for each changed signal and may be entered
// again through the signals of the widgets it sets, so the text fields and the terms box are
// written only when they differ.
void UserRegistrationForm::render() {
    UserRegistrationFormState* s = state_;
    if (!s) return;
    const bool employee = s->isEmployee();
    for (int i = 0; i < UserRegistrationFormState::kTextFields; ++i) {
        const auto field = Input(i);
        // Writing an equal text would put the cursor at the end of the field being typed in. The
        // comparison also ends the round trip from textChanged through the state and back to here:
        // on the way back both texts agree.
        if (fields_[i]->text() != s->text(field)) fields_[i]->setText(s->text(field));
        // No field shows an error before a submission has validated the form, and an owner's
        // Branch Code shows none even then, as its row is hidden.
        const bool showError = s->errorsShown() && (field != Input::BranchCode || employee);
        const QString error = showError ? s->validationError(field) : QString();
        errors_[i]->setText(error);
        errors_[i]->setVisible(!error.isEmpty());
    }
    // For an employee the laundry name comes from the branch check, not from typing. This has to
    // precede the loop below, which hides the clear button of a read-only field.
    fields_[int(Input::LaundryName)]->setReadOnly(employee);
    for (int i = 0; i < UserRegistrationFormState::kTextFields; ++i)
        if (clear_[i]) clear_[i]->setVisible(!fields_[i]->isReadOnly() && !fields_[i]->text().trimmed().isEmpty());
    branchRow_->setVisible(employee);
    // Button and busy bar trade places, so a second check cannot be clicked while one runs.
    checkButton_->setVisible(!s->checking());
    checkBusy_->setVisible(s->checking());

    userTypeTile_->setValue(s->userType());
    userTypeTile_->setErrorText(s->errorsShown() ? s->validationError(Input::UserType) : QString());
    genderTile_->setValue(s->gender());
    genderTile_->setErrorText(s->errorsShown() ? s->validationError(Input::Gender) : QString());
    // State and city carry no asterisk in their captions and get no error text here, unlike the
    // two tiles above.
    stateTile_->setValue(s->state().value_or(QString()));
    cityTile_->setValue(s->city().value_or(QString()));
    if (terms_->isChecked() != s->termsAccepted()) terms_->setChecked(s->termsAccepted());

    banner_->setOffline(s->offline());

    hint_->setVisible(s->requiredHintShown());
    auto* button = static_cast<SubmitButton*>(submit_);
    button->setVisible(s->ready());
    // From the branch check to the answer it spins, keeps the focus and takes the keys.
    button->setBusy(s->busy());
    BusyAction::show(button, s->busy(), s->submitEnabled(), QString());
}

}  // namespace app
