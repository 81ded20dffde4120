#include "payments/bill_payment_tab.h"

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
#include <chrono>

#include "payments/delivery_check.h"
#include "payments/payment_columns.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "shell/write_check.h"
#include "shell/user_context.h"
#include "ui/busy_view.h"
#include "ui/error_panel.h"
#include "ui/section_card.h"
#include "ui/selector_sheet.h"
#include "ui/typing_filter.h"

namespace app {

namespace {
std::optional<std::chrono::milliseconds> gLimit;
int gReadyDelayMs = 250;
std::optional<QDate> gToday;
std::function<qint64()> gClock;

std::chrono::milliseconds limit(std::chrono::milliseconds wanted) { return gLimit.value_or(wanted); }
QDate today() { return gToday.value_or(QDate::currentDate()); }

const FailureProfile& profile() { return FailureProfile::payments(); }
// The look-up's success: JSON true, or the text "true" in any case.
const SuccessTest kLookupSuccess{true, {QStringLiteral("true")}, false, true};
}  // namespace

void BillPaymentTabState::setRequestLimitForTesting(std::optional<std::chrono::milliseconds> l) { gLimit = l; }
void BillPaymentTabState::setReadyDelayForTesting(int ms) { gReadyDelayMs = ms; }
void BillPaymentTabState::setTodayForTesting(std::optional<QDate> day) { gToday = day; }
void BillPaymentTabState::setClockForTesting(std::function<qint64()> clock) { gClock = std::move(clock); }

BillPaymentTabState::BillPaymentTabState(QWidget* screen, QString userId_, QString branchCode_, QString loginType_)
    : QObject(screen),
      userId(std::move(userId_)),
      branchCode(std::move(branchCode_)),
      loginType(std::move(loginType_)),
      _fyYearLabel(BillNumber::fiscalYearLabel(today())),
      split({true, true}, gClock),
      screen_(screen) {}

void BillPaymentTabState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

void BillPaymentTabState::setError(const QString& text) {
    error = text;
    emit changed();
}

void BillPaymentTabState::clearAllFields() {
    bill.reset();
    billId.reset();
    billNo.reset();
    loadedType.reset();
    answerFy.reset();
    loadedSerial.clear();
    totalQty = 0;
    // A delivery in flight keeps its guard until its answer: one at a time.
    deliveredQty.clear();
    split.clear();
}

// A bill is delivered, printed and shared only as it was loaded: another
// kind or serial leaves it behind, and an answer still on its way is dropped.
void BillPaymentTabState::setBillType(const QString& type) {
    const bool other = billType != type;
    billType = type;
    if (other && (loaded() || loading)) {
        ++generation_;
        loading = false;
        clearAllFields();
    }
    emit changed();
}

void BillPaymentTabState::setSerial(const QString& text) {
    serial = text;
    if ((loaded() || loading) && text.trimmed() != loadedSerial) {
        ++generation_;
        loading = false;
        clearAllFields();
        emit changed();
    }
}

QCoro::Task<> BillPaymentTabState::fetchBillDetails() {
    QPointer<BillPaymentTabState> self(this);
    error.reset();
    if (!billType) {
        notice(QStringLiteral("Please select a bill type."), NoticeKind::help);
        emit changed();
        co_return;
    }
    static const QRegularExpression serialRule(QStringLiteral("^\\d{1,4}$"));
    const QString typed = serial.trimmed();
    if (!serialRule.match(typed).hasMatch()) {
        notice(QStringLiteral("Enter Bill No (e.g., 0001)."), NoticeKind::help);
        emit changed();
        co_return;
    }
    const int generation = ++generation_;
    clearAllFields();
    loading = true;
    loadedSerial = typed;  // the key of this look-up
    const QString type = *billType;
    emit changed();

    const FormFields fields = lookupFields(branchCode, type, typed, _fyYearLabel);
    const ApiResult r = co_await ApiClient::instance().postRead(kLookupPath, fields, limit(25s));
    if (!self || generation != generation_) co_return;
    loading = false;
    if (!r.answered()) {
        error = r.failure == ApiFailure::Timeout ? SafeNet::kTimeoutText : SafeNet::friendlyNetworkMessage(r, profile());
    } else if (r.status != 200) {
        error = QStringLiteral("Server is not responding right now. Please try again later.");
    } else if (const auto answer = RawJson::parseObject(r.body); !answer) {
        error = QStringLiteral("Invalid server response. Please try again later.");
    } else if (!kLookupSuccess(answer->value(u"success"))) {
        const RawJson message = answer->value(u"message");
        notice(message.isNone() ? QStringLiteral("Bill not found for current FY.") : SafeNet::sanitizeServerMessage(message.text(), profile()));
        emit changed();
        emit serialFocusWanted();
        co_return;
    } else if (const auto figures = BillFigures::read(*answer); !figures) {
        error = SafeNet::kOtherText;
    } else {
        bill = figures;
        billId = figures->billId;
        billNo = figures->billNo.value_or(printedBillNo());
        loadedType = type;
        answerFy = figures->fyYear;
        totalQty = PaymentText::normalizeQtyStr(figures->totQty).toLongLong();
        deliveredQty = PaymentText::normalizeQtyStr(figures->qtySource);
        split.load(figures->grandAmt, figures->pendAmt, figures->advAmt);
        emit billShown();
        const auto notices = split.calculate();
        for (const auto& n : notices) notice(n.text, n.kind);
        emit changed();
        if (!deliveredOrVoid()) emit focusWanted(PaymentFocus::PaidFieldSelected);
        co_return;
    }
    emit changed();
    if (hasError()) emit serialFocusWanted();
}

QCoro::Task<> BillPaymentTabState::deliverBill() {
    QPointer<BillPaymentTabState> self(this);
    if (!billType) {
        notice(QStringLiteral("Please select a bill type."), NoticeKind::help);
        co_return;
    }
    // One at a time; and while the bill just delivered is read again there is
    // nothing to deliver yet, and nothing to say about it.
    if (delivering || (reloadingDelivered_ && loading)) co_return;
    if (!loaded()) {
        notice(QStringLiteral("Please load a bill first."), NoticeKind::help);
        co_return;
    }
    if (!split.mode || split.mode->isEmpty()) {
        notice(QStringLiteral("Please select Mode of Payment."), NoticeKind::help);
        emit focusWanted(PaymentFocus::ModeButton);
        co_return;
    }
    const QString status = bill->workStatus.trimmed().toLower();
    if (status == QLatin1String("delivered") || status == QLatin1String("26")) {
        notice(QStringLiteral("This Bill No. is already Delivered."), NoticeKind::help);
        co_return;
    }
    if (status == QLatin1String("void")) {
        notice(QStringLiteral("This bill is Void. Cannot deliver."), NoticeKind::warning);
        co_return;
    }
    const qint64 qty = PaymentText::normalizeQtyStr(deliveredQty).toLongLong();
    if (qty > totalQty) {
        notice(QStringLiteral("Delivered Quantity cannot be greater than ") + QString::number(totalQty) + QStringLiteral("."),
               NoticeKind::warning);
        co_return;
    }
    const PaymentSplit::Delivery d = split.checkDelivery();
    for (const auto& n : d.notices) notice(n.text, n.kind);
    emit amountsChanged();
    if (!d.ok) {
        emit focusWanted(d.focus);
        co_return;
    }
    delivering = true;
    emit changed();
    // The same moment for the request id (in microseconds) and the date and time sent.
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    const QString deliveredType = *loadedType, deliveredSerial = loadedSerial;
    // The bill by its full number, as every screen that writes to it names it.
    const QString number = billNo.value_or(printedBillNo());
    const QString target = WriteGate::targetOf(QStringLiteral("bill"), {branchCode, number});
    const QString key =
        QStringList{number, d.paidAmt, d.pendingAmt, d.advanceAmt, d.mop, QString::number(qty)}.join(QLatin1Char('|'));
    // A delivery sent again while its first send's outcome is not known goes with the first request id.
    const QString requestId = delivery::requestIdFor(
        target, key,
        QString::number(micros) + QLatin1Char('_') + userId + QLatin1Char('_') + billId.value_or(loadedSerial));
    delivery::keepRequestId(target, key, requestId);
    const FormFields fields{
        {QStringLiteral("request_id"), requestId},
        {QStringLiteral("billType"), deliveredType},
        {QStringLiteral("branch_code"), branchCode},
        {QStringLiteral("serial"), loadedSerial},
        {QStringLiteral("bill_id"), billId.value_or(QString())},
        {QStringLiteral("bill_no"), billNo.value_or(QString())},
        {QStringLiteral("fy_year"), answerFy.value_or(_fyYearLabel)},
        {QStringLiteral("date"), now.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("time"), now.toString(QStringLiteral("HH:mm:ss"))},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("paidAmt"), d.paidAmt},
        {QStringLiteral("pendingAmt"), d.pendingAmt},
        {QStringLiteral("advanceAmt"), d.advanceAmt},
        {QStringLiteral("mop"), d.mop},
        {QStringLiteral("deliv_qty"), QString::number(qty)},
    };
    // When the answer is lost the bill, looked up again, shows whether it was
    // delivered before anything is sent to it again, from here or another
    // screen. The loaded bill (not delivered, as checked above) is what the
    // look compares with. Built before the co_await: GCC 12 mishandles such
    // temporaries inside one.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = target;
    write.description = QStringLiteral("the bill's delivery");
    write.key = key;
    write.limit = limit(25s);
    write.probe = [lookup = lookupFields(branchCode, deliveredType, deliveredSerial, _fyYearLabel)] {
        return deliveryWasStored(lookup);
    };
    write.send = [fields] { return ApiClient::instance().postForm(kDeliverPath, fields, limit(25s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    const std::optional<RawJson> answer = r.answered() ? RawJson::parseObject(r.body) : std::nullopt;
    bool reload = false;
    const QString refusal = answer ? answer->value(u"message").text() : QString();
    if (outcome.found) {
        const WriteFound found = *outcome.found;
        if (found == WriteFound::Saved) {
            delivery::forgetRequestId(target);
            // Found delivered by an earlier delivery with other figures: this one was not sent.
            if (outcome.earlier)
                notice(QStringLiteral("Already delivered (no changes)."), NoticeKind::help);
            else
                notice(QStringLiteral("Bill Delivered Successfully!"), NoticeKind::success);
            reload = true;
        }
    } else if (!r.answered()) {
        if (r.failure == ApiFailure::Timeout)
            notice(SafeNet::kTimeoutText, NoticeKind::warning);
        else if (r.failure == ApiFailure::Network)
            notice(SafeNet::friendlyNetworkMessage(r, profile()), NoticeKind::warning);
        else
            notice(QStringLiteral("Failed to deliver. Please try again."));
    } else if (r.status != 200) {
        notice(QStringLiteral("Server is not responding right now. Please try again."));
    } else if (!RawJson::parse(r.body)) {
        notice(QStringLiteral("Invalid server response. Please try again."));
    } else if (answer && answer->value(u"success").isTrue()) {
        if (answer->value(u"already_delivered").isTrue())
            notice(QStringLiteral("Already delivered (no changes)."), NoticeKind::help);
        else
            notice(QStringLiteral("Bill Delivered Successfully!"), NoticeKind::success);
        reload = true;
    } else if (delivery::saysDeliveredAlready(refusal)) {
        // Done by an earlier send.
        notice(QStringLiteral("Already delivered (no changes)."), NoticeKind::help);
        reload = true;
    } else {
        notice(QStringLiteral("Bill Delivery Failed: ") + SafeNet::sanitizeServerMessage(refusal, profile()));
    }
    if (!outcome.found && r.answered()) delivery::forgetRequestId(target);
    delivering = false;
    emit changed();
    // The form shows the server's new state of the bill delivered (unless
    // another bill has been asked for meanwhile).
    if (reload && billType == deliveredType && serial.trimmed() == deliveredSerial) {
        reloadingDelivered_ = true;
        co_await fetchBillDetails();
        if (!self) co_return;
        reloadingDelivered_ = false;
        emit serialFocusWanted();
    }
}

FormFields BillPaymentTabState::lookupFields(const QString& branch, const QString& type, const QString& serial,
                                             const QString& fyYear) {
    return {{QStringLiteral("branch_code"), branch},
            {QStringLiteral("billType"), type},
            {QStringLiteral("serial"), serial},
            {QStringLiteral("fy_year"), fyYear}};
}

QCoro::Task<std::optional<bool>> BillPaymentTabState::deliveryWasStored(FormFields lookup) {
    const delivery::StatusOf statusOf = [](const RawJson& answer) -> std::optional<QString> {
        if (!kLookupSuccess(answer.value(u"success"))) return std::nullopt;
        const auto figures = BillFigures::read(answer);
        if (!figures) return std::nullopt;
        return figures->workStatus;
    };
    co_return co_await delivery::deliveredOnServer(kLookupPath, lookup, limit(25s), statusOf);
}

QCoro::Task<> BillPaymentTabState::pdf(BillPdfAction action) {
    if (!billType) {
        notice(QStringLiteral("Please select a bill type."), NoticeKind::help);
        co_return;
    }
    // The loaded bill's own kind and number; without one, the typed serial's number.
    const QString type = loadedType.value_or(*billType);
    const QString number = resolvedBillNo();
    const FormFields fields{{QStringLiteral("billType"), type},
                            {QStringLiteral("billNo"), number},
                            {QStringLiteral("branch_code"), branchCode}};
    co_await billPdfAction(screen_, action, action == BillPdfAction::Print ? kPrintPath : kSharePath, fields, type, number,
                           false);
}

QCoro::Task<> BillPaymentTabState::printBill() { return pdf(BillPdfAction::Print); }
QCoro::Task<> BillPaymentTabState::shareBill() { return pdf(BillPdfAction::Share); }

// ===========================================================================
// The tab
// ===========================================================================

namespace {
QLabel* chip(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(theme::css("background:@infoFill;color:@primary;border-radius:10px;padding:6px 10px;font-weight:bold;"));
    return l;
}
QFrame* card(QWidget* parent, const char* name) { return plainCard(parent, QString::fromLatin1(name)); }
}  // namespace

BillPaymentTab::BillPaymentTab(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : QWidget(parent), state_(new BillPaymentTabState(this, std::move(userId), std::move(branchCode), std::move(loginType))) {
    setObjectName(QStringLiteral("BillPaymentTab"));
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const paymentcolumns::Columns page = paymentcolumns::scrolled(this);
    QScrollArea* scroll = page.scroll;
    QWidget* body = page.body;
    columns_ = page.columns;

    // The search card.
    searchCard_ = card(body, "PaymentSearchCard");
    auto* s = new QVBoxLayout(searchCard_);
    s->setContentsMargins(14, 12, 14, 12);
    typeButton_ = new QPushButton(QStringLiteral("Select Bill Type"), searchCard_);
    typeButton_->setObjectName(QStringLiteral("PaymentBillTypeButton"));
    typeButton_->setMinimumHeight(40);
    connect(typeButton_, &QPushButton::clicked, this, [this] { startDetached(openBillTypeSheet()); });
    s->addWidget(typeButton_);
    auto* caption = new QLabel(QStringLiteral("Bill Number"), searchCard_);
    caption->setProperty("look", "formCaption");
    s->addWidget(caption);
    chipsRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* chips = new QHBoxLayout;
    chips->addWidget(chip(state_->branchCode + QLatin1Char('/'), searchCard_));
    auto* fy = chip(state_->_fyYearLabel + QLatin1Char('/'), searchCard_);
    fy->setObjectName(QStringLiteral("PaymentFyChip"));
    chips->addWidget(fy);
    chipsRow_->addLayout(chips);
    serial_ = new QLineEdit(searchCard_);
    serial_->setObjectName(QStringLiteral("PaymentSerial"));
    serial_->setPlaceholderText(QStringLiteral("Bill No. (e.g., 0001)"));
    serial_->setAccessibleName(QStringLiteral("Bill No. (e.g., 0001)"));
    serial_->setProperty("look", "formField");
    filterTyping(serial_, QRegularExpression(QStringLiteral("\\d")), 4);
    chipsRow_->addWidget(serial_, 1);
    s->addLayout(chipsRow_);
    load_ = new QPushButton(QStringLiteral("Load"), searchCard_);
    load_->setObjectName(QStringLiteral("PaymentLoad"));
    load_->setMinimumHeight(38);
    load_->hide();
    s->addWidget(load_);
    connect(serial_, &QLineEdit::textChanged, this, [this] { state_->setSerial(serial_->text()); });
    connect(serial_, &QLineEdit::returnPressed, state_, [this] { startDetached(state_->fetchBillDetails()); });
    connect(load_, &QPushButton::clicked, state_, [this] { startDetached(state_->fetchBillDetails()); });
    columns_->addWidget(searchCard_, 0, Qt::AlignTop);

    // The bill panel.
    panel_ = new QStackedWidget(body);
    panel_->setObjectName(QStringLiteral("PaymentPanel"));
    emptyView_ = new QWidget(panel_);
    busyView_ = busyView(panel_, 160, QStringLiteral("PaymentBusy"));
    errorView_ = card(panel_, "PaymentErrorView");
    const ErrorPanelLook errorLook{QStringLiteral("PaymentErrorText"), QStringLiteral("PaymentRetry"),
                                   QStringLiteral("Retry"), QStringLiteral("📡"), ErrorPanelLook::Layout::Card};
    const ErrorPanelParts error = fillErrorPanel(errorView_, errorLook, [this] { startDetached(state_->fetchBillDetails()); });
    errorText_ = error.text;
    retry_ = error.retry;
    auto* formCard = card(panel_, "PaymentBillCard");
    auto* fc = new QVBoxLayout(formCard);
    fc->setContentsMargins(0, 0, 0, 0);
    form_ = new BillPaymentForm(&state_->split, true, formCard);
    fc->addWidget(form_);
    form_->setActionsShown(false);
    for (QWidget* w : {emptyView_, busyView_, static_cast<QWidget*>(errorView_), static_cast<QWidget*>(formCard)}) panel_->addWidget(w);
    columns_->addWidget(panel_, 1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    if (UserContext{{}, {}, state_->loginType, {}}.showsAdvert()) outer->addWidget(new QuenbysBannerAd(this), 0, Qt::AlignHCenter);

    // The quantity as the field shows it when the delivery starts.
    connect(form_, &BillPaymentForm::deliverClicked, state_, [this] {
        state_->deliveredQty = form_->field(BillPaymentForm::Field::DeliveredQty)->text();
        startDetached(state_->deliverBill());
    });
    connect(form_, &BillPaymentForm::shareClicked, state_, [this] { startDetached(state_->shareBill()); });
    connect(form_, &BillPaymentForm::printClicked, state_, [this] { startDetached(state_->printBill()); });
    connect(state_, &BillPaymentTabState::changed, this, &BillPaymentTab::render);
    connect(state_, &BillPaymentTabState::amountsChanged, form_, &BillPaymentForm::syncAmounts);
    connect(state_, &BillPaymentTabState::billShown, this, [this] {
        const auto& st = *state_;
        form_->showBill(*st.bill, st.resolvedBillNo(), st.loadedType.value_or(st.billType.value_or(QString())), int(st.totalQty));
    });
    connect(state_, &BillPaymentTabState::focusWanted, form_, &BillPaymentForm::moveFocus);
    connect(state_, &BillPaymentTabState::serialFocusWanted, this, [this] { serial_->setFocus(Qt::OtherFocusReason); });

    // Ctrl+O, Ctrl+D, Ctrl+S and Ctrl+P anywhere in the tab.
    for (int key : {Qt::Key_O, Qt::Key_D, Qt::Key_S, Qt::Key_P}) {
        auto* sc = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, [this, key] { startDetached(runShortcut(key)); });
    }

    // Ready: the Load and action buttons appear.
    for (int ms : {gReadyDelayMs, gReadyDelayMs + 50})
        QTimer::singleShot(ms, this, [this] {
            state_->ready = true;
            render();
        });
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        serial_->setFocus(Qt::OtherFocusReason);
    });
    render();
}

void BillPaymentTab::render() {
    const auto& st = *state_;
    typeButton_->setText(st.billType.value_or(QStringLiteral("Select Bill Type")));
    load_->setVisible(st.ready);
    form_->setActionsShown(st.ready);
    form_->setDelivering(st.delivering);
    if (st.loading)
        panel_->setCurrentWidget(busyView_);
    else if (st.hasError()) {
        errorText_->setText(st.error.value_or(QStringLiteral("Something went wrong.")));
        panel_->setCurrentWidget(errorView_);
    } else if (st.loaded())
        panel_->setCurrentWidget(form_->parentWidget());
    else
        panel_->setCurrentWidget(emptyView_);
}

void BillPaymentTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wide = paymentcolumns::arrange(columns_, width());
    if (wide) {
        searchCard_->setFixedWidth(420);
    } else {
        searchCard_->setMinimumWidth(0);
        searchCard_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    chipsRow_->setDirection(width() < 520 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

QCoro::Task<> BillPaymentTab::runShortcut(int key) {
    QPointer<BillPaymentTab> self(this);
    switch (key) {
        case Qt::Key_O:
            co_await state_->fetchBillDetails();
            if (self && !state_->hasError() && state_->loaded() && !state_->deliveredOrVoid())
                form_->moveFocus(PaymentFocus::PaidFieldSelected);
            co_return;
        case Qt::Key_D: {
            if (state_->loaded()) state_->deliveredQty = form_->field(BillPaymentForm::Field::DeliveredQty)->text();
            // The task runs at once, up to its request or its refusal.
            QCoro::Task<> delivery = state_->deliverBill();
            // A delivery on its way makes Delivered the busy action: it holds the focus while the
            // delivery and its check run, and keeps it after the outcome, so that Return presses it
            // again (a check after a lost answer), not the serial's look-up. A delivered bill, read
            // again, puts the focus in the serial itself.
            const bool sending = state_->delivering;
            if (sending) form_->moveFocus(PaymentFocus::DeliverButton);
            co_await std::move(delivery);
            if (sending) co_return;
            break;
        }
        case Qt::Key_S: co_await state_->shareBill(); break;
        case Qt::Key_P: co_await state_->printBill(); break;
        default: co_return;
    }
    if (self) serial_->setFocus(Qt::ShortcutFocusReason);
}

QCoro::Task<> BillPaymentTab::openBillTypeSheet() {
    QPointer<BillPaymentTab> self(this);
    QList<SelectorItem> items;
    for (const QString& t : BillPaymentTabState::kBillTypes)
        items.append({t, state_->billType == t ? t + QStringLiteral("  ✓") : t, QStringLiteral("🧺"), theme::kPrimary});
    const auto picked = co_await SelectorSheet::ask(this, QStringLiteral("Select Bill Type"), items,
                                                    state_->billType.value_or(QString()));
    if (!self || !picked) co_return;
    state_->setBillType(*picked);
    // The serial field takes the focus a moment later, unless the user (or a
    // load that has already begun) has moved it meanwhile.
    QPointer<QWidget> was = window()->focusWidget();
    QTimer::singleShot(150, serial_, [this, was] {
        if (window()->focusWidget() == was) serial_->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace app
