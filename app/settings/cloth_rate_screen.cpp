/*
 * Lets the user pick a cloth, looks up its four service rates, edits and saves them, and lists the
 * rates of all cloths in a table. Requests run as detached coroutines that change member state and
 * then call refresh(), which derives the visible page, the button states and the hint from it.
 * Picking a cloth sets selected_ and runs getClothRate(), while activateSave() validates and runs
 * addClothRate(), which reloads the table after a save. Each coroutine that uses the screen tests
 * a QPointer after a co_await, since the screen may close meanwhile. Two generation counters let
 * late answers be dropped.
 */
#include "settings/cloth_rate_screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/cloth_rates_model.h"
#include "settings/settings_kit.h"
#include "shell/detached_task.h"
#include "shell/json_as_text.h"
#include "shell/json_text.h"
#include "shell/money.h"
#include "shell/notices.h"
#include "shell/platform/platform.h"
#include "shell/write_check.h"
#include "shell/quenbys_banner_ad.h"
#include "ui/cloth_picker.h"
#include "ui/offline_banner.h"
#include "shell/theme.h"

namespace app {

namespace {
// Read in the constructor, so a test has to change it before building the screen; the focus delay
// below is read anew after each pick.
int gPickerDelayMs = 300;
int gFocusDelayMs = 100;

// The long text fills the error page when the table's load gets a bad status; kShortNotResponding
// is the snack bar's wording for a look-up or a save.
const QString kNotResponding = QStringLiteral("Server is not responding right now. Please try again later.");
const QString kInvalidAnswer = QStringLiteral("Invalid server response. Please try again later.");
const QString kShortNotResponding = QStringLiteral("Server is not responding. Try again.");
const QString kSaveFailed = QStringLiteral("Save failed. Please try again.");
const QString kLookupFailed = QStringLiteral("Unable to load rate. Please try again.");

// The rate keys the look-up fills the four fields from, and the form fields the save sends.
const QStringList kRateKeys = {QStringLiteral("wash_rate"), QStringLiteral("dc_rate"), QStringLiteral("press_rate"),
                               QStringLiteral("other_rate")};
// Position links these lists: index i means the same service in kRateKeys, kSaveKeys, kInvalidRate
// and rates_. Reordering one alone would store a rate under another service.
const QStringList kSaveKeys = {QStringLiteral("washrat"), QStringLiteral("dcrat"), QStringLiteral("pressrat"),
                               QStringLiteral("otherrat")};
const QStringList kInvalidRate = {QStringLiteral("Enter valid Wash Rate (>= 0)"),
                                  QStringLiteral("Enter valid DC Rate (>= 0)"),
                                  QStringLiteral("Enter valid Press Rate (>= 0)"),
                                  QStringLiteral("Enter valid Other Rate (>= 0)")};

// The values are indexes into body_ and must match the order in which the constructor adds its
// pages: spinner, error panel, cards.
enum Page { kSpinnerPage, kErrorPage, kCardsPage };

}  // namespace

void ClothRateScreen::setDelaysForTesting(int pickerMs, int focusMs) {
    gPickerDelayMs = pickerMs;
    gFocusDelayMs = focusMs;
}

ClothRateScreen::ClothRateScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent),
      userId_(std::move(userId)),
      branchCode_(std::move(branchCode)),
      loginType_(std::move(loginType)),
      model_(new ClothRatesModel(this)) {
    setObjectName(QStringLiteral("ClothRateScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(this);
    outer->addWidget(banner_);

    body_ = new QStackedWidget(this);
    body_->addWidget(settingsSpinner(body_));
    errorPanel_ = SettingsErrorPanel::addPage(body_);
    // Retry reloads the table even when a cloth look-up caused the error; the cloth itself has to
    // be picked again to repeat its look-up.
    connect(errorPanel_, &SettingsErrorPanel::retryRequested, this, [this] { startDetached(fetchClothRates()); });

    auto* cards = new QWidget;
    auto* col = new QVBoxLayout(cards);
    col->addWidget(introCard(QStringLiteral("₹"),
                             QStringLiteral("Select a cloth and set service-wise rates. Saved rates will appear in the "
                                            "list below."),
                             cards));

    auto* pick = settingsCard(cards);
    auto* pickCol = static_cast<QVBoxLayout*>(pick->layout());
    pickCol->addWidget(sectionTitle(QStringLiteral("Cloth Selection"), QStringLiteral("👕"), pick));
    clothButton_ = new QPushButton(kNoCloth, pick);
    clothButton_->setObjectName(QStringLiteral("ClothButton"));
    clothButton_->setAccessibleName(QStringLiteral("ClothButton"));
    clothButton_->setMinimumHeight(42);
    clothButton_->setFocusPolicy(Qt::StrongFocus);
    clothButton_->setStyleSheet(theme::css(
        "QPushButton{color:white;font-weight:700;border:none;border-radius:12px;text-align:left;padding:0 14px;"
        "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @primary,stop:1 @accent);}"
        "QPushButton:disabled{background:@disabledFill;}QPushButton:focus{border:2px solid @focusNavy;}"));
    // Stays grey until the timer at the end of the constructor sets pickerReady_.
    clothButton_->setEnabled(false);
    clothButton_->installEventFilter(this);
    connect(clothButton_, &QPushButton::clicked, this, [this] { startDetached(handleClothSelection()); });
    pickCol->addWidget(clothButton_);
    pickCol->addWidget(tipsBox({QStringLiteral("Press Enter to open cloth selection (desktop)"),
                                QStringLiteral("After selecting a cloth, rates will auto-load if available")},
                               pick));
    col->addWidget(pick);

    auto* enter = settingsCard(cards);
    auto* enterCol = static_cast<QVBoxLayout*>(enter->layout());
    enterCol->addWidget(sectionTitle(QStringLiteral("Enter Rates"), QStringLiteral("₹"), enter));
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // The pattern describes one character, so it cannot rule out a text such as "1..5"; validate()
    // reads the whole text when Save is pressed.
    static const QRegularExpression rateChar(QStringLiteral("[0-9.]"));
    for (int i = 0; i < 4; ++i) {
        const LabelledField f =
            labelledField(kRateLabels[i], serviceLook(i).symbol, serviceLook(i).colour, enter, rateChar);
        rates_[i] = f.edit;
        f.edit->setAlignment(Qt::AlignCenter);
        f.edit->installEventFilter(this);
        connect(f.edit, &QLineEdit::textChanged, this, &ClothRateScreen::refresh);
        // Fills a grid of two columns row by row: field 2 lands in row 1, column 0, and field 3
        // beside it.
        grid->addWidget(f.shell, i / 2, i % 2);
    }
    for (int i = 0; i < 4; ++i) {
        // Return walks through the four rates and ends on Save. saveButton_ is created further
        // down, which works because the lambda reads the member only when the key is pressed.
        connect(rates_[i], &QLineEdit::returnPressed, this, [this, i] {
            if (i < 3)
                rates_[i + 1]->setFocus(Qt::TabFocusReason);
            else
                saveButton_->setFocus(Qt::TabFocusReason);
        });
    }
    enterCol->addLayout(grid);
    enterCol->addWidget(tipsBox({QStringLiteral("Fill all 4 rates to enable Save"),
                                 QStringLiteral("Use 0 if you don't provide a service for this cloth"),
                                 QStringLiteral("Only numbers are allowed (example: 10, 15.5)")},
                                enter, QStringLiteral("Rate tips:")));
    col->addWidget(enter);

    auto* all = settingsCard(cards);
    auto* allCol = static_cast<QVBoxLayout*>(all->layout());
    allCol->addWidget(sectionTitle(QStringLiteral("All Cloth Rates"), QStringLiteral("▦"), all));
    // The label is added first and the table second; refresh() picks between them by index 0 and
    // 1.
    tableArea_ = new QStackedWidget(all);
    tableArea_->setMinimumHeight(200);
    emptyLabel_ = new QLabel(tableArea_);
    emptyLabel_->setObjectName(QStringLiteral("RatesEmpty"));
    // The label can show a message from the server, so plain text keeps markup in it from being
    // rendered.
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    QFont bold = emptyLabel_->font();
    bold.setBold(true);
    emptyLabel_->setFont(bold);
    tableArea_->addWidget(emptyLabel_);
    table_ = new QTableView(tableArea_);
    table_->setObjectName(QStringLiteral("RatesTable"));
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    // The view's own sorting stays off; a header click goes to the model's sortByColumn() instead,
    // and changed() is emitted because refresh() does not run for it.
    table_->setSortingEnabled(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setStyleSheet(theme::css(
        "QHeaderView::section{color:white;font-weight:700;border:none;padding:6px;"
        "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);}"));
    // The columns share the card's width (their texts are short).
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        model_->sortByColumn(section);
        emit changed();
    });
    tableArea_->addWidget(table_);
    allCol->addWidget(tableArea_);
    col->addWidget(all);
    col->addStretch();
    body_->addWidget(scrollingPage(cards, body_));
    outer->addWidget(body_, 1);

    // The hint and Save sit outside body_, so they stay in place whichever page shows, and
    // refresh() has to hide or disable them for the spinner and error pages.
    hint_ = requiredHint(QStringLiteral("Required fields missing"), this);
    outer->addWidget(hint_);
    saveButton_ = new SettingsSaveButton(QStringLiteral("Save Rate"), this);
    saveButton_->setObjectName(QStringLiteral("SaveRateButton"));
    saveButton_->setAccessibleName(QStringLiteral("SaveRateButton"));
    connect(saveButton_, &QPushButton::clicked, this, &ClothRateScreen::activateSave);
    outer->addWidget(saveButton_);
    if (loginType_ == QLatin1String("Standard")) {
        outer->addSpacing(8);
        outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);
    }

    // The first refresh() that takes effect, as earlier calls return while saveButton_ is null. It
    // runs before the loads so that they start from a consistent screen.
    refresh();
    startDetached(fetchClothesList());
    startDetached(fetchClothRates());
    // With `this` as its context the timer is dropped if the screen is destroyed before the delay
    // ends.
    QTimer::singleShot(gPickerDelayMs, this, [this] {
        pickerReady_ = true;
        refresh();
    });
}

// Watches the cloth button for Return and the rate fields for focus. Only a handled Return is
// consumed; other events, a held key's repeats among them, go on to the widget as usual.
bool ClothRateScreen::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == clothButton_ && ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        // The main Enter key only; the button's own Space still clicks.
        if (k->key() == Qt::Key_Return && !(k->modifiers() & Qt::KeypadModifier) && !k->isAutoRepeat()) {
            if (clothButton_->isEnabled()) startDetached(handleClothSelection());
            return true;
        }
    }
    if (ev->type() == QEvent::FocusIn) {
        for (QLineEdit* f : rates_) {
            if (obj == f) {
                // Selected after the focus change settles, so typing replaces the rate.
                QTimer::singleShot(0, f, [f] { f->selectAll(); });
                break;
            }
        }
    }
    return QWidget::eventFilter(obj, ev);
}

// The one place that turns state into what is shown. Code that changes loading_, saving_, error_,
// selected_, pickerReady_ or the rows must call it afterwards. It may be called while the
// constructor is still building and does nothing then.
void ClothRateScreen::refresh() {
    if (!saveButton_) return;
    // Loading wins over an error, and an error over the cards, so an old error cannot cover the
    // spinner of a new look-up.
    body_->setCurrentIndex(loading_ ? kSpinnerPage : hasError() ? kErrorPage : kCardsPage);
    errorPanel_->setText(errorText());
    banner_->setOffline(spell_.isOffline);
    clothButton_->setEnabled(pickerReady_);
    // The symbol and arrow are added to the button's text only. selected_ keeps the bare name,
    // which is compared with kNoCloth and sent to the server.
    clothButton_->setText(QStringLiteral("👕  ") + selected_ + QStringLiteral("  ▾"));
    const bool empty = model_->rowCount() == 0;
    emptyLabel_->setText(emptyMessage_.trimmed().isEmpty() ? QStringLiteral("No rates found.") : emptyMessage_);
    tableArea_->setCurrentIndex(empty ? 0 : 1);
    const bool ok = requiredOk();
    // The hint appears only when the user can act on it: not before the picker is ready, nor on
    // the spinner or error page, nor during a save.
    hint_->setVisible(pickerReady_ && !hasError() && !loading_ && !saving_ && !ok);
    saveButton_->setBusy(saving_, !hasError() && !loading_ && ok);
    emit changed();
}

void ClothRateScreen::setError(const QString& text) {
    error_ = text;
    refresh();
}

void ClothRateScreen::clearError() {
    error_.reset();
    refresh();
}

void ClothRateScreen::setOffline(bool offline) {
    spell_.setOffline(offline);
    refresh();
}

void ClothRateScreen::notice(const QString& text, int kind) { showCustomSnackBar(this, text, NoticeKind(kind)); }

// The spell decides whether this failure deserves a notice; without one only the banner is brought
// up to date.
void ClothRateScreen::handleNetworkError(const ApiResult& failure) {
    const std::optional<Notice> n = spell_.handle(failure);
    refresh();
    if (n) notice(n->message, int(n->kind));
}

// Tests only that a cloth is chosen and no rate is blank, which is what enables Save. Whether the
// texts are valid numbers is left to validate() on the click.
bool ClothRateScreen::requiredOk() const {
    if (selected_ == kNoCloth) return false;
    for (QLineEdit* f : rates_)
        if (!f || f->text().trimmed().isEmpty()) return false;
    return true;
}

// Checks in the order the user fills the form and returns the first failure: cloth, then blanks,
// then each number. With a bad DC and a bad Press rate, only the DC text is returned.
std::optional<QString> ClothRateScreen::validate() const {
    if (selected_ == kNoCloth) return QStringLiteral("Please select a cloth.");
    for (QLineEdit* f : rates_)
        if (f->text().trimmed().isEmpty()) return QStringLiteral("Please fill all rate fields.");
    for (int i = 0; i < 4; ++i) {
        const auto d = JsonText::Decimal::read(rates_[i]->text().trimmed());
        // Zero is allowed for a service not offered, and a zero with a minus sign counts as zero:
        // "-0" passes where "-5" is refused.
        if (!d || (d->negative && !d->isZero())) return kInvalidRate[i];
    }
    return std::nullopt;
}

// Keeps the chosen cloth, unlike resetFields(), which also goes back to kNoCloth and moves the
// focus.
void ClothRateScreen::clearRateFields() {
    for (QLineEdit* f : rates_) f->clear();
    refresh();
}

void ClothRateScreen::resetFields() {
    for (QLineEdit* f : rates_) f->clear();
    selected_ = kNoCloth;
    refresh();
    clothButton_->setFocus(Qt::OtherFocusReason);
}

void ClothRateScreen::activateSave() {
    // Also covers calls that do not come from a mouse click, so a second save cannot begin while
    // one is under way.
    if (!saveButton_->isEnabled() || saving_) return;
    if (const auto message = validate()) {
        notice(*message, int(NoticeKind::warning));
        return;
    }
    // The focus stays on Save while the rate is sent and checked (a Return meanwhile does nothing); once
    // saved, the editor starts afresh on the cloth button for the next cloth.
    startDetached([](QPointer<ClothRateScreen> self) -> QCoro::Task<> {
        // `self` is a parameter and not a capture: a coroutine keeps its parameters in its own
        // frame, while captures would vanish with the temporary lambda at the first suspension.
        co_await self->addClothRate();
        // resetFields() is what puts kNoCloth back after a save, so a cloth still selected means
        // the save did not go through and the focus should stay where it is.
        if (!self || self->saving_ || self->selected_ != kNoCloth) co_return;
        const QWidget* f = QApplication::focusWidget();
        // The focus moves only if nothing has it, or it is on Save or one of its parents; a user
        // who has gone to another widget meanwhile is not pulled away.
        if (!f || f == self->saveButton_ || f->isAncestorOf(self->saveButton_))
            self->clothButton_->setFocus(Qt::OtherFocusReason);
    }(this));
}

QCoro::Task<> ClothRateScreen::fetchClothesList() {
    QPointer<ClothRateScreen> self(this);
    FormFields fields;
    fields.append({QStringLiteral("userId"), userId_});
    const SettingsAnswer a = co_await settingsPost(settings_api::kClothList, fields);
    if (!self) co_return;
    // Any failure leaves the list as it was, without a word.
    if (a.outcome != SettingsOutcome::Object || !a.succeeded(settings_api::kClothList)) co_return;
    const QJsonValue data = a.object->value(QStringLiteral("data"));
    QList<QJsonObject> list;
    if (data.isArray()) {
        for (const QJsonValue& v : data.toArray()) {
            // One entry that is not an object rejects the whole answer, so the picker keeps its
            // previous list and does not get a partial one.
            if (!v.isObject()) co_return;
            list << v.toObject();
        }
    } else if (!data.isUndefined() && !data.isNull()) {
        co_return;
    }
    clothes_ = list;
    refresh();
}

QCoro::Task<> ClothRateScreen::fetchClothRates() {
    QPointer<ClothRateScreen> self(this);
    // Each load takes the next number. If a retry starts load 2 while load 1 is pending, the
    // answer to load 1 finds 1 against 2 and returns without touching the table. The function does
    // not raise loading_ itself, so a reload after a save leaves the cards in view.
    const int generation = ++listGeneration_;
    clearError();
    FormFields fields;
    fields.append({QStringLiteral("branch_code"), branchCode_});
    const SettingsAnswer a = co_await settingsPost(settings_api::kAllClothRates, fields);
    if (!self || generation != listGeneration_) co_return;  // closed, or a newer load owns the table
    if (a.failed()) {
        // Set before handleNetworkError(), whose refresh() then brings up the error page and the
        // banner together.
        error_ = SafeNet::friendlyNetworkMessage(a.result);
        handleNetworkError(a.result);
    } else {
        spell_.setOffline(false);
        if (a.outcome == SettingsOutcome::BadStatus) {
            error_ = kNotResponding;
        } else if (a.outcome == SettingsOutcome::NotJson) {
            error_ = kInvalidAnswer;
        } else if (a.succeeded(settings_api::kAllClothRates)) {
            const QJsonValue bills = a.object->value(QStringLiteral("bills"));
            // Absent or null `bills` means no rates: toArray() gives an empty array, the table
            // empties, and with emptyMessage_ cleared the default "No rates found." is shown.
            if (bills.isArray() || bills.isUndefined() || bills.isNull()) {
                QList<QJsonObject> rows;
                for (const QJsonValue& v : bills.toArray()) rows << v.toObject();
                model_->setRates(rows);
                emptyMessage_.clear();
            } else {
                error_ = SafeNet::kOtherText;
                notice(SafeNet::kOtherText, int(NoticeKind::failure));
            }
        } else {
            const QString text = SafeNet::sanitizeServerMessage(a.message().value_or(QString()));
            // A refusal empties the table and puts the server's text in its place, besides the
            // notice; error_ stays unset so the cards remain usable.
            model_->setRates({});
            emptyMessage_ = text;
            notice(text, int(NoticeKind::warning));
        }
    }
    loading_ = false;
    refresh();
}

QCoro::Task<> ClothRateScreen::handleClothSelection() {
    if (!pickerReady_) co_return;
    QPointer<ClothRateScreen> self(this);
    const QVariant chosen = co_await showOverlay(new ClothPicker(this, clothes_));
    // An invalid or empty result means nothing was picked, so the earlier cloth and its rates
    // stay.
    if (!self || !chosen.isValid() || chosen.toString().isEmpty()) co_return;
    selected_ = chosen.toString();
    loading_ = true;
    refresh();
    co_await getClothRate();
    if (!self) co_return;
    // The focus is set only after the awaited look-up, because the spinner page covers the fields
    // while loading_ is up. The screen as the timer's context cancels the call if it closes during
    // the delay.
    QTimer::singleShot(gFocusDelayMs, this, [this] { rates_[0]->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<> ClothRateScreen::getClothRate() {
    QPointer<ClothRateScreen> self(this);
    // Counted apart from listGeneration_, so reloading the table does not discard a look-up under
    // way.
    const int generation = ++lookupGeneration_;
    // A copy, because selected_ may change during the request.
    const QString cloth = selected_;
    clearError();
    loading_ = true;
    refresh();
    FormFields fields;
    fields.append({QStringLiteral("cloth_name"), cloth});
    fields.append({QStringLiteral("branch_code"), branchCode_});
    const SettingsAnswer a = co_await settingsPost(settings_api::kClothRate, fields);
    if (!self || generation != lookupGeneration_) co_return;  // closed, or a newer look-up runs
    // resetFields() can change the cloth without starting a look-up, which the generation number
    // would not reveal.
    if (cloth != selected_) {
        // An answer for a cloth no longer chosen is dropped.
        loading_ = false;
        refresh();
        co_return;
    }
    bool filled = false;
    if (a.failed()) {
        // This kind of failure is not treated as a lost connection: the offline state ends and a
        // fixed text is shown. The other kinds go to the spell.
        if (a.outcome == SettingsOutcome::Other) {
            spell_.setOffline(false);
            notice(kLookupFailed, int(NoticeKind::failure));
        } else {
            handleNetworkError(a.result);
        }
    } else {
        spell_.setOffline(false);
        if (a.outcome == SettingsOutcome::BadStatus) {
            notice(kShortNotResponding, int(NoticeKind::failure));
        } else if (a.outcome == SettingsOutcome::NotJson) {
            error_ = kInvalidAnswer;
        } else {
            const QJsonValue bills = a.object ? a.object->value(QStringLiteral("bills")) : QJsonValue();
            // Needs a success and at least one record; only the first record is used. An empty
            // array is handled like a refusal, with the server's message as a warning and the
            // fields cleared below.
            if (a.succeeded(settings_api::kClothRate) && bills.isArray() && !bills.toArray().isEmpty()) {
                const QJsonObject record = bills.toArray().first().toObject();
                for (int i = 0; i < 4; ++i) rates_[i]->setText(jsonAsText(record.value(kRateKeys[i])));
                filled = true;
            } else {
                notice(SafeNet::sanitizeServerMessage(a.message().value_or(QString())), int(NoticeKind::warning));
            }
        }
    }
    // A failed look-up leaves no earlier cloth's rates under this cloth's name.
    if (!filled) clearRateFields();
    loading_ = false;
    refresh();
}

// Tells whether the server holds the rates sent: true or false from a usable answer, none when it
// could not be read. It works only on its own copies and touches no screen, as it may run after
// the screen has closed.
QCoro::Task<std::optional<bool>> ClothRateScreen::ratesStored(QString branchCode, QString cloth, QStringList sent) {
    FormFields fields;
    fields.append({QStringLiteral("cloth_name"), cloth});
    fields.append({QStringLiteral("branch_code"), branchCode});
    const SettingsAnswer a = co_await settingsPost(settings_api::kClothRate, fields);
    if (a.failed() || a.outcome != SettingsOutcome::Object) co_return std::nullopt;
    const QJsonValue bills = a.object->value(QStringLiteral("bills"));
    // A readable answer without a record for the cloth proves that the rates are not there, so it
    // is false and not none.
    if (!a.succeeded(settings_api::kClothRate) || !bills.isArray() || bills.toArray().isEmpty()) co_return false;
    const QJsonObject record = bills.toArray().first().toObject();
    for (int i = 0; i < 4; ++i) {
        const QString stored = jsonAsText(record.value(kRateKeys[i])).trimmed();
        const auto have = Money::parsePaise(stored), want = Money::parsePaise(sent.value(i));
        // Two texts that both parse are compared as amounts, so "15.5" sent and "15.50" stored
        // count as equal. If either does not parse, the texts themselves must match.
        if (have && want ? *have != *want : stored != sent.value(i)) co_return false;
    }
    co_return true;
}

// Sends the rates through WriteGate and handles two kinds of outcome: a lost answer that was
// checked by reading the rates back (`found` is set), or the server's direct answer. saving_ stays
// up until the reloads are done.
QCoro::Task<> ClothRateScreen::addClothRate() {
    if (saving_) co_return;
    QPointer<ClothRateScreen> self(this);
    clearError();
    saving_ = true;
    refresh();
    FormFields fields;
    fields.append({QStringLiteral("userid"), userId_});
    fields.append({QStringLiteral("branch_code"), branchCode_});
    fields.append({QStringLiteral("clthname"), selected_});
    for (int i = 0; i < 4; ++i) fields.append({kSaveKeys[i], rates_[i]->text().trimmed()});
    // The cloth's rates, read again, show whether they hold what was sent; Save stays busy meanwhile. A
    // save of this cloth's rates left in doubt, here or on a screen closed since, is settled before this
    // one is sent.
    const QPointer<QObject> owner(this);
    // Built before the co_await: GCC 12 mishandles such temporaries inside one.
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, int(n.kind)); };
    // Taken before the first suspension, from the same trimmed texts as the form fields, so the
    // later comparison uses what was sent even if the user types meanwhile.
    QStringList sentRates;
    for (int i = 0; i < 4; ++i) sentRates << rates_[i]->text().trimmed();
    const QString cloth = selected_;
    WriteGate::Write write;
    // Branch and cloth together name what is written, so a save in doubt concerns only the same
    // cloth in the same branch.
    write.target = WriteGate::targetOf(QStringLiteral("clothrate"), {branchCode_, cloth});
    write.description = QStringLiteral("the rates of %1").arg(cloth);
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    // Captures copies and not `this`, because the check can outlive the screen.
    write.probe = [branch = branchCode_, cloth, sentRates] { return ratesStored(branch, cloth, sentRates); };
    write.send = [fields] {
        return ApiClient::instance().postForm(settings_api::kUpdateClothRate.path, fields, settingsRequestLimit());
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    if (sent.found) {
        // The check said what it found; its reads that failed left the screen as it was.
        const WriteFound found = *sent.found;
        // Any result but Unknown rests on an answer that was read, so the server was reached;
        // Unknown proves nothing and leaves the offline state alone.
        if (found != WriteFound::Unknown) spell_.setOffline(false);
        // Only the two Saved cases change the form or table. After any other result the cloth and
        // its rates stay, ready to be sent again.
        if (found == WriteFound::Saved && sent.earlier) {
            // Earlier rates of this cloth were found instead: the table shows them, the form keeps these.
            co_await fetchClothRates();
            if (!self) co_return;
        } else if (found == WriteFound::Saved) {
            // Goes back to kNoCloth before the reload; activateSave() later reads that as the sign
            // of a completed save.
            resetFields();
            co_await fetchClothRates();
            if (!self) co_return;
            notice(QStringLiteral("Cloth Rate Saved Successfully!"), int(NoticeKind::success));
            startDetached(Sounds::play(kSaveSound));
        }
    } else if (a.failed()) {
        if (a.outcome == SettingsOutcome::Other) {
            spell_.setOffline(false);
            notice(kSaveFailed, int(NoticeKind::failure));
        } else {
            handleNetworkError(a.result);
        }
    } else {
        spell_.setOffline(false);
        if (a.outcome == SettingsOutcome::BadStatus) {
            notice(kShortNotResponding, int(NoticeKind::failure));
        } else if (a.outcome == SettingsOutcome::NotJson) {
            notice(kSaveFailed, int(NoticeKind::failure));
        } else if (a.succeeded(settings_api::kUpdateClothRate)) {
            // The clothes list is read again first, and a failure there is silent, so it cannot
            // hide the success of the save.
            co_await fetchClothesList();
            if (!self) co_return;
            resetFields();
            co_await fetchClothRates();
            if (!self) co_return;
            // Shown even if the table's reload failed, since the server had already accepted the
            // rates by then.
            notice(QStringLiteral("Cloth Rate Saved Successfully!"), int(NoticeKind::success));
            // A sound that cannot play is only logged; the rates stay saved.
            startDetached(Sounds::play(kSaveSound));
        } else {
            // The server refused the rates, so the form is not reset and the user can correct it.
            notice(SafeNet::sanitizeServerMessage(a.message().value_or(QString())), int(NoticeKind::failure));
        }
    }
    // Every earlier return after saving_ was raised happens only when the screen is gone, so Save
    // cannot stay busy on a living one.
    saving_ = false;
    refresh();
}

}  // namespace app
