#include "payments/bill_payment_form.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "utils/bill_share_files.h"
#include "shell/detached_task.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "ui/busy_action.h"
#include "ui/selector_sheet.h"
#include "ui/typing_filter.h"

namespace app {

// ---- Reading a bill's answer ------------------------------------------------------

std::optional<BillFigures> BillFigures::read(const RawJson& a) {
    BillFigures b;
    bool ok = true;
    auto text = [&](const char16_t* key) {
        const RawJson v = a.value(key);
        if (v.isNone()) return QString();
        if (!v.isString()) ok = false;
        return v.text();
    };
    auto any = [&](const char16_t* key, const QString& absent) {
        const RawJson v = a.value(key);
        return v.isNone() ? absent : v.text();
    };
    b.billDate = text(u"bill_date");
    b.clientName = text(u"client_name");
    b.workStatus = text(u"work_status");
    b.delivDate = text(u"deliv_date");
    if (!ok) return std::nullopt;
    b.totQty = any(u"tot_qty", QStringLiteral("0"));
    QString deliv = any(u"deliv_qty", QString());
    if (a.value(u"deliv_qty").isNone()) deliv = any(u"delivQty", QString());
    b.qtySource = deliv.trimmed().isEmpty() ? b.totQty : deliv;
    b.billAmt = any(u"bill_amt", QStringLiteral("0"));
    b.grandAmt = any(u"grand_amt", QStringLiteral("0"));
    b.gstAmt = any(u"gst_amt", QStringLiteral("0.00"));
    b.pendAmt = any(u"pend_amt", QStringLiteral("0"));
    b.advAmt = any(u"adv_amt", QStringLiteral("0"));
    b.billNo = a.value(u"bill_no").textIfAny();
    b.billId = a.value(u"bill_id").textIfAny();
    if (b.billId && b.billId->isEmpty()) b.billId.reset();
    b.fyYear = a.value(u"fy_year").textIfAny();
    return b;
}

StatusLook StatusLook::of(const QString& workStatus) {
    const QString s = workStatus.toLower();
    if (s == QLatin1String("pending") || s == QLatin1String("in process"))
        return {theme::kOrangeDark, theme::kOrangeLight, QStringLiteral("⏳")};
    if (s == QLatin1String("workdone")) return {theme::kTealDark, theme::kTealFill, QStringLiteral("☑")};
    if (s == QLatin1String("delivered") || s == QLatin1String("26"))
        return {theme::kGreenMid, theme::kGreenFill, QStringLiteral("✔")};
    if (s == QLatin1String("void")) return {theme::kErrorText, theme::kRedFill, QStringLiteral("✖")};
    return {QColor(Qt::black), theme::kGrey200, QStringLiteral("ⓘ")};
}

bool isDeliveredOrVoid(const QString& workStatus) {
    const QString s = workStatus.trimmed().toLower();
    return s == QLatin1String("delivered") || s == QLatin1String("void") || s == QLatin1String("26");
}

// ---- The card --------------------------------------------------------------------------

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(theme::css("font-weight:bold;font-size:15px;color:@primary;"));
    return l;
}

// An action button whose label has its first letter bold and underlined.
QPushButton* actionButton(const QString& icon, const QString& label, const QString& tip, const char* name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(b);
    // The button is never narrower than its label, nor lower than 40.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    row->setContentsMargins(12, 4, 12, 4);
    row->addStrut(40 - 8);
    auto* text = new QLabel(b);
    text->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    text->setTextFormat(Qt::RichText);  // our own constant text: the underlined first letter
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setText(icon + QStringLiteral(" <b><u>") + label.left(1).toHtmlEscaped() + QStringLiteral("</u></b>") +
                  label.mid(1).toHtmlEscaped());
    row->addWidget(text, 0, Qt::AlignCenter);
    return b;
}

void setLabelText(QPushButton* b, const QString& icon, const QString& label) {
    if (auto* text = b->findChild<QLabel*>())
        text->setText(icon + QStringLiteral(" <b><u>") + label.left(1).toHtmlEscaped() + QStringLiteral("</u></b>") +
                      label.mid(1).toHtmlEscaped());
    b->setAccessibleName(label);
}

}  // namespace

BillPaymentForm::BillPaymentForm(PaymentSplit* split, bool withHeaders, QWidget* parent) : QWidget(parent), split_(split) {
    setObjectName(QStringLiteral("BillPaymentForm"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    if (withHeaders) {
        auto* top = new QHBoxLayout;
        top->addWidget(heading(QStringLiteral("Bill Details"), this));
        top->addStretch();
        headerNumber_ = new QLabel(this);
        headerNumber_->setObjectName(QStringLiteral("PaymentBillNumber"));
        headerNumber_->setTextFormat(Qt::PlainText);
        top->addWidget(headerNumber_);
        col->addLayout(top);
        typeLine_ = new QLabel(this);
        typeLine_->setObjectName(QStringLiteral("PaymentBillType"));
        typeLine_->setTextFormat(Qt::PlainText);
        col->addWidget(typeLine_);
    }
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(6);
    col->addLayout(grid_);

    const std::pair<Field, const char*> fields[] = {
        {Field::ClientName, "Client Name"},         {Field::BillDate, "Bill Date"},
        {Field::DeliveryDate, "Delivery Date"},     {Field::DeliveredQty, "Delivered Quantity"},
        {Field::BillingAmount, "Billing Amount"},   {Field::GstAmount, "GST Amount"},
        {Field::GrandAmount, "Grand Amount"},       {Field::PendingAmount, "Pending Amount"},
        {Field::AdvanceAmount, "Advance Amount"},   {Field::PayableAmount, "Payable Amount"},
        {Field::CurrentPaid, "Current Paid Amount"}, {Field::CurrentPending, "Current Pending Amount"},
        {Field::CurrentAdvance, "Current Advance Amount"},
    };
    for (const auto& [f, caption] : fields) {
        QWidget* box = nullptr;
        makeField(f, QString::fromUtf8(caption), this, &box);
        boxes_.insert(f, box);
    }
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PaymentStatusBadge"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->setMinimumHeight(34);
    status_->hide();

    QLineEdit* qty = field(Field::DeliveredQty);
    filterTyping(qty, QRegularExpression(QStringLiteral("\\d")), 6);
    connect(qty, &QLineEdit::textEdited, this, [this] { onQuantityEdited(); });
    QLineEdit* paid = field(Field::CurrentPaid);
    paid->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), paid));
    connect(paid, &QLineEdit::textChanged, this, [this] { onPaidEdited(); });
    for (QLineEdit* f : {qty, paid}) f->installEventFilter(this);

    if (withHeaders) col->addWidget(heading(QStringLiteral("Mode of Payment"), this));
    mode_ = new QPushButton(QStringLiteral("💳  Select MOP  ▾"), this);
    mode_->setObjectName(QStringLiteral("PaymentModeButton"));
    mode_->setMinimumHeight(40);
    mode_->installEventFilter(this);
    connect(mode_, &QPushButton::clicked, this, [this] { startDetached(openModeSheet()); });
    col->addWidget(mode_);

    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 4, 0, 0);
    deliver_ = actionButton(QStringLiteral("🚚"), QStringLiteral("Delivered"), QStringLiteral("🚚 Click to Delivered"), "PaymentDeliver", actions_);
    share_ = actionButton(QStringLiteral("📤"), QStringLiteral("Share"), QStringLiteral("📤 Click to share"), "PaymentShare", actions_);
    print_ = actionButton(QStringLiteral("🖨"), QStringLiteral("Print"), QStringLiteral("🖨️ Click to print"), "PaymentPrint", actions_);
    row->addWidget(deliver_);
    row->addStretch();
    row->addWidget(share_);
    row->addWidget(print_);
    // A click shows the pressed look for 90 ms, then the action runs.
    auto later = [this](void (BillPaymentForm::*signal)()) {
        return [this, signal] { QTimer::singleShot(90, this, [this, signal] { emit(this->*signal)(); }); };
    };
    connect(deliver_, &QPushButton::clicked, this, later(&BillPaymentForm::deliverClicked));
    connect(share_, &QPushButton::clicked, this, later(&BillPaymentForm::shareClicked));
    connect(print_, &QPushButton::clicked, this, later(&BillPaymentForm::printClicked));
    // The row is as high as its buttons: 40 and the 4 above them.
    actions_->setMinimumHeight(44);
    col->addWidget(actions_);
    col->addStretch();
    layOut(false);
}

QLineEdit* BillPaymentForm::makeField(Field f, const QString& caption, QWidget* parent, QWidget** box) {
    auto* w = new QWidget(parent);
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(2);
    auto* l = new QLabel(caption, w);
    l->setTextFormat(Qt::PlainText);
    l->setProperty("look", "formCaption");
    auto* e = new QLineEdit(w);
    e->setObjectName(QStringLiteral("Payment") + QString(caption).remove(QLatin1Char(' ')));
    e->setAccessibleName(caption);
    e->setProperty("look", "formField");
    e->setReadOnly(f != Field::DeliveredQty && f != Field::CurrentPaid);
    c->addWidget(l);
    c->addWidget(e);
    fields_.insert(f, e);
    *box = w;
    return e;
}

// The pairs of the card; a delivered or void bill shows "Current Paid Amount" alone after the totals.
void BillPaymentForm::layOut(bool deliveredOrVoid) {
    while (grid_->count() > 0) delete grid_->takeAt(0);
    for (QWidget* w : boxes_) w->hide();
    int r = 0;
    auto pair = [&](QWidget* a, QWidget* b) {
        grid_->addWidget(a, r, 0);
        a->show();
        if (b) {
            grid_->addWidget(b, r, 1);
            b->show();
        }
        ++r;
    };
    pair(boxes_[Field::ClientName], boxes_[Field::BillDate]);
    pair(status_, boxes_[Field::DeliveryDate]);
    pair(boxes_[Field::DeliveredQty], boxes_[Field::BillingAmount]);
    pair(boxes_[Field::GstAmount], boxes_[Field::GrandAmount]);
    if (deliveredOrVoid) {
        grid_->addWidget(boxes_[Field::CurrentPaid], r, 0, 1, 2);
        boxes_[Field::CurrentPaid]->show();
    } else {
        pair(boxes_[Field::PendingAmount], boxes_[Field::AdvanceAmount]);
        pair(boxes_[Field::PayableAmount], boxes_[Field::CurrentPaid]);
        pair(boxes_[Field::CurrentPending], boxes_[Field::CurrentAdvance]);
    }
}

void BillPaymentForm::showBill(const BillFigures& bill, const QString& headerNumber, const QString& typeLine, int quantityLimit) {
    quantityLimit_ = quantityLimit;
    deliveredOrVoid_ = isDeliveredOrVoid(bill.workStatus);
    if (headerNumber_) headerNumber_->setText(headerNumber);
    if (typeLine_) typeLine_->setText(QStringLiteral("Type: ") + typeLine);
    field(Field::ClientName)->setText(bill.clientName);
    field(Field::BillDate)->setText(PaymentText::toDdMmYy(bill.billDate));
    field(Field::DeliveryDate)->setText(PaymentText::toDdMmYy(bill.delivDate));
    qtyGuard_ = true;
    field(Field::DeliveredQty)->setText(PaymentText::normalizeQtyStr(bill.qtySource));
    qtyGuard_ = false;
    field(Field::DeliveredQty)->setReadOnly(deliveredOrVoid_);
    field(Field::BillingAmount)->setText(bill.billAmt);
    field(Field::GstAmount)->setText(bill.gstAmt);
    const StatusLook look = StatusLook::of(bill.workStatus);
    status_->setText(look.icon + QStringLiteral("  ") + bill.workStatus);
    status_->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %1;border-radius:8px;padding:4px 10px;")
                               .arg(look.colour.name(), look.background.name()));
    status_->setProperty("statusColour", look.colour.name());
    layOut(deliveredOrVoid_);
    syncAmounts();
}

void BillPaymentForm::syncAmounts() {
    syncing_ = true;
    const std::pair<Field, QString*> amounts[] = {
        {Field::GrandAmount, &split_->grand},           {Field::PendingAmount, &split_->previousPending},
        {Field::AdvanceAmount, &split_->advance},       {Field::PayableAmount, &split_->payable},
        {Field::CurrentPaid, &split_->paid},            {Field::CurrentPending, &split_->currentPending},
        {Field::CurrentAdvance, &split_->currentAdvance},
    };
    for (const auto& [f, text] : amounts)
        if (field(f)->text() != *text) field(f)->setText(*text);
    // Read-only for "From Advance", and when shown alone on a delivered or void bill.
    field(Field::CurrentPaid)->setReadOnly(deliveredOrVoid_ || !split_->paidEditable());
    mode_->setText(QStringLiteral("💳  ") + split_->mode.value_or(QStringLiteral("Select MOP")) + QStringLiteral("  ▾"));
    syncing_ = false;
}

void BillPaymentForm::onPaidEdited() {
    if (syncing_) return;
    showNotices(split_->setPaid(field(Field::CurrentPaid)->text()));
    syncAmounts();
}

void BillPaymentForm::onQuantityEdited() {
    QLineEdit* qty = field(Field::DeliveredQty);
    if (qtyGuard_ || qty->isReadOnly()) return;
    bool ok = false;
    const qint64 typed = qty->text().trimmed().toLongLong(&ok);
    if (ok && typed > quantityLimit_) {
        qtyGuard_ = true;
        qty->setText(QString::number(quantityLimit_));
        qty->setCursorPosition(int(qty->text().size()));
        qtyGuard_ = false;
        showCustomSnackBar(this, QStringLiteral("Delivered Quantity cannot be greater than ") + QString::number(quantityLimit_) +
                                     QStringLiteral("."),
                           NoticeKind::warning);
    }
}

qint64 BillPaymentForm::deliveredQuantity() const {
    return PaymentText::normalizeQtyStr(field(Field::DeliveredQty)->text()).toLongLong();
}

void BillPaymentForm::setDelivering(bool delivering) {
    setLabelText(deliver_, QStringLiteral("🚚"), delivering ? QStringLiteral("Delivering...") : QStringLiteral("Delivered"));
    BusyAction::show(deliver_, delivering, true, QString());  // its label says it
}

void BillPaymentForm::setActionsShown(bool shown) { actions_->setVisible(shown); }

void BillPaymentForm::showNotices(const QList<PaymentNotice>& notices) {
    for (const PaymentNotice& n : notices) showCustomSnackBar(this, n.text, n.kind);
}

void BillPaymentForm::moveFocus(PaymentFocus focus) {
    QLineEdit* paid = field(Field::CurrentPaid);
    const int move = ++focusMoves_;
    switch (focus) {
        case PaymentFocus::Unchanged: break;
        case PaymentFocus::ModeButton: mode_->setFocus(Qt::OtherFocusReason); break;
        case PaymentFocus::PaidField: paid->setFocus(Qt::OtherFocusReason); break;
        case PaymentFocus::PaidFieldSelected: {
            // 50 ms later, unless the focus has moved meanwhile (by the user or a later step).
            // The window's own focus widget: the application's is none while the window is
            // not the active one, which must not cancel the move.
            QPointer<QWidget> was = window()->focusWidget();
            QTimer::singleShot(50, paid, [this, paid, was, move] {
                if (move != focusMoves_ || window()->focusWidget() != was) return;
                paid->setFocus(Qt::OtherFocusReason);
                paid->selectAll();
            });
            break;
        }
        case PaymentFocus::DeliverButton: deliver_->setFocus(Qt::OtherFocusReason); break;
    }
}

QCoro::Task<> BillPaymentForm::openModeSheet() {
    if (sheetOpen_) co_return;
    QPointer<BillPaymentForm> self(this);
    sheetOpen_ = true;
    QList<SelectorItem> items;
    for (const QString& m : PaymentMode::all()) items.append({m, m, PaymentMode::icon(m), theme::kPrimary});
    const std::optional<QString> picked =
        co_await SelectorSheet::ask(this, QStringLiteral("Select MOP"), items, split_->mode.value_or(QString()));
    if (!self) co_return;
    sheetOpen_ = false;
    const PaymentSplit::Choice c = split_->choose(picked);
    showNotices(c.notices);
    syncAmounts();
    moveFocus(c.focus);
}

bool BillPaymentForm::eventFilter(QObject* obj, QEvent* ev) {
    QLineEdit* paid = field(Field::CurrentPaid);
    QLineEdit* qty = field(Field::DeliveredQty);
    if (ev->type() == QEvent::FocusIn && (obj == paid || obj == qty)) {
        auto* f = static_cast<QLineEdit*>(obj);
        QTimer::singleShot(50, f, [f] {
            if (f->hasFocus()) f->selectAll();
        });
    } else if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && obj == paid) {
            mode_->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (enter && obj == mode_) {
            startDetached(openModeSheet());
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

// ---- Bill PDFs ----------------------------------------------------------------------------

QCoro::Task<> billPdfAction(QPointer<QWidget> screen, BillPdfAction action, QString path, FormFields fields,
                            QString billType, QString billNo, bool plainFailures) {
    using BillShareFiles::PdfFetch;
    const bool share = action == BillPdfAction::Share;
    const QString name = QStringLiteral("Bill_") + BillNumber::sanitizeFileName(billType) + QLatin1Char('_') +
                         BillNumber::sanitizeFileName(billNo) + QStringLiteral(".pdf");
    const PdfFetch fetched = co_await BillShareFiles::fetchBillPdf(path, fields, name, 30s);
    bool done = false;
    if (fetched.end == PdfFetch::End::Saved) {
        if (share) {
            const QStringList files{fetched.file};
            const auto shared = co_await ShareSheet::shareFiles(files, QStringLiteral("Here is your bill: ") + name,
                                                                QStringLiteral("Bill ") + BillNumber::sanitizeFileName(billNo));
            done = shared.ok();
            if (!done) qDebug().noquote() << "Share sheet failed:" << shared.error().left(200);
        } else {
            done = co_await UrlLauncher::open(QUrl::fromLocalFile(fetched.file).toString());
        }
    }
    if (done || !screen) co_return;
    const QString failed = share ? QStringLiteral("Failed to share bill PDF. Please try again.")
                                 : QStringLiteral("Failed to open bill PDF. Please try again.");
    if (plainFailures) {
        if (NoticeHost* host = NoticeHost::forWidget(screen)) host->post(Notice{QString(), failed, NoticeKind::failure});
        co_return;
    }
    if (fetched.end == PdfFetch::End::Saved) {
        showCustomSnackBar(screen, share ? failed : QStringLiteral("Unable to open bill PDF. Please try again."));
    } else if (fetched.end == PdfFetch::End::TimedOut) {
        showCustomSnackBar(screen, SafeNet::kTimeoutText, NoticeKind::warning);
    } else if (fetched.why == PdfFetch::Why::Status) {
        showCustomSnackBar(screen, QStringLiteral("Server is not responding right now. Please try again."));
    } else if (fetched.why == PdfFetch::Why::NotPdf) {
        showCustomSnackBar(screen, QStringLiteral("Unable to generate bill PDF right now. Please try again."));
    } else if (fetched.why == PdfFetch::Why::Call && fetched.call.failure == ApiFailure::Network) {
        showCustomSnackBar(screen, SafeNet::friendlyNetworkMessage(fetched.call, FailureProfile::payments()), NoticeKind::warning);
    } else {
        showCustomSnackBar(screen, failed);
    }
}

}  // namespace app
