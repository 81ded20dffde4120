/*
 * Loads one bill by branch, number and type, shows it, and carries out what can be done with it:
 * moving its status, handing over pieces, opening, sharing or printing it, and contacting the
 * client. The state object runs the requests as coroutines and emits `changed()`, on which the
 * screen draws its page again from the state's fields. Writes go through WriteGate with a look at
 * the server's bill for lost answers, and a write that took effect is followed by `_fetchBill`.
 * `_busy` covers status steps and the payment page, `_qtyUpdating` the delivered quantity, and
 * `generation_` lets the newest load win.
 */
#include "tracking/billing_detail_screen.h"
#include "ui/fill_columns.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "utils/bill_share_files.h"
#include "printing/services/bill_print_data_service.h"
#include "printing/services/printer_config_repository.h"
#include "printing/ui/bill_print_handover.h"
#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/money.h"
#include "shell/navigator.h"
#include "shell/platform/platform.h"
#include "shell/routes.h"
#include "shell/safe_net.h"
#include "shell/user_context.h"
#include "shell/write_check.h"
#include "tracking/detail_kit.h"
#include "tracking/handover_check.h"
#include "tracking/status_rules.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/focus_mark.h"
#include "ui/modal_overlay.h"
#include "ui/remote_image.h"
#include "shell/theme.h"

namespace app {

namespace {

// Both values are shared by the whole process, so one set for a test holds for later screens until
// it is set again.
int gShowControlsDelayMs = 300;
std::chrono::milliseconds gLimitOverride{0};

// The time limits of the bill's requests pass through here. An override of 50 ms turns the usual
// 20 s into 50 ms; zero means no override.
std::chrono::milliseconds limit(std::chrono::milliseconds usual) {
    return gLimitOverride.count() > 0 ? gLimitOverride : usual;
}

// A text value of the answer, or none when the key is absent.
std::optional<QString> textOf(const RawJson& v) {
    if (v.isNone()) return std::nullopt;
    return v.text();
}

// The text comes back trimmed, not as it was given.
std::optional<QString> noneWhenBlank(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The number test is the sole use of `fixed` here; its result is dropped and the server's own
// digits are kept. "1250.50" therefore keeps its paise, and text that is no number becomes "0".
QString decimalOrZero(const RawJson& v) {
    const QString text = v.text().trimmed();
    return JsonText::fixed(text, 0) ? text : QStringLiteral("0");
}

using detailkit::card;
using detailkit::css;
using detailkit::kException;
using detailkit::plain;
using detailkit::tint;

// The failure text of an answer that is not a JSON object with `success`
// true (and, where `needsData`, a `data` member), or none; `refused` stands
// for a refusal without a message of its own. `json` keeps the answer read.
std::optional<QString> answerFailure(const ApiResult& r, std::optional<RawJson>& json, const QString& refused,
                                     bool needsData = false) {
    // The first function decides whether the object is a success. The second words a refusal: the
    // server's `message` when it has one, otherwise `refused`.
    const detailkit::AnswerLadder ladder{
        [needsData](const RawJson& a) { return a.value(u"success").isTrue() && !(needsData && a.value(u"data").isMissing()); },
        [refused](const RawJson& a) {
            const RawJson message = a.value(u"message");
            return message.isNone() ? refused : message.text();
        }};
    return detailkit::answerFailure(r, json, ladder);
}

}  // namespace

// ===========================================================================
// The state
// ===========================================================================

void BillingDetailScreenState::setShowControlsDelayForTesting(int ms) { gShowControlsDelayMs = ms; }
void BillingDetailScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimitOverride = l; }
// The clock is kept by the quantity dialog's class, not here, so it holds for that dialog wherever
// it is opened.
void BillingDetailScreenState::setClockForTesting(std::function<qint64()> clock) {
    detailkit::DeliveredQtyDialog::setClockForTesting(std::move(clock));
}

BillingDetailScreenState::BillingDetailScreenState(QWidget* screen, Args args)
    : QObject(screen),
      screen_(screen),
      args_(std::move(args)),
      printerRepo_(std::make_unique<PrinterConfigRepository>()),
      printDataService_(std::make_unique<BillPrintDataService>(BillPrintDataService::kBasePath)) {}

BillingDetailScreenState::~BillingDetailScreenState() = default;

void BillingDetailScreenState::notice(const QString& text, NoticeKind kind) {
    if (screen_) showCustomSnackBar(screen_, text, kind);
}

// A snack bar without the notice's title line.
void BillingDetailScreenState::plainNotice(const QString& text, NoticeKind kind) {
    if (!screen_) return;
    if (NoticeHost* host = NoticeHost::forWidget(screen_)) host->post(Notice{QString(), text, kind});
}

bool BillingDetailScreenState::stepAllowed(const QString& step) const { return BillWorkStatus::isNextAllowed(_status, step); }

// The raw status "26" is treated like "delivered". `openPendingQtyUpdateDialog` makes the same
// test before it opens the dialog, so a change here belongs there too.
bool BillingDetailScreenState::showsQtyUpdate() const {
    const QString s = _status.toLower();
    return (s == QLatin1String("delivered") || s == QLatin1String("26")) && pendingQty() > 0;
}

void BillingDetailScreenState::initState() {
    // Without a status from the opener the bill counts as in process until the load brings the
    // server's. The client's details are set before the load because `_fetchBill` fills in just
    // those that have no value yet.
    _status = BillWorkStatus::normalize(args_.workStatus.value_or(BillWorkStatus::kInProcess));
    _clientName = args_.clientName;
    _clientMobile = args_.clientMobile;
    _clientAddress = args_.clientAddress;
    startDetached(_fetchBill());
    // With `this` as its context the timer is dropped if the state is destroyed first. The
    // buttons' row depends on this delay and not on the load.
    QTimer::singleShot(gShowControlsDelayMs, this, [this] {
        _showControls = true;
        emit changed();
    });
}

qint64 BillingDetailScreenState::_safeInt(const RawJson& value) {
    // A whole number written with a point ("5.0") counts as that number; a
    // fraction is cut toward zero.
    const QString t = value.text().trimmed();
    // Zero stands for a missing value and for text that is no number as well, so a caller cannot
    // tell these from a real 0.
    if (t.isEmpty()) return 0;
    return JsonText::whole(t).value_or(0);
}

// No date gives "N/A", a readable one is turned round, so "2024-03-05 14:30:00" becomes
// "05-03-2024", and text in no known form is returned as it came.
QString BillingDetailScreenState::_formatDate(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return QStringLiteral("N/A");
    const QString t = text->trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid()) {
        // A time with a zone is moved to local time before the day is taken.
        // "2024-03-05T20:00:00Z" is 01:30 on the next day where clocks run 5:30 ahead, and so
        // shows as "06-03-2024".
        if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
        return dt.toString(QStringLiteral("dd-MM-yyyy"));
    }
    const QDate d = QDate::fromString(t, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : *text;
}

namespace {
// Brings spellings together: "Dry-Clean", "dry_clean" and " DRY CLEAN " all become "dryclean".
QString stripped(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\s\\-_]+"));
    return text.trimmed().toLower().remove(separators);
}
}  // namespace

// The header card picks its service icon by the exact words returned here, so "dry clean" must
// keep its space. An unknown type comes back stripped: "Steam Iron" gives "steamiron".
QString BillingDetailScreenState::_normalizeType(const QString& billType) {
    const QString t = stripped(billType);
    if (t == QLatin1String("dryclean")) return QStringLiteral("dry clean");
    if (t == QLatin1String("wash") || t == QLatin1String("washing")) return QStringLiteral("washing");
    if (t == QLatin1String("press")) return QStringLiteral("press");
    if (t == QLatin1String("other")) return QStringLiteral("Other");
    return t;
}

QRgb BillingDetailScreenState::_billTypeIconColor(const QString& billType) {
    const QString t = billType.trimmed().toLower();
    if (t == QLatin1String("washing")) return theme::kPurple.rgba();
    if (t == QLatin1String("dry clean")) return theme::kGreen.rgba();
    if (t == QLatin1String("press")) return theme::kAmber.rgba();
    if (t == QLatin1String("other")) return theme::kBlue.rgba();
    // Black at about 54 percent opacity, as the first byte 0x8A is the alpha: 138 of 255.
    return 0x8A000000;
}

// Matches by the beginning of the word, unlike `_normalizeType`, so "Wash & Fold" prints as
// "Washing". An unknown type is printed as it was given, not stripped.
QString BillingDetailScreenState::_billTypeForPrint(const QString& billType) {
    const QString t = stripped(billType);
    if (t.startsWith(QLatin1String("wash"))) return QStringLiteral("Washing");
    if (t.startsWith(QLatin1String("dry"))) return QStringLiteral("Dry Clean");
    if (t.startsWith(QLatin1String("press"))) return QStringLiteral("Press");
    if (t.startsWith(QLatin1String("other"))) return QStringLiteral("Other Job");
    return billType;
}

// A run of other characters becomes a single underscore, so "A/12 #3" gives "A_12_3". Slashes go
// too, which keeps a bill number from naming a folder.
QString BillingDetailScreenState::_sanitizeFileName(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("unknown");
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_.\\-]+"));
    QString out = text;
    return out.replace(others, QStringLiteral("_"));
}

// Type "Dry Clean" and number "A/12" give "Bill_Dry_Clean_A_12.pdf".
QString BillingDetailScreenState::pdfFileName() const {
    return QStringLiteral("Bill_") + _sanitizeFileName(args_.billType) + QLatin1Char('_') + _sanitizeFileName(args_.billNo) +
           QStringLiteral(".pdf");
}

// ---- Load --------------------------------------------------------------------

QCoro::Task<> BillingDetailScreenState::_fetchBill() {
    QPointer<BillingDetailScreenState> self(this);
    _loading = true;
    _error.reset();
    // If a second load starts while the first waits, the counter goes from 1 to 2; the first
    // answer then finds 1 against 2 and is dropped. `_loading` is left alone in that case, because
    // it now belongs to the second load.
    const int generation = ++generation_;
    emit changed();
    const FormFields fields{{QStringLiteral("branch_code"), args_.branchCode},
                            {QStringLiteral("billNo"), args_.billNo},
                            {QStringLiteral("billType"), args_.billType}};
    const ApiResult r = co_await ApiClient::instance().postRead(kLoadPath, fields, limit(20s));
    // A closed screen, or a newer load whose answer is the one to show.
    if (!self || generation != generation_) co_return;

    std::optional<RawJson> json;
    std::optional<QString> failure = answerFailure(r, json, QStringLiteral("Failed to load bill"), true);
    if (!failure) {
        const RawJson data = json->value(u"data");
        // The lines are gathered aside and checked before any field is written. One entry that is
        // no object fails the whole load, and the values of an earlier load stay untouched.
        QList<RawJson> lines;
        bool wellFormed = data.isArray();
        for (const RawJson& line : data.elements()) {
            if (!line.isObject()) {
                wellFormed = false;
                break;
            }
            lines.append(line);
        }
        if (!wellFormed) {
            failure = QStringLiteral("TypeError: data is not a list of objects");
        } else {
            const RawJson& a = *json;
            _status = BillWorkStatus::normalize(a.value(u"work_status").text());
            const QString shop = a.value(u"user_shopNm").text().trimmed();
            _shopName = shop.isEmpty() ? kFallbackShopName : shop;
            QString address = a.value(u"c_address").text();
            // A bill without a full address gets one from its parts, blank ones left out: house
            // "12", a blank area and city "Pune" give "12, Pune".
            if (address.trimmed().isEmpty()) {
                QStringList parts;
                for (const char16_t* key : {u"c_houseNo", u"c_aptNam", u"c_buildNo", u"c_nearby", u"c_stretNam",
                                            u"c_landmrk", u"c_area", u"c_city"}) {
                    const QString part = a.value(key).text();
                    if (!part.trimmed().isEmpty()) parts << part;
                }
                address = parts.join(QStringLiteral(", "));
            }
            // The older key is tried when the first is missing altogether, not when it is there
            // but empty. The client's name, mobile number, booking and void reason below follow
            // the same pattern.
            const RawJson photoKey = a.value(u"c_photo_url").isMissing() ? a.value(u"c_photo") : a.value(u"c_photo_url");
            const QString photo = photoKey.text().trimmed();
            qint64 total = _safeInt(a.value(u"tot_qty"));
            qint64 delivered = _safeInt(a.value(u"deliv_qty"));
            // Keeps the delivered count between 0 and the total: 12 of 10 becomes 10, and -1
            // becomes 0. With a total of 0 there is nothing to measure against, so a positive
            // count stays as sent.
            if (delivered < 0) delivered = 0;
            if (total > 0 && delivered > total) delivered = total;
            _totQty = total;
            _delivQty = delivered;
            _billDate = a.value(u"bill_date").text();
            _billTime = a.value(u"bill_time").text();
            _delivDate = a.value(u"deliv_date").text();
            _deliveredAt = noneWhenBlank(a.value(u"delivered_at").text());
            _billAmt = decimalOrZero(a.value(u"bill_amt"));
            _totGstRate = decimalOrZero(a.value(u"tot_gst_rate"));
            _totGstAmt = decimalOrZero(a.value(u"tot_gst_amt"));
            _grandAmt = decimalOrZero(a.value(u"grand_amt"));
            _items = lines;
            ++itemsVersion_;
            // Values from the opener, or from an earlier load, stay.
            if (!_clientName) {
                const RawJson n = a.value(u"client_name").isMissing() ? a.value(u"c_name") : a.value(u"client_name");
                _clientName = n.text();
            }
            if (!_clientMobile) {
                const RawJson m = a.value(u"c_mobileno1").isMissing() ? a.value(u"c_phone") : a.value(u"c_mobileno1");
                _clientMobile = m.text();
            }
            if (!_clientAddress) _clientAddress = address;
            // Anything that does not begin with "http", such as a bare file name, is passed over,
            // and the person icon stays in the client card.
            if (!_clientPhotoUrl && !photo.isEmpty() && photo.toLower().startsWith(QLatin1String("http")))
                _clientPhotoUrl = photo;
            const RawJson booking = a.value(u"booking_no").isMissing() ? a.value(u"bookingNo") : a.value(u"booking_no");
            _bookingNo = noneWhenBlank(booking.text());
            const RawJson reason = a.value(u"void_reason").isMissing() ? a.value(u"void_note") : a.value(u"void_reason");
            _voidReason = noneWhenBlank(reason.text());
        }
    }
    // On a failure the fields of an earlier load are kept. `render` hands the error to the page
    // along with the loading flag.
    if (failure) _error = *failure;
    _loading = false;
    emit changed();
}

// ---- Work status -------------------------------------------------------------

namespace {

// The bill as the server holds it now, read apart from any screen (a check
// may run after its screen has closed): none when no usable answer came.
// Its failures are quiet: they show nowhere.
QCoro::Task<std::optional<RawJson>> readBill(FormFields fields) {
    const ApiResult r =
        co_await ApiClient::instance().postRead(BillingDetailScreenState::kLoadPath, fields, limit(20s));
    std::optional<RawJson> json;
    // The refusal text may be empty here because nothing shows it; what counts is whether there
    // was a failure.
    if (answerFailure(r, json, QString(), true)) co_return std::nullopt;
    co_return json;
}

// What a status step's check found: the status it asked for (true), the one
// the bill had before it (false), or another one, which another change made.
QCoro::Task<WriteCheck::Seen> billHolds(FormFields fields, QString wanted, QString before) {
    const std::optional<RawJson> bill = co_await readBill(fields);
    // A bill that could not be read is none, not false: the check has then learned nothing about
    // the step.
    if (!bill) co_return std::nullopt;
    const QString raw = bill->value(u"work_status").text().trimmed();
    const QString now = BillWorkStatus::normalize(raw);
    // The wanted status is looked for first, then the old one. If the bill was in process,
    // workdone was asked for and the bill is now void, neither fits, and the result says that the
    // status was changed by something else.
    if (now == BillWorkStatus::normalize(wanted)) co_return true;
    // With an empty `before` whatever is not the wanted status counts as false. `sendStatus` uses
    // this after a refusal, where a plain yes or no is enough.
    if (before.isEmpty() || now == BillWorkStatus::normalize(before)) co_return false;
    co_return WriteCheck::Seen::unclear(detailkit::statusChangedText(QStringLiteral("bill"), now.isEmpty() ? raw : now));
}

// What a hand-over's check found: the pieces handed over, read again, risen
// since `before` (read just before the send, with the report of hand-overs
// `report`), and whose hand-overs the report shows new since then
// (handover::judge).
QCoro::Task<WriteCheck::Seen> billHandedOver(FormFields fields, qint64 before, std::optional<handover::Ledger> report,
                                             qint64 added, QString user) {
    const std::optional<RawJson> bill = co_await readBill(fields);
    if (!bill) co_return std::nullopt;
    // With 4 pieces before the send and 7 now the rise is 3. The number alone does not tell whose
    // pieces they were, so the judge also gets the pieces added, the user and the report read
    // before the send.
    const qint64 rise = BillingDetailScreenState::_safeInt(bill->value(u"deliv_qty")) - before;
    const QString what = QStringLiteral("bill");
    co_return co_await handover::judgeAgain(what, rise, added, user, report, limit(20s));
}

}  // namespace

// Status steps and quantity updates name the same target, since both change this one bill. A write
// that used another target would no longer be tied to them.
QString BillingDetailScreenState::billTarget() const {
    return WriteGate::targetOf(QStringLiteral("bill"), {args_.branchCode, args_.billNo});
}

FormFields BillingDetailScreenState::readFields() const {
    return {{QStringLiteral("branch_code"), args_.branchCode},
            {QStringLiteral("billNo"), args_.billNo},
            {QStringLiteral("billType"), args_.billType}};
}

// The parameters are taken by value because a coroutine outlives its caller's temporaries. A given
// `reason` marks the step as a void, which also selects the notice's kind and the refusal text.
QCoro::Task<> BillingDetailScreenState::sendStatus(QString path, QString newStatus, std::optional<QString> reason) {
    QPointer<BillingDetailScreenState> self(this);
    // The callers test this flag before they come here. It is cleared on the ways out below,
    // except where the state itself has gone.
    _busy = true;
    emit changed();
    FormFields fields{{QStringLiteral("branch_code"), args_.branchCode},
                      {QStringLiteral("billNo"), args_.billNo},
                      {QStringLiteral("billType"), args_.billType},
                      {QStringLiteral("new_status"), newStatus}};
    if (reason) fields.append({QStringLiteral("void_reason"), *reason});
    fields.append({QStringLiteral("user_id"), args_.userId});
    // The bill, read again, shows whether its status moved; the chips stay
    // busy meanwhile. The step is the write: a void retyped with its reason
    // is the same void. Built before the co_await: GCC 12 mishandles such
    // temporaries inside one.
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = billTarget();
    write.description = QStringLiteral("the bill's status");
    write.key = WriteGate::keyOf(fields, {QStringLiteral("void_reason")});
    write.limit = limit(20s);
    // `before` is the status at the moment of sending. It is copied because `_status` may be
    // changed by a reload while the check is still to run, and the look uses nothing else of this
    // object.
    write.look = [read = readFields(), newStatus, before = _status] { return billHolds(read, newStatus, before); };
    write.send = [path, fields] { return ApiClient::instance().postForm(path, fields, limit(20s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    const QString done = QStringLiteral("Bill ") + newStatus.toUpper();
    const NoticeKind doneKind = reason ? NoticeKind::warning : NoticeKind::success;
    // A value here means that the outcome was learned from a check and not from the answer, so `r`
    // is not looked at on this path.
    if (outcome.found) {
        // Found on the server: said as done, and the bill shown as it is now. An
        // earlier step found instead of this one is shown by the reload alone.
        if (*outcome.found == WriteFound::Saved) {
            if (!outcome.earlier) notice(done, doneKind);
            co_await _fetchBill();
            if (!self) co_return;
        }
        _busy = false;
        emit changed();
        co_return;
    }
    const QString refused = reason ? QStringLiteral("Void failed") : QStringLiteral("Update failed");
    std::optional<RawJson> json;
    const std::optional<QString> failure = answerFailure(r, json, refused);
    // A refused step may say it is made already (the same step sent from
    // another screen, or again after an earlier one beat it): the bill tells.
    bool doneBefore = false;
    if (failure && r.answered() && json) {
        const FormFields read = readFields();
        // Asked just when the server did answer with JSON; a lost or unreadable answer goes
        // straight to its failure text. If the bill cannot be read now, the step counts as not
        // made and the refusal is shown.
        doneBefore = (co_await billHolds(read, newStatus, QString())).there.value_or(false);
        if (!self) co_return;
    }
    if (failure && !doneBefore) {
        notice(*failure, NoticeKind::failure);
    } else {
        if (!doneBefore) {
            // Set before the reload, so the step made is kept even if the reload fails. When the
            // step was made before, the reload is left to bring the status and the reason.
            _status = newStatus;
            if (reason) _voidReason = *reason;
        }
        notice(done, doneKind);
        // The chips stay still until the reload has shown the new status.
        co_await _fetchBill();
        if (!self) co_return;
    }
    _busy = false;
    emit changed();
}

QCoro::Task<> BillingDetailScreenState::_markWorkdone() {
    // `sendStatus` sets `_busy` before its first wait, so a second click finds it set and sends
    // nothing.
    if (_busy || !stepAllowed(BillWorkStatus::kWorkdone)) co_return;
    co_await sendStatus(kWorkdonePath, BillWorkStatus::kWorkdone, std::nullopt);
}

QCoro::Task<> BillingDetailScreenState::_sendVoid(QString reason) {
    // `markVoid` made the same tests before its two dialogs, but the bill may have been reloaded
    // or another step begun while they were open.
    if (_busy || !stepAllowed(BillWorkStatus::kVoid)) co_return;
    co_await sendStatus(kVoidPath, BillWorkStatus::kVoid, reason);
}

// ---- Delivered quantity --------------------------------------------------------

QCoro::Task<> BillingDetailScreenState::_updatePendingDeliveredQty(qint64 quantity) {
    QPointer<BillingDetailScreenState> self(this);
    // Kept apart from `_busy` so that the Update button can say "Updating..." for this work alone.
    if (_qtyUpdating) co_return;
    _qtyUpdating = true;
    emit changed();
    // What is sent is the number of pieces to add and not the new total, which is why the check
    // looks for a rise and not for a fixed count.
    const FormFields fields{{QStringLiteral("branch_code"), args_.branchCode},
                            {QStringLiteral("billNo"), args_.billNo},
                            {QStringLiteral("billType"), args_.billType},
                            {QStringLiteral("add_qty"), QString::number(quantity)},
                            {QStringLiteral("user_id"), args_.userId}};
    // The pieces handed over, read just before the send: the bill, read again
    // after a lost answer, shows whether these rose by this write's pieces.
    // Another copy of the program may hand pieces over meanwhile, so an older
    // load is not compared with; without this read nothing is sent. Update
    // stays busy meanwhile. Built before the co_await: GCC 12 mishandles such
    // temporaries inside one.
    const FormFields read = readFields();
    const std::optional<RawJson> bill = co_await readBill(read);
    if (!self) co_return;
    // And the shop's hand-overs, read after the count: the rows new since then
    // tell this user's hand-over from another copy's (none: a rise of these
    // pieces cannot be claimed).
    std::optional<handover::Ledger> report;
    if (bill) {
        const handover::Of of{args_.branchCode, args_.billNo, QString(), args_.billType};
        const QDate today = QDate::currentDate();
        report = co_await handover::read(of, today, limit(20s));
        if (!self) co_return;
    }
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notice(n.message, n.kind); };
    WriteGate::Write write;
    write.target = billTarget();
    write.description = QStringLiteral("the pieces handed over");
    write.key = WriteGate::keyOf(fields);
    write.limit = limit(25s);
    if (bill) {
        // `before` comes from the bill read a moment ago, not from `_delivQty`, which may date
        // from an older load and is also held within the total.
        write.look = [read, before = _safeInt(bill->value(u"deliv_qty")), report, quantity, user = args_.userId] {
            return billHandedOver(read, before, report, quantity, user);
        };
    }
    write.send = [fields] { return ApiClient::instance().postForm(kDeliveredQtyPath, fields, limit(25s)); };
    const WriteGate::Outcome outcome = co_await WriteGate::send(owner, post, write);
    if (!self) co_return;
    const ApiResult& r = outcome.result;
    if (outcome.found) {
        // An earlier hand-over found instead of this one brings no success notice, but the counts
        // have changed, so the bill is loaded again either way.
        if (*outcome.found == WriteFound::Saved) {
            if (!outcome.earlier)
                notice(QStringLiteral("Delivered quantity updated successfully."), NoticeKind::success);
            co_await _fetchBill();
            if (!self) co_return;
        }
        _qtyUpdating = false;
        emit changed();
        co_return;
    }
    // A timeout is tested ahead of the other failures because it has a text of its own and a
    // milder kind: the pieces may have been booked all the same.
    if (r.failure == ApiFailure::Timeout) {
        notice(SafeNet::kTimeoutText, NoticeKind::warning);
    } else if (!r.answered()) {
        notice(QStringLiteral("Failed to update delivered qty. Please try again."), NoticeKind::failure);
    } else if (r.status != 200) {
        notice(QStringLiteral("Server error: ") + QString::number(r.status), NoticeKind::failure);
    } else {
        const auto json = RawJson::parse(r.body);
        if (!json) {
            notice(QStringLiteral("Failed to update delivered qty. Please try again."), NoticeKind::failure);
        } else if (!json->isObject()) {
            notice(QStringLiteral("Unexpected server response."), NoticeKind::failure);
        } else if (json->value(u"success").isTrue()) {
            notice(QStringLiteral("Delivered quantity updated successfully."), NoticeKind::success);
            // The new count is taken from the server and not added up here. After a refusal there
            // is no reload, and the counts on screen stay.
            co_await _fetchBill();
            if (!self) co_return;
        } else {
            const RawJson message = json->value(u"message");
            notice(message.isNone() ? QStringLiteral("Failed to update delivered qty") : message.text(), NoticeKind::failure);
        }
    }
    _qtyUpdating = false;
    emit changed();
}

// ---- PDF and share ---------------------------------------------------------------

QCoro::Task<> BillingDetailScreenState::pdfBillPrint() {
    // The screen may close while the PDF is fetched. Until `self` is tested below, the code after
    // the wait works on local values, so a saved file is still opened.
    QPointer<BillingDetailScreenState> self(this);
    const FormFields fields{{QStringLiteral("branch_code"), args_.branchCode},
                            {QStringLiteral("billType"), args_.billType},
                            {QStringLiteral("billNo"), args_.billNo}};
    const auto fetched = co_await BillShareFiles::fetchBillPdf(kPdfPath, fields, pdfFileName(), limit(30s));
    QString failure = fetched.failure;
    if (fetched.end == BillShareFiles::PdfFetch::End::Saved) {
        const QString file = fetched.file;
        // Opened with the default program for PDFs.
        const bool opened = co_await UrlLauncher::open(QUrl::fromLocalFile(file).toString());
        // The opened document is the answer to the tap, so success shows no notice.
        if (opened) co_return;
        // The file was saved but could not be opened. As `end` is still Saved, the timeout branch
        // is passed over and this text reaches the failure notice.
        failure = kException + QStringLiteral("OpenFile error: the file could not be opened");
    }
    if (!self) co_return;
    if (fetched.end == BillShareFiles::PdfFetch::End::TimedOut) {
        plainNotice(SafeNet::kTimeoutText, NoticeKind::warning);
        co_return;
    }
    // The log gets the first 200 characters; the notice shows the whole text.
    qDebug().noquote() << "Error fetching PDF (print): " + failure.left(200);
    plainNotice(QStringLiteral("Failed to open bill PDF: ") + failure, NoticeKind::failure);
}

QCoro::Task<> BillingDetailScreenState::shareBill() {
    QPointer<BillingDetailScreenState> self(this);
    const FormFields fields{{QStringLiteral("branch_code"), args_.branchCode},
                            {QStringLiteral("billType"), args_.billType},
                            {QStringLiteral("billNo"), args_.billNo}};
    // Taken before the wait because it is built from `args_`, which may be gone afterwards.
    const QString name = pdfFileName();
    const auto fetched = co_await BillShareFiles::fetchBillPdf(kSharePath, fields, name, limit(30s));
    QString failure = fetched.failure;
    if (fetched.end == BillShareFiles::PdfFetch::End::Saved) {
        const QStringList files{fetched.file};
        const QString text = QStringLiteral("Here is your bill: ") + name;
        const QString subject = QStringLiteral("Bill ") + _sanitizeFileName(args_.billNo);
        const auto shared = co_await ShareSheet::shareFiles(files, text, subject);
        // As with opening the PDF, success ends here without a notice and before the state is
        // needed again.
        if (shared) co_return;
        // A share that failed is reported through the same notice as a failed fetch, with its own
        // error text.
        failure = kException + shared.error();
    }
    if (!self) co_return;
    if (fetched.end == BillShareFiles::PdfFetch::End::TimedOut) {
        notice(SafeNet::kTimeoutText, NoticeKind::warning);
        co_return;
    }
    qDebug().noquote() << "Error fetching PDF (share): " + failure.left(200);
    notice(QStringLiteral("Failed to share bill PDF: ") + failure, NoticeKind::failure);
}

// ---- Print -------------------------------------------------------------------

void BillingDetailScreenState::_showPrintOptionsSheet() {
    QPointer<BillingDetailScreenState> self(this);
    // Each tap on "Bill Print" starts its own print: no printing flag here.
    BillPrintHandover::showPrintOptionsSheet(
        screen_, {[self] { startDetached(self->_handleBillPrint()); }, [self] { startDetached(self->_handleLabelPrint()); },
                  [self] { emit self->printerSettingsWanted(); }});
}

QCoro::Task<> BillingDetailScreenState::_handleBillPrint() {
    QPointer<BillingDetailScreenState> self(this);
    if (!screen_) co_return;
    BillPrintHandover::Settings settings{QString(), args_.billNo, _billTypeForPrint(args_.billType), args_.branchCode};
    settings.successNotice = false;  // the sound alone tells a printed bill
    settings.dataFailureText = [](const QString& failure) {
        return QStringLiteral("Failed to load bill print data: ") + kException + failure;
    };
    const auto end = co_await BillPrintHandover::printBill(screen_, *printerRepo_, *printDataService_, std::move(settings));
    // The state opens no dialog of its own for this. The screen connects the signal in its
    // constructor and asks for a printer there.
    if (self && end == BillPrintHandover::BillPrintEnd::NoBillPrinter) emit noBillPrinterConfigured();
}

LabelPrintJob BillingDetailScreenState::labelJob() const {
    LabelPrintJob job;
    // Before the first load has ended there is no shop name, so the label can still be printed
    // with the fallback.
    job.shopName = _shopName ? _shopName->trimmed() : kFallbackShopName;
    job.clientName = _clientName.value_or(QString()).trimmed().toUpper();
    job.serviceType = args_.billType.trimmed().toUpper();
    job.billNo = args_.billNo;
    // The quantity is a 64-bit number from the server and the label takes an int. A plain cast
    // would turn 3000000000 into -1294967296; the clamp gives 2147483647.
    job.totalQty = int(std::clamp<qint64>(_totQty, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // Written out as JSON and parsed again because the job takes Qt's own JSON objects.
    // `_fetchBill` has already refused lines that are no objects.
    for (const RawJson& line : _items) job.items << QJsonDocument::fromJson(line.toJson()).object();
    return job;
}

QCoro::Task<> BillingDetailScreenState::_handleLabelPrint() {
    if (!screen_) co_return;
    // The sheet's messages are ordinary notices, each after the one shown.
    co_await BillPrintHandover::showLabelSheet(screen_, labelJob(), [](QWidget* context, const QString& text, NoticeKind kind) {
        showCustomSnackBar(context, text, kind);
    });
}

// ---- Contact actions -------------------------------------------------------------

QCoro::Task<> BillingDetailScreenState::_callNumber(QString number) {
    co_await detailkit::callNumber(screen_, number);
}

QCoro::Task<> BillingDetailScreenState::_openWhatsApp(QString number) {
    co_await detailkit::openWhatsApp(screen_, number, _clientName.value_or(QString()), QStringLiteral("bill #") + args_.billNo,
                                     NoticeKind::failure);
}

QCoro::Task<> BillingDetailScreenState::_openMapNavigation(QString address) {
    co_await detailkit::openMapNavigation(screen_, address, NoticeKind::failure);
}


// ===========================================================================
// The screen
// ===========================================================================

BillingDetailScreen::BillingDetailScreen(QString userId, QString branchCode, QString loginType, QString userType,
                                         QString billNo, QString billType, std::optional<QString> workStatus,
                                         std::optional<QString> clientName, std::optional<QString> clientMobile,
                                         std::optional<QString> clientAddress, QWidget* parent)
    : AreaFrame({userId, branchCode, loginType, userType}, QStringLiteral("Billing Details"), parent),
      state_(new BillingDetailScreenState(
          this, {userId, branchCode, loginType, userType, billNo, billType, workStatus, clientName, clientMobile,
                 clientAddress})) {
    setObjectName(QStringLiteral("BillingDetailScreen"));
    setAdvert(Advert::WhenStandard);
    // A reload may be asked for while another is under way; the generation count in `_fetchBill`
    // settles which answer is shown.
    refresh_ = detailkit::leaveAndReload(this, QStringLiteral("DetailRefresh"), [this] { startDetached(state_->_fetchBill()); });

    page_ = detailkit::detailPage(QStringLiteral("Detail"));
    setBody(page_.page);

    // Connected before `initState`, whose load emits `changed()` as soon as it starts, ahead of
    // its first wait. Connected later, the screen would miss that signal.
    connect(state_, &BillingDetailScreenState::changed, this, &BillingDetailScreen::render);
    connect(state_, &BillingDetailScreenState::noBillPrinterConfigured, this,
            [this] { startDetached(BillPrintHandover::askForBillPrinter(this)); });
    connect(state_, &BillingDetailScreenState::printerSettingsWanted, this,
            [this] { startDetached(BillPrintHandover::openPrinterSettings(this)); });
    state_->initState();
    render();
}

void BillingDetailScreen::keyPressEvent(QKeyEvent* e) {
    // Enter on a focused chip or button acts as a click.
    if (focusmark::activateFocusedButton(this, e)) return;
    AreaFrame::keyPressEvent(e);
}

void BillingDetailScreen::render() {
    // The page gets the loading flag, the error and a function that builds the content, so the
    // cards are built when the page asks for them. They are made afresh from the state, and what
    // must outlast a redraw has to live there.
    page_.show(this, state_->_loading, state_->_error, [this] { return buildLoaded(); });
}

QWidget* BillingDetailScreen::buildLoaded() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("DetailContent"));
    // The rule names the object, because a bare background rule would pass down to the cards
    // inside it as well.
    content->setStyleSheet(QStringLiteral("#DetailContent{background:transparent;}"));
    auto* col = new QVBoxLayout(content);
    col->setSpacing(12);
    const BillingDetailScreenState& s = *state_;
    // The card is left out when name, mobile number and address are all empty. One of them is
    // enough to show it, and a missing name then reads "Client".
    if (!s._clientName.value_or(QString()).isEmpty() || !s._clientMobile.value_or(QString()).isEmpty() ||
        !s._clientAddress.value_or(QString()).trimmed().isEmpty())
        col->addWidget(clientCard(content));
    col->addWidget(headerCard(content));
    col->addWidget(timeline(content));
    col->addWidget(itemsCard(content));
    col->addWidget(controls(content));
    col->addWidget(statusSection(content));
    col->addStretch();
    return content;
}

QWidget* BillingDetailScreen::clientCard(QWidget* parent) {
    const BillingDetailScreenState& s = *state_;
    QVBoxLayout* col = nullptr;
    QFrame* f = card(parent, &col);
    f->setObjectName(QStringLiteral("ClientCard"));
    auto* top = new QHBoxLayout;
    avatar_ = plain(QStringLiteral("👤"), f, "ClientAvatar");
    avatar_->setFixedSize(48, 48);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setStyleSheet(theme::css("background:@infoFill;border-radius:24px;font-size:22px;"));
    top->addWidget(avatar_);
    const QString name = s._clientName.value_or(QString());
    auto* n = plain(name.isEmpty() ? QStringLiteral("Client") : name, f, "ClientName");
    n->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    top->addWidget(n, 1);
    col->addLayout(top);
    if (s._clientPhotoUrl) {
        // A redraw may replace the card while the picture is on its way. The pointer is then null
        // and the picture is dropped.
        QPointer<QLabel> avatar(avatar_);
        const QString url = *s._clientPhotoUrl;
        // The pointer and the address are parameters and not captures on purpose. The lambda is a
        // temporary that is gone once the coroutine first waits, and its captures with it, while
        // parameters are kept in the coroutine's own frame.
        startDetached([](QPointer<QLabel> target, QString address) -> QCoro::Task<> {
            const auto image = co_await RemoteImage::fetch(address, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::Fresh);
            if (!target || !image) co_return;  // the person icon stays
            // Scaled to fill the square and not to fit inside it: a picture of 100 by 200 becomes
            // 48 by 96, and the centred label shows its middle part.
            target->setPixmap(QPixmap::fromImage(*image).scaled(48, 48, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        }(avatar, url));
    }
    auto roundButton = [f](const QString& glyph, const QString& tip, QRgb colour, const char* name) {
        auto* b = new QToolButton(f);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(glyph);
        b->setToolTip(tip);
        // The button shows just a glyph, so its tip also serves as the name a screen reader
        // speaks.
        b->setAccessibleName(tip);
        b->setFixedSize(34, 34);
        // A radius of 17 on a side of 34 makes a circle. The border is there but transparent until
        // the button has the focus, so the button does not change size when it gets it.
        b->setStyleSheet(theme::css("QToolButton{background:%1;color:white;border-radius:17px;border:2px solid transparent;}"
                                        "QToolButton:focus{border-color:@navy;}")
                             .arg(css(colour)));
        return b;
    };
    const QString mobile = s._clientMobile.value_or(QString());
    if (!mobile.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(plain(QStringLiteral("☎ ") + mobile, f, "ClientMobile"), 1);
        auto* call = roundButton(QStringLiteral("✆"), QStringLiteral("Call"), theme::kGreen.rgba(), "CallButton");
        auto* chat = roundButton(QStringLiteral("💬"), QStringLiteral("WhatsApp"), theme::kWhatsApp.rgba(), "WhatsAppButton");
        row->addWidget(call);
        row->addWidget(chat);
        col->addLayout(row);
        // The number is copied into the handler, so the button calls the number that this card
        // shows even if the state changes later.
        connect(call, &QToolButton::clicked, state_, [this, mobile] { startDetached(state_->_callNumber(mobile)); });
        connect(chat, &QToolButton::clicked, state_, [this, mobile] { startDetached(state_->_openWhatsApp(mobile)); });
    }
    const QString address = s._clientAddress.value_or(QString()).trimmed();
    if (!address.isEmpty()) {
        auto* row = new QHBoxLayout;
        auto* a = plain(QStringLiteral("📍 ") + address, f, "ClientAddress");
        a->setWordWrap(true);
        row->addWidget(a, 1);
        auto* nav = roundButton(QStringLiteral("➤"), QStringLiteral("Navigate in Google Maps"), theme::kBlue.rgba(), "MapButton");
        row->addWidget(nav);
        col->addLayout(row);
        connect(nav, &QToolButton::clicked, state_, [this, address] { startDetached(state_->_openMapNavigation(address)); });
    }
    return f;
}

QWidget* BillingDetailScreen::headerCard(QWidget* parent) {
    const BillingDetailScreenState& s = *state_;
    const auto& a = s.args();
    // Two colours are at work in this card: the status colours the left edge and the chip, while
    // the bill type colours the icons.
    const QRgb statusColour = BillWorkStatus::color(s._status);
    const QString accent = css(BillingDetailScreenState::_billTypeIconColor(a.billType));
    const QString lower = s._status.toLower();
    QVBoxLayout* col = nullptr;
    QFrame* f = card(parent, &col, QStringLiteral("border-left:5px solid %1;").arg(css(statusColour)));
    f->setObjectName(QStringLiteral("HeaderCard"));
    auto icon = [&](const QString& glyph) {
        auto* l = plain(glyph, f);
        l->setStyleSheet(QStringLiteral("color:%1;").arg(accent));
        return l;
    };
    auto* top = new QHBoxLayout;
    auto* bill = plain(QStringLiteral("Bill #") + a.billNo, f, "HeaderBillNo");
    bill->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    top->addWidget(bill, 1);
    auto* chip = plain(s._status.toUpper(), f, "HeaderStatusChip");
    chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:10px;padding:3px 10px;font-weight:bold;")
                            .arg(css(statusColour), tint(statusColour, 0.12)));
    top->addWidget(chip);
    col->addLayout(top);
    if (s._bookingNo && !s._bookingNo->isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(icon(QStringLiteral("🎫")));
        row->addWidget(plain(QStringLiteral("Booking #") + *s._bookingNo, f, "HeaderBooking"), 1);
        col->addLayout(row);
    }
    const QString type = BillingDetailScreenState::_normalizeType(a.billType);
    // Types other than these three share the tool icon. The row's text still shows the type as the
    // opener gave it.
    const QString service = type == QLatin1String("washing")     ? QStringLiteral("🧺")
                            : type == QLatin1String("dry clean") ? QStringLiteral("👔")
                            : type == QLatin1String("press")     ? QStringLiteral("♨")
                                                                 : QStringLiteral("🛠");
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(icon(service));
    typeRow->addWidget(plain(QStringLiteral("Type: ") + a.billType, f, "HeaderType"), 1);
    typeRow->addWidget(icon(QStringLiteral("₹")));
    // The amount is handled in whole paise, so "1250.50" is 125050 and no binary fraction can
    // round it. Text that cannot be read as money shows as zero.
    const auto grand = Money::parsePaise(s._grandAmt);
    typeRow->addWidget(plain(QStringLiteral("Amount: ") + RupeeFormat().formatPaise(grand.value_or(0)), f, "HeaderAmount"));
    col->addLayout(typeRow);
    // Tests the raw value and not the text to be shown, because `_formatDate` turns an empty date
    // into "N/A" and the dash is wanted in its place.
    auto orDash = [](const std::optional<QString>& v, const QString& shown) {
        return v.value_or(QString()).isEmpty() ? QStringLiteral("-") : shown;
    };
    auto* dates = new QHBoxLayout;
    dates->addWidget(plain(QStringLiteral("Bill Date: ") + orDash(s._billDate, BillingDetailScreenState::_formatDate(s._billDate)),
                           f, "HeaderBillDate"));
    dates->addWidget(plain(QStringLiteral("Bill Time: ") + orDash(s._billTime, s._billTime.value_or(QString())), f, "HeaderBillTime"));
    dates->addWidget(plain(QStringLiteral("Delivery: ") + orDash(s._delivDate, BillingDetailScreenState::_formatDate(s._delivDate)),
                           f, "HeaderDelivery"));
    col->addLayout(dates);
    if (lower == QLatin1String("delivered")) {
        const QString at = s._deliveredAt.value_or(QString()).trimmed();
        col->addWidget(plain(QStringLiteral("Delivered At: ") + (at.isEmpty() ? QStringLiteral("-") : at), f, "HeaderDeliveredAt"));
    }
    auto* qty = new QHBoxLayout;
    qty->addWidget(plain(QStringLiteral("Qty: ") + QString::number(s._totQty), f, "HeaderQty"));
    qty->addWidget(plain(QStringLiteral("Delivered Qty: ") + QString::number(s._delivQty), f, "HeaderDeliveredQty"), 1);
    if (s.showsQtyUpdate()) {
        auto* update = new QPushButton(s._qtyUpdating ? QStringLiteral("Updating...") : QStringLiteral("Update"), f);
        update->setObjectName(QStringLiteral("UpdateDeliveredQty"));
        // Held back during a status step as well as during its own update, since both change the
        // same bill and end in a reload.
        BusyAction::show(update, s._qtyUpdating || s._busy, true, QString());  // its label says it
        update->setStyleSheet(
            theme::css("QPushButton{background:@primary;color:white;border-radius:10px;padding:4px 12px;"
                       "border:2px solid transparent;}QPushButton:focus{border-color:@accent;}"
                       "QPushButton:disabled,QPushButton[busy=\"true\"]{background:@grey400;}"));
        qty->addWidget(update);
        connect(update, &QPushButton::clicked, this, [this] { startDetached(openPendingQtyUpdateDialog()); });
    }
    col->addLayout(qty);
    const QString reason = s._voidReason.value_or(QString()).trimmed();
    // Both are needed: a reason left from elsewhere does not show on a bill that is not void, and
    // a void without a reason gets no empty box.
    if (lower == QLatin1String("void") && !reason.isEmpty()) {
        auto* r = plain(QStringLiteral("ⓘ Reason: ") + reason, f, "HeaderVoidReason");
        r->setWordWrap(true);
        r->setStyleSheet(theme::css("color:@redAccent;background:rgba(255,82,82,0.08);border-radius:8px;padding:6px;"));
        col->addWidget(r);
    }
    return f;
}

QWidget* BillingDetailScreen::timeline(QWidget* parent) {
    // Void is not among the three stops, so the status is handed over together with its rank.
    return detailkit::timeline(parent, {BillWorkStatus::kInProcess, BillWorkStatus::kWorkdone, BillWorkStatus::kDelivered},
                               BillWorkStatus::rank(state_->_status), state_->_status);
}

QWidget* BillingDetailScreen::itemsCard(QWidget* parent) {
    const BillingDetailScreenState& s = *state_;
    QVBoxLayout* col = nullptr;
    QFrame* f = card(parent, &col);
    f->setObjectName(QStringLiteral("ItemsCard"));
    table_ = new QTableWidget(int(s._items.size()), 6, f);
    table_->setObjectName(QStringLiteral("DetailItems"));
    table_->setHorizontalHeaderLabels({QStringLiteral("S.No"), QStringLiteral("Cloth Name"), QStringLiteral("Job Type"),
                                       QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("Amount")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setFixedHeight(44);
    fillColumns(table_, {60, 140, 120, 70, 90, 100});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    // Without focus the table is passed over by the Tab key, which goes from button to button.
    table_->setFocusPolicy(Qt::NoFocus);
    // 44 is the header's height set above, which leaves 280 for the rows. A longer list scrolls
    // inside the table and does not stretch the card.
    table_->setFixedHeight(280 + 44);
    table_->setStyleSheet(theme::css("QHeaderView::section{background:@primary;color:white;font-weight:bold;border:none;}"));
    // Painting is held back while the cells are filled, so a long bill is drawn once. It has to be
    // switched on again after the loop, or the table would stay unpainted.
    table_->setUpdatesEnabled(false);
    for (int row = 0; row < s._items.size(); ++row) {
        const RawJson& line = s._items.at(row);
        // The six texts follow the order of the header labels, and the loop below relies on there
        // being one for each column. Apart from the row number they are shown as the server wrote
        // them.
        const QString texts[] = {QString::number(row + 1),      line.value(u"cloth_name").text(), line.value(u"work_type").text(),
                                 line.value(u"qty").text(),     line.value(u"rate").text(),       line.value(u"amount").text()};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(Qt::AlignCenter);
            table_->setItem(row, c, item);
        }
    }
    table_->setUpdatesEnabled(true);
    col->addWidget(table_);
    auto strip = [&](const QString& left, const char* leftName, const QString& right, const char* rightName) {
        auto* row = new QHBoxLayout;
        // An empty left text adds no label, which is why the last strip may pass a null name. The
        // stretch then pushes the grand amount to the right edge.
        if (!left.isEmpty()) row->addWidget(plain(left, f, leftName));
        row->addStretch();
        row->addWidget(plain(right, f, rightName));
        col->addLayout(row);
    };
    // `d` is the number of decimals. A value that cannot be read falls back to zero in the same
    // form, "0.00" for the amounts and "0" for the rate.
    auto fixed = [](const QString& v, int d) { return JsonText::fixed(v, d).value_or(d ? QStringLiteral("0.00") : QStringLiteral("0")); };
    strip(QStringLiteral("Total Qty: ") + QString::number(s._totQty) + QStringLiteral(" | Delivered: ") + QString::number(s._delivQty),
          "TotalsQty", QStringLiteral("Bill Amt: ") + fixed(s._billAmt, 2), "TotalsBillAmt");
    strip(QStringLiteral("GST Rate: ") + fixed(s._totGstRate, 0) + QStringLiteral(" %"), "TotalsGstRate",
          QStringLiteral("GST Amt: ") + fixed(s._totGstAmt, 2), "TotalsGstAmt");
    strip(QString(), nullptr, QStringLiteral("Grand Amt: ") + fixed(s._grandAmt, 2), "TotalsGrandAmt");
    return f;
}

QWidget* BillingDetailScreen::controls(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("DetailControls"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto button = [row, h](const QString& glyph, const QString& label, const char* name) {
        // The first letter marks the button; no key is bound to it.
        auto* b = new QPushButton(row);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(label);
        b->setCursor(Qt::PointingHandCursor);
        // The label is a child of the button in a layout of its own, because a QPushButton's text
        // cannot hold rich text and the first letter has to be underlined.
        auto* inner = new QHBoxLayout(b);
        // The button is never smaller than its label (the glyph's fallback font is taller at a
        // larger text scale), nor lower than 40.
        inner->setSizeConstraint(QLayout::SetMinimumSize);
        inner->setContentsMargins(14, 6, 14, 6);
        // 28 for the strut and the margins of 6 above and below make the 40.
        inner->addStrut(40 - 12);
        // "Share" becomes a bold, underlined S followed by "hare".
        auto* text = new QLabel(glyph + QStringLiteral("  <b><u>") + label.left(1) + QStringLiteral("</u></b>") + label.mid(1), b);
        text->setTextFormat(Qt::RichText);  // our own fixed label, never server text
        text->setStyleSheet(QStringLiteral("color:white;"));
        // Without this the label would take the mouse press and the button under it would not be
        // clicked.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(text, 0, Qt::AlignCenter);
        b->setStyleSheet(theme::css("QPushButton{border-radius:20px;border:2px solid transparent;background:"
                                        "qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 @primary,stop:1 @accent);}"
                                        "QPushButton:hover{border-color:@tealFill;}QPushButton:focus{border-color:@navy;}"
                                        "QPushButton:pressed{padding:2px;}"));
        h->addWidget(b, 1);
        return b;
    };
    auto* share = button(QStringLiteral("⇪"), QStringLiteral("Share"), "DetailShare");
    auto* pdf = button(QStringLiteral("⎙"), QStringLiteral("Pdf"), "DetailPdf");
    auto* print = button(QStringLiteral("🖨"), QStringLiteral("Print"), "DetailPrint");
    // A tap shows the button pressed for a moment and then acts.
    auto later = [this](std::function<void()> act) {
        // The timer hangs on the state and not on the button, because a redraw within the 90 ms
        // may delete the button while the action should still run. If the screen closes first, the
        // action is dropped.
        return [this, act] { QTimer::singleShot(90, state_, act); };
    };
    connect(share, &QPushButton::clicked, state_, later([this] { startDetached(state_->shareBill()); }));
    connect(pdf, &QPushButton::clicked, state_, later([this] { startDetached(state_->pdfBillPrint()); }));
    connect(print, &QPushButton::clicked, state_, later([this] { state_->_showPrintOptionsSheet(); }));
    // The row is built hidden until the delay set in `initState` has passed. The `changed()` sent
    // then draws it visible.
    row->setVisible(state_->_showControls);
    return row;
}

QWidget* BillingDetailScreen::statusSection(QWidget* parent) {
    const BillingDetailScreenState& s = *state_;
    const QString lower = s._status.toLower();
    // Nothing follows these two, so a plain chip takes the place of the step buttons and the rest
    // of the method is skipped.
    if (lower == QLatin1String("delivered") || lower == QLatin1String("void")) {
        const QRgb c = BillWorkStatus::color(s._status);
        auto* chip = plain(lower == QLatin1String("void") ? QStringLiteral("VOID") : QStringLiteral("DELIVERED"), parent,
                           "FinalStatusChip");
        chip->setAlignment(Qt::AlignCenter);
        chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:12px;padding:6px 16px;font-weight:bold;")
                                .arg(css(c), tint(c, 0.12)));
        // The stretches on both sides centre the chip at its natural width; added straight to the
        // page's column it would fill the whole line.
        auto* holder = new QWidget(parent);
        auto* h = new QHBoxLayout(holder);
        h->addStretch();
        h->addWidget(chip);
        h->addStretch();
        return holder;
    }
    QVBoxLayout* col = nullptr;
    QFrame* f = card(parent, &col);
    f->setObjectName(QStringLiteral("UpdateStatus"));
    auto* title = plain(QStringLiteral("Update Status"), f);
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    col->addWidget(title);
    auto* chips = new QHBoxLayout;
    struct Step {
        QString step;
        const char* name;
    };
    const Step steps[] = {{BillWorkStatus::kVoid, "StepVoid"},
                          {BillWorkStatus::kWorkdone, "StepWorkdone"},
                          {BillWorkStatus::kDelivered, "StepDelivered"}};
    const int a = BillWorkStatus::rank(s._status);
    for (const Step& st : steps) {
        auto* chip = detailkit::stepChip(f, st.step, st.name, a, BillWorkStatus::rank(st.step), s.stepAllowed(st.step), s._busy);
        chips->addWidget(chip);
        // Void and delivered go through the screen, because one needs dialogs and the other the
        // payment page. Workdone asks nothing and goes straight to the state.
        if (st.step == BillWorkStatus::kVoid)
            connect(chip, &QPushButton::clicked, this, [this] { startDetached(markVoid()); });
        else if (st.step == BillWorkStatus::kWorkdone)
            connect(chip, &QPushButton::clicked, state_, [this] { startDetached(state_->_markWorkdone()); });
        else
            connect(chip, &QPushButton::clicked, this, [this] { startDetached(goToPayment()); });
    }
    chips->addStretch();
    col->addLayout(chips);
    if (s._busy) {
        auto* bar = new QProgressBar(f);
        bar->setObjectName(QStringLiteral("StatusBusy"));
        // A range of 0 to 0 makes Qt draw a moving bar without an end, as the length of the wait
        // is not known.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        col->addWidget(bar);
    }
    return f;
}

QCoro::Task<> BillingDetailScreen::markVoid() {
    QPointer<BillingDetailScreen> self(this);
    if (state_->_busy || !state_->stepAllowed(BillWorkStatus::kVoid)) co_return;
    auto* ask = new detailkit::VoidReasonDialog(this, QStringLiteral("Void Bill"),
                                               QStringLiteral("Please enter a reason for voiding this bill:"));
    // If the screen is destroyed while the dialog is open, the dialog goes with it. The same is
    // done for the other dialogs of this screen.
    connect(this, &QObject::destroyed, ask, &QObject::deleteLater);
    const QVariant reason = co_await showOverlay(ask);
    // Just a string counts as a reason given. With a result of any other type the voiding ends
    // here and nothing is sent.
    if (!self || reason.typeId() != QMetaType::QString) co_return;
    auto* confirm = new detailkit::ConfirmVoidDialog(this);
    connect(this, &QObject::destroyed, confirm, &QObject::deleteLater);
    const QVariant yes = co_await showOverlay(confirm);
    // The type is tested as well as the value, because QVariant would also turn a number or some
    // texts into true.
    if (!self || yes.typeId() != QMetaType::Bool || !yes.toBool()) co_return;
    co_await state_->_sendVoid(reason.toString());
}

QCoro::Task<> BillingDetailScreen::openPendingQtyUpdateDialog() {
    QPointer<BillingDetailScreen> self(this);
    // Tested again at the click because the state may have moved on since the button was drawn.
    // Here the user is told why nothing opens.
    const QString s = state_->_status.trimmed().toLower();
    if (s != QLatin1String("delivered") && s != QLatin1String("26")) {
        showCustomSnackBar(this, QStringLiteral("Update is allowed only when bill is Delivered."), NoticeKind::help);
        co_return;
    }
    if (state_->pendingQty() <= 0) {
        showCustomSnackBar(this, QStringLiteral("No pending quantity to update."), NoticeKind::help);
        co_return;
    }
    detailkit::DeliveredQtyDialog::Setup setup;
    // These lines and `pending` are a picture of the state at opening; a reload behind the dialog
    // does not change them.
    setup.infoLines = {QStringLiteral("Bill: ") + state_->args().billNo,
                       QStringLiteral("Total Qty: ") + QString::number(state_->_totQty),
                       QStringLiteral("Delivered Qty: ") + QString::number(state_->_delivQty)};
    setup.pending = state_->pendingQty();
    // The dialog keeps this function and may call it after the state has gone, in which case it
    // does nothing. It touches nothing of the state once the wait is over.
    setup.submit = [state = QPointer<BillingDetailScreenState>(state_)](qint64 qty) -> QCoro::Task<> {
        if (state) co_await state->_updatePendingDeliveredQty(qty);
    };
    auto* dialog = new detailkit::DeliveredQtyDialog(this, std::move(setup));
    connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
    co_await showOverlay(dialog);
}

QCoro::Task<> BillingDetailScreen::goToPayment() {
    QPointer<BillingDetailScreen> self(this);
    // One payment screen at a time: the chips stay still until the reload.
    if (state_->_busy || !state_->stepAllowed(BillWorkStatus::kDelivered)) co_return;
    Navigator* nav = Navigator::of(this);
    // Tested before `_busy` is set, so the chips are not left blocked when there is no navigator.
    if (!nav) co_return;
    const auto& a = state_->args();
    // Set here directly and not through the state's own methods, so no `changed()` goes out and
    // the screen has to draw itself.
    state_->_busy = true;
    render();
    co_await nav->pushForResult(makeBillPaymentLink(a.userId, a.branchCode, a.loginType, a.billNo, a.billType));
    if (!self) co_return;
    // The payment page's result is not looked at. The bill is read again whether or not it was
    // paid, and its status decides what is shown.
    co_await state_->_fetchBill();
    if (!self) co_return;
    // Cleared after the reload, so no step can be started from the status that was valid before
    // the payment.
    state_->_busy = false;
    render();
}

}  // namespace app
