/*
 * Runs a settings screen that fetches one record into a form and saves it back. build() must come
 * first, since it makes the layout that addTextField() and addShell() fill; start() follows once
 * the fields are in and launches the first fetch. After that, fetch() and save() change a few
 * shared flags, the error text and the offline state, and refresh() turns these into the visible
 * page, hint, banner and button. Saves go through WriteGate, which is given a probe that reads the
 * record back and compares it with the sent fields.
 */
#include "settings/settings_form_frame.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/settings_kit.h"
#include "shell/detached_task.h"
#include "shell/json_as_text.h"
#include "shell/money.h"
#include "shell/write_check.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "ui/offline_banner.h"

namespace app {

namespace {
// Shared by all frames and read when start() runs, so a change affects only frames started
// afterwards.
int gVisibleDelayMs = 300;

// A record's change in a shop user's words (the question on closing names it).
QString describedRecord(const QString& record) {
    if (record == QLatin1String("gst")) return QStringLiteral("the GST settings");
    if (record == QLatin1String("deliverydays")) return QStringLiteral("the delivery days");
    if (record == QLatin1String("businessprofile")) return QStringLiteral("the business profile");
    if (record == QLatin1String("personalprofile")) return QStringLiteral("the personal profile");
    return QStringLiteral("the settings");
}

// Used as indexes into the stacked widget, so the order must match the order in which build() adds
// the pages.
enum Page { kSpinnerPage, kErrorPage, kFormPage };

}  // namespace

void SettingsFormFrame::setVisibleDelayForTesting(int ms) { gVisibleDelayMs = ms; }

SettingsFormFrame::SettingsFormFrame(QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent), branchCode_(std::move(branchCode)), loginType_(std::move(loginType)) {}

void SettingsFormFrame::build(const Slots& s) {
    // Kept because fetch(), save() and refresh() read the endpoints, texts and flags long after
    // build() has returned.
    slots_ = s;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(this);
    outer->addWidget(banner_);

    body_ = new QStackedWidget(this);
    body_->addWidget(settingsSpinner(body_));

    errorPanel_ = SettingsErrorPanel::addPage(body_);
    connect(errorPanel_, &SettingsErrorPanel::retryRequested, this, [this] { startDetached(fetch()); });

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("SettingsForm"));
    auto* formCol = new QVBoxLayout(form);
    formCol->addWidget(introCard(s.introSymbol, s.introText, form));
    fields_ = new QVBoxLayout;
    fields_->setSpacing(12);
    // Without a section title the fields stand directly in the form's column, and the tips are not
    // shown.
    if (s.sectionTitle.isEmpty()) {
        formCol->addLayout(fields_);
    } else {
        auto* card = settingsCard(form);
        // The cast is unchecked: it relies on settingsCard() giving its card a QVBoxLayout.
        auto* cardCol = static_cast<QVBoxLayout*>(card->layout());
        cardCol->addWidget(sectionTitle(s.sectionTitle, s.sectionSymbol, card));
        cardCol->addLayout(fields_);
        cardCol->addWidget(tipsBox(s.tips, card));
        formCol->addWidget(card);
    }
    formCol->addStretch();
    body_->addWidget(scrollingPage(form, body_));
    // The stretch gives the pages the spare height, which keeps the hint and the button at the
    // bottom.
    outer->addWidget(body_, 1);

    hint_ = requiredHint(kRequiredMissing, this);
    outer->addWidget(hint_);
    saveButton_ = new SettingsSaveButton(s.saveLabel, this);
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    connect(saveButton_, &QPushButton::clicked, this, [this] { startDetached(save()); });
    outer->addWidget(saveButton_);
    if (loginType_ == QLatin1String("Standard")) {
        outer->addSpacing(8);
        outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);
    }
}

// Each change of text runs refresh(), so the hint and the button follow requiredOk() while the
// user types. The field added last is remembered for the tab order set in start(); widgets added
// through addShell() don't count there.
QLineEdit* SettingsFormFrame::addTextField(const QString& label, const QString& symbol, const QColor& colour,
                                           const QRegularExpression& allowed) {
    const LabelledField f = labelledField(label, symbol, colour, this, allowed);
    fields_->addWidget(f.shell);
    connect(f.edit, &QLineEdit::textChanged, this, &SettingsFormFrame::refresh);
    lastInput_ = f.edit;
    return f.edit;
}

void SettingsFormFrame::addShell(QWidget* shell) { fields_->addWidget(shell); }

void SettingsFormFrame::start() {
    // The fields are made after the button: Tab goes from the last field to it.
    if (lastInput_) QWidget::setTabOrder(lastInput_, saveButton_);
    refresh();
    startDetached(fetch());
    QPointer<SettingsFormFrame> self(this);
    // With the frame as context object, Qt drops the callback if the frame is destroyed before the
    // delay ends.
    QTimer::singleShot(gVisibleDelayMs, this, [this] {
        visible_ = true;
        refresh();
    });
}

// Derives the whole display from the current state, so code that changes a flag calls this
// afterwards instead of touching widgets itself. Until build() has made the stack it returns
// without emitting changed().
void SettingsFormFrame::refresh() {
    if (!body_) return;
    const bool spinning = loading_ || (saving_ && slots_.saveCoversForm);
    // The spinner wins over an error, and an error over the form.
    body_->setCurrentIndex(spinning ? kSpinnerPage : hasError() ? kErrorPage : kFormPage);
    errorPanel_->setText(errorText());
    banner_->setOffline(spell_.isOffline);
    const bool ok = requiredOk();
    hint_->setVisible(slots_.requiredHint && visible_ && !loading_ && !saving_ && !hasError() && !ok);
    saveButton_->setVisible(visible_);
    saveButton_->setBusy(saving_, !hasError() && ok && !loading_);
    emit changed();
}

void SettingsFormFrame::setError(const QString& text) {
    error_ = text;
    refresh();
}

void SettingsFormFrame::clearError() {
    error_.reset();
    refresh();
}

void SettingsFormFrame::setOffline(bool offline) {
    spell_.setOffline(offline);
    refresh();
}

void SettingsFormFrame::notice(const Notice& n) { showCustomSnackBar(this, n.message, n.kind); }

// The display is refreshed before the notice appears; handle() may return none, and then only the
// offline state is updated.
void SettingsFormFrame::handleNetworkError(const ApiResult& failure) {
    const std::optional<Notice> n = spell_.handle(failure);
    refresh();
    if (n) notice(*n);
}

// Also used by save() for its probe, so the check after a lost answer reads the same record as the
// form did.
FormFields SettingsFormFrame::fetchFields() const {
    FormFields fields;
    fields.append({QStringLiteral("branch_code"), branchCode_});
    return fields;
}

// Loads the record and leaves either a filled form or an error text. The frame may be destroyed
// during the wait, so `self` is tested before any member is touched again.
QCoro::Task<> SettingsFormFrame::fetch() {
    QPointer<SettingsFormFrame> self(this);
    error_.reset();
    loading_ = true;
    refresh();
    const FormFields fields = fetchFields();
    const SettingsAnswer a = co_await settingsPost(slots_.fetch, fields);
    if (!self) co_return;
    if (a.failed()) {
        // Set before handleNetworkError(), which refreshes; loading_ is still true then, so the
        // spinner stays until the end of this method.
        error_ = SafeNet::friendlyNetworkMessage(a.result);
        handleNetworkError(a.result);
    } else {
        // Any answer, even one with a bad status, proves that the server was reached.
        spell_.setOffline(false);
        // The checks run from the outside in: status, then the answer's shape, then its content.
        // fill() is reached only with an object, and its refusal shows the server's own message
        // or, without one, the fallback.
        if (a.outcome == SettingsOutcome::BadStatus)
            error_ = kNotResponding;
        else if (a.outcome != SettingsOutcome::Object)
            error_ = kInvalidAnswer;
        else if (!fill(a))
            error_ = SafeNet::sanitizeServerMessage(a.message().value_or(fetchFallback()));
    }
    loading_ = false;
    refresh();
}

QCoro::Task<> SettingsFormFrame::save() {
    // A second click during a running save is ignored; saving_ is set before the co_await, so two
    // saves of one frame can't overlap.
    if (saving_) co_return;
    QPointer<SettingsFormFrame> self(this);
    clearError();
    if (!requiredOk()) {
        notice({QString(), missingFieldsText(), NoticeKind::help});
        co_return;
    }
    // Taken once before the wait, so the request, its key and the probe all use the same values
    // even if the form is edited meanwhile.
    const FormFields fields = saveFields();
    saving_ = true;
    refresh();
    // The record's writes from every screen are one: a save of it left in doubt, here or on a screen
    // closed since, is settled before this one is sent. A lost answer is checked by fetching the record
    // again, quietly: the form stays as typed. Built before the co_await: GCC 12 mishandles such
    // temporaries inside one.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(slots_.record, {branchCode_});
    write.description = describedRecord(slots_.record);
    write.key = WriteGate::keyOf(fields);
    write.limit = settingsRequestLimit();
    // Captures copies and not the frame, so the probe doesn't depend on this screen still being
    // open. The send function below does the same.
    write.probe = [fetch = slots_.fetch, read = fetchFields(), holds = slots_.holdsSaved, fields] {
        return savedOnServer(fetch, read, holds, fields);
    };
    write.send = [path = slots_.save.path, fields] {
        return ApiClient::instance().postForm(path, fields, settingsRequestLimit());
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const SettingsAnswer a = classifySettingsAnswer(sent.result);
    if (sent.found) {
        const WriteFound found = *sent.found;
        // A verdict other than Unknown ends the offline state; Unknown leaves it as it was.
        if (found != WriteFound::Unknown) spell_.setOffline(false);
        // An earlier save with other values was found: this one was not sent, and the form keeps it.
        if (found == WriteFound::Saved && !sent.earlier) {
            // There is no answer to the save itself here, so the notice is built from an empty
            // one.
            notice(successNotice(SettingsAnswer{}));
            startDetached(Sounds::play(kSaveSound));
        }
    } else if (a.failed()) {
        handleNetworkError(a.result);
    } else {
        spell_.setOffline(false);
        // Unless the screen says otherwise, the status is not looked at: any JSON object is judged
        // by its content.
        if (!slots_.saveBadStatusText.isEmpty() && a.outcome == SettingsOutcome::BadStatus) {
            notice({QString(), slots_.saveBadStatusText, NoticeKind::failure});
        } else if (!a.isJson) {
            notice({QString(), kUpdateFailed, NoticeKind::failure});
        } else if (a.succeeded(slots_.save)) {
            notice(successNotice(a));
            // A sound that cannot play is only logged; the save stays done.
            startDetached(Sounds::play(kSaveSound));
        } else {
            notice(refusalNotice(a));
        }
    }
    // Every branch after the wait must reach this line while the frame lives, or the check at the
    // top would turn away all later saves.
    saving_ = false;
    refresh();
}

// Has three results: true or false when the record could be read and compared, and nullopt when
// nothing can be said. The parameters are taken by value because the coroutine uses them after its
// wait.
QCoro::Task<std::optional<bool>> SettingsFormFrame::savedOnServer(SettingsEndpoint fetch, FormFields fetchFields,
                                                                  HoldsSaved holds, FormFields sent) {
    const SettingsAnswer a = co_await settingsPost(fetch, fetchFields);
    // A failed read must not count as "not saved", so it gives nullopt and not false.
    if (a.failed() || a.outcome != SettingsOutcome::Object || !a.succeeded(fetch)) co_return std::nullopt;
    co_return holds(a, sent);
}

std::optional<bool> SettingsFormFrame::holdsSentFields(const SettingsAnswer& fetched, const FormFields& sent) {
    if (!fetched.object) return std::nullopt;
    const QJsonValue data = fetched.object->value(QStringLiteral("data"));
    // A `data` object is taken as the whole record, and the other keys beside it are not looked
    // at.
    if (data.isObject()) return recordHolds(data.toObject(), sent);
    // The record stands at the answer's top or is split over the objects in it (the business
    // profile's `shop_details`, the personal profile's `user_details` and `personal_profile`).
    QJsonObject record = *fetched.object;
    // Walks the fetched object while inserting into the copy, so the loop's iterators stay valid.
    // A part that isn't an object converts to an empty one and adds nothing. On equal keys the top
    // level wins, then the part visited first.
    for (const QJsonValue& part : *fetched.object) {
        const QJsonObject inner = part.toObject();
        for (auto it = inner.begin(); it != inner.end(); ++it)
            if (!record.contains(it.key())) record.insert(it.key(), it.value());
    }
    return recordHolds(record, sent);
}

// Compares only the fields the record has, with `keyOf` translating a sent name where the record
// uses another key. Sent a=1 and b=2, a record with only a=1 gives true, one with a=3 gives false,
// and one with neither key gives nullopt.
std::optional<bool> SettingsFormFrame::recordHolds(const QJsonObject& record, const FormFields& sent,
                                                   const QHash<QString, QString>& keyOf) {
    bool any = false;
    for (const auto& [name, value] : sent) {
        const QString key = keyOf.value(name, name);
        if (!record.contains(key)) continue;
        any = true;
        const QString stored = jsonAsText(record.value(key)).trimmed();
        const QString wanted = value.trimmed();
        // Letter case and outer white space don't count as a difference.
        if (stored.compare(wanted, Qt::CaseInsensitive) == 0) continue;
        // Texts that differ may still be the same amount written in two ways, so they are compared
        // once more as paise if both parse.
        const auto a = Money::parsePaise(stored), b = Money::parsePaise(wanted);
        if (a && b && *a == *b) continue;
        return false;
    }
    // Without a single shared key nothing was compared, and true would claim a save that was never
    // checked.
    if (!any) return std::nullopt;
    return true;
}

}  // namespace app
