/*
 * Looks up a client by WhatsApp number, shows what is owed or held in advance, and records a
 * payment against it. One state class and one widget serve both uses; a ClientPaymentSpec supplies
 * the paths, captions, JSON keys, request fields and the direction of the sum. Edits go from the
 * widgets into the state, and the state's changed signal brings them back through render(). A
 * payment needs a successful look-up first, and it goes out through WriteGate, with a second
 * look-up as the check when its answer is lost. Requests are coroutines that can outlive the tab,
 * so each one tests a QPointer after waiting before it touches members again.
 */
#include "payments/client_payment_tab.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <chrono>

#include "payments/payment_columns.h"
#include "payments/payment_split.h"
#include "shell/detached_task.h"
#include "shell/write_check.h"
#include "shell/money.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "shell/user_context.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/error_panel.h"
#include "ui/section_card.h"
#include "ui/selector_sheet.h"

namespace app {

namespace {
// Shared by all the tabs in the process: while set, it replaces the limit a request asks for, and
// an empty value gives each caller its own limit back.
std::optional<std::chrono::milliseconds> gLimit;
// Milliseconds until the Ok button appears. The constructor reads it, so a change affects only
// tabs built afterwards.
int gReadyDelayMs = 300;
std::chrono::milliseconds limit(std::chrono::milliseconds wanted) { return gLimit.value_or(wanted); }
// JSON true, or the text "true" in any case.
const SuccessTest kSuccess{true, {QStringLiteral("true")}, false, true};

// For dues the server gets both figures: with 500 owed and 200 paid, paidAmt is 200 and pendingAmt
// is the 300 still open.
FormFields duesFields(const QString& userId, const QString& branch, const QString& clientCode, const QString& paid,
                      const QString& derived, const QString& mode) {
    // Two readings of the clock, one after the other.
    const QString date = ClientPaymentSpec::clockText();
    const QString time = ClientPaymentSpec::clockText();
    return {{QStringLiteral("userId"), userId},       {QStringLiteral("branch_code"), branch},
            {QStringLiteral("date"), date},           {QStringLiteral("time"), time},
            {QStringLiteral("clientCode"), clientCode}, {QStringLiteral("paidAmt"), paid.trimmed()},
            {QStringLiteral("pendingAmt"), derived.trimmed()}, {QStringLiteral("mop"), mode}};
}

// The paid amount is left unnamed because only the new total is sent: 500 held plus 200 paid goes
// out as advanceAmt 700. The parameter stays so that both builders fit the spec's one function
// type.
FormFields advanceFields(const QString& userId, const QString& branch, const QString& clientCode, const QString&,
                         const QString& derived, const QString& mode) {
    const QString now = ClientPaymentSpec::clockText();
    return {{QStringLiteral("userId"), userId},       {QStringLiteral("branch_code"), branch},
            {QStringLiteral("date"), now},            {QStringLiteral("time"), now},
            {QStringLiteral("clientCode"), clientCode}, {QStringLiteral("advanceAmt"), derived.trimmed()},
            {QStringLiteral("mop"), mode}};
}

// Gives none for text that does not read as an amount. setPaid() takes that as zero so the sum can
// follow the typing, while pay() refuses it.
std::optional<qint64> decimalPaise(const QString& text) { return Money::parsePaise(text.trimmed()); }
}  // namespace

// The values are matched to the struct's members by position, so a member added or moved there
// must be added or moved here and in advance() too. The object is built on the first call and the
// same one is returned from then on.
const ClientPaymentSpec& ClientPaymentSpec::pendingDues() {
    static const ClientPaymentSpec s{
        QStringLiteral("PayPendingTab"), QStringLiteral("Pay Pending"), QStringLiteral("☑"),
        QStringLiteral("/applications/veltraneappapi/payments/view_client_pend_amt.php"),
        QStringLiteral("/applications/veltraneappapi/payments/pay_pending_vadoz.php"),
        QStringLiteral("Pending Date"), QStringLiteral("Current Pending Amount"), QStringLiteral("Paid Now"),
        QStringLiteral("Still Pending Amount"), QStringLiteral("pendDate"), QStringLiteral("pendamt"),
        false, false, QStringLiteral("No pending amount found."), QStringLiteral("Pending Amount Paid Successfully!"),
        QStringLiteral("Failed to complete payment. Please try again."), duesFields};
    return s;
}

// Both flags are true here: the paid amount is added to the current one, and a refused look-up
// still opens the card, since a client without an advance must be able to pay a first one.
const ClientPaymentSpec& ClientPaymentSpec::advance() {
    static const ClientPaymentSpec s{
        QStringLiteral("AdvaceAmountTab"), QStringLiteral("Advance Amount"), QStringLiteral("🐷"),
        QStringLiteral("/applications/varorivova/payments/view_client_adv_amt.php"),
        QStringLiteral("/applications/varorivova/payments/save_advance_vadoz.php"),
        QStringLiteral("Date"), QStringLiteral("Previous Advance Amount"), QStringLiteral("Current Advance Paid"),
        QStringLiteral("Total Advance Amount"), QStringLiteral("date"), QStringLiteral("adv_amt"),
        true, true, QStringLiteral("No Advance amount found for this number."),
        QStringLiteral("Advance Amount Saved Successfully!"), QStringLiteral("Network error. Please try again."),
        advanceFields};
    return s;
}

// Local time with milliseconds, followed by three more digits only when the microseconds are not
// zero. A remainder of 45 after .123 gives .123045, the padding keeping its leading zero; a
// remainder of 0 leaves .123.
QString ClientPaymentSpec::clockText() {
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    QString out = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const int rest = int(micros % 1000);
    if (rest != 0) out += QString::number(rest).rightJustified(3, QLatin1Char('0'));
    return out;
}

void ClientPaymentState::setRequestLimitForTesting(std::optional<std::chrono::milliseconds> l) { gLimit = l; }

// The screen becomes the QObject parent, so the state is destroyed along with the tab and nobody
// else may delete it.
ClientPaymentState::ClientPaymentState(QWidget* screen, const ClientPaymentSpec& s, QString userId_, QString branchCode_)
    : QObject(screen), spec(s), userId(std::move(userId_)), branchCode(std::move(branchCode_)), screen_(screen) {}

void ClientPaymentState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

// Shows the notice on the next turn of the event loop, after the key press or click that caused it
// has been handled. With this object as the timer's context, nothing fires once it is destroyed.
void ClientPaymentState::noticeLater(const QString& text, NoticeKind kind) {
    QPointer<ClientPaymentState> self(this);
    QTimer::singleShot(0, this, [self, text, kind] {
        if (self) self->notice(text, kind);
    });
}

// Recomputes the derived amount in whole paise, so no rounding creeps in. With 500 current and 200
// paid, dues give 300 and an advance gives 700. Paying 600 of 500 gives a negative amount, which
// stays visible until pay() refuses it. No signal is emitted, so the caller must render or emit
// changed itself.
void ClientPaymentState::setPaid(const QString& text) {
    paid = text;
    const qint64 c = decimalPaise(current).value_or(0), p = decimalPaise(paid).value_or(0);
    derived = Money::format(spec.adds ? c + p : c - p);
}

// Empties the texts and choices only. The loaded, error and paying flags are left alone, and the
// caller has to set them to match.
void ClientPaymentState::clearAllFields() {
    number.clear();
    clientName.clear();
    date.clear();
    current.clear();
    paid.clear();
    derived.clear();
    mode.reset();
    clientCode.reset();
}

// Fetches the client for the typed number and fills the card, or sets the error text. A blank
// number is refused before anything is reset, so the card on screen survives it. The chosen mode
// of payment is not cleared by a look-up.
QCoro::Task<> ClientPaymentState::lookUp() {
    QPointer<ClientPaymentState> self(this);
    const QString typed = number.trimmed();
    if (typed.isEmpty()) {
        noticeLater(QStringLiteral("Please enter WhatsApp number."), NoticeKind::help);
        co_return;
    }
    // What an earlier look-up showed goes now, so that it is never paid for this number.
    const int generation = ++generation_;
    // A new look-up is what allows paying again after a stored payment.
    paidAndCleared_ = false;
    error.reset();
    clientCode.reset();
    clientName.clear();
    date.clear();
    current.clear();
    paid.clear();
    derived.clear();
    loading = true;
    loaded = false;
    emit changed();
    const FormFields fields{{QStringLiteral("branch_code"), branchCode}, {QStringLiteral("whatsAppNo"), typed}};
    const ApiResult r = co_await ApiClient::instance().postRead(spec.lookupPath, fields, limit(25s));
    // When a newer look-up has started, this answer is dropped and loading stays true, because the
    // newer one will clear it. Without the test a slow answer for one number could overwrite the
    // client of the next.
    if (!self || generation != generation_) co_return;
    loading = false;
    const FailureProfile& profile = FailureProfile::payments();
    if (!r.answered()) {
        error = r.failure == ApiFailure::Timeout ? SafeNet::kTimeoutText : SafeNet::friendlyNetworkMessage(r, profile);
    } else if (r.status != 200) {
        error = SafeNet::kNotRespondingText;
    } else if (const auto answer = RawJson::parseObject(r.body); !answer) {
        error = SafeNet::kInvalidAnswerText;
    } else {
        const RawJson data = answer->value(u"data");
        // For an advance, an empty data object counts as a refusal and leads to the card with
        // zeros. For dues, success with an object is enough.
        const bool ok = kSuccess(answer->value(u"success")) && data.isObject() && (!spec.refusalShowsCard || data.size() > 0);
        const RawJson message = answer->value(u"message");
        // Prepared before the branches because both refusals use it, one as a notice and one as
        // the error text. The spec's own wording stands in when the answer has no message.
        const QString refusal = SafeNet::sanitizeServerMessage(message.isNone() ? spec.notFoundText : message.text(), profile);
        if (ok) {
            clientCode = data.value(u"c_code").text();
            date = data.value(spec.dateKey).text();
            clientName = data.value(u"client_name").text();
            current = data.value(spec.amountKey).text();
            // Dues: the whole of them proposed; an advance: nothing yet.
            paid = spec.adds ? QStringLiteral("0") : current;
            // Set by hand because render() fills the paid field with its handler muted, so
            // setPaid() does not run. The values agree with its sum: 500 owed less 500 leaves 0,
            // and 500 held plus 0 stays 500.
            derived = spec.adds ? current : QStringLiteral("0");
            loaded = true;
        } else if (spec.refusalShowsCard) {
            // No advance yet: the card with zeros, ready for a first one.
            clientCode = data.isObject() ? data.value(u"c_code").text() : QString();
            clientName = data.isObject() ? data.value(u"client_name").text() : QString();
            current = paid = derived = QStringLiteral("0");
            loaded = true;
            notice(refusal, NoticeKind::help);
        } else {
            error = refusal;
        }
    }
    emit changed();
    // Comes after changed, so that render() has already brought the card forward when the focus
    // moves into its amount field.
    if (loaded) emit paidFocusWanted();
}

// Checks the form, sends the payment through WriteGate, then either clears the tab or keeps the
// entries for another try. A second press while one is under way does nothing, nor does one after
// a stored payment until a look-up has run.
QCoro::Task<> ClientPaymentState::pay() {
    QPointer<ClientPaymentState> self(this);
    if (paying || paidAndCleared_) co_return;
    if (!mode || mode->isEmpty()) {
        noticeLater(QStringLiteral("Please select Mode of Payment."), NoticeKind::help);
        co_return;
    }
    const auto paidPaise = decimalPaise(paid);
    const auto derivedPaise = decimalPaise(derived);
    // Paying 500 of 500 leaves 0 and passes; paying 600 leaves less than zero and is refused, as
    // is a paid amount of 0 or an unreadable one.
    if (!paidPaise || *paidPaise <= 0 || !derivedPaise || *derivedPaise < 0) {
        noticeLater(QStringLiteral("Enter a valid Paid Amount"), NoticeKind::help);
        co_return;
    }
    // Only to the client a look-up found.
    if (!loaded || !clientCode || clientCode->trimmed().isEmpty()) {
        noticeLater(QStringLiteral("Client not found"), NoticeKind::warning);
        co_return;
    }
    // Set before the first wait, so that a click or Enter arriving during the request meets the
    // guard at the top.
    paying = true;
    emit changed();
    // Built once, so the request that is sent and the key made from it hold the same clock
    // readings and amounts, whatever is typed meanwhile.
    const FormFields fields = spec.fields(userId, branchCode, *clientCode, paid, derived, *mode);
    const QString whatsApp = number.trimmed();
    // When the answer is lost, the payment may be stored: the client's figure,
    // looked up again, says whether it is before anything is paid for this
    // client again, from here or another screen. It compares with the figure
    // this tab's look-up showed. Built before the co_await: GCC 12 mishandles
    // such temporaries inside one.
    const qint64 before = decimalPaise(current).value_or(0);
    const qint64 after = *derivedPaise;
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    // Dues and advances use the same word, branch and number here, so both kinds of payment for
    // one client share a target.
    write.target = WriteGate::targetOf(QStringLiteral("client"), {branchCode, whatsApp});
    // Sent again, the same payment carries another time: the earlier one is what the check looks for.
    write.description = QStringLiteral("the client's payment");
    write.key = WriteGate::keyOf(fields, {QStringLiteral("date"), QStringLiteral("time")});
    write.limit = limit(25s);
    // Captures copies and not this object, so the check can still run after the tab has closed.
    // The send function below keeps to the same rule.
    write.probe =
        [path = spec.lookupPath, amountKey = spec.amountKey,
         lookup = FormFields{{QStringLiteral("branch_code"), branchCode}, {QStringLiteral("whatsAppNo"), whatsApp}},
         before, after] { return paymentWasStored(path, lookup, amountKey, before, after); };
    write.send = [path = spec.payPath, fields] { return ApiClient::instance().postForm(path, fields, limit(25s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    const std::optional<RawJson> json = r.answered() ? RawJson::parse(r.body) : std::nullopt;
    // The common ending of a stored payment. It emits changed, and render() reads the paying flag
    // for the button, so paying must be false before this is called. The number is emptied too,
    // and the focus returns there for the next client.
    const auto stored = [this] {
        notice(spec.savedText, NoticeKind::success);
        clearAllFields();
        paidAndCleared_ = true;
        loaded = false;
        error.reset();
        emit changed();
        emit numberFocusWanted();
    };
    // Here the finding of the check decides, and the answer itself is not consulted.
    if (outcome.found) {
        const WriteFound found = *outcome.found;
        paying = false;
        if (found == WriteFound::Saved && outcome.earlier) {
            // An earlier payment with other figures was stored; this one was not
            // sent. The client is looked up again to show it, the payment kept as typed.
            const QString typedPaid = paid;
            const std::optional<QString> typedMode = mode;
            co_await lookUp();
            if (!self) co_return;
            // Only when the same number is still entered and its card came up. Going through
            // setPaid() works the sum out against the fresh figure: if 500 owed has become 300, a
            // typed 100 now leaves 200 instead of 400.
            if (loaded && number.trimmed() == whatsApp) {
                setPaid(typedPaid);
                mode = typedMode;
                emit changed();
            }
            co_return;
        }
        if (found == WriteFound::Saved) {
            stored();
            co_return;
        }
        // With any other finding the card and the typed amounts stay, and the button is released
        // so that the payment can be pressed again.
        emit changed();
        co_return;
    }
    paying = false;
    if (!r.answered()) {
        // The more specific causes are tested first; the general network failure only catches what
        // the two before it did not. All of these keep the entries on the card.
        if (r.failure == ApiFailure::Timeout)
            notice(SafeNet::kTimeoutText, NoticeKind::warning);
        else if (SafeNet::isNetworkIssue(r))
            notice(QStringLiteral("No internet connection. Please try again."), NoticeKind::warning);
        else if (r.failure == ApiFailure::Network)
            notice(SafeNet::kUnreachableText, NoticeKind::failure);
        else
            notice(spec.otherFailure, NoticeKind::failure);
    } else if (r.status != 200) {
        notice(SafeNet::kNotRespondingText, NoticeKind::failure);
    } else if (!json) {
        notice(QStringLiteral("Invalid server response. Please try again."), NoticeKind::failure);
    } else if (json->isObject() && kSuccess(json->value(u"success"))) {
        stored();
        // Leaves here because stored() has already emitted changed.
        co_return;
    } else {
        const RawJson message = json->isObject() ? json->value(u"message") : RawJson();
        notice(SafeNet::sanitizeServerMessage(message.isNone() ? QStringLiteral("Payment failed. Please try again.") : message.text(),
                                              FailureProfile::payments()),
               NoticeKind::failure);
    }
    emit changed();
}

// Tells a stored payment by the client's figure. With 500 before and 300 expected after, reading
// 300 means stored, 500 means not stored, and 100 gives none. The parameters are taken by value
// because a coroutine goes on using them after its caller has moved on.
QCoro::Task<std::optional<bool>> ClientPaymentState::paymentWasStored(QString path, FormFields lookup,
                                                                      QString amountKey, qint64 before, qint64 after) {
    const ApiResult r = co_await ApiClient::instance().postRead(path, lookup, limit(25s));
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    const auto answer = RawJson::parseObject(r.body);
    if (!answer) co_return std::nullopt;
    const RawJson data = answer->value(u"data");
    // Dues paid in full rely on this: the expected figure is 0, and a look-up refused because
    // nothing is pending then confirms the payment.
    qint64 now = 0;  // a refusal ("No pending amount found.", no advance yet) reads as none
    if (kSuccess(answer->value(u"success")) && data.isObject() && data.size() > 0) {
        const auto read = decimalPaise(data.value(amountKey).text());
        // An unreadable amount must not pass for zero, or it could confirm a payment in full that
        // was never stored.
        if (!read) co_return std::nullopt;
        now = *read;
    }
    if (now == after && now != before) co_return true;
    if (now == before) co_return false;
    co_return std::nullopt;  // changed otherwise: another payment came between
}

// ===========================================================================
// The tab
// ===========================================================================

void ClientPaymentTab::setReadyDelayForTesting(int ms) { gReadyDelayMs = ms; }

namespace {
QFrame* card(QWidget* parent, const QString& name) { return plainCard(parent, name); }
// Adds a caption with its field below it to the given row, each pair taking an equal share of the
// width, and returns the field. The caption doubles as the accessible name.
QLineEdit* labelled(const QString& caption, const QString& name, QWidget* parent, QBoxLayout* into, bool readOnly,
                    bool centred = false) {
    auto* box = new QVBoxLayout;
    auto* l = new QLabel(caption, parent);
    l->setProperty("look", "formCaption");
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(caption);
    e->setProperty("look", "formField");
    e->setReadOnly(readOnly);
    if (centred) e->setAlignment(Qt::AlignCenter);
    box->addWidget(l);
    box->addWidget(e);
    into->addLayout(box, 1);
    return e;
}
QLabel* section(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(theme::css("font-weight:bold;color:@primary;"));
    return l;
}
}  // namespace

// Builds the look-up card and a stack of four views, then connects them to the state. The state is
// created first, as a child of the tab, because the handlers and the closing render() use it.
ClientPaymentTab::ClientPaymentTab(const ClientPaymentSpec& spec, QString userId, QString branchCode, QString loginType,
                                   QWidget* parent)
    : QWidget(parent), state_(new ClientPaymentState(this, spec, std::move(userId), std::move(branchCode))) {
    setObjectName(spec.objectName);
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const paymentcolumns::Columns page = paymentcolumns::scrolled(this);
    QScrollArea* scroll = page.scroll;
    QWidget* body = page.body;
    columns_ = page.columns;

    lookupCard_ = card(body, QStringLiteral("ClientLookupCard"));
    auto* lc = new QVBoxLayout(lookupCard_);
    lc->addWidget(section(spec.titleIcon + QStringLiteral("  ") + spec.title, lookupCard_));
    auto* caption = new QLabel(QStringLiteral("Whatsapp Mobile Number"), lookupCard_);
    caption->setProperty("look", "formCaption");
    lc->addWidget(caption);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(spec.adds ? QStringLiteral("📞") : QStringLiteral("💬"), lookupCard_));
    number_ = new QLineEdit(lookupCard_);
    number_->setObjectName(QStringLiteral("ClientNumber"));
    number_->setAccessibleName(QStringLiteral("Whatsapp Mobile Number"));
    number_->setProperty("look", "formField");
    numberRow->addWidget(number_, 1);
    auto* contacts = new QToolButton(lookupCard_);
    contacts->setText(QStringLiteral("👤"));
    contacts->setEnabled(false);  // no contacts reader on this desktop
    contacts->setFocusPolicy(Qt::NoFocus);
    numberRow->addWidget(contacts);
    lc->addLayout(numberRow);
    ok_ = new QPushButton(QStringLiteral("🔍 Ok"), lookupCard_);
    ok_->setObjectName(QStringLiteral("ClientLookupOk"));
    // Without focus of its own, a click on Ok does not take the focus out of the number field.
    ok_->setFocusPolicy(Qt::NoFocus);
    ok_->hide();
    lc->addWidget(ok_);
    columns_->addWidget(lookupCard_, 0, Qt::AlignTop);

    panel_ = new QStackedWidget(body);
    panel_->setObjectName(QStringLiteral("ClientPanel"));
    emptyView_ = new QWidget(panel_);
    busyView_ = busyView(panel_, 160, QStringLiteral("ClientBusy"));
    errorView_ = card(panel_, QStringLiteral("ClientErrorView"));
    const ErrorPanelLook errorLook{QStringLiteral("ClientErrorText"), QStringLiteral("ClientRetry"),
                                   QStringLiteral("⟳ Retry"), QStringLiteral("📡"), ErrorPanelLook::Layout::Card};
    errorText_ = fillErrorPanel(errorView_, errorLook, [this] { startDetached(state_->lookUp()); }).text;

    cardView_ = card(panel_, QStringLiteral("ClientDetailsCard"));
    auto* cv = new QVBoxLayout(cardView_);
    cv->addWidget(section(QStringLiteral("ⓘ  Details"), cardView_));
    auto* pair = new QHBoxLayout;
    name_ = labelled(QStringLiteral("Client Name"), QStringLiteral("ClientName"), cardView_, pair, true);
    date_ = labelled(spec.dateLabel, QStringLiteral("ClientDate"), cardView_, pair, true);
    cv->addLayout(pair);
    auto* single = new QHBoxLayout;
    current_ = labelled(spec.currentLabel, QStringLiteral("ClientCurrent"), cardView_, single, true);
    cv->addLayout(single);
    cv->addWidget(section(QStringLiteral("₹  Payment"), cardView_));
    auto* payRow = new QHBoxLayout;
    paid_ = labelled(spec.paidLabel, QStringLiteral("ClientPaid"), cardView_, payRow, false, true);
    derived_ = labelled(spec.derivedLabel, QStringLiteral("ClientDerived"), cardView_, payRow, true, true);
    cv->addLayout(payRow);
    mode_ = new QPushButton(cardView_);
    mode_->setObjectName(QStringLiteral("ClientModeTile"));
    mode_->setMinimumHeight(40);
    cv->addWidget(mode_);
    pay_ = new QPushButton(QStringLiteral("₹  Paid"), cardView_);
    pay_->setObjectName(QStringLiteral("ClientPaidButton"));
    pay_->setMinimumHeight(40);
    cv->addWidget(pay_, 0, Qt::AlignHCenter);
    cv->addStretch();
    for (QWidget* w : {emptyView_, busyView_, errorView_, cardView_}) panel_->addWidget(w);
    columns_->addWidget(panel_, 1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    if (UserContext{{}, {}, loginType, {}}.showsAdvert()) outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);

    connect(number_, &QLineEdit::textChanged, state_, [this](const QString& t) { state_->number = t; });
    connect(number_, &QLineEdit::returnPressed, state_, [this] { startDetached(state_->lookUp()); });
    connect(ok_, &QPushButton::clicked, state_, [this] { startDetached(state_->lookUp()); });
    // Typing recomputes the derived amount and renders at once. The flag skips the textChanged
    // that render() causes itself, which would otherwise lead back into setPaid() and render().
    connect(paid_, &QLineEdit::textChanged, state_, [this](const QString& t) {
        if (syncing_) return;
        state_->setPaid(t);
        render();
    });
    connect(paid_, &QLineEdit::returnPressed, this, [this] { mode_->setFocus(Qt::TabFocusReason); });
    connect(mode_, &QPushButton::clicked, this, [this] { startDetached(openModeSheet()); });
    connect(pay_, &QPushButton::clicked, state_, [this] { startDetached(state_->pay()); });
    // Watched by eventFilter() for Enter on the two buttons and for the selection in the amount
    // field.
    for (QWidget* w : {static_cast<QWidget*>(mode_), static_cast<QWidget*>(pay_), static_cast<QWidget*>(paid_)})
        w->installEventFilter(this);
    connect(state_, &ClientPaymentState::changed, this, &ClientPaymentTab::render);
    connect(state_, &ClientPaymentState::paidFocusWanted, this, [this] { paid_->setFocus(Qt::OtherFocusReason); });
    connect(state_, &ClientPaymentState::numberFocusWanted, this, [this] { number_->setFocus(Qt::OtherFocusReason); });
    for (int key : {Qt::Key_O, Qt::Key_P}) {
        auto* sc = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Limits Ctrl+O and Ctrl+P to the time when the focus is inside this tab, so another tab
        // can use the same keys.
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, [this, key] { startDetached(runShortcut(key)); });
    }
    QTimer::singleShot(gReadyDelayMs, this, [this] { ok_->show(); });
    // Waits for the event loop, when the constructor and the code that places the tab have
    // finished.
    QTimer::singleShot(0, this, [this] { number_->setFocus(Qt::OtherFocusReason); });
    render();
}

// Copies the state into the widgets. A text is written only when it differs, because setText()
// would move the cursor to the end while the user types in the middle of an amount.
void ClientPaymentTab::render() {
    const auto& st = *state_;
    syncing_ = true;
    for (auto [field, text] : {std::pair{name_, &st.clientName}, std::pair{date_, &st.date}, std::pair{current_, &st.current},
                               std::pair{paid_, &st.paid}, std::pair{derived_, &st.derived}})
        if (field->text() != *text) field->setText(*text);
    // The handler for this field does not look at the flag, but it merely stores the text that the
    // state already holds.
    if (number_->text() != st.number) number_->setText(st.number);
    syncing_ = false;
    mode_->setText(QStringLiteral("💳  ") + st.mode.value_or(QStringLiteral("Select MOP")) + QStringLiteral("  ▾"));
    // Busy before its card may give way to the spinner (a lost payment's check looks the client up again).
    BusyAction::show(pay_, st.paying);
    // The order decides which view wins: a running look-up hides an earlier error, and an error
    // hides a card. The empty view remains when none of them applies.
    if (st.loading)
        panel_->setCurrentWidget(busyView_);
    else if (st.hasError()) {
        errorText_->setText(st.error.value_or(QStringLiteral("Something went wrong.")));
        panel_->setCurrentWidget(errorView_);
    } else if (st.loaded)
        panel_->setCurrentWidget(cardView_);
    else
        panel_->setCurrentWidget(emptyView_);
}

QCoro::Task<> ClientPaymentTab::openModeSheet() {
    QPointer<ClientPaymentTab> self(this);
    // Matched to PaymentMode::direct() by index, so a mode added to that list needs an icon here
    // as well, or the loop reads past the end.
    static const QStringList icons{QStringLiteral("₹"), QStringLiteral("▦"), QStringLiteral("💳"), QStringLiteral("🧾")};
    QList<SelectorItem> items;
    for (int i = 0; i < PaymentMode::direct().size(); ++i)
        items.append({PaymentMode::direct()[i], PaymentMode::direct()[i], icons[i], theme::kPrimary});
    const auto picked =
        co_await SelectorSheet::ask(this, QStringLiteral("Select MOP"), items, state_->mode.value_or(QString()));
    // Closing the sheet without a choice leaves the earlier mode and the focus as they were.
    if (!self || !picked) co_return;
    state_->mode = picked;
    render();
    pay_->setFocus(Qt::OtherFocusReason);
}

// Waits for the action to end before moving the focus. After Ctrl+O the look-up has already put it
// in the amount field, so this last step is why it ends on the Paid button instead.
QCoro::Task<> ClientPaymentTab::runShortcut(int key) {
    QPointer<ClientPaymentTab> self(this);
    if (key == Qt::Key_O)
        co_await state_->lookUp();
    else
        co_await state_->pay();
    // To "Paid" while the card shows; a payment that cleared the tab leaves the focus in the number.
    if (self && state_->loaded) pay_->setFocus(Qt::ShortcutFocusReason);
}

bool ClientPaymentTab::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::FocusIn && obj == paid_) {
        // Deferred because a mouse press that gives the focus goes on to place the cursor, which
        // would undo a selection made right now.
        QTimer::singleShot(0, paid_, [this] {
            if (paid_->hasFocus()) paid_->selectAll();
        });
    } else if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        const bool keypad = k->modifiers() & Qt::KeypadModifier;
        // Only the main Enter key opens the sheet; the keypad's Enter goes on to the default
        // handling. On the Paid button below, both keys pay.
        if (obj == mode_ && k->key() == Qt::Key_Return && !keypad) {
            startDetached(openModeSheet());
            return true;
        }
        if (obj == pay_ && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            startDetached(state_->pay());
            // Ends the event here, so the button does not handle the same key press as well.
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void ClientPaymentTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wide = paymentcolumns::arrange(columns_, width());
    if (wide) {
        // A fixed width sets both the minimum and the maximum, so the narrow layout has to release
        // both before the card can stretch again.
        lookupCard_->setFixedWidth(440);
    } else {
        lookupCard_->setMinimumWidth(0);
        lookupCard_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

}  // namespace app
