#include "payments/bill_payment_link_screen.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <chrono>

#include "payments/delivery_check.h"
#include "payments/payment_columns.h"
#include "shell/write_check.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/theme.h"
#include "ui/busy_view.h"
#include "ui/error_panel.h"
#include "ui/section_card.h"

namespace app {

namespace {
std::optional<std::chrono::milliseconds> gLimit;
int gButtonsDelayMs = 250;
std::chrono::milliseconds limit(std::chrono::milliseconds wanted) { return gLimit.value_or(wanted); }
const QString kException = QStringLiteral("Exception: ");

QString digitsOnly(const QString& text) {
    QString out;
    for (QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) out += ch;
    return out;
}
}  // namespace

void BillPaymentLinkScreenState::setRequestLimitForTesting(std::optional<std::chrono::milliseconds> l) { gLimit = l; }
void BillPaymentLinkScreenState::setButtonsDelayForTesting(int ms) { gButtonsDelayMs = ms; }

BillPaymentLinkScreenState::BillPaymentLinkScreenState(QWidget* screen, Args a)
    : QObject(screen), args(std::move(a)), split({false, false}), billType(args.billType), billNumber(args.billNo),
      screen_(screen) {
    const QStringList parts = args.billNo.split(QLatin1Char('/'));
    QString source;
    if (parts.size() >= 3) {
        branchPart = parts.first();
        fyYear = parts.at(1);
        source = parts.last();
    } else {
        fyYear = computeFyYear(QDate::currentDate());
        branchPart = args.branchCode;
        static const QRegularExpression tail(QStringLiteral("(\\d{1,4})$"));
        const auto m = tail.match(args.billNo);
        source = m.hasMatch() ? m.captured(1).rightJustified(4, QLatin1Char('0')) : QString();
    }
    serial = digitsOnly(source).rightJustified(4, QLatin1Char('0'));
}

void BillPaymentLinkScreenState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

QString BillPaymentLinkScreenState::normalizeFyToShort(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return t;
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    t.remove(blanks);
    static const QRegularExpression shortForm(QStringLiteral("^\\d{4}-\\d{2}$"));
    static const QRegularExpression longForm(QStringLiteral("^(\\d{4})-(\\d{4})$"));
    if (shortForm.match(t).hasMatch()) return t;
    const auto m = longForm.match(t);
    if (m.hasMatch()) return m.captured(1) + QLatin1Char('-') + QString::number(m.captured(2).toInt() % 100).rightJustified(2, QLatin1Char('0'));
    return t;
}

QString BillPaymentLinkScreenState::normalizeBillNoForCompare(const QString& text) {
    const QString t = text.trimmed();
    const QStringList parts = t.split(QLatin1Char('/'));
    if (parts.size() < 3) return t;
    const QString digits = digitsOnly(parts.last());
    const QString last = digits.isEmpty() ? parts.last().trimmed() : digits.rightJustified(4, QLatin1Char('0'));
    return parts.first().trimmed() + QLatin1Char('/') + normalizeFyToShort(parts.at(1).trimmed()) + QLatin1Char('/') + last;
}

QCoro::Task<> BillPaymentLinkScreenState::fetchBillDetails() {
    QPointer<BillPaymentLinkScreenState> self(this);
    if (!billType || billType->isEmpty() || serial.isEmpty()) {
        notice(QStringLiteral("Invalid bill link."), NoticeKind::failure);
        co_return;
    }
    const int generation = ++generation_;
    loading = true;
    errorText.clear();
    emit changed();
    const FormFields fields = lookupFields();
    const ApiResult r = co_await ApiClient::instance().postRead(kLookupPath, fields, limit(25s));
    if (!self || generation != generation_) co_return;

    QString failure;
    std::optional<BillFigures> figures;
    std::optional<RawJson> answer;
    if (!r.answered()) {
        failure = r.errorText;
    } else if (r.status != 200) {
        failure = kException + QStringLiteral("HTTP ") + QString::number(r.status);
    } else if (!(answer = RawJson::parseObject(r.body))) {
        failure = QStringLiteral("FormatException: the answer is no JSON object");
    } else if (!answer->value(u"success").isTrue()) {
        const RawJson message = answer->value(u"message");
        failure = kException + (message.isNone() ? QStringLiteral("Bill not found.") : message.text());
    } else if (!(figures = BillFigures::read(*answer))) {
        failure = QStringLiteral("TypeError: a bill field is not text");
    } else {
        // The answer must name the given bill; one without a bill number
        // cannot show that it does.
        const QString expected = normalizeBillNoForCompare(args.billNo);
        const QString got = figures->billNo ? normalizeBillNoForCompare(*figures->billNo) : QString();
        if (!figures->billNo || expected != got)
            failure = kException + QStringLiteral("Linked bill mismatch.\nExpected: ") + expected + QStringLiteral("\nGot: ") + got;
    }
    loading = false;
    if (!failure.isEmpty()) {
        split.loaded = false;
        errorText = failure;
        emit changed();
        notice(failure, NoticeKind::failure);
        co_return;
    }
    bill = figures;
    answerFy = figures->fyYear;
    billId = figures->billId;
    billNumber = figures->billNo.value_or(args.billNo);
    deliverableQty = PaymentText::normalizeQtyStr(figures->qtySource).toLongLong();
    deliveredQty = PaymentText::normalizeQtyStr(figures->qtySource);
    split.load(figures->grandAmt, figures->pendAmt, figures->advAmt);
    emit billShown();
    const auto notices = split.calculate();
    for (const auto& n : notices) notice(n.text, n.kind);
    emit changed();
    const QString status = figures->workStatus.toLower();
    if (status != QLatin1String("delivered") && status != QLatin1String("void") && status != QLatin1String("26"))
        emit focusWanted(PaymentFocus::PaidFieldSelected);
}

QCoro::Task<> BillPaymentLinkScreenState::delivBill() {
    QPointer<BillPaymentLinkScreenState> self(this);
    if (delivering) co_return;
    if (!loaded()) {
        notice(QStringLiteral("Please load a bill first."), NoticeKind::help);
        co_return;
    }
    if (!billType || billType->isEmpty()) {
        notice(QStringLiteral("Invalid bill type."), NoticeKind::failure);
        co_return;
    }
    if (!split.mode || split.mode->isEmpty()) {
        notice(QStringLiteral("Please select Mode of Payment."), NoticeKind::help);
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
    const PaymentSplit::Delivery d = split.checkDelivery();
    for (const auto& n : d.notices) notice(n.text, n.kind);
    emit amountsChanged();
    if (!d.ok) {
        emit focusWanted(d.focus);
        co_return;
    }
    const qint64 qty = PaymentText::normalizeQtyStr(deliveredQty).toLongLong();
    if (qty > deliverableQty) {
        notice(QStringLiteral("Delivered Quantity cannot be greater than ") + QString::number(deliverableQty) + QStringLiteral("."),
               NoticeKind::warning);
        co_return;
    }
    delivering = true;
    emit changed();
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    // The bill by its full number, as every screen that writes to it names it.
    const QString target = WriteGate::targetOf(QStringLiteral("bill"), {args.branchCode, billNumber});
    const QString key =
        QStringList{billNumber, d.paidAmt, d.pendingAmt, d.advanceAmt, d.mop, QString::number(qty)}.join(
            QLatin1Char('|'));
    // A delivery sent again while its first send's outcome is not known goes with the first request id.
    const QString requestId = delivery::requestIdFor(
        target, key,
        QString::number(micros) + QLatin1Char('_') + args.userId + QLatin1Char('_') + billId.value_or(serial));
    delivery::keepRequestId(target, key, requestId);
    const FormFields fields{
        {QStringLiteral("request_id"), requestId},
        {QStringLiteral("billType"), *billType},
        {QStringLiteral("branch_code"), branchSent()},
        {QStringLiteral("serial"), serial},
        {QStringLiteral("bill_id"), billId.value_or(QString())},
        {QStringLiteral("bill_no"), billNumber},
        {QStringLiteral("fy_year"), answerFy.value_or(fyYear)},
        {QStringLiteral("date"), now.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("time"), now.toString(QStringLiteral("HH:mm:ss"))},
        {QStringLiteral("userId"), args.userId},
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
    write.probe = [lookup = lookupFields()] { return deliveryWasStored(lookup); };
    write.send = [fields] { return ApiClient::instance().postForm(kDeliverPath, fields, limit(25s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    const std::optional<RawJson> json = r.answered() ? RawJson::parse(r.body) : std::nullopt;
    bool reload = false;
    const QString refusal = json && json->isObject() ? json->value(u"message").text() : QString();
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
    } else if (!r.answered() || (r.status == 200 && !json)) {
        notice(QStringLiteral("Network error. Please try again."), NoticeKind::failure);
    } else if (r.status != 200) {
        notice(QStringLiteral("Server error: ") + QString::number(r.status), NoticeKind::failure);
    } else if (json->isObject() && json->value(u"success").isTrue()) {
        if (json->value(u"already_delivered").isTrue())
            notice(QStringLiteral("Already delivered (no changes)."), NoticeKind::help);
        else
            notice(QStringLiteral("Bill Delivered Successfully!"), NoticeKind::success);
        reload = true;
    } else if (delivery::saysDeliveredAlready(refusal)) {
        // Done by an earlier send.
        notice(QStringLiteral("Already delivered (no changes)."), NoticeKind::help);
        reload = true;
    } else {
        notice(QStringLiteral("Bill Delivery Failed: ") + json->value(u"message").text(), NoticeKind::failure);
    }
    if (!outcome.found && r.answered()) delivery::forgetRequestId(target);
    if (reload) {
        co_await fetchBillDetails();
        if (!self) co_return;
    }
    delivering = false;
    emit changed();
}

FormFields BillPaymentLinkScreenState::lookupFields() const {
    return {{QStringLiteral("branch_code"), branchSent()},
            {QStringLiteral("billType"), billType.value_or(QString())},
            {QStringLiteral("serial"), serial},
            {QStringLiteral("bill_no"), args.billNo},
            {QStringLiteral("fy_year"), fyYear}};
}

QCoro::Task<std::optional<bool>> BillPaymentLinkScreenState::deliveryWasStored(FormFields lookup) {
    const delivery::StatusOf statusOf = [](const RawJson& answer) -> std::optional<QString> {
        if (!answer.value(u"success").isTrue()) return std::nullopt;
        const auto figures = BillFigures::read(answer);
        if (!figures) return std::nullopt;
        return figures->workStatus;
    };
    co_return co_await delivery::deliveredOnServer(kLookupPath, lookup, limit(25s), statusOf);
}

QCoro::Task<> BillPaymentLinkScreenState::billPrint() {
    const FormFields fields{{QStringLiteral("branch_code"), args.branchCode},
                            {QStringLiteral("billType"), args.billType},
                            {QStringLiteral("billNo"), args.billNo}};
    co_await billPdfAction(screen_, BillPdfAction::Print, kPrintPath, fields, args.billType, args.billNo, true);
}

QCoro::Task<> BillPaymentLinkScreenState::shareBill() {
    const FormFields fields{{QStringLiteral("branch_code"), args.branchCode},
                            {QStringLiteral("billType"), args.billType},
                            {QStringLiteral("billNo"), args.billNo}};
    co_await billPdfAction(screen_, BillPdfAction::Share, kSharePath, fields, args.billType, args.billNo, true);
}

// ===========================================================================
// The screen
// ===========================================================================

namespace {
QFrame* card(QWidget* parent, const char* name) { return plainCard(parent, QString::fromLatin1(name)); }
QLabel* pill(const QString& icon, const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(icon + QStringLiteral(" ") + text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(theme::css("background:@infoFill;color:@primary;border-radius:10px;padding:5px 10px;"));
    return l;
}
}  // namespace

BillPaymentLinkScreen::BillPaymentLinkScreen(QString userId, QString branchCode, QString loginType, QString billNo,
                                             QString billType, QWidget* parent)
    : AreaFrame({userId, branchCode, loginType, QString()}, QStringLiteral("Bill Payment"), parent),
      state_(new BillPaymentLinkScreenState(this, {userId, branchCode, loginType, billNo, billType})) {
    setObjectName(QStringLiteral("BillPaymentLinkScreen"));
    setBackAction(Back::Pop);
    setAdvert(Advert::WhenStandard);

    const paymentcolumns::Columns page = paymentcolumns::scrolled(nullptr);
    QScrollArea* scroll = page.scroll;
    QWidget* body = page.body;
    columns_ = page.columns;

    left_ = new QWidget(body);
    auto* leftCol = new QVBoxLayout(left_);
    leftCol->setContentsMargins(0, 0, 0, 0);
    auto* header = card(left_, "LinkHeaderCard");
    auto* h = new QVBoxLayout(header);
    auto* type = new QLabel(QStringLiteral("🧾 ") + state_->billType.value_or(QStringLiteral("Bill Type")), header);
    type->setObjectName(QStringLiteral("LinkBillType"));
    type->setTextFormat(Qt::PlainText);
    type->setStyleSheet(theme::css("font-weight:bold;font-size:16px;color:@primary;"));
    h->addWidget(type);
    auto* pills = new QHBoxLayout;
    pills->addWidget(pill(QStringLiteral("🏪"), state_->branchSent(), "LinkBranchPill", header));
    pills->addWidget(pill(QStringLiteral("📅"), state_->fyYear, "LinkFyPill", header));
    pills->addWidget(pill(QStringLiteral("#"), state_->serial, "LinkSerialPill", header));
    pills->addStretch();
    h->addLayout(pills);
    leftCol->addWidget(header);
    auto* serialCard = card(left_, "LinkSerialCard");
    auto* sc = new QVBoxLayout(serialCard);
    auto* caption = new QLabel(QStringLiteral("Bill No (Serial)"), serialCard);
    caption->setProperty("look", "formCaption");
    sc->addWidget(caption);
    serial_ = new QLineEdit(state_->serial, serialCard);
    serial_->setObjectName(QStringLiteral("LinkSerial"));
    serial_->setReadOnly(true);
    serial_->setProperty("look", "formField");
    sc->addWidget(serial_);
    leftCol->addWidget(serialCard);
    leftCol->addStretch();
    columns_->addWidget(left_);

    main_ = new QStackedWidget(body);
    main_->setObjectName(QStringLiteral("LinkMainCard"));
    emptyView_ = new QWidget(main_);
    busyView_ = busyView(main_, 160, QStringLiteral("LinkBusy"));
    errorView_ = card(main_, "LinkErrorCard");
    const ErrorPanelLook errorLook{QStringLiteral("LinkErrorText"), QStringLiteral("LinkRetry"),
                                   QStringLiteral("Retry"), QStringLiteral("⚠"), ErrorPanelLook::Layout::Card};
    const ErrorPanelParts error = fillErrorPanel(errorView_, errorLook, [this] { startDetached(state_->fetchBillDetails()); });
    errorText_ = error.text;
    retry_ = error.retry;
    billView_ = card(main_, "LinkBillCard");
    auto* bc = new QVBoxLayout(billView_);
    bc->setContentsMargins(0, 0, 0, 0);
    form_ = new BillPaymentForm(&state_->split, false, billView_);
    form_->setActionsShown(false);
    bc->addWidget(form_);
    for (QWidget* w : {emptyView_, busyView_, errorView_, billView_}) main_->addWidget(w);
    columns_->addWidget(main_, 1);
    scroll->setWidget(body);
    setBody(scroll);

    // The quantity as the field shows it when the delivery starts.
    connect(form_, &BillPaymentForm::deliverClicked, state_, [this] {
        state_->deliveredQty = form_->field(BillPaymentForm::Field::DeliveredQty)->text();
        startDetached(state_->delivBill());
    });
    connect(form_, &BillPaymentForm::shareClicked, state_, [this] { startDetached(state_->shareBill()); });
    connect(form_, &BillPaymentForm::printClicked, state_, [this] { startDetached(state_->billPrint()); });
    connect(state_, &BillPaymentLinkScreenState::changed, this, &BillPaymentLinkScreen::render);
    connect(state_, &BillPaymentLinkScreenState::amountsChanged, form_, &BillPaymentForm::syncAmounts);
    connect(state_, &BillPaymentLinkScreenState::billShown, this, [this] {
        form_->showBill(*state_->bill, state_->billNumber, state_->billType.value_or(QString()), int(state_->deliverableQty));
    });
    connect(state_, &BillPaymentLinkScreenState::focusWanted, form_, &BillPaymentForm::moveFocus);

    QTimer::singleShot(gButtonsDelayMs, this, [this] {
        state_->buttonsShown = true;
        render();
    });
    // The look-up starts once the first frame is up.
    QTimer::singleShot(0, state_, [this] { startDetached(state_->fetchBillDetails()); });
    render();
}

void BillPaymentLinkScreen::render() {
    const auto& st = *state_;
    form_->setActionsShown(st.buttonsShown);
    form_->setDelivering(st.delivering);
    if (st.loading)
        main_->setCurrentWidget(busyView_);
    else if (!st.errorText.trimmed().isEmpty()) {
        errorText_->setText(st.errorText);
        main_->setCurrentWidget(errorView_);
    } else if (st.loaded())
        main_->setCurrentWidget(billView_);
    else
        main_->setCurrentWidget(emptyView_);
}

void BillPaymentLinkScreen::resizeEvent(QResizeEvent* e) {
    AreaFrame::resizeEvent(e);
    const bool wide = paymentcolumns::arrange(columns_, width() - 32);
    if (wide) {
        left_->setFixedWidth(420);
    } else {
        left_->setMinimumWidth(0);
        left_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// The system back request leaves as the back arrow does.
void BillPaymentLinkScreen::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier) {
        goBack();
        return;
    }
    AreaFrame::keyPressEvent(e);
}

}  // namespace app
