/*
 * Looks up one bill by its kind and serial number, shows its lines and totals, and lets the user
 * share it as a PDF or open its detail screen. The screen writes the typed serial and chosen kind
 * into a state object and starts that object's coroutines. The state answers with two signals: one
 * makes the screen redraw itself from the state, the other carries a short message to the snack
 * bar. Share and detail need a successful lookup first, and work from the number and kind it
 * stored, not from later typing. Coroutines here can outlive their object, so they check a
 * QPointer after waiting before touching members.
 */
#include "search/bill_wise_search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "utils/bill_share_files.h"
#include "search/search_kit.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/routes.h"
#include "shell/safe_net.h"
#include "ui/busy_view.h"
#include "ui/client_form.h"
#include "ui/row_table.h"
#include "shell/theme.h"

namespace app {

namespace {

// Zero means no override, so each request keeps its own time limit.
std::chrono::milliseconds gLimit{0};
int gShowButtonMs = 300;
int gFocusMs = 150;

// With gLimit at 0 a call with 25s yields 25s; with gLimit at 50 ms the same call yields 50 ms,
// whatever the caller asked for.
std::chrono::milliseconds limit(std::chrono::milliseconds usual) { return gLimit.count() > 0 ? gLimit : usual; }

// This tab's network words leave out "socketexception" and "connection refused"; it looks one
// bill up, no list.
const FailureProfile& lookupProfile() {
    // Built once, on the first call, from a copy of the bill list profile, so the edits below stay
    // local to this tab. Being static, it can be handed out by reference.
    static const FailureProfile p = [] {
        FailureProfile f = searchkit::billListProfile();
        // Assignment replaces the copied word list instead of adding to it.
        f.networkWords = {QStringLiteral("failed host lookup"), QStringLiteral("no address associated with hostname"),
                          QStringLiteral("network is unreachable"), QStringLiteral("connection failed")};
        f.tooLargeText.clear();
        return f;
    }();
    return p;
}

// The colour serves both the text and the border of the status box; the glyph goes before the
// status text.
struct StatusLook {
    QColor colour, background;
    QString glyph;
};

// Matches the whole status without regard to case, so "Pending" and "PENDING" both give the red
// look. Nothing is trimmed: a status with a stray space, an empty one or an unlisted one gets the
// grey "?" look.
StatusLook statusLook(const QString& status) {
    const QString s = status.toLower();
    if (s == QLatin1String("pending")) return {theme::kRed, theme::kDangerFill, QStringLiteral("⏳")};
    if (s == QLatin1String("in process")) return {theme::kGold, theme::kAmberFill, QStringLiteral("⟳")};
    if (s == QLatin1String("workdone")) return {theme::kTealMid, theme::kTealTint, QStringLiteral("✔✔")};
    if (s == QLatin1String("delivered")) return {theme::kLightGreen, theme::kLightGreenFill, QStringLiteral("✅")};
    if (s == QLatin1String("void")) return {theme::kRedAccent, theme::kDangerFill, QStringLiteral("✕")};
    return {theme::kMuted, theme::kGrey200, QStringLiteral("?")};
}

}  // namespace

// Applies to the lookup and to the PDF fetch alike, for every state object, since the value is
// shared by the whole file.
void BillWiseScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimit = l; }
// The button delay is read when a screen is built, so set it before that; the focus delay is read
// anew after each choice of bill type.
void BillWiseScreen::setDelaysForTesting(int showButtonMs, int focusMs) {
    gShowButtonMs = showButtonMs;
    gFocusMs = focusMs;
}

BillWiseScreenState::BillWiseScreenState(UserContext ctx, QDate today, QObject* parent)
    : QObject(parent), _fyYearLabel(_computeFyYear(today)), ctx_(std::move(ctx)) {}

// The year runs from April to March and is named by its starting year. 31 March 2025 gives start
// 2024 and "2024-25"; 1 April 2025 gives "2025-26". The remainder and the padding keep the second
// part at two digits: a start of 2099 gives "2099-00".
QString BillWiseScreenState::_computeFyYear(const QDate& day) {
    const int start = day.month() <= 3 ? day.year() - 1 : day.year();
    return QString::number(start) + QLatin1Char('-') + QString::number((start + 1) % 100).rightJustified(2, QLatin1Char('0'));
}

// "42" becomes "000042". Padding never cuts, so a text longer than six characters would pass
// through whole; the digit check in _fetchBillDetails rules that out for lookups.
QString BillWiseScreenState::_serialPadded() const { return serial.trimmed().rightJustified(6, QLatin1Char('0')); }

// For branch "B1", year label "2024-25" and serial "42" this gives "B1/2024-25/000042". The year
// is the one fixed at construction, the same one the screen's prefix chip shows.
QString BillWiseScreenState::_fullPrintedBillNo() const {
    return ctx_.branchCode + QLatin1Char('/') + _fyYearLabel + QLatin1Char('/') + _serialPadded();
}

// Checks the input, drops the old result, asks the server and stores the answer. It ends in one of
// three ways: a result, an error text for the error panel, or only a notice.
QCoro::Task<> BillWiseScreenState::_fetchBillDetails() {
    QPointer<BillWiseScreenState> self(this);
    // Cleared before the checks, so input that is turned down also takes an old error panel away.
    // The last result is still untouched here and stays on show if a check fails.
    _error.clear();
    const QString typed = serial.trimmed();
    // Needed besides the field's own validator: that one accepts an empty text, and serial can be
    // set without going through the field.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
    QString problem;
    if (!selectedType) problem = QStringLiteral("Please select Bill Type.");
    else if (typed.isEmpty()) problem = QStringLiteral("Please enter bill no.");
    else if (!digits.match(typed).hasMatch()) problem = QStringLiteral("Enter 1 to 6 digits only.");
    if (!problem.isEmpty()) {
        emit changed();
        emit noticed(problem, NoticeKind::warning);
        co_return;
    }
    // Each accepted lookup takes a new number and keeps its own copy. If lookup 1 is still waiting
    // when lookup 2 starts, generation_ is 2 and the answer to 1 is dropped below.
    const int generation = ++generation_;
    // Kind and printed number are copied before the wait, because the user can change both inputs
    // while the request runs and the result must be stored under what was asked.
    const QString type = *selectedType;
    const QString printed = _fullPrintedBillNo();
    _loading = true;
    // With hasResult false, share and detail refuse to run during the lookup. The name, dates and
    // totals keep their old values but are not shown until the next success.
    hasResult = false;
    items.clear();
    resultBillNo.reset();
    resultBillType.reset();
    emit changed();
    const FormFields fields{{QStringLiteral("branch_code"), ctx_.branchCode},
                            {QStringLiteral("billType"), type},
                            {QStringLiteral("serial"), typed},
                            {QStringLiteral("billNo"), printed}};
    const ApiResult r = co_await ApiClient::instance().postRead(kLookupPath, fields, limit(25s));
    // A closed tab, or a later lookup whose answer is the one to show.
    if (!self || generation != generation_) co_return;
    // Reached only by the newest lookup; an outdated one leaves the busy flag to its successor.
    _loading = false;
    if (!r.answered() || r.status != 200) {
        _error = searchkit::failureText(r, lookupProfile());
        emit changed();
        co_return;
    }
    const auto json = RawJson::parse(r.body);
    if (!json) {
        _error = SafeNet::kOtherText;  // a body that is no JSON
    } else if (!json->isObject()) {
        // Valid JSON that is not an object, such as a bare list, gets its own text.
        _error = SafeNet::kInvalidAnswerText;
    } else if (!json->value(u"success").isTrue()) {
        // A refusal by the server is a notice, not an error: _error stays empty and hasResult
        // false, so the screen returns to the idle prompt. The redraw is sent first, so the busy
        // view is gone before the message appears.
        const RawJson message = json->value(u"message");
        emit changed();
        emit noticed(message.isMissing() ? QStringLiteral("Bill not found") : message.text(), NoticeKind::failure);
        co_return;
    } else {
        // The lines are read before any result field is written, so an unusable "data" value
        // leaves an error and no half-filled result.
        const std::optional<QList<RawJson>> found = json->value(u"data").objectList();
        if (!found) {
            _error = SafeNet::kOtherText;
        } else {
            const RawJson& a = *json;
            const QString billNo = a.value(u"bill_no").text();
            resultBillType = type;
            // The server's number wins; the locally built one stands in when the answer has none.
            resultBillNo = billNo.isEmpty() ? printed : billNo;
            items = *found;
            billDate = searchkit::dayForm(a.value(u"bill_date").text());
            delivDate = searchkit::dayForm(a.value(u"deliv_date").text());
            clientName = a.value(u"client_name").text();
            workStatus = a.value(u"work_status").text();
            totQty = searchkit::quantity(a.value(u"tot_qty").isMissing() ? QStringLiteral("0") : a.value(u"tot_qty").text());
            // Amounts are kept as text with two decimals; one that cannot be formatted shows as
            // "0.00".
            grandAmt = JsonText::fixed(a.value(u"grand_amt").text(), 2).value_or(QStringLiteral("0.00"));
            hasResult = true;
        }
    }
    emit changed();
}

// Sends the notice itself when something is lacking, so a caller only has to stop on an empty
// return.
std::optional<BillWiseScreenState::DetailArgs> BillWiseScreenState::detailArgs() {
    if (!hasResult) {
        emit noticed(QStringLiteral("Search a bill first."), NoticeKind::help);
        return std::nullopt;
    }
    const QString billNo = resultBillNo.value_or(QString()).trimmed();
    const QString billType = resultBillType.value_or(selectedType.value_or(QString())).trimmed();
    if (billNo.isEmpty() || billType.isEmpty()) {
        emit noticed(QStringLiteral("Missing bill information."), NoticeKind::failure);
        return std::nullopt;
    }
    // A blank client name is passed on as no name at all, not as an empty text.
    const QString name = clientName.trimmed();
    return DetailArgs{billNo, billType, workStatus, name.isEmpty() ? std::nullopt : std::optional<QString>(name)};
}

// Fetches the bill's PDF into a file, then hands that file to the share sheet. Kind, number and
// file name are taken into locals before the first wait, so a new lookup meanwhile does not change
// what is shared.
QCoro::Task<> BillWiseScreenState::shareBill() {
    QPointer<BillWiseScreenState> self(this);
    if (!hasResult) {
        emit noticed(QStringLiteral("Search a bill first."), NoticeKind::help);
        co_return;
    }
    // The bill shown, with the kind it was found with.
    const QString billType = resultBillType.value_or(QString());
    const QString billNo = resultBillNo.value_or(QString());
    const FormFields fields{{QStringLiteral("branch_code"), ctx_.branchCode},
                            {QStringLiteral("billType"), billType},
                            {QStringLiteral("billNo"), billNo}};
    // Both parts are cleaned because a printed number such as "B1/2024-25/000042" contains
    // slashes, which cannot stand in a file name.
    const QString name = QStringLiteral("Bill_") + searchkit::cleanFileName(billType) + QLatin1Char('_') +
                         searchkit::cleanFileName(billNo) + QStringLiteral(".pdf");
    const auto fetched = co_await BillShareFiles::fetchBillPdf(kSharePath, fields, name, limit(30s));
    if (fetched.end == BillShareFiles::PdfFetch::End::Saved) {
        const QStringList files{fetched.file};
        const auto shared = co_await ShareSheet::shareFiles(files, QStringLiteral("Here is your bill: ") + name,
                                                            QStringLiteral("Bill ") + searchkit::cleanFileName(billNo));
        // The object's life is tested only now, so the share sheet still opens if the tab was
        // closed during the fetch; only the failure notice needs the object.
        if (shared || !self) co_return;
        qDebug().noquote() << "Share sheet failed:" << shared.error().left(200);
        emit noticed(QStringLiteral("Failed to share bill. Please try again."), NoticeKind::failure);
        co_return;
    }
    if (!self) co_return;
    // The first matching cause decides the message; whatever matches none gets the general failure
    // text.
    if (fetched.end == BillShareFiles::PdfFetch::End::TimedOut)
        emit noticed(SafeNet::kTimeoutText, NoticeKind::warning);
    else if (fetched.refused())
        emit noticed(QStringLiteral("Unable to generate PDF right now. Please try again."), NoticeKind::warning);
    else if (fetched.offline())
        emit noticed(QStringLiteral("No internet connection. Please try again."), NoticeKind::warning);
    else if (fetched.unreachable())
        emit noticed(SafeNet::kUnreachableText, NoticeKind::failure);
    else
        emit noticed(QStringLiteral("Failed to share bill. Please try again."), NoticeKind::failure);
}

// ===========================================================================
// The screen
// ===========================================================================

BillWiseScreen::BillWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : QWidget(parent),
      state_(new BillWiseScreenState({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                                     QDate::currentDate(), this)) {
    setObjectName(QStringLiteral("BillWiseScreen"));
    // The constructor's arguments were moved into the state above, so they must be read back from
    // there.
    const UserContext& ctx = state_->context();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 8);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("FilterCard"));
    header->setStyleSheet(QStringLiteral("#FilterCard{background:white;border-radius:14px}"));
    auto* hl = new QHBoxLayout(header);
    typeBox_ = new QPushButton(header);
    typeBox_->setObjectName(QStringLiteral("BillTypeBox"));
    connect(typeBox_, &QPushButton::clicked, this, [this] { startDetached(chooseType()); });
    hl->addWidget(typeBox_);
    // Shown before the serial field, for example "B1/" and "2024-25/", so that the row reads like
    // a printed bill number and only the serial has to be typed.
    for (const QString& prefix : {ctx.branchCode + QLatin1Char('/'), state_->_fyYearLabel + QLatin1Char('/')}) {
        auto* chip = new QLabel(prefix, header);
        chip->setObjectName(QStringLiteral("PrefixChip"));
        chip->setTextFormat(Qt::PlainText);
        chip->setStyleSheet(theme::css("background:@infoFill;border-radius:8px;padding:4px 8px;font-weight:600"));
        hl->addWidget(chip);
    }
    serial_ = new QLineEdit(header);
    serial_->setObjectName(QStringLiteral("SerialField"));
    serial_->setPlaceholderText(QStringLiteral("e.g. 1 or 000001"));
    serial_->setToolTip(QStringLiteral("Enter Bill Number"));
    serial_->setAccessibleName(QStringLiteral("Enter Bill Number"));
    serial_->setMaxLength(6);
    // Zero digits are allowed on purpose of the Enter key: QLineEdit sends returnPressed only for
    // acceptable text, so Enter on an empty field still reaches the lookup and its "Please enter
    // bill no." notice.
    serial_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,6}$")), serial_));
    connect(serial_, &QLineEdit::textChanged, this, [this] { state_->serial = serial_->text(); });
    connect(serial_, &QLineEdit::returnPressed, this, [this] { startDetached(state_->_fetchBillDetails()); });
    hl->addWidget(serial_, 1);
    search_ = new QPushButton(QStringLiteral("🔍 Search"), header);
    search_->setObjectName(QStringLiteral("SearchButton"));
    search_->hide();
    connect(search_, &QPushButton::clicked, this, [this] { startDetached(state_->_fetchBillDetails()); });
    hl->addWidget(search_);
    lay->addWidget(header);

    // Holds the idle, busy, error and result pages; render() alone picks the one on show.
    content_ = new QStackedWidget(this);
    idle_ = new QLabel(QStringLiteral("Select Bill Type and enter Bill Serial to search."), content_);
    idle_->setObjectName(QStringLiteral("IdlePrompt"));
    static_cast<QLabel*>(idle_)->setAlignment(Qt::AlignCenter);
    content_->addWidget(idle_);
    busy_ = busyView(content_, 200, QStringLiteral("SearchBusy"));
    content_->addWidget(busy_);
    errorPanel_ = clientform::errorPanel(content_, &errorText_, [this] { startDetached(state_->_fetchBillDetails()); });
    content_->addWidget(errorPanel_);

    result_ = new QWidget(content_);
    auto* rl = new QVBoxLayout(result_);
    rl->setContentsMargins(0, 6, 0, 0);
    auto* noLinesLabel = new QLabel(QStringLiteral("No bill details found."), result_);
    noLinesLabel->setObjectName(QStringLiteral("NoLines"));
    noLinesLabel->setAlignment(Qt::AlignCenter);
    noLines_ = noLinesLabel;
    rl->addWidget(noLines_);
    linesView_ = new QWidget(result_);
    auto* ll = new QVBoxLayout(linesView_);
    ll->setContentsMargins(0, 0, 0, 0);
    // The label appears as placeholder only while the field is empty; the tooltip still names the
    // field once it has a value.
    auto readOnly = [this](const QString& label, const QString& name) {
        auto* e = new QLineEdit(linesView_);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setPlaceholderText(label);
        e->setToolTip(label);
        return e;
    };
    auto* row1 = new QHBoxLayout;
    clientName_ = readOnly(QStringLiteral("Client Name"), QStringLiteral("ClientNameField"));
    billDate_ = readOnly(QStringLiteral("Bill Date"), QStringLiteral("BillDateField"));
    row1->addWidget(clientName_);
    row1->addWidget(billDate_);
    ll->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    statusBox_ = new QLabel(linesView_);
    statusBox_->setObjectName(QStringLiteral("StatusBox"));
    // The status comes from the server, so it is shown literally and never read as rich text.
    statusBox_->setTextFormat(Qt::PlainText);
    delivDate_ = readOnly(QStringLiteral("Delivery Date"), QStringLiteral("DeliveryDateField"));
    row2->addWidget(statusBox_);
    row2->addWidget(delivDate_);
    ll->addLayout(row2);
    table_ = searchkit::linesTable({{QStringLiteral("S.No"), 60},
                                    {QStringLiteral("Cloth Name"), 160},
                                    {QStringLiteral("Job Type"), 140},
                                    {QStringLiteral("Quantity"), 100},
                                    {QStringLiteral("Rate"), 100},
                                    {QStringLiteral("Amount"), 100}},
                                   linesView_);
    ll->addWidget(table_);
    totals_ = new QLabel(linesView_);
    totals_->setObjectName(QStringLiteral("TotalsBar"));
    ll->addWidget(totals_);
    auto* buttons = new QHBoxLayout;
    share_ = new QPushButton(QStringLiteral("⇪ &Share"), linesView_);
    share_->setObjectName(QStringLiteral("ShareButton"));
    detail_ = new QPushButton(QStringLiteral("🧾 &Detail"), linesView_);
    detail_->setObjectName(QStringLiteral("DetailButton"));
    for (QPushButton* b : {share_, detail_}) {
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(true);  // Enter on a focused button presses it
        buttons->addWidget(b);
    }
    connect(share_, &QPushButton::clicked, this, [this] { startDetached(state_->shareBill()); });
    connect(detail_, &QPushButton::clicked, this, [this] { startDetached(openDetail()); });
    ll->addLayout(buttons);
    rl->addWidget(linesView_);
    rl->addStretch();
    content_->addWidget(result_);
    lay->addWidget(content_, 1);
    if (ctx.loginType == QLatin1String("Standard")) lay->addWidget(new QuenbysBannerAd(this));

    const struct {
        Qt::Key key;
        std::function<void()> run;
    } keys[] = {{Qt::Key_O, [this] { startDetached(state_->_fetchBillDetails()); }},
                {Qt::Key_S, [this] { startDetached(state_->shareBill()); }},
                {Qt::Key_D, [this] { startDetached(openDetail()); }}};
    for (const auto& k : keys) {
        auto* s = new QShortcut(QKeySequence(Qt::CTRL | k.key), this);
        // The keys work only while the focus is inside this screen, so another page in the same
        // window can use the same combinations without a clash.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        // connect stores its own copy of the function, so the local array may vanish when the
        // constructor ends.
        connect(s, &QShortcut::activated, this, k.run);
    }
    connect(state_, &BillWiseScreenState::changed, this, &BillWiseScreen::render);
    connect(state_, &BillWiseScreenState::noticed, this, [this](const QString& text, NoticeKind kind) { showCustomSnackBar(this, text, kind); });
    // No change has been signalled yet, so the first page has to be drawn by hand.
    render();
    // Runs once control is back in the event loop, after construction. Giving this as context
    // drops the call if the screen is destroyed first; the timer below relies on the same.
    QTimer::singleShot(0, this, [this] { serial_->setFocus(Qt::OtherFocusReason); });
    QTimer::singleShot(gShowButtonMs, this, [this] { search_->show(); });
}

// Redraws from the state alone, so it can be called at any time. Busy comes before error, error
// before result, and the idle prompt is left for when none applies.
void BillWiseScreen::render() {
    const auto* s = state_;
    typeBox_->setText(QStringLiteral("🧾 ") + s->selectedType.value_or(QStringLiteral("Select Bill Type")) + QStringLiteral("  ▾"));
    if (s->_loading) {
        content_->setCurrentWidget(busy_);
        return;
    }
    if (!s->_error.trimmed().isEmpty()) {
        errorText_->setText(s->_error);
        content_->setCurrentWidget(errorPanel_);
        return;
    }
    if (!s->hasResult) {
        content_->setCurrentWidget(idle_);
        return;
    }
    content_->setCurrentWidget(result_);
    noLines_->setVisible(s->items.isEmpty());
    // The share and detail buttons live inside this view, so a bill without lines hides them too.
    linesView_->setVisible(!s->items.isEmpty());
    clientName_->setText(s->clientName);
    billDate_->setText(s->billDate);
    delivDate_->setText(s->delivDate);
    const auto look = statusLook(s->workStatus);
    statusBox_->setText(look.glyph + QLatin1Char(' ') + (s->workStatus.isEmpty() ? QStringLiteral("Unknown") : s->workStatus));
    // %2 occurs twice, so one colour fills both text and border.
    statusBox_->setStyleSheet(QStringLiteral("background:%1;color:%2;border:1px solid %2;border-radius:8px;padding:6px 10px;font-weight:600")
                                  .arg(look.background.name(), look.colour.name()));
    searchkit::fillLines(table_, s->items, true);
    totals_->setText(QStringLiteral("Total Qty: ") + QString::number(s->totQty) + QStringLiteral("     Grand Amt: ") + s->grandAmt);
}

// Lets the user pick the bill kind, starting from the present one; closing the choice without
// picking changes nothing. It starts no lookup, and a bill already shown keeps the kind it was
// found with.
QCoro::Task<> BillWiseScreen::chooseType() {
    QPointer<BillWiseScreen> self(this);
    const auto chosen = co_await searchkit::askBillKind(this, state_->selectedType.value_or(QString()));
    if (!self || !chosen) co_return;
    state_->selectedType = *chosen;
    // selectedType is a plain field that sends no signal, so the new label must be drawn here.
    render();
    // On to the serial a moment later, unless the focus has moved meanwhile (the window's own
    // focus widget, as the window may not be the active one yet).
    QPointer<QWidget> was = window()->focusWidget();
    QTimer::singleShot(gFocusMs, this, [this, was] {
        if (window()->focusWidget() == was) serial_->setFocus(Qt::OtherFocusReason);
    });
}

// Opens the detail screen for the bill shown and waits until it is left. Then the lookup runs
// again, so changes made there show up here; it uses the kind and serial entered at that moment.
QCoro::Task<> BillWiseScreen::openDetail() {
    QPointer<BillWiseScreen> self(this);
    const auto args = state_->detailArgs();
    Navigator* nav = Navigator::of(this);
    if (!args || !nav) co_return;
    const UserContext& ctx = state_->context();
    co_await nav->pushForResult(makeBillDetail(ctx, args->billNo, args->billType, args->workStatus, args->clientName));
    if (self) startDetached(state_->_fetchBillDetails());
}

}  // namespace app
