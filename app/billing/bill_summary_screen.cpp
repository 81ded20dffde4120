/*
 * Shows a finished bill with its lines and totals, and lets the user remove a line, share the PDF
 * or print. The state object holds the data and runs the requests as coroutines; the widget draws
 * it. Each change in the state ends in the changed signal, which calls render, and render copies
 * the state into the widgets. Clicks and shortcuts go the other way, into methods of the state,
 * which answers with signals where another screen has to open. Coroutines can outlive the screen,
 * so they hold a QPointer to their object and test it after a wait before touching members again.
 */
#include "billing/bill_summary_screen.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "billing/bill_items_screen.h"
#include "billing/bill_scaffold.h"
#include "utils/bill_share_files.h"
#include "printing/labels/label_print_sheet.h"
#include "printing/ui/bill_print_handover.h"
#include "printing/services/bill_print_data_service.h"
#include "printing/services/print_service.h"
#include "printing/services/printer_config_repository.h"
#include "shell/detached_task.h"
#include "shell/safe_net.h"
#include "shell/api_client.h"
#include "shell/navigator.h"
#include "shell/platform/platform.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/routes.h"
#include "shell/theme.h"
#include "shell/write_check.h"
#include "ui/busy_view.h"
#include "ui/confirm_removal.h"
#include "ui/error_panel.h"
#include "billing/bill_screen_state.h"
#include "billing/bill_look.h"
#include "billing/bill_action_button.h"
#include "ui/drawn_symbols.h"
#include "ui/glyph_icons.h"
#include "ui/row_table.h"
#include "ui/section_card.h"
#include "ui/offline_banner.h"
#include "ui/modal_overlay.h"

namespace app {

namespace {
// Milliseconds from initState until the button row appears. It is shared by all screens and read
// when initState runs, so a new value affects screens opened later.
int gShowButtonsDelayMs = 300;
std::chrono::milliseconds gLimitOverride{0};

// The time limit for a request: the usual one, unless an override above zero is set. With no
// override limit(25s) gives 25 seconds; with an override of 50 ms, the 25, 20 and 30 second limits
// in this code all become 50 ms.
std::chrono::milliseconds limit(std::chrono::milliseconds usual) {
    return gLimitOverride.count() > 0 ? gLimitOverride : usual;
}

const QString kNotResponding = QStringLiteral("Server is not responding right now. Please try again later.");
const QString kInvalidAnswer = QStringLiteral("Invalid server response. Please try again later.");
const QString kNoItems = QStringLiteral("No items found");
const QString kUnableToLoad = QStringLiteral("Unable to load bill items. Please try again.");

// An answer's body as a JSON object, or nothing.
std::optional<RawJson> decodeMap(const QByteArray& body) {
    auto json = RawJson::parse(body);
    if (!json || !json->isObject()) return std::nullopt;
    return json;
}

// One test of success for loading, removing and the check after a lost answer, so the three cannot
// disagree about the same kind of answer.
bool succeeded(const RawJson& answer) { return SafeNet::statusOrSuccessFlag(answer); }

// Keeps an amount as the server's own text, trimmed, so no digits are lost to a floating-point
// number before display. " 120.50 " is kept as "120.50"; text that JsonText::fixed cannot format
// becomes "0".
QString decimalOrZero(const RawJson& v) {
    const QString text = v.text().trimmed();
    return JsonText::fixed(text, 0) ? text : QStringLiteral("0");
}
}  // namespace

void BillSummaryScreenState::setShowButtonsDelayForTesting(int ms) { gShowButtonsDelayMs = ms; }
void BillSummaryScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimitOverride = l; }
void BillSummaryScreenState::setLabelSheetForTesting(LabelSheetHook hook) {
    BillPrintHandover::setLabelSheetForTesting(std::move(hook));
}

// The screen is passed to the base as QObject parent, so it owns this state and deletes it with
// itself. Nothing is requested here; loading begins with initState, once the screen has connected
// its signals.
BillSummaryScreenState::BillSummaryScreenState(QWidget* screen, BillKind kind, BillSummaryRoute route)
    : BillScreenState(screen),
      kind_(BillKinds::of(kind)),
      route_(std::move(route)),
      printerRepo_(std::make_unique<PrinterConfigRepository>()),
      printDataService_(std::make_unique<BillPrintDataService>(BillKinds::kPrintDataBase)) {}

// Defined here, where the two printer classes are complete types, as unique_ptr needs that to
// delete them.
BillSummaryScreenState::~BillSummaryScreenState() = default;

// While a load is running the new text is not visible yet: render puts the loading view before the
// error view, so the message appears when _isLoading falls.
void BillSummaryScreenState::_setError(const QString& text) {
    _errorMessage = text;
    rebuild();
}

void BillSummaryScreenState::_clearError() {
    _errorMessage.reset();
    rebuild();
}

void BillSummaryScreenState::setPrinting(bool printing) {
    _isPrinting = printing;
    rebuild();
}

// ---- Totals ------------------------------------------------------------------

QString BillSummaryScreenState::totalQtyText() const { return QStringLiteral("Total Qty: ") + QString::number(_totQty); }
// The amounts are formatted at display time, so the stored text keeps its full precision: "120.5"
// is shown as 120.50. If the text cannot be formatted, the fallback is 0.00. The GST rate differs
// in being shown without decimals.
QString BillSummaryScreenState::billAmtText() const {
    return QStringLiteral("Bill Amt: ") + JsonText::fixed(_billAmt, 2).value_or(QStringLiteral("0.00"));
}
QString BillSummaryScreenState::gstRateText() const {
    return QStringLiteral("GST Rate: ") + JsonText::fixed(_gstRate, 0).value_or(QStringLiteral("0")) + QStringLiteral(" %");
}
QString BillSummaryScreenState::gstAmtText() const {
    return QStringLiteral("GST Amt: ") + JsonText::fixed(_gstAmt, 2).value_or(QStringLiteral("0.00"));
}
QString BillSummaryScreenState::grandAmtText() const {
    return QStringLiteral("Grand Amt: ") + JsonText::fixed(_grandAmt, 2).value_or(QStringLiteral("0.00"));
}

// Empties lines and totals together so they still agree. The version has to rise too: render
// refills the table on a changed version, and without it the old rows would stay in the table. The
// caller must trigger the redraw.
void BillSummaryScreenState::clearBill() {
    _billItems.clear();
    ++itemsVersion_;
    _totQty = 0;
    _billAmt = _gstRate = _gstAmt = _grandAmt = QStringLiteral("0");
}

// ---- Start -------------------------------------------------------------------

void BillSummaryScreenState::initState() {
    // The two requests run side by side and neither waits for the other, so a slow shop lookup
    // does not hold back the bill. The timer has this object as its context, so it does not fire
    // after the state is gone.
    startDetached(fetchBillItems());
    startDetached(_fetchShopDetails());
    QTimer::singleShot(gShowButtonsDelayMs, this, [this] {
        _showButtons = true;
        rebuild();
    });
}

// ---- Loading the bill --------------------------------------------------------

QCoro::Task<> BillSummaryScreenState::fetchBillItems() {
    // Loads lines and totals, at the start, on Retry and after a removal. Loads may overlap, and
    // generation_ lets the newest win: if load 1 is still waiting when load 2 starts, the counter
    // stands at 2, so load 1 returns without touching anything. It must not lower _isLoading
    // either, because that flag then belongs to load 2.
    QPointer<BillSummaryScreenState> self(this);
    _clearError();
    _isLoading = true;
    const int generation = ++generation_;
    rebuild();
    const FormFields fields{{QStringLiteral("userId"), route_.userId},
                            {QStringLiteral("bill_id"), route_.billId},
                            {QStringLiteral("billNo"), route_.billNo},
                            {QStringLiteral("branch_code"), route_.branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(kind_.viewItemsPath(), fields, limit(25s));
    // A closed screen, or a newer load whose answer is the one to show.
    if (!self || generation != generation_) co_return;

    // No answer came at all. The offline state and its notice are handled first, then the error
    // panel gets its text: timeouts and network failures have their own wording, anything else the
    // general one. The lines of an earlier load are left as they are.
    if (!r.answered()) {
        const ApiResult& failure = r;
        handleNetworkError(failure);
        if (r.failure == ApiFailure::Timeout)
            _setError(SafeNet::kTimeoutText);
        else if (r.failure == ApiFailure::Network)
            _setError(SafeNet::friendlyNetworkMessage(failure));
        else
            _setError(kUnableToLoad);
    } else {
        setOffline(false);  // any answer proves the network
        const auto json = decodeMap(r.body);
        // The status is tested before the parsed body, so an error page that is not JSON counts as
        // a server that does not respond, not as an invalid answer.
        if (r.status != 200) {
            _setError(kNotResponding);
        } else if (!json) {
            _setError(kInvalidAnswer);
        } else if (!succeeded(*json)) {
            // The server answered but refused. Unlike the other failures here, this one also
            // empties the bill, so no lines from an earlier load remain behind the error. An
            // answer without a message is reported as having no items.
            const RawJson message = json->value(u"message");
            clearBill();
            _setError(SafeNet::sanitizeServerMessage(message.isNone() ? kNoItems : message.text()));
        } else {
            const RawJson header = json->value(u"header");
            const RawJson items = json->value(u"items");
            // Lines are gathered in a local list and taken over only when all of them are objects.
            // One malformed element therefore leaves the previous bill whole rather than half
            // replaced.
            QList<BillItem> lines;
            bool wellFormed = true;
            for (const RawJson& item : items.elements()) {  // none when `items` is no list
                if (!item.isObject()) {
                    wellFormed = false;
                    break;
                }
                lines.append(BillItem(item));
            }
            if (!wellFormed) {
                handleNetworkError(SafeNet::unexpectedAnswer());
                _setError(kUnableToLoad);
            } else {
                // Lines and header totals are replaced in one go with no wait between them, so a
                // redraw cannot show new lines beside old totals.
                _billItems = lines;
                ++itemsVersion_;
                // A whole number written with a point ("5.0") still counts.
                _totQty = JsonText::whole(header.value(u"tot_qty").text()).value_or(0);
                _billAmt = decimalOrZero(header.value(u"bill_amt"));
                _gstRate = decimalOrZero(header.value(u"tot_gst_rate"));
                _gstAmt = decimalOrZero(header.value(u"tot_gst_amt"));
                _grandAmt = decimalOrZero(header.value(u"grand_amt"));
            }
        }
    }
    // Reached by success and by every failure branch above, but not by an outdated load. This
    // redraw is the one that swaps the loading view for the bill or the error.
    _isLoading = false;
    rebuild();
}

// ---- Shop name ---------------------------------------------------------------

QCoro::Task<> BillSummaryScreenState::_fetchShopDetails() {
    // Fetches the shop name for the printed labels. A failure stays silent, since the bill is
    // usable without it and labelJob falls back to kFallbackShopName.
    QPointer<BillSummaryScreenState> self(this);
    // The key here is "userid", while the requests for the bill's lines use "userId". The names
    // are sent exactly as written, so they should not be made uniform.
    const FormFields fields{{QStringLiteral("userid"), route_.userId}, {QStringLiteral("branch_code"), route_.branchCode}};
    const ApiResult r = co_await ApiClient::instance().postRead(kShopDetailsPath, fields, limit(20s));
    if (!self || !r.answered() || r.status != 200) co_return;
    const auto json = decodeMap(r.body);
    if (!json || !json->value(u"status").isText(u"success")) co_return;
    const RawJson shop = json->value(u"shop_details");
    const QString logo = shop.value(u"user_shop_logo").text();
    // The name stands on its own: the logo below is fetched, not used here.
    _shopName = shop.value(u"user_shopNm").text();
    rebuild();
    // The file name is percent-encoded because it becomes part of the path: "my logo.png" is
    // requested as "my%20logo.png". No member is used after this wait, so self needs no second
    // test.
    if (!logo.isEmpty())
        co_await ApiClient::instance().get(kLogoFolder + QString::fromLatin1(QUrl::toPercentEncoding(logo)), {}, limit(20s));
}

// ---- Removing a line -----------------------------------------------------------

void BillSummaryScreenState::dropLine(int index, const QString& lineId) {
    // The row that was tapped, if it still holds that line; else that line
    // wherever it stands now (another removal may have shifted the rows).
    auto holds = [&](int i) { return _billItems.at(i).value(u"bill_item_no").text() == lineId; };
    int at = (index >= 0 && index < _billItems.size() && holds(index)) ? index : -1;
    for (int i = 0; at < 0 && i < _billItems.size(); ++i)
        if (holds(i)) at = i;
    // The line has already gone, for instance through a reload, so there is nothing to redraw.
    if (at < 0) return;
    _billItems.removeAt(at);
    ++itemsVersion_;
    rebuild();
}

// The same four fields that fetchBillItems sends, so the check after a doubtful removal reads the
// same list the screen shows.
FormFields BillSummaryScreenState::linesFields() const {
    return {{QStringLiteral("userId"), route_.userId},
            {QStringLiteral("bill_id"), route_.billId},
            {QStringLiteral("billNo"), route_.billNo},
            {QStringLiteral("branch_code"), route_.branchCode}};
}

// Removes a line after the user has agreed. The request goes through WriteGate, which may report
// back in two ways: with a WriteFound value, handled first and without looking at the result, or
// with a plain result, judged like any other answer. On success the row is dropped and the bill
// read again. The id in removing_ blocks a second removal of the same line until the gate has
// reported.
QCoro::Task<> BillSummaryScreenState::removeConfirmed(int index, QString lineId) {
    QPointer<BillSummaryScreenState> self(this);
    // Tracked by line id and not by row, because rows shift when other lines go. The id is
    // inserted before the first wait, so a second call finds it.
    if (removing_.contains(lineId)) co_return;
    removing_.insert(lineId);
    // These key spellings ("billno", "bilitmno") differ from those used to view the bill. They are
    // sent as they stand and also feed the write's key below.
    const FormFields fields{{QStringLiteral("bill_id"), route_.billId},
                            {QStringLiteral("billno"), route_.billNo},
                            {QStringLiteral("bilitmno"), lineId},
                            {QStringLiteral("branch_code"), route_.branchCode}};
    // The removal changes the bill: a write to it in doubt, from here or
    // another screen, decides first. The bill's lines, read again, show
    // whether the line is gone when the answer is lost; a second removal of
    // it sends nothing meanwhile. Built before the co_await: GCC 12
    // mishandles such temporaries inside one.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    // The target names the bill and not the line, so removals of two lines from one bill share a
    // target. Their keys still differ, because the fields include the line id.
    write.target = WriteGate::targetOf(QStringLiteral("bill"), {route_.branchCode, route_.billNo});
    write.description = QStringLiteral("the removal of a line from bill %1").arg(route_.billNo);
    write.key = WriteGate::keyOf(fields);
    write.limit = limit(25s);
    // The probe captures copies of the path, fields and id instead of this, so it does not depend
    // on the screen still being open when it runs. The same holds for send below.
    write.probe = [path = kind_.viewItemsPath(), lines = linesFields(), lineId] {
        return lineGone(path, lines, lineId);
    };
    write.send = [path = kind_.removeItemPath(), fields] {
        return ApiClient::instance().postForm(path, fields, limit(25s));
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = sent.result;
    // Three cases: saved with no earlier write involved means this line is gone, so success is
    // announced and the bill reloaded; saved by an earlier write reloads the bill without claiming
    // a removal; any other finding just redraws. The result r is not read here.
    if (sent.found) {
        const WriteFound found = *sent.found;
        removing_.remove(lineId);
        // Saved by an earlier change to the bill that was in doubt (the gate
        // said so): this removal was not sent, and the line stays until the
        // user removes it again; the lines show the earlier change.
        if (found == WriteFound::Saved) {
            if (!sent.earlier) {
                notice(QStringLiteral("Item removed"), NoticeKind::success);
                startDetached(Sounds::play(kDeleteSound));
            }
            co_await fetchBillItems();
            if (!self) co_return;
        }
        rebuild();
        co_return;
    }
    // Released before the answer is judged, so after a failure the user can try the same line
    // again.
    removing_.remove(lineId);
    // A failure of kind Other gets a message about the removal; the rest go to the shared
    // handling, which also updates the offline banner.
    if (!r.answered()) {
        if (r.failure == ApiFailure::Other)
            notice(QStringLiteral("Unable to remove item. Please try again."), NoticeKind::failure);
        else
            handleNetworkError(r);
        co_return;
    }
    // Only an answer of status 200 can report a removal.
    const auto json = decodeMap(r.body);
    if (!json || r.status != 200) {
        notice(QStringLiteral("Delete failed. Please try again."), NoticeKind::failure);
        co_return;
    }
    const QString message = json->value(u"message").text();
    if (!succeeded(*json)) {
        notice(message.trimmed().isEmpty() ? QStringLiteral("Failed to remove item") : SafeNet::sanitizeServerMessage(message),
               NoticeKind::failure);
        co_return;
    }
    // The row disappears at once, without waiting for the reload. dropLine leaves the totals
    // alone; they are corrected by the reload that follows, which takes them from the server's
    // header.
    dropLine(index, lineId);
    co_await fetchBillItems();
    if (!self) co_return;
    // The server's own words when the filter lets them through; never the
    // filter's failure text as a success.
    const QString kept = message.trimmed();
    const bool shown = !kept.isEmpty() && SafeNet::sanitizeServerMessage(kept) == kept;
    notice(shown ? kept : QStringLiteral("Item removed"), NoticeKind::success);
    startDetached(Sounds::play(kDeleteSound));
}

// Answers whether the line has left the bill: true when it is gone, false when it is still listed,
// and nothing when the answer cannot tell. A failed request must give nothing, because true would
// report a removal that may not have happened. Parameters are taken by value so they live as long
// as the coroutine.
QCoro::Task<std::optional<bool>> BillSummaryScreenState::lineGone(QString path, FormFields fields, QString lineId) {
    const ApiResult r = co_await ApiClient::instance().postRead(path, fields, limit(25s));
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    const auto json = decodeMap(r.body);
    if (!json || !succeeded(*json)) co_return std::nullopt;
    const RawJson items = json->value(u"items");
    // Without this test a missing or malformed list would yield no elements, the loop would find
    // nothing, and the line would wrongly count as gone.
    if (!items.isArray()) co_return std::nullopt;
    for (const RawJson& line : items.elements())
        if (line.value(u"bill_item_no").text() == lineId) co_return false;
    co_return true;
}

// ---- Sharing the bill PDF ------------------------------------------------------

QCoro::Task<> BillSummaryScreenState::shareBill(QString billId, QString billNo) {
    // Fetches the bill's PDF and opens the share sheet, one at a time: _isSharing is raised before
    // the first wait, so a second tap or Ctrl+S returns at once. It is lowered after all three
    // outcomes, otherwise the button would stay on "Sharing...".
    QPointer<BillSummaryScreenState> self(this);
    if (_isSharing) co_return;
    _isSharing = true;
    rebuild();
    // Runs to its end even when the screen closes meanwhile: the file is
    // written and the sheet opens; only the notice below is skipped.
    const auto outcome =
        co_await BillShareFiles::fetchAndShare(kind_.billSharePath(), billId, billNo, route_.branchCode, limit(30s));
    if (!self) co_return;
    switch (outcome) {
        case BillShareFiles::ShareEnd::Shared: notice(QStringLiteral("Bill shared successfully."), NoticeKind::success); break;
        case BillShareFiles::ShareEnd::TimedOut: notice(SafeNet::kTimeoutText, NoticeKind::warning); break;
        case BillShareFiles::ShareEnd::Failed:
            notice(QStringLiteral("Failed to share bill PDF. Please try again."), NoticeKind::failure);
            break;
    }
    _isSharing = false;
    rebuild();
}

// ---- Back to the items -----------------------------------------------------------

void BillSummaryScreenState::_goBackToDetail() { emit itemsWanted(route_.items()); }

// ---- Print hand-over -----------------------------------------------------------

void BillSummaryScreenState::_showPrintOptionsSheet() {
    // Offers three choices, in the order the handover takes them: print the bill, print labels,
    // open the printer settings. The last leaves as a signal, because opening it is the screen's
    // task.
    QPointer<BillSummaryScreenState> self(this);
    BillPrintHandover::showPrintOptionsSheet(
        screen_, {[self] { startDetached(self->_handleBillPrint()); }, [self] { startDetached(self->_handleLabelPrint()); },
                  [self] { emit self->printerSettingsWanted(); }});
}

QCoro::Task<Outcome<std::optional<PrinterConfig>>> BillSummaryScreenState::_loadDefaultPrinter() {
    return BillPrintHandover::loadDefaultPrinter(*printerRepo_);
}

// Prints the bill on the configured printer, one job at a time. The printing flag covers the whole
// job and drives both the button's text and its busy mark.
QCoro::Task<> BillSummaryScreenState::_handleBillPrint() {
    QPointer<BillSummaryScreenState> self(this);
    // Set before the first wait, so a second request meanwhile finds it.
    if (_isPrinting || !screen_) co_return;
    setPrinting(true);
    BillPrintHandover::Settings settings{route_.billId, route_.billNo, kind_.printBillType, route_.branchCode};
    const auto end = co_await BillPrintHandover::printBill(screen_, *printerRepo_, *printDataService_, std::move(settings));
    if (!self) co_return;
    // The flag has to fall before the signal goes out. The screen answers that signal with
    // askForBillPrinter, which raises the flag again for its own dialog; in the other order this
    // line would clear it while the dialog is still open.
    setPrinting(false);
    if (end == BillPrintHandover::BillPrintEnd::NoBillPrinter) emit noBillPrinterConfigured();
}

// Takes a copy of what the labels need, so a reload of the bill does not alter a job already
// handed over. Client and service names are trimmed and put in capitals.
LabelPrintJob BillSummaryScreenState::labelJob() const {
    LabelPrintJob job;
    job.shopName = _shopName.isEmpty() ? kFallbackShopName : _shopName;
    job.clientName = route_.clientName.trimmed().toUpper();
    job.serviceType = kind_.labelServiceType.trimmed().toUpper();
    job.billNo = route_.billNo;
    // The total is held in 64 bits but the job takes an int. Clamping turns 3000000000 into
    // 2147483647, where a plain cast could yield a negative quantity.
    job.totalQty = int(std::clamp<qint64>(_totQty, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // Each line is written out as JSON and parsed again, because the job holds QJsonObject values
    // while the bill keeps its own raw form.
    for (const BillItem& line : _billItems) job.items << QJsonDocument::fromJson(line.toJson()).object();
    return job;
}

QCoro::Task<> BillSummaryScreenState::_handleLabelPrint() {
    if (!screen_) co_return;
    co_await BillPrintHandover::showLabelSheet(screen_, labelJob(), &BillSummaryScreenState::_showLabelMessage);
}

// Shows a message of the label sheet on the notice host of the given widget, and does nothing when
// there is none. It uses no member of the state. Kinds other than success and failure, warnings
// included, are titled "Info".
void BillSummaryScreenState::_showLabelMessage(QWidget* context, const QString& message, NoticeKind kind) {
    NoticeHost* host = NoticeHost::forWidget(context);
    if (!host) return;
    const QString title = kind == NoticeKind::success   ? QStringLiteral("Success")
                          : kind == NoticeKind::failure ? QStringLiteral("Error")
                                                        : QStringLiteral("Info");
    // The notice on display is dismissed first so that the new one takes its place.
    if (host->current()) host->dismissCurrent();
    host->post(Notice{title, message, kind});
}

// ===========================================================================
// The screen
// ===========================================================================

namespace {

// "Remove Item", naming the line: "Remove Shirt × 2, ₹120.00?".
RemovalQuestion removeItemQuestion(const QString& line) {
    RemovalQuestion q{QStringLiteral("RemoveItemDialog"), QStringLiteral("Remove Item"), line,
                      QStringLiteral("RemoveCancel"), QStringLiteral("RemoveConfirm")};
    q.flatCancel = true;
    q.binOnRemove = true;
    return q;
}

// QLabel guesses the format of its text by default. Fixing it to plain text makes a name that
// contains "<b>" appear as typed instead of being read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A read-only field of the Bill Info card: caption, icon, centred text that
// can be selected but not edited.
QLineEdit* readOnlyField(const QString& caption, const QString& symbol, const QColor& accent, const QString& value,
                         QWidget* parent, QBoxLayout* into) {
    // Caption and field form a column that joins the row with stretch 1, so two fields in one row,
    // such as number and date, share the width evenly. The caption doubles as the field's object
    // name, so changing the wording also changes that name.
    auto* col = new QVBoxLayout;
    auto* c = plainLabel(caption, parent);
    c->setStyleSheet(theme::css("color:@primary;font-size:12px;"));
    col->addWidget(c);
    auto* field = new QLineEdit(value, parent);
    field->setObjectName(caption);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignCenter);
    // Shows a value too long for the field from its beginning instead of its end.
    field->setCursorPosition(0);
    field->setStyleSheet(theme::css(
        "QLineEdit{background:@fieldFill;border:1px solid @fieldBorder;border-radius:12px;padding:9px;}"));
    auto* lead = new QAction(field);
    lead->setIcon(glyphIcon(symbol, accent, 16));
    field->addAction(lead, QLineEdit::LeadingPosition);
    col->addWidget(field);
    into->addLayout(col, 1);
    return field;
}

// One gradient bar with a text at each end.
QWidget* pillRow(QLabel* left, QLabel* right, QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("TotalsPill"));
    bar->setStyleSheet(theme::css("#TotalsPill{border-radius:14px;background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 rgba(17,81,138,0.10),"
        "stop:1 rgba(0,191,166,0.10));}QLabel{font-weight:600;color:@headingInk;}"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 14, 10);
    // left may be null, as for the grand total; the stretch then still pushes the right label to
    // the far end.
    if (left) row->addWidget(left);
    row->addStretch();
    row->addWidget(right);
    return bar;
}

// The delete bin's column.
constexpr int kDelete = 0;

}  // namespace

// Builds the whole widget tree, connects it to the state, then starts loading. The route is copied
// into the state, not moved, because the scaffold and the info fields below still read it.
BillSummaryScreen::BillSummaryScreen(BillKind kind, BillSummaryRoute route, QWidget* parent)
    : QWidget(parent), state_(new BillSummaryScreenState(this, kind, route)) {
    const BillKindInfo& k = state_->kind();
    const QColor accent = QColor::fromRgba(k.accent);
    setObjectName(QStringLiteral("BillSummaryScreen"));
    setFocusPolicy(Qt::StrongFocus);

    // Every widget is made where it stays: the scaffold first, the body in it.
    auto* scaffold = new BillScaffold(k.title, route.userId, route.branchCode, route.loginType, route.userType, this);
    auto* body = new QWidget(scaffold);
    body->setObjectName(QStringLiteral("BillSummaryBody"));
    body->setStyleSheet(theme::css("#BillSummaryBody{background:@detailBack;}"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(12, 8, 12, 8);
    banner_ = new OfflineBanner(body);
    col->addWidget(banner_);

    stack_ = new QStackedWidget(body);
    // Loading: an indicator and nothing else.
    loadingView_ = busyView(stack_);
    stack_->addWidget(loadingView_);

    // Error: the message and Retry in place of all content.
    errorView_ = new QWidget(stack_);
    ErrorPanelLook errorLook;
    errorLook.textName = QStringLiteral("SummaryError");
    errorLook.retryName = QStringLiteral("SummaryRetry");
    errorLook.retryText = QStringLiteral("⟳ Retry");
    errorLook.markSize = 44;
    errorLook.textAcross = true;
    // Retry simply starts a new load, which clears the error and switches back to the loading
    // view.
    const ErrorPanelParts errorParts =
        fillErrorPanel(errorView_, errorLook, [this] { startDetached(state_->fetchBillItems()); });
    errorText_ = errorParts.text;
    retry_ = errorParts.retry;
    retry_->setStyleSheet(theme::css(
        "QPushButton{background:@primary;color:white;font-weight:bold;border-radius:12px;padding:8px 18px;}"));
    stack_->addWidget(errorView_);

    // Loaded: header, Bill Info, items and totals cards.
    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    loadedView_ = scroll;
    // Given the viewport as parent, so the page has an owner even if the bill never loads and the
    // scroll area never takes it over.
    auto* content = new QWidget(scroll->viewport());
    content->setObjectName(QStringLiteral("BillSummaryContent"));
    content->setStyleSheet(QStringLiteral("#BillSummaryContent{background:transparent;}"));
    auto* cards = new QVBoxLayout(content);
    // Given to the scroll area when the loaded view is first shown (render):
    // holding it, the scroll area would measure, and so style, every card
    // when the screen is placed, before the bill has come.
    loadedPage_ = content;
    cards->setSpacing(12);
    QLabel* subtitle = nullptr;
    cards->addWidget(billHeaderCard(kind, k.accent, k.summaryHeading, &subtitle, content));
    subtitle->setText(QStringLiteral("Review items, remove if needed, share or print."));

    QVBoxLayout* info = nullptr;
    cards->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Bill Info"), QStringLiteral("≣"), content, &info));
    auto* infoRow = new QHBoxLayout;
    QWidget* infoCard = info->parentWidget();
    billNo_ = readOnlyField(QStringLiteral("Bill No."), QStringLiteral("#"), accent, route.billNo, infoCard, infoRow);
    billDate_ = readOnlyField(QStringLiteral("Bill Date"), QStringLiteral("▦"), accent, route.bdate, infoCard, infoRow);
    info->addLayout(infoRow);
    auto* deliveryRow = new QHBoxLayout;
    deliveryDate_ = readOnlyField(QStringLiteral("Delivery Date"), QStringLiteral("➜"), accent, route.delidate,
                                  infoCard, deliveryRow);
    info->addLayout(deliveryRow);
    auto* clientRow = new QHBoxLayout;
    clientName_ = readOnlyField(QStringLiteral("Client Name"), QStringLiteral("☺"), accent, route.clientName, infoCard,
                                clientRow);
    info->addLayout(clientRow);

    QVBoxLayout* items = nullptr;
    cards->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Bill Items"), QStringLiteral("☰"), content, &items));
    QWidget* itemsCard = items->parentWidget();
    // The empty notice and the table box both live in this card; render shows one of them,
    // depending on whether the bill has lines.
    empty_ = new QWidget(itemsCard);
    auto* emptyCol = new QVBoxLayout(empty_);
    emptyCol->addWidget(glyphLabel(QStringLiteral("📥"), QColor(Qt::gray), 36, empty_), 0, Qt::AlignCenter);
    auto* emptyText = plainLabel(QStringLiteral("No items found"), empty_);
    emptyText->setObjectName(QStringLiteral("NoItems"));
    emptyText->setStyleSheet(QStringLiteral("color:grey;"));
    emptyCol->addWidget(emptyText, 0, Qt::AlignCenter);
    items->addWidget(empty_);
    tableBox_ = new QWidget(itemsCard);
    auto* tableCol = new QVBoxLayout(tableBox_);
    tableCol->setContentsMargins(0, 0, 0, 0);
    auto* tips = plainLabel(QStringLiteral("Tip:\n• Scroll horizontally to view all columns\n• Use delete icon to remove an item"),
                            tableBox_);
    tips->setObjectName(QStringLiteral("SummaryTips"));
    tips->setStyleSheet(theme::css(
        "QLabel{background:rgba(17,81,138,0.07);color:@primary;border-radius:10px;padding:8px 10px;}"));
    tableCol->addWidget(tips);
    // The column order is a contract with fillTable, which builds its cells in the same sequence,
    // and with two indexes: kDelete is 0 for the bin and the fill column is 2 for Cloth. Moving a
    // column means changing all three.
    table_ = new RowTableView({{QStringLiteral("Delete"), 86, Qt::AlignHCenter},
                               {QStringLiteral("S.No"), 56, Qt::AlignHCenter, true},
                               {QStringLiteral("Cloth"), 140, Qt::AlignLeft},
                               {QStringLiteral("Job Type"), 120, Qt::AlignLeft},
                               {QStringLiteral("Qty"), 90, Qt::AlignHCenter},
                               {QStringLiteral("Rate"), 90, Qt::AlignHCenter},
                               {QStringLiteral("Amount"), 110, Qt::AlignRight, true}},
                              tableBox_);
    table_->setObjectName(QStringLiteral("SummaryItems"));
    table_->setActionColumn(kDelete, symbols::kBin, theme::kDanger, QStringLiteral("Remove"));
    table_->setHeaderGradient(theme::kPrimary, theme::kAccent, 12.5);
    // The rows take the card's width: Cloth gets the room beyond the columns' widths.
    table_->setFillColumn(2);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setAlternatingRowColors(true);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette rows = table_->palette();
    rows.setColor(QPalette::Base, theme::kRowsBack);
    rows.setColor(QPalette::AlternateBase, Qt::white);
    table_->setPalette(rows);
    // The line's id travels with the row number, because the rows may shift while the question is
    // open. A row outside the current list is ignored.
    connect(table_, &RowTableView::actionTriggered, this, [this](int row) {
        if (row < 0 || row >= state_->_billItems.size()) return;
        startDetached(removeItem(row, state_->_billItems.at(row).value(u"bill_item_no").text()));
    });
    tableCol->addWidget(table_);
    items->addWidget(tableBox_);

    QVBoxLayout* totals = nullptr;
    cards->addWidget(sectionCard(SectionCardLook::bordered(accent), QStringLiteral("Summary"), QStringLiteral("∑"), content, &totals));
    QWidget* totalsCard = totals->parentWidget();
    // Makes the total labels without text; render fills them from the state.
    auto named = [totalsCard](const char* name) {
        QLabel* l = plainLabel(QString(), totalsCard);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    totQty_ = named("TotalQty");
    billAmt_ = named("BillAmt");
    gstRate_ = named("GstRate");
    gstAmt_ = named("GstAmt");
    grandAmt_ = named("GrandAmt");
    QFont grand = grandAmt_->font();
    grand.setPixelSize(17);
    grandAmt_->setFont(grand);
    totals->addWidget(pillRow(totQty_, billAmt_, totalsCard));
    totals->addWidget(pillRow(gstRate_, gstAmt_, totalsCard));
    totals->addWidget(pillRow(nullptr, grandAmt_, totalsCard));
    cards->addStretch();
    stack_->addWidget(loadedView_);
    col->addWidget(stack_, 1);

    // Back, Share, Print; the advert does not wait for them.
    buttonRow_ = new QWidget(body);
    auto* buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    back_ = new BillActionButton(QStringLiteral("Back"), 0.85, buttonRow_);
    back_->setObjectName(QStringLiteral("SummaryBack"));
    share_ = new BillActionButton(QStringLiteral("Share"), 0.85, buttonRow_);
    share_->setObjectName(QStringLiteral("SummaryShare"));
    print_ = new BillActionButton(QStringLiteral("Print"), 0.85, buttonRow_);
    print_->setObjectName(QStringLiteral("SummaryPrint"));
    for (BillActionButton* b : {back_, share_, print_}) buttons->addWidget(b, 1);
    // Hidden until the timer in initState sets _showButtons, after which render shows the row.
    buttonRow_->hide();
    col->addWidget(buttonRow_);
    if (route.loginType == QLatin1String("Standard")) {
        advert_ = new QuenbysBannerAd(body);
        col->addSpacing(8);
        col->addWidget(advert_, 0, Qt::AlignHCenter);
    }

    scaffold->setBody(body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    back_->onClick = [this] { state_->_goBackToDetail(); };
    share_->onClick = [this] { startDetached(state_->shareBill(state_->route().billId, state_->route().billNo)); };
    print_->onClick = [this] { openPrintOptions(); };
    connect(state_, &BillSummaryScreenState::changed, this, &BillSummaryScreen::render);
    // Going back to the items pushes a new items screen made from the route; it does not pop this
    // one off the stack.
    connect(state_, &BillSummaryScreenState::itemsWanted, this, [this](const BillRoute& r) {
        if (Navigator* nav = Navigator::of(this)) nav->push(makeBillItemsScreen(state_->kind().kind, r));
    });
    connect(state_, &BillSummaryScreenState::noBillPrinterConfigured, this, [this] { startDetached(askForBillPrinter()); });
    connect(state_, &BillSummaryScreenState::printerSettingsWanted, this, [this] { startDetached(BillPrintHandover::openPrinterSettings(this)); });

    // Ctrl+B, Ctrl+S and Ctrl+P wherever the focus is inside the screen.
    qApp->installEventFilter(this);
    // Built in its navigator's container (hidden until pushed), the screen
    // leaves the focus where it is: the navigator gives it the focus when it
    // shows it.
    if (!parentWidget()) setFocus();
    // Comes after all widgets and connections exist. The load runs up to its first wait inside
    // this call and emits changed on the way, so render is already called from here and needs each
    // widget it touches.
    state_->initState();
    render();
}

// Keeps the Print button busy while the user is asked for a printer, so no second print can start
// beneath the dialog. The flag is lowered only if the screen still exists.
QCoro::Task<> BillSummaryScreen::askForBillPrinter() {
    QPointer<BillSummaryScreen> self(this);
    state_->setPrinting(true);
    co_await BillPrintHandover::askForBillPrinter(this);
    if (self) state_->setPrinting(false);
}

// Gives the table 46% of the window's height, held between 260 and 520 pixels. A window 800 high
// gives 368; one of 500 would give 230 and is raised to 260; one of 1200 would give 552 and is cut
// to 520.
int BillSummaryScreen::_tableBodyHeight() const {
    const int h = window() ? window()->height() : height();
    return qBound(260, int(h * 0.46), 520);
}

// The height depends on the window, so it is computed again here; render sets it as well.
void BillSummaryScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    table_->setFixedHeight(_tableBodyHeight());
}

void BillSummaryScreen::openPrintOptions() { state_->_showPrintOptionsSheet(); }

// Asks before removing a line, then hands over to the state. The bill may be reloaded while the
// question is open, so the item reference is used just to word the question, and row and id are
// passed on for dropLine to match again.
QCoro::Task<> BillSummaryScreen::removeItem(int index, QString lineId) {
    QPointer<BillSummaryScreen> self(this);
    if (state_->removing(lineId)) co_return;  // its removal is under way or being checked: nothing to ask
    if (index < 0 || index >= state_->_billItems.size()) co_return;
    const BillItem& item = state_->_billItems.at(index);
    auto* ask = new ConfirmRemovalOverlay(this, removeItemQuestion(removalText(
        item.value(u"cloth_name").text(), item.value(u"amount").text(), item.value(u"qty").text())));
    const QVariant answer = co_await showOverlay(ask);
    // Anything but a boolean true counts as a refusal, including an overlay that ends without a
    // boolean answer.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    co_await state_->removeConfirmed(index, lineId);
}

// Installed on the application, so it sees the events of all widgets and passes on whatever does
// not concern it. It handles Ctrl shortcuts when the key goes to this screen or a widget inside
// it, which keeps other screens on the stack from reacting. Auto-repeat is left out, so holding
// Ctrl+P does not keep opening the print options.
bool BillSummaryScreen::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() != QEvent::KeyPress || !obj->isWidgetType()) return QWidget::eventFilter(obj, ev);
    auto* key = static_cast<QKeyEvent*>(ev);
    auto* target = static_cast<QWidget*>(obj);
    if (!(key->modifiers() & Qt::ControlModifier) || key->isAutoRepeat() || (target != this && !isAncestorOf(target)))
        return QWidget::eventFilter(obj, ev);
    // A shortcut acts only when its button would.
    switch (key->key()) {
        case Qt::Key_B: state_->_goBackToDetail(); return true;
        case Qt::Key_S:
            // The key is consumed even when sharing is not possible just now, so the focused
            // widget does not receive it instead. Ctrl+P works the same way.
            if (state_->shareEnabled()) startDetached(state_->shareBill(state_->route().billId, state_->route().billNo));
            return true;
        case Qt::Key_P:
            if (state_->printEnabled()) openPrintOptions();
            return true;
        default: return QWidget::eventFilter(obj, ev);
    }
}

// Builds the rows in the table's column order. The first cell stays empty because the bin is drawn
// there, and S.No counts from 1 by position, so the numbers close up after a removal. It is not
// the line's id.
void BillSummaryScreen::fillTable() {
    QList<QStringList> rows;
    rows.reserve(state_->_billItems.size());
    int serial = 0;
    for (const BillItem& line : state_->_billItems)
        rows.append({QString(), QString::number(++serial), line.value(u"cloth_name").text(), line.value(u"work_type").text(),
                     line.value(u"qty").text(), line.value(u"rate").text(), line.value(u"amount").text()});
    table_->setRows(std::move(rows));
}

// Brings the widgets into line with the state; it can be called at any time and any number of
// times. Loading takes precedence over an error, and an error over the bill, so one view is on
// top. The cards are updated even while hidden, so they are current when their view appears.
void BillSummaryScreen::render() {
    const BillSummaryScreenState& s = *state_;
    banner_->setOffline(s._isOffline());
    if (s._isLoading) {
        stack_->setCurrentWidget(loadingView_);
    } else if (s._hasError()) {
        errorText_->setText(s._errorMessage.value_or(QString()));
        stack_->setCurrentWidget(errorView_);
    } else {
        auto* scroll = static_cast<QScrollArea*>(loadedView_);
        // Done once: from here on the scroll area owns the page, and later calls find it in place.
        if (!scroll->widget()) scroll->setWidget(loadedPage_);
        stack_->setCurrentWidget(loadedView_);
    }
    // Redraws are frequent, for example when a print starts, while the lines seldom change.
    // Comparing versions refills the table just when they did, so other redraws leave its rows
    // alone.
    if (shownItemsVersion_ != s.itemsVersion()) {
        shownItemsVersion_ = s.itemsVersion();
        fillTable();
    }
    empty_->setVisible(s._billItems.isEmpty());
    tableBox_->setVisible(!s._billItems.isEmpty());
    table_->setFixedHeight(_tableBodyHeight());
    totQty_->setText(s.totalQtyText());
    billAmt_->setText(s.billAmtText());
    gstRate_->setText(s.gstRateText());
    gstAmt_->setText(s.gstAmtText());
    grandAmt_->setText(s.grandAmtText());

    // Button state comes wholly from the flags, so text, busy mark and active state change
    // together when a share or print begins or ends.
    buttonRow_->setVisible(s._showButtons);
    share_->setActive(s.shareEnabled());
    share_->setBusy(s._isSharing);
    share_->setText(s._isSharing ? QStringLiteral("Sharing...") : QStringLiteral("Share"));
    print_->setActive(s.printEnabled());
    print_->setBusy(s._isPrinting);
    print_->setText(s._isPrinting ? QStringLiteral("Printing...") : QStringLiteral("Print"));
}

// Picks the screen class for the kind; the route moves into the one that is built. The null at the
// end is reached just for a value outside the four kinds.
BillSummaryScreen* makeBillSummary(BillKind kind, BillSummaryRoute v, QWidget* parent) {
    switch (kind) {
        case BillKind::DryClean: return new DryCleanBillingSummaryScreen(std::move(v), parent);
        case BillKind::Press: return new PressBillingSummaryScreen(std::move(v), parent);
        case BillKind::Washing: return new WashingBillingSummaryScreen(std::move(v), parent);
        case BillKind::Other: return new OtherBillingSummaryScreen(std::move(v), parent);
    }
    return nullptr;
}

}  // namespace app
