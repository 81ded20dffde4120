/*
 * Shows a booking that is delivered without a bill, takes the quantity, the amounts and the mode
 * of payment, and sends the delivery. The state object holds the figures and does the loading,
 * checking and sending; the widget draws that state and answers its signals. An edit goes to the
 * state, which recalculates the split and signals back, and the widget then rewrites the fields
 * that differ. Coroutines on both sides hold a guarded pointer, because the screen can close while
 * they wait. A delivery that is settled closes the screen with a result; a failed one leaves the
 * form open.
 */
#include "payments/no_bill_payment_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <cmath>

#include "payments/delivery_check.h"
#include "payments/payment_columns.h"
#include "shell/write_check.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/form_post.h"
#include "shell/json_text.h"
#include "shell/navigator.h"
#include "shell/theme.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/error_panel.h"
#include "ui/section_card.h"
#include "ui/selector_sheet.h"
#include "ui/typing_filter.h"

namespace app {

namespace {
// While this holds a value it replaces every limit asked for through `limit()`: with 40 ms set,
// `limit(25s)` gives 40 ms. Empty, the wanted limit stands.
std::optional<std::chrono::milliseconds> gLimit;
// Shared by the delayed move to the paid field and by the select-all when a field gains the focus.
int gSelectDelayMs = 50;
std::chrono::milliseconds limit(std::chrono::milliseconds wanted) { return gLimit.value_or(wanted); }
const QString kException = QStringLiteral("Exception: ");

// The load's success: true, 1, "1", or "success" in any case.
bool loadSucceeded(const RawJson& value) {
    if (value.isTrue()) return true;
    if (value.isNone() || value.isObject() || value.isArray()) return false;
    const QString t = value.text();
    if (t.compare(QLatin1String("success"), Qt::CaseInsensitive) == 0) return true;
    // A string must be exactly "1"; only a JSON number gets the looser numeric comparison below.
    if (value.isString()) return t == QLatin1String("1");
    const auto d = JsonText::Decimal::read(t);
    // The second comparison is made at six decimal places: 1 and 1.0 both give 1000000 there,
    // while 1.4 gives 1400000 and is turned away.
    return d && d->scaled(0) == 1 && d->scaled(6) == 1'000'000;
}

QString moneyOf(const QString& text) { return PaymentSplit::fmtMoney(PaymentSplit::parseMoney(text)); }
}  // namespace

void NoBillPaymentScreenState::setRequestLimitForTesting(std::optional<std::chrono::milliseconds> l) { gLimit = l; }

// The caller's figures fill the form until the first load replaces them. The body reads `args`,
// since `a` has been moved from. The screen is also the Qt parent, so it deletes this object.
NoBillPaymentScreenState::NoBillPaymentScreenState(QWidget* screen, Args a)
    : QObject(screen), args(std::move(a)), split(PaymentSplit::noBillVariant()), screen_(screen) {
    totalQuantity = args.quantity;
    // A quantity below 1 leaves the field empty instead of showing a 0.
    qtyText = args.quantity >= 1 ? QString::number(args.quantity) : QString();
    split.grand = amountText(args.payable);
    shownBookingNo = args.bookingNo;
}

// Gives an empty text for a negative or undefined amount. Rounding matters: 0.29 * 100 is
// 28.999999999999996 in a double, which plain truncation would turn into 28 hundredths instead of
// 29.
QString NoBillPaymentScreenState::amountText(double value) {
    if (std::isnan(value) || value < 0) return QString();
    return PaymentSplit::fmtMoney(std::llround(value * 100.0));
}

// Wider than `delivery::isDeliveredStatus`, as a void booking counts too. It makes the quantity
// read-only and keeps a load from moving the focus to the paid amount.
bool NoBillPaymentScreenState::isDeliveredOrVoid() const {
    const QString s = status.trimmed().toLower();
    return s == QLatin1String("delivered") || s == QLatin1String("void") || s == QLatin1String("26");
}

// Covers both a delivery under way and a payment from an advance that is not above zero.
// `deliverNoBill` asks this again itself, because the shortcut and the delayed click can reach it
// after the button was drawn.
bool NoBillPaymentScreenState::deliverEnabled() const {
    return !saving && !(isFromAdvance() && PaymentSplit::parseMoney(split.advance) <= 0);
}

void NoBillPaymentScreenState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

void NoBillPaymentScreenState::notices(const QList<PaymentNotice>& list) {
    for (const auto& n : list) notice(n.text, n.kind);
}

// The screen's own plain notices: the text alone, on red for a failed delivery.
void NoBillPaymentScreenState::snack(const QString& text, bool red) {
    if (!screen_) return;
    if (!red) {
        showPlainNotice(screen_, text);
        return;
    }
    if (NoticeHost* host = NoticeHost::forWidget(screen_)) host->post(Notice{QString(), text, NoticeKind::failure});
}

// Sends one read, turns each way it can fail into a single `failure` text, and fills the state
// only when `answer` is set. The signals come after the state is complete, because their handlers
// read it at once.
QCoro::Task<> NoBillPaymentScreenState::fetchBillDetails() {
    QPointer<NoBillPaymentScreenState> self(this);
    // A reload during a load makes this 2 while the first call still holds 1. The first answer is
    // then dropped, and `loading` stays on until the second one ends.
    const int generation = ++generation_;
    loading = true;
    errorText.clear();
    // Hides the status chip for the time of the load, which also makes it fade in again
    // afterwards.
    statusShown = false;
    emit changed();
    const FormFields fields{{QStringLiteral("branch_code"), args.branchCode}, {QStringLiteral("booking_no"), args.bookingNo}};
    const ApiResult r = co_await ApiClient::instance().postRead(kLoadPath, fields, limit(25s));
    // Only the newest load fills the screen: an older answer would put another
    // state of the booking under the delivery.
    if (!self || generation != generation_) co_return;

    QString failure;
    std::optional<RawJson> answer;
    // The order counts: the body is parsed only after an answer with status 200, and a field is
    // read only once the parsed value is known to be an object.
    if (!r.answered()) {
        failure = r.errorText.isEmpty() ? QStringLiteral("Connection failed") : r.errorText;
    } else if (r.status != 200) {
        failure = kException + QStringLiteral("HTTP ") + QString::number(r.status);
    } else if (const auto json = RawJson::parse(r.body); !json) {
        failure = QStringLiteral("FormatException: the answer is no JSON");
    } else if (!json->isObject()) {
        failure = kException + QStringLiteral("Invalid response format");
    } else if (!loadSucceeded(json->value(u"success"))) {
        const RawJson message = json->value(u"message");
        failure = kException + (message.isNone() ? QStringLiteral("Booking not found.") : message.text());
    } else {
        answer = json;
    }
    loading = false;
    if (!answer) {
        // The figures of an earlier load stay in the split; this flag is what marks them as no
        // longer loaded.
        split.loaded = false;
        errorText = failure;
        emit changed();
        notice(failure, NoticeKind::failure);
        co_return;
    }
    const RawJson& a = *answer;
    const QString quantity = a.value(u"quantity").textIfAny().value_or(QStringLiteral("0"));
    // The key is chosen by its presence, not its content: an empty `deliv_qty` is still taken, and
    // `delivQty` is not looked at.
    const QString delivered =
        a.contains(u"deliv_qty") ? a.value(u"deliv_qty").text() : a.value(u"delivQty").text();
    // A text that does not read as a number gives 0 here, and the check in `deliverNoBill` then
    // refuses every quantity from 1 up.
    totalQuantity = PaymentText::normalizeQtyStr(quantity).toLongLong();
    // With a quantity of 5, a blank delivered quantity offers 5 and a delivered 3 shows 3. A
    // delivered "0" is not blank, so it shows 0.
    qtyText = delivered.trimmed().isEmpty() ? PaymentText::normalizeQtyStr(quantity)
                                            : QString::number(PaymentText::normalizeQtyStr(delivered).toLongLong());
    shownBookingNo = a.value(u"booking_no").textIfAny().value_or(args.bookingNo);
    pickupDate = PaymentText::toDdMmYy(a.value(u"pickup_date").text());
    status = a.value(u"status").text().toLower();
    statusShown = true;
    // A missing amount counts as 0, and each one passes through `moneyOf`, so the split starts
    // from evenly written texts.
    auto amount = [&a](QStringView key) { return moneyOf(a.value(key).textIfAny().value_or(QStringLiteral("0"))); };
    const auto shown = split.loadBooking(amount(u"payable_amt"), amount(u"pend_amt"), amount(u"adv_amt"));
    // This signal is needed besides `changed`, because `render` does not write the quantity field.
    // The notices wait until the fields show the new figures.
    emit quantityReset();
    emit amountsChanged();
    emit changed();
    notices(shown);
    if (!isDeliveredOrVoid()) emit focusWanted(PaymentFocus::PaidFieldSelected);
}

// Holds the upper bound while the user types: with 5 in the booking, typing 7 puts 5 back and
// warns. A value that is too small passes here, so that the field can be emptied and retyped;
// `deliverNoBill` refuses it.
void NoBillPaymentScreenState::validateDeliveredQty(const QString& text) {
    qtyText = text;
    if (isDeliveredOrVoid()) return;
    if (PaymentText::normalizeQtyStr(text).toLongLong() <= totalQuantity) return;
    qtyText = QString::number(totalQuantity);
    emit quantityReset();
    notice(QStringLiteral("Delivered Quantity cannot be greater than ") + QString::number(totalQuantity) + QStringLiteral("."),
           NoticeKind::warning);
}

// One handler serves both editable amounts: `field` says which member of the split takes the text.
// The text is stored before the recalculation, which works from it.
void NoBillPaymentScreenState::amountEdited(QString PaymentSplit::*field, const QString& text) {
    split.*field = text;
    notices(split.calculateValues());
    emit amountsChanged();
}

// The focus comes last. The handlers of the two signals before it update the Deliver button, and a
// disabled widget would not take the focus.
void NoBillPaymentScreenState::choose(const std::optional<QString>& picked) {
    const PaymentSplit::Choice c = split.choose(picked);
    notices(c.notices);
    emit amountsChanged();
    emit changed();
    emit focusWanted(c.focus);
}

// The checks run before `saving` is set, and each refusal returns with the form still usable. From
// then on every path either closes the screen through `delivered` or reaches the end, where the
// button is freed again.
QCoro::Task<> NoBillPaymentScreenState::deliverNoBill() {
    QPointer<NoBillPaymentScreenState> self(this);
    // Refuses without a notice: this is the path of a second click or shortcut while the first
    // delivery is still under way.
    if (!deliverEnabled()) co_return;
    if (!loaded()) {
        notice(QStringLiteral("Please load a booking first."), NoticeKind::help);
        co_return;
    }
    if (!split.mode) {
        notice(QStringLiteral("Please select Mode of Payment."), NoticeKind::warning);
        emit focusWanted(PaymentFocus::ModeButton);
        co_return;
    }
    const QString s = status.trimmed().toLower();
    if (delivery::isDeliveredStatus(s)) {
        notice(QStringLiteral("This Booking No. is already Delivered."), NoticeKind::help);
        co_return;
    }
    if (s == QLatin1String("void")) {
        notice(QStringLiteral("This booking is Void. Cannot deliver."), NoticeKind::warning);
        co_return;
    }
    if (PaymentMode::isDirect(split.mode) && split.advanceCoversTotal()) {
        notices(split.coverHint());
        emit focusWanted(PaymentFocus::ModeButton);
        co_return;
    }
    // Recalculated once more so that `checkNoBillPayment` below judges figures that belong
    // together.
    notices(split.calculateValues());
    emit amountsChanged();
    bool ok = false;
    // An empty field fails the conversion and is refused together with 0.
    const int qty = qtyText.trimmed().toInt(&ok);
    if (!ok || qty < 1) {
        snack(QStringLiteral("Enter a valid Quantity"), false);
        co_return;
    }
    // Needed although typing is bounded already: a quantity that came from the load was never
    // compared. A booking of 5 loaded with 8 delivered would get this far.
    if (qty > totalQuantity) {
        notice(QStringLiteral("Delivered Quantity cannot be greater than ") + QString::number(totalQuantity) + QStringLiteral("."),
               NoticeKind::warning);
        co_return;
    }
    const PaymentSplit::Delivery d = split.checkNoBillPayment();
    if (!d.ok) {
        notices(d.notices);
        emit focusWanted(d.focus);
        co_return;
    }
    // Set before the wait, so that `deliverEnabled` turns away a second delivery while this one is
    // under way. The paths that close the screen leave it set.
    saving = true;
    emit changed();
    // Added up in whole hundredths, so no rounding creeps in: 500.00 and 120.50 give 50000 + 12050
    // = 62050.
    const qint64 due = PaymentSplit::parseMoney(split.grand) + PaymentSplit::parseMoney(split.previousPending);
    const FormFields fields{
        {QStringLiteral("booking_no"), args.bookingNo},
        {QStringLiteral("branch_code"), args.branchCode},
        {QStringLiteral("user_id"), args.userId},
        {QStringLiteral("deliv_qty"), QString::number(qty)},
        {QStringLiteral("payable_amt"), PaymentSplit::fmtMoney(due)},
        {QStringLiteral("paid_amt"), d.paidAmt},
        {QStringLiteral("pendingAmt"), d.pendingAmt},
        {QStringLiteral("advanceAmt"), d.advanceAmt},
        {QStringLiteral("mop"), d.mop},
    };
    const RequestHeaders headers{{"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"},
                                 {"Accept", "application/json"}};
    // When the answer is lost the booking, read again, shows whether it was
    // delivered before anything is sent to it again, from here or another
    // screen. The loaded booking (not delivered, as checked above) is what the
    // read compares with. Built before the co_await: GCC 12 mishandles such
    // temporaries inside one.
    const QPointer<QObject> owner(this);
    // `post` captures a bare `this`, whereas `owner` turns null when the object is destroyed, so
    // the gate gets both.
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    // The target names the booking and the key its figures: delivering 3 pieces instead of 2 keeps
    // the target but changes the key.
    write.target = WriteGate::targetOf(QStringLiteral("booking"), {args.branchCode, args.bookingNo});
    write.description = QStringLiteral("the delivery");
    write.key = WriteGate::keyOf(fields);
    write.limit = limit(25s);
    // Another copy of the program may deliver the booking too: the check asks by whom.
    write.look = [branch = args.branchCode, bookingNo = args.bookingNo, user = args.userId,
                  around = QDate::currentDate()] { return deliveredBy(branch, bookingNo, user, around); };
    // Like `look` above, this holds copies and no `this`, so running it does not depend on the
    // screen still being open.
    write.send = [fields, headers] { return postFormWithHeaders(kDeliverPath, fields, limit(25s), headers); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    // Nothing of this object may be touched before this test, as the screen can have closed during
    // the wait.
    if (!self || !screen_) co_return;
    const ApiResult& r = outcome.result;
    const std::optional<RawJson> json = r.answered() && r.status == 200 ? RawJson::parse(r.body) : std::nullopt;
    // The screen closes with the result; it takes no second delivery meanwhile.
    const auto done = [this, qty, &d] {
        notice(QStringLiteral("Delivered updated successfully"), NoticeKind::success);
        // The screen answers this signal by leaving through `Navigator::popWithResult`, so whoever
        // calls `done` returns straight after it and touches no member.
        emit delivered(QVariantMap{{QStringLiteral("confirm"), true},
                                   {QStringLiteral("quantity"), qty},
                                   {QStringLiteral("payable"), double(PaymentSplit::parseMoney(split.payable)) / 100.0},
                                   {QStringLiteral("paid"), double(PaymentSplit::parseMoney(d.paidAmt)) / 100.0},
                                   {QStringLiteral("mop"), d.mop}});
    };
    // A refusal that says the booking is delivered already: this send did not do it (an earlier
    // send of this screen is checked before this one goes), so nothing of it is claimed.
    const auto alreadyDone = [&json] {
        return json && json->isObject() && delivery::saysDeliveredAlready(json->value(u"message").text());
    };
    // Set when the booking was looked up instead of judged by an answer; `r` is then not examined
    // for an error text. A finding other than `Saved` shows no text here and falls through to free
    // the button.
    if (outcome.found) {
        const WriteFound found = *outcome.found;
        if (found == WriteFound::Saved && outcome.earlier) {
            // Delivered by an earlier delivery with other figures; this one was not sent.
            notice(QStringLiteral("This Booking No. is already Delivered."), NoticeKind::help);
            // Only `confirm` is handed back: the quantity and the amounts in this form are not the
            // ones the server stored.
            emit delivered(QVariantMap{{QStringLiteral("confirm"), true}});
            co_return;
        }
        if (found == WriteFound::Saved) {
            done();
            co_return;
        }
    } else if (!r.answered()) {
        snack(QStringLiteral("Network error: ") + (r.errorText.isEmpty() ? QStringLiteral("Connection failed") : r.errorText), true);
    } else if (r.status != 200) {
        snack(QStringLiteral("Server error: ") + QString::number(r.status), true);
    } else if (!json) {
        snack(QStringLiteral("Network error: FormatException: the answer is no JSON"), true);
    } else if (!json->isObject()) {
        snack(QStringLiteral("Unexpected server response"), true);
    } else if (json->value(u"status").isTrue()) {
        // Success is read from `status` here, not from `success` as in the load, and without the
        // looser forms that `loadSucceeded` accepts.
        done();
        co_return;
    } else if (alreadyDone()) {
        notice(QStringLiteral("This Booking No. is already Delivered."), NoticeKind::help);
        emit delivered(QVariantMap{{QStringLiteral("confirm"), true}});
        co_return;
    } else {
        // The fallback text stands in only for a missing message. An `error` is added behind
        // either one, as in "Failed to mark delivered: " and the error's text.
        const RawJson message = json->value(u"message");
        QString text = message.isNone() ? QStringLiteral("Failed to mark delivered") : message.text();
        const QString error = json->value(u"error").text();
        if (!error.isEmpty()) text += QStringLiteral(": ") + error;
        snack(text, true);
    }
    // Reached only when the screen stays open; the typed figures are kept for another try.
    saving = false;
    emit changed();
}

// Runs without an instance, as the lambda in `deliverNoBill` calls it without `this`. The
// parameters are taken by value because the coroutine still needs them after its first wait.
QCoro::Task<WriteCheck::Seen> NoBillPaymentScreenState::deliveredBy(QString branch, QString bookingNo, QString userId,
                                                                     QDate around) {
    const FormFields fields{{QStringLiteral("branch_code"), branch}, {QStringLiteral("booking_no"), bookingNo}};
    const delivery::StatusOf statusOf = [](const RawJson& answer) -> std::optional<QString> {
        // A refused load says nothing about the delivery, so it gives none. Passing its status on
        // could read as "not delivered" and let the booking be sent again.
        if (!loadSucceeded(answer.value(u"success"))) return std::nullopt;
        return answer.value(u"status").text();
    };
    co_return co_await delivery::bookingDeliveredBy(kLoadPath, fields, limit(25s), statusOf, userId, around);
}

// ===========================================================================
// The screen
// ===========================================================================

void NoBillPaymentScreen::setSelectDelayForTesting(int ms) { gSelectDelayMs = ms; }

namespace {
QFrame* card(QWidget* parent, const char* name) { return plainCard(parent, QString::fromLatin1(name)); }
// Plain text format keeps a "<" in the text from being read as markup.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setProperty("look", "formCaption");
    return l;
}
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(theme::css("font-weight:bold;font-size:15px;color:@primary;"));
    return l;
}
}  // namespace

// Builds the widgets, connects them to the state, and draws once from the caller's figures, so the
// screen is filled before the load is queued. The state is a child of the screen and goes with it.
NoBillPaymentScreen::NoBillPaymentScreen(QString bookingNo, QString userId, QString branchCode, QString loginType,
                                         int quantity, double payable, QWidget* parent)
    : AreaFrame({userId, branchCode, loginType, QString()}, QStringLiteral("No-Bill Payment"), parent),
      state_(new NoBillPaymentScreenState(this, {bookingNo, userId, branchCode, loginType, quantity, payable})) {
    setObjectName(QStringLiteral("NoBillPaymentScreen"));
    setBackAction(Back::Pop);
    setAdvert(Advert::WhenStandard);
    setFocusPolicy(Qt::StrongFocus);

    const paymentcolumns::Columns page = paymentcolumns::scrolled(nullptr);
    QScrollArea* scroll = page.scroll;
    QWidget* body = page.body;
    columns_ = page.columns;
    left_ = new QWidget(body);
    auto* leftCol = new QVBoxLayout(left_);
    leftCol->setContentsMargins(0, 0, 0, 0);
    leftCol->setSpacing(12);
    right_ = new QWidget(body);
    auto* rightCol = new QVBoxLayout(right_);
    rightCol->setContentsMargins(0, 0, 0, 0);
    rightCol->setSpacing(12);

    // Header: the booking number, its pickup date and its status chip.
    auto* header = card(left_, "NoBillHeader");
    auto* h = new QVBoxLayout(header);
    h->addWidget(caption(QStringLiteral("Booking No"), header));
    number_ = new QLabel(header);
    number_->setObjectName(QStringLiteral("NoBillBookingNo"));
    number_->setTextFormat(Qt::PlainText);
    number_->setStyleSheet(theme::css("font-weight:bold;font-size:18px;color:@primary;"));
    h->addWidget(number_);
    auto* line = new QHBoxLayout;
    pickup_ = new QLabel(header);
    pickup_->setObjectName(QStringLiteral("NoBillPickupDate"));
    pickup_->setTextFormat(Qt::PlainText);
    line->addWidget(pickup_);
    line->addStretch();
    chip_ = new QLabel(header);
    chip_->setObjectName(QStringLiteral("NoBillStatusChip"));
    chip_->setTextFormat(Qt::PlainText);
    chip_->setStyleSheet(theme::css("background:@infoFill;color:@primary;border-radius:10px;padding:4px 10px;"));
    // Belongs to the chip; `render` animates its opacity to fade the chip in.
    chip_->setGraphicsEffect(new QGraphicsOpacityEffect(chip_));
    line->addWidget(chip_);
    h->addLayout(line);
    leftCol->addWidget(header);

    // While a load runs, and after one failed.
    loadingCard_ = card(left_, "NoBillLoadingCard");
    auto* lc = new QVBoxLayout(loadingCard_);
    lc->addWidget(busyView(loadingCard_, 160, QStringLiteral("NoBillBusy")));
    auto* loadingText = new QLabel(QStringLiteral("Loading booking details..."), loadingCard_);
    loadingText->setAlignment(Qt::AlignCenter);
    lc->addWidget(loadingText);
    leftCol->addWidget(loadingCard_);
    errorCard_ = card(left_, "NoBillErrorCard");
    const ErrorPanelLook errorLook{QStringLiteral("NoBillErrorText"), QStringLiteral("NoBillRetry"),
                                   QStringLiteral("Retry"), QStringLiteral("⚠"), ErrorPanelLook::Layout::Card};
    const ErrorPanelParts error = fillErrorPanel(errorCard_, errorLook, [this] { startDetached(state_->fetchBillDetails()); });
    errorText_ = error.text;
    retry_ = error.retry;
    leftCol->addWidget(errorCard_);

    // "Delivered Quantity".
    auto* qtyCard = card(left_, "NoBillQuantityCard");
    auto* qc = new QVBoxLayout(qtyCard);
    qc->addWidget(heading(QStringLiteral("Delivered Quantity"), qtyCard));
    qc->addWidget(caption(QStringLiteral("Enter delivered quantity"), qtyCard));
    qty_ = new QLineEdit(state_->qtyText, qtyCard);
    qty_->setObjectName(QStringLiteral("NoBillDeliveredQty"));
    qty_->setAccessibleName(QStringLiteral("Enter delivered quantity"));
    qty_->setProperty("look", "formField");
    filterTyping(qty_, QRegularExpression(QStringLiteral("\\d")), 9);
    // `textEdited` is sent for typing but not for `setText`, so a quantity the state writes back
    // does not return as an edit. `syncing_` guards the same rule.
    connect(qty_, &QLineEdit::textEdited, state_, [this] {
        if (!syncing_) state_->validateDeliveredQty(qty_->text());
    });
    qty_->installEventFilter(this);
    qc->addWidget(qty_);
    leftCol->addWidget(qtyCard);

    // "Amounts": payable; pending and advance; final payable and paid.
    auto* amountsCard = card(left_, "NoBillAmountsCard");
    auto* grid = new QGridLayout(amountsCard);
    grid->addWidget(heading(QStringLiteral("Amounts"), amountsCard), 0, 0, 1, 2);
    // The order must match the `Amount` values and the `texts` array in `syncAmounts`, because
    // `amounts_` is read by position.
    const std::pair<const char*, const char*> names[] = {
        {"Payable Amount", "NoBillPayable"},           {"Pending Amount", "NoBillPending"},
        {"Advance Amount", "NoBillAdvance"},           {"Final Payable Amount", "NoBillFinalPayable"},
        {"Current Paid Amount", "NoBillCurrentPaid"},
    };
    // Each point is (row, column), so `x()` is the row: {2, 1} puts the advance to the right of
    // the pending amount. Row 0 holds the heading.
    const QPoint places[] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    for (int i = 0; i < 5; ++i) {
        auto* box = new QWidget(amountsCard);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addWidget(caption(QString::fromUtf8(names[i].first), box));
        auto* row = new QHBoxLayout;
        auto* prefix = new QLabel(QStringLiteral("₹ "), box);
        row->addWidget(prefix);
        auto* e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(names[i].second));
        e->setAccessibleName(QString::fromUtf8(names[i].first));
        e->setProperty("look", "formField");
        // Allows digits with at most one point and two decimals: 12.5 can be typed, 12.345 cannot.
        // The currency sign is a label of its own, so it never becomes part of the text.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), e));
        row->addWidget(e, 1);
        col->addLayout(row);
        grid->addWidget(box, places[i].x(), places[i].y(), 1, i == 0 ? 2 : 1);
        amounts_.append(e);
    }
    // The client's dues and advance are the server's: shown, never typed.
    amounts_[int(Amount::Pending)]->setReadOnly(true);
    amounts_[int(Amount::Advance)]->setReadOnly(true);
    const std::pair<Amount, QString PaymentSplit::*> edits[] = {
        {Amount::Payable, &PaymentSplit::grand},
        {Amount::CurrentPaid, &PaymentSplit::paid},
    };
    for (const auto& [which, member] : edits) {
        QLineEdit* e = amounts_[int(which)];
        // `m = member` makes a copy under a new name, because a structured binding cannot be
        // captured directly before C++20.
        connect(e, &QLineEdit::textEdited, state_, [this, e, m = member] {
            if (!syncing_) state_->amountEdited(m, e->text());
        });
    }
    amounts_[int(Amount::CurrentPaid)]->installEventFilter(this);
    leftCol->addWidget(amountsCard);
    leftCol->addStretch();

    // "Summary": four tiles.
    auto* summaryCard = card(right_, "NoBillSummaryCard");
    auto* sg = new QGridLayout(summaryCard);
    sg->addWidget(heading(QStringLiteral("Summary"), summaryCard), 0, 0, 1, 2);
    const std::pair<const char*, const char*> tiles[] = {
        {"Final Payable", "NoBillTileFinalPayable"}, {"Paid", "NoBillTilePaid"},
        {"Current Pending", "NoBillTileCurrentPending"}, {"Current Advance", "NoBillTileCurrentAdvance"},
    };
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QFrame(summaryCard);
        tile->setStyleSheet(theme::css("background:@infoFill;border-radius:10px;"));
        auto* tc = new QVBoxLayout(tile);
        tc->addWidget(caption(QString::fromUtf8(tiles[i].first), tile));
        auto* value = new QLabel(tile);
        value->setObjectName(QString::fromLatin1(tiles[i].second));
        value->setTextFormat(Qt::PlainText);
        value->setStyleSheet(theme::css("font-weight:bold;font-size:16px;color:@primary;"));
        tc->addWidget(value);
        // Two tiles to a row below the heading: index 3 gives row 2, column 1. `syncAmounts` fills
        // the tiles by this same order.
        sg->addWidget(tile, 1 + i / 2, i % 2);
        tiles_.append(value);
    }
    rightCol->addWidget(summaryCard);

    // "Mode of Payment" and the Deliver button.
    auto* modeCard = card(right_, "NoBillModeCard");
    auto* mc = new QVBoxLayout(modeCard);
    mc->addWidget(heading(QStringLiteral("Mode of Payment"), modeCard));
    mode_ = new QPushButton(modeCard);
    mode_->setObjectName(QStringLiteral("NoBillModeButton"));
    mode_->setMinimumHeight(44);
    mode_->installEventFilter(this);
    connect(mode_, &QPushButton::clicked, this, [this] { startDetached(openModeSheet()); });
    mc->addWidget(mode_);
    rightCol->addWidget(modeCard);
    deliver_ = new QPushButton(QStringLiteral("🚚  &Delivered"), right_);
    deliver_->setObjectName(QStringLiteral("NoBillDeliver"));
    deliver_->setMinimumHeight(48);
    // The "&" underlines the D of Ctrl+D; the shortcut itself is the screen's.
    deliver_->setShortcut(QKeySequence());
    // Shows the button pressed for 90 ms before the delivery starts. The timer is tied to the
    // screen, so it does not fire once the screen is gone, and `deliverNoBill` repeats the check
    // because the state can change in between.
    connect(deliver_, &QPushButton::clicked, this, [this] {
        if (!state_->deliverEnabled()) return;
        deliver_->setDown(true);
        QTimer::singleShot(90, this, [this] {
            deliver_->setDown(false);
            startDetached(state_->deliverNoBill());
        });
    });
    rightCol->addWidget(deliver_);
    rightCol->addStretch();

    columns_->addWidget(left_, 7);
    columns_->addWidget(right_, 5);
    scroll->setWidget(body);
    setBody(scroll);
    // These are hidden while a load runs or after it failed. The header stays, since it sits in
    // the left column outside this list.
    formParts_ = {qtyCard, amountsCard, right_};

    auto* reload = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    // Limits the shortcut to times when the focus is in this screen or one of its children, so
    // another screen in the window can use the same keys.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { startDetached(reloadThenFocusPaid()); });
    auto* deliverKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    deliverKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deliverKey, &QShortcut::activated, this, [this] {
        if (deliver_->isEnabled()) startDetached(state_->deliverNoBill());
    });
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, &AreaFrame::goBack);

    connect(state_, &NoBillPaymentScreenState::changed, this, &NoBillPaymentScreen::render);
    connect(state_, &NoBillPaymentScreenState::amountsChanged, this, &NoBillPaymentScreen::syncAmounts);
    // The one place that rewrites the quantity after construction. The cursor goes to the end so
    // that typing can continue behind the corrected number.
    connect(state_, &NoBillPaymentScreenState::quantityReset, this, [this] {
        syncing_ = true;
        qty_->setText(state_->qtyText);
        qty_->setCursorPosition(int(qty_->text().size()));
        syncing_ = false;
    });
    connect(state_, &NoBillPaymentScreenState::focusWanted, this, &NoBillPaymentScreen::moveFocus);
    connect(state_, &NoBillPaymentScreenState::delivered, this, [this](const QVariantMap& result) {
        Navigator::popWithResult(this, result);
    });

    syncAmounts();
    render();
    // The shortcuts work only with the focus inside the screen, so it takes the focus itself
    // before any field has it.
    setFocus(Qt::OtherFocusReason);
    // The load starts once the first frame is up.
    if (!state_->args.bookingNo.isEmpty()) QTimer::singleShot(0, state_, [this] { startDetached(state_->fetchBillDetails()); });
}

QLineEdit* NoBillPaymentScreen::amountField(Amount a) const { return amounts_.value(int(a)); }

QStringList NoBillPaymentScreen::summary() const {
    QStringList out;
    for (QLabel* t : tiles_) out << t->text();
    return out;
}

// Draws everything from the state except the texts of the input fields, so it can run at any time
// without disturbing what is being typed.
void NoBillPaymentScreen::render() {
    const auto& st = *state_;
    // A running load wins over an old error, so the loading and error cards are never shown
    // together.
    const bool busy = st.loading, failed = !busy && !st.errorText.trimmed().isEmpty();
    loadingCard_->setVisible(busy);
    errorCard_->setVisible(failed);
    errorText_->setText(st.errorText);
    for (QWidget* w : formParts_) w->setVisible(!busy && !failed);
    number_->setText(st.shownBookingNo);
    pickup_->setText(st.pickupDate.isEmpty() ? QString() : QStringLiteral("📅 ") + st.pickupDate);
    pickup_->setVisible(!st.pickupDate.isEmpty());
    chip_->setText(st.status.isEmpty() ? QStringLiteral("—") : st.status);
    chip_->setVisible(st.statusShown);
    // Fades in only on the change from hidden to shown; other redraws leave the chip alone. A
    // reload hides it first, so the fade runs again.
    if (st.statusShown && !chipWasShown_) {
        auto* fade = new QPropertyAnimation(chip_->graphicsEffect(), "opacity", chip_);
        fade->setDuration(300);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    chipWasShown_ = st.statusShown;
    qty_->setReadOnly(st.isDeliveredOrVoid());
    const bool enabled = st.deliverEnabled();
    BusyAction::show(deliver_, st.saving, enabled);
    deliver_->setToolTip(enabled ? QStringLiteral("🚚 Click to Delivered")
                                 : QStringLiteral("Advance amount does not exist (From Advance disabled)"));
    mode_->setText(QStringLiteral("👛  ") + st.modeText() + QStringLiteral("  ▾"));
}

void NoBillPaymentScreen::syncAmounts() {
    syncing_ = true;
    const PaymentSplit& s = state_->split;
    // Same order as the `Amount` values. The field for the payable amount shows `grand`; `payable`
    // is the final one.
    const QString* texts[] = {&s.grand, &s.previousPending, &s.advance, &s.payable, &s.paid};
    // A field that already shows the right text is left alone, because `setText` would move the
    // cursor to the end while the user is typing in the middle.
    for (int i = 0; i < 5; ++i)
        if (amounts_[i]->text() != *texts[i]) amounts_[i]->setText(*texts[i]);
    // A payment from the advance leaves nothing to type as paid, so the field is locked for as
    // long as that mode holds.
    amounts_[int(Amount::CurrentPaid)]->setReadOnly(state_->isFromAdvance());
    auto tile = [](const QString& text) { return QStringLiteral("₹ ") + PaymentSplit::fmtMoney(PaymentSplit::parseMoney(text)); };
    tiles_[0]->setText(tile(s.payable));
    tiles_[1]->setText(tile(s.paid));
    tiles_[2]->setText(tile(s.currentPending));
    tiles_[3]->setText(tile(s.currentAdvance));
    syncing_ = false;
    render();
}

void NoBillPaymentScreen::moveFocus(PaymentFocus focus) {
    QLineEdit* paid = amounts_[int(Amount::CurrentPaid)];
    // Numbers every request, even one that leaves the focus alone. A delayed move holding 3 gives
    // up once the counter reads 4.
    const int move = ++focusMoves_;
    switch (focus) {
        case PaymentFocus::Unchanged: break;
        case PaymentFocus::ModeButton: mode_->setFocus(Qt::OtherFocusReason); break;
        case PaymentFocus::PaidField: paid->setFocus(Qt::OtherFocusReason); break;
        case PaymentFocus::PaidFieldSelected: {
            // 50 ms later, unless the focus has moved meanwhile.
            // The window's own focus widget: the application's is none while the window is
            // not the active one, which must not cancel the move.
            QPointer<QWidget> was = window()->focusWidget();
            // The field is the timer's context, so the move is dropped if the field is destroyed
            // first.
            QTimer::singleShot(gSelectDelayMs, paid, [this, paid, was, move] {
                if (move != focusMoves_ || window()->focusWidget() != was) return;
                paid->setFocus(Qt::OtherFocusReason);
                paid->selectAll();
            });
            break;
        }
        case PaymentFocus::DeliverButton: deliver_->setFocus(Qt::OtherFocusReason); break;
    }
}

// A successful load can itself ask for the delayed move to the paid field. Raising the counter
// afterwards cancels that move, and the focus is set at once instead.
QCoro::Task<> NoBillPaymentScreen::reloadThenFocusPaid() {
    QPointer<NoBillPaymentScreen> self(this);
    co_await state_->fetchBillDetails();
    if (!self) co_return;
    ++focusMoves_;
    amounts_[int(Amount::CurrentPaid)]->setFocus(Qt::ShortcutFocusReason);
}

QCoro::Task<> NoBillPaymentScreen::openModeSheet() {
    // A click and the Enter key both lead here; the flag keeps a second sheet from opening over
    // the first.
    if (sheetOpen_) co_return;
    QPointer<NoBillPaymentScreen> self(this);
    sheetOpen_ = true;
    QList<SelectorItem> items;
    for (const QString& m : PaymentMode::all()) items.append({m, m, PaymentMode::icon(m), theme::kPrimary});
    const std::optional<QString> picked =
        co_await SelectorSheet::ask(this, QStringLiteral("Select MOP"), items, state_->split.mode.value_or(QString()));
    if (!self) co_return;
    sheetOpen_ = false;
    // The pick is passed on even when there is none; `split.choose` decides what that means for
    // the mode and the focus.
    state_->choose(picked);
}

void NoBillPaymentScreen::resizeEvent(QResizeEvent* e) {
    AreaFrame::resizeEvent(e);
    paymentcolumns::arrange(columns_, width() - 32);
}

bool NoBillPaymentScreen::eventFilter(QObject* obj, QEvent* ev) {
    // `value()` gives null while the list is still short, which matters because the quantity field
    // gets this filter before the amount fields exist.
    QLineEdit* paid = amounts_.value(int(Amount::CurrentPaid));
    if (ev->type() == QEvent::FocusIn && (obj == paid || obj == qty_)) {
        auto* f = static_cast<QLineEdit*>(obj);
        // Delayed because a mouse click places the cursor after the focus event and would undo the
        // selection. The focus is tested again, as the user may have moved on.
        QTimer::singleShot(gSelectDelayMs, f, [f] {
            if (f->hasFocus()) f->selectAll();
        });
    } else if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        // Enter on the number pad carries the keypad modifier; masking it lets that key count as a
        // plain Enter, while Ctrl+Enter still does not.
        const auto mods = static_cast<QKeyEvent*>(ev)->modifiers() & ~Qt::KeypadModifier;
        const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
        if (enter && obj == paid) {
            // Returning true ends the key here, so Enter only moves on to the mode button; pressed
            // again there, it opens the sheet.
            mode_->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (enter && obj == mode_) {
            startDetached(openModeSheet());
            return true;
        }
    }
    return AreaFrame::eventFilter(obj, ev);
}

}  // namespace app
