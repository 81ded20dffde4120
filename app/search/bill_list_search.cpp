/*
 * Runs the bill searches by mobile number and by bill date, shows the found bills as cards, and
 * opens a bill's detail screen or a bottom sheet with its lines. The screen writes the user's
 * input into a state object; the state posts the request, keeps the answer and emits `changed`, on
 * which the screen draws itself again from the state's fields. Holding a card loads the sheet into
 * that same state, and Share and Print work from the sheet held there, so a sheet must load first.
 * Answers overtaken by a newer request are dropped by comparing generation counters after the
 * wait.
 */
#include "search/bill_list_search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "utils/bill_share_files.h"
#include "search/search_kit.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/money.h"
#include "shell/navigator.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/routes.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "ui/busy_view.h"
#include "ui/client_form.h"
#include "ui/date_picker.h"
#include "ui/modal_overlay.h"
#include "ui/row_table.h"

namespace app {

using Variant = BillListSearchState::Variant;

namespace {

// Zero means no override: each request then keeps the limit its caller passes to `limit()`.
std::chrono::milliseconds gLimit{0};
int gShowButtonMs = 300;
int gFocusMs = 150;

// A positive `gLimit` replaces every limit passed in. With `gLimit` at 0, `limit(25s)` gives 25 s;
// with it at 50 ms, the same call gives 50 ms.
std::chrono::milliseconds limit(std::chrono::milliseconds usual) { return gLimit.count() > 0 ? gLimit : usual; }

const QColor kBrand = theme::kPrimary;

// Matches without regard to case, and for the mobile search also without regard to spaces around
// the text. A status that matches nothing still gets a colour: the brand colour for mobile, blue
// for date.
QColor cardColour(Variant v, const QString& status) {
    const QString s = v == Variant::Mobile ? status.trimmed().toLower() : status.toLower();
    if (s == QLatin1String("in process") || s == QLatin1String("pending") || s == QLatin1String("inprocess"))
        return theme::kAmber;
    if (s == QLatin1String("workdone")) return theme::kSlate;
    if (s == QLatin1String("delivered")) return theme::kGreen;
    if (s == QLatin1String("void")) return theme::kRedAccent;
    return v == Variant::Mobile ? kBrand : theme::kBlue;
}

// How the sheet's status box is drawn. `tintedText` decides whether the text takes `colour` or the
// usual body colour; the border takes `colour` either way.
struct SheetLook {
    QColor colour, background;
    QString glyph;
    bool tintedText;
};

// The two variants have separate tables. Date uses fixed fills and body-coloured text, and
// compares the status untrimmed. Mobile trims first, derives the fill from the status colour and
// tints the text as well. A status with no glyph of its own shows "?".
SheetLook sheetLook(Variant v, const QString& status) {
    if (v == Variant::Date) {
        const QString s = status.toLower();
        if (s == QLatin1String("in process") || s == QLatin1String("pending") || s == QLatin1String("inprocess"))
            return {theme::kAmber, theme::kOrangeFill, QStringLiteral("🕒"), false};
        if (s == QLatin1String("delivered")) return {theme::kGreen, theme::kGreenTint, QStringLiteral("✅"), false};
        if (s == QLatin1String("void")) return {theme::kRedAccent, theme::kDangerFill, QStringLiteral("✕"), false};
        return {theme::kMuted, theme::kGrey200, QStringLiteral("?"), false};
    }
    const QString s = status.trimmed().toLower();
    QColor c = kBrand;
    QString glyph = QStringLiteral("?");
    if (s == QLatin1String("in process") || s == QLatin1String("pending")) {
        c = theme::kAmber;
        glyph = QStringLiteral("🕒");
    } else if (s == QLatin1String("workdone")) {
        c = theme::kSlate;
    } else if (s == QLatin1String("delivered")) {
        c = theme::kGreen;
        glyph = QStringLiteral("✅");
    } else if (s == QLatin1String("void")) {
        c = theme::kRedAccent;
        glyph = QStringLiteral("✕");
    }
    QColor bg = c;
    // An 8 % tint of the status colour. Whoever writes this colour into a style sheet has to keep
    // the alpha, or the box turns solid and its text, in the same colour, disappears.
    bg.setAlphaF(0.08);
    return {c, bg, glyph, true};
}

// Reads a whole number sent either as a JSON number or as text, so 12 and " 12 " both give 12.
// Text such as "12.5", or a value too large for an int, gives none, and the caller keeps its own
// count.
std::optional<int> integerOf(const RawJson& v) {
    if (v.isNumber() || v.isString()) {
        bool ok = false;
        const int n = v.text().trimmed().toInt(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

}  // namespace

// The limit is shared by every search state in the process and stays until it is set again; zero
// brings the usual limits back.
void BillListSearchState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimit = l; }
void BillListSearchScreen::setDelaysForTesting(int showButtonMs, int focusMs) {
    gShowButtonMs = showButtonMs;
    gFocusMs = focusMs;
}

// Sharing has one address per kind, matched by exact spelling and case after trimming. The empty
// string means the kind cannot be shared, and `fetchPdf` stops on it before sending anything.
QString BillListSearchState::sharePath(const QString& kind) {
    const QString k = kind.trimmed();
    const QString base = QStringLiteral("/applications/revudavedaraz/search/");
    if (k == QLatin1String("Washing")) return base + QStringLiteral("get_wash_bill_share.php");
    if (k == QLatin1String("Dry Clean")) return base + QStringLiteral("get_dryclean_bill_share.php");
    if (k == QLatin1String("Press")) return base + QStringLiteral("get_press_bill_share.php");
    if (k == QLatin1String("Other")) return base + QStringLiteral("get_other_bill_share.php");
    return QString();
}

BillListSearchState::BillListSearchState(Variant variant, UserContext ctx, QObject* parent)
    : QObject(parent), billDate(QDate::currentDate()), variant_(variant), ctx_(std::move(ctx)) {}

// Keeps the digits 0 to 9 only, then the last ten of them, which drops a country code or a leading
// zero: "0 12345-67890" becomes "01234567890" and then "1234567890". Fewer than ten digits come
// back as they are, for the caller to refuse.
QString BillListSearchState::_normalizePhone(const QString& text) {
    QString digits;
    for (QChar c : text.trimmed())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits.size() > 10 ? digits.right(10) : digits;
}

// Sends the number in its normalized form, not as typed, and the date in ISO order whatever the
// screen displays. `search()` refuses to run without a kind, so the empty fallback does not reach
// the server from there.
FormFields BillListSearchState::requestFields() const {
    FormFields f{{QStringLiteral("branch_code"), ctx_.branchCode}};
    if (variant_ == Variant::Mobile) f.append({QStringLiteral("mobNo"), _normalizePhone(mobileText)});
    else f.append({QStringLiteral("billDate"), billDate.toString(QStringLiteral("yyyy-MM-dd"))});
    f.append({QStringLiteral("billType"), kind.value_or(QString())});
    return f;
}

// The card's chip and the detail screen both take their status text from here, so they agree on
// the wording.
QString BillListSearchState::cardStatus(const RawJson& bill) { return searchkit::statusText(bill.value(u"work_status").text()); }

// Checks the input, resets the results, posts the request and reads the answer into the fields
// `render()` draws. A refused input returns before the generation moves on, so it neither cancels
// a running search nor clears the bills already found.
QCoro::Task<> BillListSearchState::search() {
    QPointer<BillListSearchState> self(this);
    // Cleared before the checks, so that the `changed` sent with a refused input also takes an
    // older error off the screen.
    _error.clear();
    if (!kind) {
        emit changed();
        emit noticed(QStringLiteral("Please select a bill type"), NoticeKind::help);
        co_return;
    }
    // Normalizing cuts longer input down to ten digits, so this only catches numbers with fewer
    // than ten.
    if (variant_ == Variant::Mobile && _normalizePhone(mobileText).size() != 10) {
        emit changed();
        emit noticed(QStringLiteral("Please enter a valid 10-digit mobile number"), NoticeKind::help);
        co_return;
    }
    // Marks this run. A later search raises the counter again, and this one then finds its own
    // number out of date when it resumes.
    const int generation = ++generation_;
    const QString searched = *kind;
    _loading = true;
    bills.clear();
    clientName.clear();
    totalBills = 0;
    totalPaise = 0;
    pendingCount = deliveredCount = 0;
    // A new search forgets the bill the sheet held, so no shortcut acts on
    // a bill of the earlier search.
    sheet = Sheet{};
    // Also turns away a sheet request still under way; its late answer would otherwise refill
    // `sheet` and `clientName` with a bill of the earlier search.
    ++sheetGeneration_;
    // The kind the listed bills belong to. The user may pick another kind without searching again,
    // so the detail screen and the sheet go by this value and not by `kind`.
    searchedKind = searched;
    emit changed();
    const FormFields fields = requestFields();
    const bool mobile = variant_ == Variant::Mobile;
    const ApiResult r = co_await ApiClient::instance().postRead(mobile ? kMobilePath : kDatePath, fields,
                                                                limit(mobile ? 25s : 30s), ApiClient::kListMaxAnswer);
    // `self` is tested first because `generation_` is a member and the state may have been
    // destroyed during the wait. An overtaken run leaves `_loading` alone, as it now belongs to
    // the newer search.
    if (!self || generation != generation_) co_return;
    _loading = false;
    // The order matters: `changed` makes the screen fill its cards, and the `searchEnded` handler
    // then looks at those cards to decide where the focus goes.
    const auto finish = [&] {
        emit changed();
        emit searchEnded();
    };
    if (!r.answered() || r.status != 200) {
        _error = searchkit::failureText(r, searchkit::billListProfile());
        finish();
        co_return;
    }
    const auto json = RawJson::parse(r.body);
    if (!json || !json->isObject()) {
        _error = SafeNet::kInvalidAnswerText;
        finish();
        co_return;
    }
    const RawJson data = json->value(u"data");
    // A 200 answer can still be a refusal. The server's own message is shown only after
    // `sanitizeServerMessage`, and a fixed text stands in when there is no message.
    if (!json->value(u"success").isTrue() || data.isNone()) {
        const RawJson message = json->value(u"message");
        _error = message.isMissing() ? QStringLiteral("No data available.")
                                     : SafeNet::sanitizeServerMessage(message.text(), searchkit::billListProfile());
        finish();
        co_return;
    }
    // Two shapes are accepted: an object with the rows under `bills`, for both variants, and a
    // bare array of rows, for the mobile search only. Anything else ends with the general error
    // text.
    RawJson list;
    bool wellFormed = true;
    if (data.isObject()) list = data.value(u"bills");
    else if (mobile && data.isArray()) list = data;
    else wellFormed = false;
    const std::optional<QList<RawJson>> found = wellFormed ? list.objectList() : std::nullopt;
    if (!found) {
        _error = SafeNet::kOtherText;
        finish();
        co_return;
    }
    bills = *found;
    for (const RawJson& bill : bills) {
        // Summed in whole paise, which avoids the rounding drift of floating point: "120.50" adds
        // 12050. An amount that cannot be read adds nothing, but its bill is still listed and
        // counted.
        const auto d = JsonText::Decimal::read(bill.value(u"grand_amt").text());
        if (d) totalPaise += d->scaled(2).value_or(0);
        // Grouped by the status as the server sent it, not by the text on the card. Groups other
        // than these two are in neither count, so pending and delivered need not add up to the
        // total.
        switch (searchkit::statusGroup(bill.value(u"work_status").text())) {
            case searchkit::StatusGroup::InProcess: ++pendingCount; break;
            case searchkit::StatusGroup::Delivered: ++deliveredCount; break;
            default: break;
        }
    }
    // The number of rows is the default; a readable `total_bills` from the server replaces it, so
    // the total on show may differ from the number of cards. A bare array carries neither that
    // count nor a client name, and the name then stays empty.
    totalBills = int(bills.size());
    if (data.isObject()) {
        if (const auto n = integerOf(data.value(u"total_bills"))) totalBills = *n;
        clientName = data.value(u"client_name").text();
    }
    finish();
}

// Gives none for a row outside the list, a bill without a number, or when no search has set the
// kind; the caller then opens nothing. The row is an index into `bills`, which has the same order
// as the cards.
std::optional<BillListSearchState::DetailArgs> BillListSearchState::detailArgs(int row) const {
    if (row < 0 || row >= bills.size()) return std::nullopt;
    const RawJson& bill = bills.at(row);
    const QString billNo = bill.value(u"bill_no").text();
    if (billNo.isEmpty() || searchedKind.isEmpty()) return std::nullopt;
    DetailArgs a{billNo, searchedKind, cardStatus(bill), std::nullopt};
    // A mobile search has one client for the whole answer, while a date search has a client in
    // each row. A blank name is left unset instead of being handed on as an empty text.
    const QString name = variant_ == Variant::Mobile ? clientName.trimmed() : bill.value(u"c_name").text();
    if (!name.trimmed().isEmpty()) a.clientName = name;
    return a;
}

// Loads one bill into `sheet` and returns whether it did. On false, the sheet held before is left
// untouched. `billNo` is taken by value because the coroutine still needs it after the wait, when
// a referenced string could be gone.
QCoro::Task<bool> BillListSearchState::_loadBillDetails(QString billNo) {
    QPointer<BillListSearchState> self(this);
    const QString kindNow = searchedKind;
    if (kindNow.isEmpty() || billNo.isEmpty()) co_return false;
    // The sheet has its own counter, so opening one does not cancel a search, while a newer sheet
    // or a new search does cancel this load.
    const int generation = ++sheetGeneration_;
    const FormFields fields{{QStringLiteral("branch_code"), ctx_.branchCode},
                            {QStringLiteral("billNo"), billNo},
                            {QStringLiteral("billType"), kindNow}};
    const ApiResult r = co_await ApiClient::instance().postRead(kSheetPath, fields, limit(25s));
    if (!self || generation != sheetGeneration_) co_return false;
    if (!r.answered() || r.status != 200) co_return false;
    const auto json = RawJson::parse(r.body);
    if (!json || !json->isObject() || !json->value(u"success").isTrue() || json->value(u"data").isNone()) co_return false;
    const RawJson data = json->value(u"data");
    RawJson lines;
    // The lines are either the data itself or, for the mobile variant, an `items` array inside it.
    // The date variant takes nothing but an array.
    if (data.isArray()) lines = data;
    else if (variant_ == Variant::Mobile && data.isObject() && data.value(u"items").isArray()) lines = data.value(u"items");
    else if (variant_ == Variant::Date) co_return false;
    Sheet s;
    std::optional<QList<RawJson>> found = lines.objectList();
    if (!found) co_return false;
    s.lines = std::move(*found);
    // Looks for a header field beside `data` first. The mobile variant falls back to the same key
    // inside `data`, but only when the outer one is missing; an outer value that is present wins.
    const auto header = [&](const char16_t* key) {
        const RawJson top = json->value(key);
        if (variant_ == Variant::Mobile && top.isMissing() && data.isObject()) return data.value(key);
        return top;
    };
    s.workStatus = header(u"work_status").text();
    s.billDate = header(u"bill_date").text();
    s.delivDate = header(u"deliv_date").text();
    s.totQty = searchkit::quantity(header(u"tot_qty").text());
    s.grandAmt = searchkit::plainDecimal(header(u"grand_amt").text());
    s.billNo = billNo;
    s.kind = kindNow;
    // Assigned only once the whole answer has been read, so a failure part way never leaves a
    // mixture of two bills.
    sheet = s;
    // This is the same field the search fills. After a sheet has loaded, `detailArgs()` in the
    // mobile variant therefore hands on the name from the sheet.
    clientName = header(u"client_name").text();
    emit changed();
    co_return true;
}

QCoro::Task<> BillListSearchState::billPrint() { co_await fetchPdf(false); }
QCoro::Task<> BillListSearchState::shareBill() { co_await fetchPdf(true); }

// Fetches the PDF of the held bill, then shares it or opens it. Outcomes are told through
// `noticed`, not `_error`, so the list on screen stays as it is.
QCoro::Task<> BillListSearchState::fetchPdf(bool share) {
    QPointer<BillListSearchState> self(this);
    // The bill of the last sheet that loaded, with the kind it was loaded with.
    const QString held = sheet.billNo;
    const QString billNo = variant_ == Variant::Date ? held.trimmed() : held;
    // The number and the kind are copied before the first wait, since a search started meanwhile
    // empties `sheet`.
    const QString kindNow = sheet.kind;
    if (billNo.trimmed().isEmpty()) {
        emit noticed(QStringLiteral("Bill number is missing."), NoticeKind::warning);
        co_return;
    }
    QString path = kPrintPath;
    FormFields fields;
    // Sharing has the kind in its address and so sends no `billType`; printing uses one address
    // for every kind and must send it.
    if (share) {
        path = sharePath(kindNow);
        if (path.isEmpty()) {
            emit noticed(QStringLiteral("Please select a valid bill type."), NoticeKind::warning);
            co_return;
        }
        fields = {{QStringLiteral("billNo"), billNo}, {QStringLiteral("branch_code"), ctx_.branchCode}};
    } else {
        fields = {{QStringLiteral("billType"), kindNow},
                  {QStringLiteral("billNo"), billNo},
                  {QStringLiteral("branch_code"), ctx_.branchCode}};
    }
    const QString name = QStringLiteral("Bill_") + searchkit::cleanFileName(billNo) + QStringLiteral(".pdf");
    const auto fetched = co_await BillShareFiles::fetchBillPdf(path, fields, name, limit(30s));
    const QString failed = share ? QStringLiteral("Failed to share bill. Please try again.")
                                 : QStringLiteral("Failed to open bill. Please try again.");
    if (fetched.end == BillShareFiles::PdfFetch::End::Saved) {
        if (share) {
            const QStringList files{fetched.file};
            const QString text = QStringLiteral("Here is your bill: Bill_") + billNo + QStringLiteral(".pdf");
            const QString subject = variant_ == Variant::Date ? QStringLiteral("Bill ") + billNo : QString();
            const auto shared = co_await ShareSheet::shareFiles(files, text, subject);
            if (shared || !self) co_return;
            qDebug().noquote() << "Share sheet failed:" << shared.error().left(200);
            emit noticed(failed, NoticeKind::failure);
        } else {
            // Opened with the default program for PDFs; its outcome is not reported.
            co_await UrlLauncher::open(QUrl::fromLocalFile(fetched.file).toString());
        }
        co_return;
    }
    // From here on only notices are left to send, and those need a living state. The first
    // matching outcome picks the text, and whatever matches none of them gets the general failure
    // text.
    if (!self) co_return;
    if (fetched.end == BillShareFiles::PdfFetch::End::TimedOut)
        emit noticed(SafeNet::kTimeoutText, NoticeKind::warning);
    else if (fetched.refused())
        emit noticed(share ? QStringLiteral("Unable to share bill right now. Try again.")
                           : QStringLiteral("Unable to open bill right now. Try again."),
                     NoticeKind::warning);
    else if (fetched.offline())
        emit noticed(QStringLiteral("No internet connection. Please try again."), NoticeKind::warning);
    else if (fetched.unreachable())
        emit noticed(SafeNet::kUnreachableText, NoticeKind::failure);
    else
        emit noticed(failed, NoticeKind::failure);
}

// ===========================================================================
// The bill sheet
// ===========================================================================

namespace {

// A sheet rising from the bottom of the frame, 70 % of its height: the
// bill's fields, lines, totals, Share and Print, loaded when it opens.
class BillSheetOverlay : public ModalOverlay {
public:
    // Shows an endless progress bar and starts loading at once. `retry` is shared with the caller,
    // which reads it after the overlay has ended and its members can no longer be relied on.
    BillSheetOverlay(QWidget* anchor, BillListSearchState* state, QString billNo, std::shared_ptr<bool> retry)
        : ModalOverlay(anchor), retry_(std::move(retry)), state_(state), billNo_(std::move(billNo)) {
        setObjectName(QStringLiteral("BillSheet"));
        card()->setObjectName(QStringLiteral("BillSheetCard"));
        card()->setStyleSheet(QStringLiteral("#BillSheetCard{background:white;border-top-left-radius:18px;border-top-right-radius:18px}"));
        lay_ = new QVBoxLayout(card());
        lay_->setContentsMargins(16, 14, 16, 12);
        auto* bar = new QProgressBar(card());
        bar->setObjectName(QStringLiteral("SheetProgress"));
        bar->setRange(0, 0);
        lay_->addWidget(bar);
        // Comes last because `load()` can run through without waiting, for instance when the state
        // has no searched kind, and it then already clears and refills `lay_`.
        startDetached(load());
    }

protected:
    // Seven tenths of the height, set against the lower edge. `QRect::bottom()` is the last row
    // inside the area, hence the + 1: for an area 800 high from 0, h is 560 and the card covers
    // rows 240 to 799.
    QRect cardGeometry(const QRect& area) const override {
        const int h = area.height() * 7 / 10;
        return QRect(area.left(), area.bottom() - h + 1, area.width(), h);
    }

private:
    // The user may close the sheet during the wait, so `self` is checked before any widget is
    // touched. The progress bar is then swapped for either the bill or the failure view.
    QCoro::Task<> load() {
        QPointer<BillSheetOverlay> self(this);
        const bool loaded = co_await state_->_loadBillDetails(billNo_);
        if (!self) co_return;
        clear();
        if (loaded) buildContent();
        else buildFailure();
    }

    // `takeAt()` hands the item over to the caller, so it is deleted here. The widget in it
    // belongs to the card and not to the layout, and has to be removed separately.
    void clear() {
        while (QLayoutItem* item = lay_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
    }

    void buildFailure() {
        lay_->addStretch();
        lay_->addWidget(new QLabel(QStringLiteral("⚠"), card()), 0, Qt::AlignCenter);
        auto* text = new QLabel(QStringLiteral("Failed to load bill details."), card());
        text->setObjectName(QStringLiteral("SheetFailure"));
        lay_->addWidget(text, 0, Qt::AlignCenter);
        auto* again = new QPushButton(QStringLiteral("Retry"), card());
        again->setObjectName(QStringLiteral("SheetRetry"));
        connect(again, &QPushButton::clicked, this, [this] {
            *retry_ = true;  // a new sheet for the same bill
            finish();
        });
        lay_->addWidget(again, 0, Qt::AlignCenter);
        lay_->addStretch();
        again->setFocus();
    }

    // Draws the sheet the state has just loaded. A bill without lines gets only a message, with no
    // totals and no Share or Print button.
    void buildContent() {
        const BillListSearchState::Sheet& s = state_->sheet;
        if (s.lines.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("No bill details found."), card());
            none->setObjectName(QStringLiteral("NoLines"));
            lay_->addWidget(none, 1, Qt::AlignCenter);
            return;
        }
        // The label has no widget of its own: it is the tooltip, and Qt shows it as the
        // placeholder only when the value is empty.
        auto field = [this](const QString& label, const QString& value, const QString& name) {
            auto* e = new QLineEdit(value, card());
            e->setObjectName(name);
            e->setReadOnly(true);
            e->setToolTip(label);
            e->setPlaceholderText(label);
            return e;
        };
        auto* row1 = new QHBoxLayout;
        row1->addWidget(field(QStringLiteral("Client Name"), state_->clientName, QStringLiteral("ClientNameField")));
        row1->addWidget(field(QStringLiteral("Bill Date"), s.billDate, QStringLiteral("BillDateField")));
        lay_->addLayout(row1);
        auto* row2 = new QHBoxLayout;
        const SheetLook look = sheetLook(state_->variant(), s.workStatus);
        auto* status = new QLabel(look.glyph + QLatin1Char(' ') + (s.workStatus.isEmpty() ? QStringLiteral("Unknown") : s.workStatus), card());
        status->setObjectName(QStringLiteral("StatusBox"));
        // The status comes from the server; as plain text it is shown literally, even if it
        // contains something that looks like markup.
        status->setTextFormat(Qt::PlainText);
        // `HexArgb` carries the alpha of the mobile tint into the style sheet; plain `name()`
        // writes only the red, green and blue parts.
        status->setStyleSheet(QStringLiteral("background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:6px 10px")
                                  .arg(look.background.name(QColor::HexArgb),
                                       look.tintedText ? look.colour.name() : theme::kBodyText.name(), look.colour.name()));
        row2->addWidget(status);
        row2->addWidget(field(QStringLiteral("Delivery Date"), s.delivDate, QStringLiteral("DeliveryDateField")));
        lay_->addLayout(row2);
        RowTableView* table = searchkit::linesTable({{QStringLiteral("S.No"), 60},
                                                     {QStringLiteral("Cloth Name"), 130},
                                                     {QStringLiteral("Job Type"), 130},
                                                     {QStringLiteral("Quantity"), 100},
                                                     {QStringLiteral("Rate"), 100},
                                                     {QStringLiteral("Amount"), 100}},
                                                    card());
        searchkit::fillLines(table, s.lines, false);
        lay_->addWidget(table);
        auto* totals = new QLabel(QStringLiteral("Total Qty: ") + QString::number(s.totQty) + QStringLiteral("     Grand Amt: ") + s.grandAmt,
                                  card());
        totals->setObjectName(QStringLiteral("TotalsBar"));
        lay_->addWidget(totals);
        auto* buttons = new QHBoxLayout;
        auto* share = new QPushButton(QStringLiteral("⇪ Share"), card());
        share->setObjectName(QStringLiteral("SheetShare"));
        auto* print = new QPushButton(QStringLiteral("🖨 Print"), card());
        print->setObjectName(QStringLiteral("SheetPrint"));
        // The buttons call the state and not the sheet, so a share or print already begun does not
        // depend on the sheet staying open. The weak pointer covers a state that is gone by the
        // time of the click.
        QPointer<BillListSearchState> st(state_);
        connect(share, &QPushButton::clicked, this, [st] {
            if (st) startDetached(st->shareBill());
        });
        connect(print, &QPushButton::clicked, this, [st] {
            if (st) startDetached(st->billPrint());
        });
        buttons->addWidget(share);
        buttons->addWidget(print);
        lay_->addLayout(buttons);
        lay_->addStretch();
        share->setFocus();
    }

    std::shared_ptr<bool> retry_;
    QPointer<BillListSearchState> state_;
    QString billNo_;
    QVBoxLayout* lay_;
};

}  // namespace

// ===========================================================================
// The screen
// ===========================================================================

BillListSearchScreen::BillListSearchScreen(Variant variant, UserContext ctx, QWidget* parent)
    : QWidget(parent), state_(new BillListSearchState(variant, std::move(ctx), this)) {
    // Both variants share this layout and differ in the second filter, the idle text, where errors
    // appear, and the shortcuts and focus handling at the end. The state is a child of the screen
    // and is destroyed with it.
    const bool mobile = variant == Variant::Mobile;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 8);

    filterRow_ = new QFrame(this);
    filterRow_->setObjectName(QStringLiteral("FilterCard"));
    filterRow_->setStyleSheet(QStringLiteral("#FilterCard{background:white;border-radius:14px}"));
    auto* fl = new QHBoxLayout(filterRow_);
    kindBox_ = new QPushButton(filterRow_);
    kindBox_->setObjectName(QStringLiteral("BillTypeBox"));
    connect(kindBox_, &QPushButton::clicked, this, [this] { startDetached(chooseKind()); });
    fl->addWidget(kindBox_);
    if (mobile) {
        mobile_ = new QLineEdit(filterRow_);
        mobile_->setObjectName(QStringLiteral("MobileField"));
        mobile_->setPlaceholderText(QStringLiteral("WhatsApp Mobile Number"));
        mobile_->setAccessibleName(QStringLiteral("WhatsApp Mobile Number"));
        mobile_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        // The text is stored just as typed; the state normalizes it when it checks and sends it.
        connect(mobile_, &QLineEdit::textChanged, this, [this] { state_->mobileText = mobile_->text(); });
        connect(mobile_, &QLineEdit::returnPressed, this, [this] { startDetached(state_->search()); });
        fl->addWidget(mobile_, 1);
    } else {
        dateBox_ = new QPushButton(filterRow_);
        dateBox_->setObjectName(QStringLiteral("BillDate"));
        connect(dateBox_, &QPushButton::clicked, this, [this] { startDetached(pickDay()); });
        fl->addWidget(dateBox_, 1);
    }
    search_ = new QPushButton(QStringLiteral("🔍 Search"), filterRow_);
    search_->setObjectName(QStringLiteral("SearchButton"));
    search_->hide();
    connect(search_, &QPushButton::clicked, this, [this] { startDetached(state_->search()); });
    fl->addWidget(search_);

    // Three full pages: busy, content and error. `render()` picks one of them.
    body_ = new QStackedWidget(this);
    busy_ = busyView(body_, 200, QStringLiteral("SearchBusy"));
    body_->addWidget(busy_);
    content_ = new QWidget(body_);
    auto* cl = new QVBoxLayout(content_);
    cl->setContentsMargins(0, 0, 0, 0);
    // Moves the filters inside the content page, so they disappear together with it while a search
    // runs or the full-page error is up.
    cl->addWidget(filterRow_);

    summary_ = new QWidget(content_);
    summary_->setObjectName(QStringLiteral("SummaryCard"));
    auto* sl = new QHBoxLayout(summary_);
    const struct {
        const char* label;
        QColor colour;
    } chips[] = {{"Total Bills", theme::kPrimary}, {"Total Amount", theme::kTealMid}, {"Pending", theme::kAmber},
                 {"Delivered", theme::kGreen}};
    // `summaryValues_` is filled in this order, and `render()` writes its values by index, so a
    // chip added or moved here needs the same change there.
    for (const auto& c : chips) {
        auto* box = new QFrame(summary_);
        box->setStyleSheet(QStringLiteral("QFrame{background:white;border-radius:10px}"));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(10, 4, 10, 4);
        auto* label = new QLabel(QString::fromUtf8(c.label), box);
        label->setStyleSheet(theme::css("color:@muted;font-size:11px"));
        auto* value = new QLabel(box);
        value->setObjectName(QStringLiteral("Summary_") + QString::fromUtf8(c.label).remove(QLatin1Char(' ')));
        value->setStyleSheet(QStringLiteral("font-weight:700;color:%1").arg(c.colour.name()));
        bl->addWidget(label);
        bl->addWidget(value);
        summaryValues_ << value;
        sl->addWidget(box);
    }
    sl->addStretch();
    cl->addWidget(summary_);

    // The lower part has its own three pages, cards, idle text and error, so that the filters
    // above stay usable whichever is shown.
    list_ = new QStackedWidget(content_);
    cards_ = new searchkit::BillCardList(list_);
    list_->addWidget(cards_);
    auto* idle = new QLabel(mobile ? QStringLiteral("Enter mobile and bill type, then Search.")
                                   : QStringLiteral("No data. Select type and date, then Search."),
                            list_);
    idle->setObjectName(QStringLiteral("IdleText"));
    idle->setAlignment(Qt::AlignCenter);
    idle_ = idle;
    list_->addWidget(idle_);
    listError_ = clientform::errorPanel(list_, &listErrorText_, [this] { startDetached(state_->search()); });
    list_->addWidget(listError_);
    cl->addWidget(list_, 1);
    body_->addWidget(content_);
    bodyError_ = clientform::errorPanel(body_, &bodyErrorText_, [this] { startDetached(state_->search()); });
    body_->addWidget(bodyError_);
    lay->addWidget(body_, 1);
    if (state_->context().loginType == QLatin1String("Standard")) lay->addWidget(new QuenbysBannerAd(this));

    connect(state_, &BillListSearchState::changed, this, &BillListSearchScreen::render);
    connect(state_, &BillListSearchState::noticed, this, [this](const QString& text, NoticeKind kind) { showCustomSnackBar(this, text, kind); });
    connect(cards_, &searchkit::BillCardList::opened, this, [this](int row) { startDetached(openCard(row)); });
    // Holding a card opens the sheet, while a plain opening goes to the detail screen. The row is
    // checked against the state's list before it is used as an index.
    connect(cards_, &searchkit::BillCardList::held, this, [this](int row) {
        if (row < 0 || row >= state_->bills.size()) return;
        const QString billNo = state_->bills.at(row).value(u"bill_no").text();
        if (!billNo.isEmpty()) startDetached(_openDetailsBottomSheet(billNo));
    });
    if (mobile) {
        // Share and Print of the last sheet that loaded; the focus then goes
        // back to the number field.
        for (const auto& [key, share] : {std::pair{Qt::Key_S, true}, std::pair{Qt::Key_P, false}}) {
            auto* s = new QShortcut(QKeySequence(Qt::CTRL | key), this);
            // The shortcuts work while the focus is on this screen or on one of its children, and
            // not from elsewhere in the window.
            s->setContext(Qt::WidgetWithChildrenShortcut);
            // `share` is copied into the lambda, as the loop variable is long gone when the key is
            // pressed.
            connect(s, &QShortcut::activated, this, [this, share = share] { startDetached(runThenFocus(share)); });
        }
        // A search by Return leaves the focus, marked, where the user goes on: the first bill found,
        // or the number field again when none was.
        connect(state_, &BillListSearchState::searchEnded, this, [this] {
            if (focusWidget() != mobile_) return;
            // The count alone is not enough: `render()` leaves the old cards in place when it
            // shows an error, and they are then hidden behind the error page.
            if (cards_->count() > 0 && cards_->isVisible()) {
                cards_->setCurrentIndex(cards_->model()->index(0, 0));
                cards_->setFocus(Qt::OtherFocusReason);
            } else {
                mobile_->setFocus(Qt::OtherFocusReason);
            }
        });
        setFocusPolicy(Qt::StrongFocus);
        // Waits for the event loop, when the constructor is done. The focus goes to the screen
        // itself and not to the number field, which is enough for the shortcuts to work.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
    // No signal has been sent yet, so the first drawing is asked for directly.
    render();
    QTimer::singleShot(gShowButtonMs, this, [this] { search_->show(); });
}

// Draws everything from the state and changes nothing in it, so it can be called at any time. The
// order of the checks is the priority: loading, then an error, then an empty list, then the cards.
void BillListSearchScreen::render() {
    const auto* s = state_;
    const bool mobile = s->variant() == Variant::Mobile;
    kindBox_->setText(QStringLiteral("🧾 ") + s->kind.value_or(QStringLiteral("Select Bill Type")) + QStringLiteral("  ▾"));
    if (dateBox_) dateBox_->setText(QStringLiteral("📅 Bill Date  ") + s->billDate.toString(QStringLiteral("dd-MM-yyyy")));
    const bool hasError = !s->_error.trimmed().isEmpty();
    // Returns early with the summary and the cards not updated; the busy page covers them until
    // the next call.
    if (s->_loading) {
        body_->setCurrentWidget(busy_);
        return;
    }
    // The date variant gives the whole body to the error, filters included, and leaves it through
    // the panel's retry. The mobile variant goes on and shows the error below the filters, where
    // the number can be corrected.
    if (hasError && !mobile) {
        bodyErrorText_->setText(s->_error);
        body_->setCurrentWidget(bodyError_);
        return;
    }
    body_->setCurrentWidget(content_);
    summary_->setVisible(!s->bills.isEmpty());
    const QStringList values{QString::number(s->totalBills), RupeeFormat().formatPaise(s->totalPaise),
                             QString::number(s->pendingCount), QString::number(s->deliveredCount)};
    for (int i = 0; i < summaryValues_.size(); ++i) summaryValues_[i]->setText(values.at(i));
    if (hasError) {
        listErrorText_->setText(s->_error);
        list_->setCurrentWidget(listError_);
        return;
    }
    if (s->bills.isEmpty()) {
        // Emptied as well as hidden, so that the `searchEnded` handler counts no cards after a
        // search that found nothing.
        cards_->setCards({});
        list_->setCurrentWidget(idle_);
        return;
    }
    QList<searchkit::BillCard> cards;
    for (const RawJson& bill : s->bills) {
        const QString status = BillListSearchState::cardStatus(bill);
        const QColor colour = cardColour(s->variant(), status);
        searchkit::BillCard c{QStringLiteral("Bill No: ") + bill.value(u"bill_no").text(), colour, QStringLiteral("🧾"), {}, {}};
        if (mobile) {
            // `bill_date` is used only when the row has no `date` at all.
            const RawJson date = bill.value(u"date").isMissing() ? bill.value(u"bill_date") : bill.value(u"date");
            c.lines << QStringLiteral("Date: ") + searchkit::isoDayOrAsIs(date.text());
        } else {
            const RawJson name = bill.value(u"c_name");
            c.lines << QStringLiteral("Client: ") + (name.isMissing() ? QStringLiteral("-") : name.text());
        }
        c.chips = {{status, colour}};
        c.lines << QStringLiteral("Amount: ") + RupeeFormat().format(searchkit::amount(bill.value(u"grand_amt").text()));
        cards << c;
    }
    cards_->setCards(cards);
    list_->setCurrentWidget(cards_);
}

// A cancelled choice leaves the kind as it was. A new one only changes the filter: the listed
// bills stay until the next search and keep their own `searchedKind`.
QCoro::Task<> BillListSearchScreen::chooseKind() {
    QPointer<BillListSearchScreen> self(this);
    const auto chosen = co_await searchkit::askBillKind(this, state_->kind.value_or(QString()));
    if (!self || !chosen) co_return;
    state_->kind = *chosen;
    render();
    // On to the number a moment later, unless the focus has moved meanwhile: a search typed and
    // sent by then has put it on its first bill. The window's own focus widget, as the window
    // may not be the active one yet.
    if (mobile_) {
        QPointer<QWidget> was = window()->focusWidget();
        QTimer::singleShot(gFocusMs, this, [this, was] {
            if (window()->focusWidget() == was) mobile_->setFocus(Qt::OtherFocusReason);
        });
    }
}

// Offers 1 January 2000 to 1 January 2101, starting from the current choice. The picked day is
// stored and drawn, but no search is started.
QCoro::Task<> BillListSearchScreen::pickDay() {
    QPointer<BillListSearchScreen> self(this);
    const auto picked = co_await pickDate(this, QDate(2000, 1, 1), QDate(2101, 1, 1), state_->billDate);
    if (!self || !picked) co_return;
    state_->billDate = *picked;
    render();
}

// The arguments are worked out before the wait, as copies, so a change to the list while the
// detail is open does not affect them.
QCoro::Task<> BillListSearchScreen::openCard(int row) {
    QPointer<BillListSearchScreen> self(this);
    const auto args = state_->detailArgs(row);
    Navigator* nav = Navigator::of(this);
    if (!args || !nav) co_return;
    co_await nav->pushForResult(makeBillDetail(state_->context(), args->billNo, args->billType, args->workStatus, args->clientName));
    // Whatever the detail handed back, the search runs again.
    if (self) startDetached(state_->search());
}

// Opens the sheet again for as long as it ends through Retry. Each round makes a new overlay with
// a new flag, so a Retry from the round before cannot keep the loop going.
QCoro::Task<> BillListSearchScreen::_openDetailsBottomSheet(QString billNo) {
    QPointer<BillListSearchScreen> self(this);
    for (;;) {
        auto retry = std::make_shared<bool>(false);
        co_await showOverlay(new BillSheetOverlay(this, state_, billNo, retry));
        if (!self || !*retry) co_return;
    }
}

// Waits until the share or print has run its course, whether it worked or not, before moving the
// focus. The date variant has no number field and leaves the focus alone.
QCoro::Task<> BillListSearchScreen::runThenFocus(bool share) {
    QPointer<BillListSearchScreen> self(this);
    if (share) co_await state_->shareBill();
    else co_await state_->billPrint();
    if (self && mobile_) mobile_->setFocus(Qt::OtherFocusReason);
}

// Sets the variant to the mobile search; the four strings become the user context, in the order
// they are passed.
MobileNoWiseScreen::MobileNoWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : BillListSearchScreen(Variant::Mobile, {std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                           parent) {
    setObjectName(QStringLiteral("MobileNoWiseScreen"));
}

// The same screen set to the date search; apart from the variant and the object name it adds
// nothing.
DateWiseScreen::DateWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : BillListSearchScreen(Variant::Date, {std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                           parent) {
    setObjectName(QStringLiteral("DateWiseScreen"));
}

}  // namespace app
