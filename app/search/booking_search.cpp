/*
 * Runs the booking search tab: a state object turns the filters into form fields, posts them and
 * collects the rows page by page, and a widget draws that state. A filter change is stored in the
 * state, which then calls search(), at once for a click and after a pause for typing. An answer
 * fills items, statusCounts and hasMore and ends in changed(), on which render() redraws the tab.
 * firstPageAsked() makes the widget drop its cards before new rows come, and a generation counter
 * discards answers to older searches. The signals must be connected before start() is called,
 * because it leads into the first search.
 */
#include "search/booking_search.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/work_status_colour.h"
#include "utils/bill_share_files.h"
#include "search/search_kit.h"
#include "shell/detached_task.h"
#include "shell/navigator.h"
#include "shell/platform/platform.h"
#include "shell/routes.h"
#include "shell/safe_net.h"
#include "ui/busy_action.h"
#include "ui/busy_view.h"
#include "ui/client_form.h"
#include "ui/date_picker.h"
#include "ui/remote_image.h"
#include "shell/theme.h"

namespace app {

namespace {

// The pause in typing, in milliseconds, before a search. Like the two values below it is shared by
// the whole process, so a test that changes it affects later screens too.
int gDebounceMs = 500;
// Zero means no override: limit() then returns the usual limit of the request, 20 s for a page and
// 30 s for the export.
std::chrono::milliseconds gLimit{0};
// Empty unless a test sets it. Only the name of the export file reads it; the quick ranges and the
// date picker take the system date.
std::function<QDateTime()> gNow;

std::chrono::milliseconds limit(std::chrono::milliseconds usual) { return gLimit.count() > 0 ? gLimit : usual; }

// Built once, on the first call, and handed out by reference. _fetch() and
// _sanitizeServerMessage() share it, so network failures and server messages are worded from the
// same lists.
const FailureProfile& bookingProfile() {
    static const FailureProfile p{
        {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral(".php"), QStringLiteral("exception"),
         QStringLiteral("socketexception"), QStringLiteral("failed host lookup"), QStringLiteral("clientexception"),
         QStringLiteral("os error")},
        QStringLiteral("Unable to load bookings right now."),
        QStringLiteral("Unable to load bookings right now. Please try again."),
        {QStringLiteral("failed host lookup"), QStringLiteral("no address associated with hostname"),
         QStringLiteral("network is unreachable"), QStringLiteral("socketexception"),
         QStringLiteral("connection failed"), QStringLiteral("connection refused")},
        SafeNet::kNetworkText,
        SafeNet::kTooLargeText,
    };
    return p;
}

// An unset date becomes an empty text, so its field is still sent, but blank.
QString day(const std::optional<QDate>& d) { return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

}  // namespace

void BookingWiseScreenState::setDebounceMsForTesting(int ms) { gDebounceMs = ms; }
void BookingWiseScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimit = l; }
void BookingWiseScreenState::setNowForTesting(std::function<QDateTime()> now) { gNow = std::move(now); }

// The order matters: the constructor makes one chip per entry and render() finds the status of a
// chip by its index. The texts matter too, because they are sent as they stand in the status field
// and countOf() compares them exactly, case included, with the keys of status_counts.
const QStringList& BookingWiseScreenState::statuses() {
    static const QStringList s{QStringLiteral("Pending"),    QStringLiteral("Approved"), QStringLiteral("Rejected"),
                               QStringLiteral("Picked"),     QStringLiteral("In Process"), QStringLiteral("Workdone"),
                               QStringLiteral("Delivered"),  QStringLiteral("Void")};
    return s;
}

// The timer is a child of this object and goes with it, so it cannot fire into a deleted state.
// Single shot, because a repeating timer would go on searching after one pause.
BookingWiseScreenState::BookingWiseScreenState(UserContext ctx, QObject* parent)
    : QObject(parent), ctx_(std::move(ctx)), debounce_(new QTimer(this)) {
    debounce_->setSingleShot(true);
    connect(debounce_, &QTimer::timeout, this, [this] { search(); });
}

// The flag makes the 30 days a default for the first call only. A second call selects all the
// statuses again but keeps the dates and starts no search.
void BookingWiseScreenState::start() {
    chosen = statuses();
    if (!initialRangeApplied_) {
        initialRangeApplied_ = true;
        _applyQuickRange(30);
    }
}

// No choice and a full choice both give an empty value. Otherwise the names are joined in the
// order they are held, which is not always that of statuses(): with only Approved chosen, adding
// Pending gives "Approved,Pending".
QString BookingWiseScreenState::_statusFilterValue() const {
    if (chosen.isEmpty() || _isAllStatusesSelected()) return QString();
    return chosen.join(QLatin1Char(','));
}

// Reads the filters and the page as they are at the call. _fetch() calls it before it waits, so a
// filter changed meanwhile does not alter the request on its way, and page must be set beforehand.
FormFields BookingWiseScreenState::searchFields() const {
    return {{QStringLiteral("branch_code"), ctx_.branchCode},
            {QStringLiteral("q"), query.trimmed()},
            {QStringLiteral("status"), _statusFilterValue()},
            {QStringLiteral("date_field"), dateField},
            {QStringLiteral("start_date"), day(startDate)},
            {QStringLiteral("end_date"), day(endDate)},
            {QStringLiteral("sort_by"), sortBy},
            {QStringLiteral("sort_dir"), sortDir},
            {QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("per_page"), QString::number(kPageSize)},
            {QStringLiteral("billing_required"), billing},
            {QStringLiteral("service_type"), serviceType}};
}

// The same filters as searchFields(), with a row limit in place of the page and its size, so the
// export does not depend on how far the list was scrolled. A filter added to one of the two must
// be added to the other, or the file and the list will disagree.
FormFields BookingWiseScreenState::exportFields() const {
    return {{QStringLiteral("branch_code"), ctx_.branchCode},
            {QStringLiteral("q"), query.trimmed()},
            {QStringLiteral("status"), _statusFilterValue()},
            {QStringLiteral("date_field"), dateField},
            {QStringLiteral("start_date"), day(startDate)},
            {QStringLiteral("end_date"), day(endDate)},
            {QStringLiteral("sort_by"), sortBy},
            {QStringLiteral("sort_dir"), sortDir},
            {QStringLiteral("max_rows"), QStringLiteral("5000")},
            {QStringLiteral("billing_required"), billing},
            {QStringLiteral("service_type"), serviceType}};
}

// A status the server did not name counts as 0, which render() shows as a chip without a number.
int BookingWiseScreenState::countOf(const QString& status) const {
    for (const auto& [name, n] : statusCounts)
        if (name == status) return n;
    return 0;
}

// Adds up the counts the server sent, not the rows loaded so far, and includes names that are not
// in statuses(). Counts of 12 and 3 give 15 even when only a few rows are on screen.
int BookingWiseScreenState::countOfAll() const {
    int sum = 0;
    for (const auto& c : statusCounts) sum += c.second;
    return sum;
}

// The text is stored at once and only the search waits, so a filter clicked during the pause
// already sends the new text.
void BookingWiseScreenState::_onQueryChanged(const QString& text) {
    query = text;
    debounce_->start(gDebounceMs);  // a restart: one search after the pause
}

void BookingWiseScreenState::_applyQuickRange(int days) {
    const QDate today = QDate::currentDate();
    endDate = today;
    // Both ends belong to the range, hence days - 1: 7 days that end on the 20th start on the
    // 14th, and 1 day gives today for both ends.
    startDate = today.addDays(-(days - 1));
    search();
}

void BookingWiseScreenState::_selectAllStatusesAndSearch() {
    chosen = statuses();
    search();
}

void BookingWiseScreenState::_toggleStatus(const QString& status, bool selected) {
    // The test for a name already held keeps duplicates out, which would otherwise appear twice in
    // the joined status value.
    if (selected && !chosen.contains(status)) chosen.append(status);
    if (!selected) chosen.removeAll(status);
    // Taking away the last status selects them all again. With only Picked chosen, a tap on Picked
    // empties the list and this line refills it with all eight.
    if (chosen.isEmpty()) chosen = statuses();
    search();
}

// A tap on the active value clears it: with billing at "Yes", a tap on "Yes" leaves it empty and a
// tap on "No" changes it to "No".
void BookingWiseScreenState::_onBillingChipTap(const QString& value) {
    billing = billing == value ? QString() : value;
    search();
}

void BookingWiseScreenState::_onServiceTypeChipTap(const QString& value) {
    serviceType = serviceType == value ? QString() : value;
    search();
}

// Sets without toggling, so the chip for all values can pass an empty text again and again with
// the same result.
void BookingWiseScreenState::setBilling(const QString& value) {
    billing = value;
    search();
}
void BookingWiseScreenState::setServiceType(const QString& value) {
    serviceType = value;
    search();
}
// This setter, setSortBy() and setSortDir() are passed to combo() in the screen's constructor as
// member pointers, so the three must keep the same signature.
void BookingWiseScreenState::setDateField(const QString& value) {
    dateField = value;
    search();
}
void BookingWiseScreenState::setSortBy(const QString& value) {
    sortBy = value;
    search();
}
void BookingWiseScreenState::setSortDir(const QString& value) {
    sortDir = value;
    search();
}

// Keeps the start no later than the end when both are set, by moving the other end: a start on the
// 20th with an end on the 10th moves the end to the 20th. An unset end stays unset.
void BookingWiseScreenState::_pickStart(const QDate& d) {
    startDate = d;
    if (endDate && d > *endDate) endDate = d;
    search();
}

// The mirror of _pickStart(): an end before the start pulls the start back to the same day.
void BookingWiseScreenState::_pickEnd(const QDate& d) {
    endDate = d;
    if (startDate && d < *startDate) startDate = d;
    search();
}

void BookingWiseScreenState::_clearDates() {
    startDate.reset();
    endDate.reset();
    search();
}

// The guards allow one page request at a time and none during a new search. The page is raised
// before _fetch(false), because searchFields() reads it there.
void BookingWiseScreenState::_loadMore() {
    if (!hasMore || loadingMore || loading) return;
    ++page;
    startDetached(_fetch(false));
}

// Loads the first page when reset is true and the page set by _loadMore() otherwise. Only a reset
// raises the generation; a later page takes the current one. If page 2 is asked for at generation
// 4 and a refresh makes it 5, the answer for page 2 finds 4 and 5 unequal and returns without
// touching the rows.
QCoro::Task<> BookingWiseScreenState::_fetch(bool reset) {
    // The state can be deleted while this coroutine waits. The pointer then turns null, and it has
    // to be tested before any member is used again.
    QPointer<BookingWiseScreenState> self(this);
    error.clear();
    if (reset) {
        // A new first page: every answer still on its way is stale now.
        ++generation_;
        loading = true;
        // A page request overtaken by this reset returns early and never lowers its own flag, so
        // it is lowered here. Without this, _loadMore() would stay blocked.
        loadingMore = false;
        page = 1;
        hasMore = true;
        items.clear();
        // Comes after items is emptied and before changed(), so the widget has already dropped its
        // cards when render() looks at the new state.
        emit firstPageAsked();
    } else {
        loadingMore = true;
    }
    const int generation = generation_;
    emit changed();
    const FormFields fields = searchFields();
    // A page is asked for, but a server that sends every booking at once is read whole too.
    const ApiResult r =
        co_await ApiClient::instance().postRead(kSearchPath, fields, limit(20s), ApiClient::kListMaxAnswer);
    // The pointer is tested first, since generation_ cannot be read from a deleted object. A stale
    // answer leaves the loading flags alone, because by now they belong to the newer search.
    if (!self || generation != generation_) co_return;

    // The text always goes to the error panel; a kind adds a notice with the same text. The
    // answers that are no JSON object or report no success pass no kind and show in the panel
    // only.
    const auto fail = [&](const QString& text, std::optional<NoticeKind> kind) {
        error = text;
        if (kind) emit noticed(text, *kind);
    };
    // The checks go from the outside in: no answer, HTTP status, JSON shape, the status flag in
    // the body, then the content. Each relies on the ones before it, so their order must stay.
    if (r.failure == ApiFailure::Timeout) {
        fail(SafeNet::kTimeoutText, NoticeKind::warning);
    } else if (!r.answered()) {
        fail(SafeNet::friendlyNetworkMessage(r, bookingProfile()), NoticeKind::warning);
    } else if (r.status != 200) {
        fail(SafeNet::kOtherText, NoticeKind::failure);
    } else if (const auto json = RawJson::parse(r.body); !json || !json->isObject()) {
        // The json declared in the condition above stays in scope for the branches that follow,
        // which may treat it as an object.
        fail(SafeNet::kInvalidAnswerText, std::nullopt);
    } else if (!success::kTrueOrSuccessAnyCase(json->value(u"status"))) {
        fail(_sanitizeServerMessage(json->value(u"message").text()), std::nullopt);
    } else {
        const std::optional<QList<RawJson>> found = json->value(u"items").objectList();
        const RawJson counts = json->value(u"status_counts");
        // Both parts are checked before either is stored, so a refused answer adds no rows and
        // leaves the earlier counts in place.
        if (!found || !(counts.isNone() || counts.isObject())) {
            fail(SafeNet::kOtherText, NoticeKind::failure);
        } else {
            statusCounts.clear();
            for (const auto& m : counts.members()) {
                bool ok = false;
                const int n = m.value.text().trimmed().toInt(&ok);
                // A count that is not a whole number is kept as 0 under its name, and the rest of
                // the answer is still used.
                statusCounts.append({m.key, ok ? n : 0});
            }
            // Appended, because later pages pass through here too; for a first page the reset has
            // already emptied the list.
            items.append(*found);
            hasMore = json->value(u"has_more").isTrue();
        }
    }
    // Each call lowers only the flag it raised itself.
    if (reset) loading = false;
    else loadingMore = false;
    emit changed();
}

// Posts the filters, writes the answer to a file and hands that file to the share sheet. The flag
// is tested and raised before the first wait, so a second click during an export returns at once.
// It is lowered in one place at the end, which every outcome must reach while the state still
// exists.
QCoro::Task<> BookingWiseScreenState::_exportCsv() {
    QPointer<BookingWiseScreenState> self(this);
    if (exporting) co_return;
    exporting = true;
    emit changed();
    const FormFields fields = exportFields();
    const ApiResult r =
        co_await ApiClient::instance().postRead(kExportPath, fields, limit(30s), ApiClient::kDocumentMaxAnswer);
    // Stays empty when the request, the folder or the writing fails, and control then goes to the
    // failure notices below.
    std::optional<QString> written;
    if (r.answered() && r.status == 200) {
        // The body as received, whole, in this user's private temporary folder.
        const QDateTime now = gNow ? gNow() : QDateTime::currentDateTime();
        const auto folder = BillShareFiles::privateFolder();
        const QString path = folder ? *folder + QStringLiteral("/bookings_export_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                          QStringLiteral(".csv")
                                    : QString();
        if (folder && BillShareFiles::writeWhole(path, r.body)) written = path;
    }
    // A tab closed meanwhile keeps the file and shows nothing.
    if (!self) co_return;
    const QString failed = QStringLiteral("Export failed. Please try again.");
    if (written) {
        const QStringList files{*written};
        const auto shared = co_await ShareSheet::shareFiles(files, QStringLiteral("Bookings export"));
        // The tab can also be closed while the share sheet is being waited for, so the pointer is
        // tested again after this second wait.
        if (!self) co_return;
        if (!shared) {
            qDebug().noquote() << "Share sheet failed:" << shared.error().left(200);
            emit noticed(failed, NoticeKind::failure);
        }
    } else if (r.failure == ApiFailure::Timeout) {
        emit noticed(SafeNet::kTimeoutText, NoticeKind::warning);
    } else if (SafeNet::isNetworkIssue(r)) {
        // isNetworkIssue() is asked before the plain network failure, so the failures it
        // recognises get the connection text and the remaining ones the more general text.
        emit noticed(QStringLiteral("No internet connection. Please try again."), NoticeKind::warning);
    } else if (r.failure == ApiFailure::Network) {
        emit noticed(SafeNet::kUnreachableText, NoticeKind::failure);
    } else {
        emit noticed(failed, NoticeKind::failure);
    }
    exporting = false;
    emit changed();
}

QString BookingWiseScreenState::_sanitizeServerMessage(const QString& message) {
    return SafeNet::sanitizeServerMessage(message, bookingProfile());
}

// Reduces different spellings to one key by trimming, lower-casing and removing spaces,
// underscores and hyphens: "Dry-Cleaning" becomes "drycleaning" and then "dryclean", as does "DRY
// CLEAN". Unknown and empty texts give "Other".
QString BookingWiseScreenState::_normalizeType(const QString& type) {
    static const QRegularExpression runs(QStringLiteral("[\\s_\\-]+"));
    const QString t = type.trimmed().toLower().remove(runs);
    if (t == QLatin1String("washing")) return t;
    if (t == QLatin1String("dryclean") || t == QLatin1String("drycleaning")) return QStringLiteral("dryclean");
    if (t == QLatin1String("press")) return t;
    return QStringLiteral("Other");
}

// Only the three known keys get a label of their own. The colour and the icon are looked up by
// this label, so the labels must match the names that searchkit::kindLook() knows.
QString BookingWiseScreenState::_displayType(const QString& type) {
    const QString t = _normalizeType(type);
    if (t == QLatin1String("washing")) return QStringLiteral("Washing");
    if (t == QLatin1String("dryclean")) return QStringLiteral("Dry Clean");
    if (t == QLatin1String("press")) return QStringLiteral("Press");
    return QStringLiteral("Other");
}

QColor BookingWiseScreenState::_typeColor(const QString& type) { return searchkit::kindLook(_displayType(type)).colour; }
QString BookingWiseScreenState::_serviceIcon(const QString& type) { return searchkit::kindLook(_displayType(type)).glyph; }

// Lower-cased first, so "Pending" and "PENDING" get the same colour.
QColor BookingWiseScreenState::statusColour(const QString& status) {
    return workStatusColour(status.toLower());
}

QString BookingWiseScreenState::_formatDate(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("N/A");
    return searchkit::isoDayOrAsIs(text);
}

// "18:05:00" becomes "06:05 PM". A text in another form, such as "18:05" without seconds, is
// returned as it came.
QString BookingWiseScreenState::_formatTime(const QString& text) {
    if (text.isEmpty()) return QString();
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("hh:mm AP")) : text;
}

// ===========================================================================
// The screen
// ===========================================================================

namespace {

// A click flips the check mark of a checkable button by itself; lookChip() sets it again from the
// filters at each redraw, so the state decides what is shown.
QPushButton* chip(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A selected chip is filled with its colour and has white text; the others have a 12 % tint and
// coloured text. The tint is written as HexArgb, because the plain name() drops the alpha and
// would give the full colour. Border and padding are the same in both looks.
void lookChip(QPushButton* b, const QColor& colour, bool selected) {
    QColor fill = colour;
    fill.setAlphaF(0.12);
    b->setChecked(selected);
    b->setStyleSheet(
        selected ? QStringLiteral("QPushButton{background:%1;color:white;border:1px solid %1;border-radius:14px;padding:4px 10px}")
                       .arg(colour.name())
                 : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;border-radius:14px;padding:4px 10px}")
                       .arg(fill.name(QColor::HexArgb), colour.name()));
}

// "In Process" becomes "InProcess", so the object name of its chip is StatusChip_InProcess.
QString compact(const QString& name) { return QString(name).remove(QLatin1Char(' ')); }

// A row of chips and controls that scrolls sideways when the window is narrower
// than the row, and keeps the control the keyboard focus moves to in view.
struct SidewaysRow {
    // A short-lived helper on the caller's stack. The widgets and the layout belong to their Qt
    // parents and outlive it. Controls are added to row with content as their parent, and finish()
    // is called once after the last of them.
    SidewaysRow(QVBoxLayout* column, QWidget* screen)
        : area(new QScrollArea(screen)), content(new QWidget(screen)), row(new QHBoxLayout(content)) {
        area->setObjectName(QStringLiteral("BookingFilterRow"));
        area->setFrameShape(QFrame::NoFrame);
        // The area itself takes no focus, so the Tab key goes straight to the controls inside it.
        area->setFocusPolicy(Qt::NoFocus);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content->setObjectName(QStringLiteral("BookingFilterRowContent"));
        row->setContentsMargins(0, 2, 0, 2);
        column->addWidget(area);
    }
    QScrollArea* finish() {
        // The stretch has to come after the last control, where it takes the spare width and keeps
        // the controls to the left.
        row->addStretch();
        area->setWidget(content);
        // Needs the content to be set already, because fitHeight() reads it back through the area.
        fitHeight(area);
        return area;
    }
    // As tall as its chips (their looks change with the filters) and the sideways bar.
    static void fitHeight(QScrollArea* area) {
        // The height of the bar is counted even while it is hidden, so the chips are not covered
        // when it appears: content of 34 and a bar of 14 give 48.
        const int h = area->widget()->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height();
        // A fixed height sets the minimum and the maximum alike, so the maximum tells what was set
        // last. render() comes here on every change, and the test avoids a new layout when nothing
        // moved.
        if (area->maximumHeight() != h) area->setFixedHeight(h);
    }
    QScrollArea* area;
    QWidget* content;
    QHBoxLayout* row;
};

// Turns one row of the answer into a card. The status sets the colour of the card and of its chip,
// while the service type sets the colour of the title.
searchkit::BillCard bookingCard(const RawJson& b) {
    using S = BookingWiseScreenState;
    const QString status = b.value(u"status").text();
    const QString type = b.value(u"service_type").text();
    const QColor colour = S::statusColour(status);
    searchkit::BillCard c{QStringLiteral("Booking #") + b.value(u"booking_no").text(),
                          colour,
                          QStringLiteral("👤"),
                          {{status, colour}},
                          {}};
    c.trailingChip = true;
    c.titleColour = S::_typeColor(type);
    if (!type.isEmpty()) c.lines << S::_serviceIcon(type) + QStringLiteral(" Type: ") + S::_displayType(type);
    const QString name = b.value(u"c_name").text(), mobile = b.value(u"c_mobileno1").text(),
                  city = b.value(u"c_city").text();
    // The line appears when there is a name or a mobile number, with a dash for the one that is
    // blank. No name, the number 123 and a city X give "- • 123 • X"; a city alone gives no line.
    if (!name.isEmpty() || !mobile.isEmpty())
        c.lines << (name.isEmpty() ? QStringLiteral("-") : name) + QStringLiteral(" • ") +
                       (mobile.isEmpty() ? QStringLiteral("-") : mobile) +
                       (city.isEmpty() ? QString() : QStringLiteral(" • ") + city);
    const QString date = b.value(u"pickup_date").text();
    // A blank date is caught here, because _formatDate() would turn it into "N/A" and the card
    // shows a dash.
    c.lines << QStringLiteral("Pickup: ") + (date.trimmed().isEmpty() ? QStringLiteral("-") : S::_formatDate(date)) +
                   QStringLiteral(" • ") + S::_formatTime(b.value(u"pickup_time").text()) + QStringLiteral(" • Qty: ") +
                   QString::number(searchkit::quantity(b.value(u"total_qty").text()));
    return c;
}

}  // namespace

BookingWiseScreen::BookingWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : QWidget(parent),
      state_(new BookingWiseScreenState({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                                        this)) {
    setObjectName(QStringLiteral("BookingWiseScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 8, 12, 8);
    lay->setSpacing(6);

    searchBox_ = new QLineEdit(this);
    searchBox_->setObjectName(QStringLiteral("BookingSearchBox"));
    searchBox_->setPlaceholderText(QStringLiteral("Search by Booking No, Client Name, Mobile"));
    searchBox_->setAccessibleName(QStringLiteral("Search by Booking No, Client Name, Mobile"));
    searchBox_->setClearButtonEnabled(true);
    // textEdited, unlike textChanged, is not emitted when code sets the text, so filling the box
    // from code would not start a search.
    connect(searchBox_, &QLineEdit::textEdited, this, [this] { state_->_onQueryChanged(searchBox_->text()); });
    lay->addWidget(searchBox_);

    SidewaysRow statusRow(lay, this);
    allChip_ = chip(QString(), QStringLiteral("StatusChip_All"), statusRow.content);
    connect(allChip_, &QPushButton::clicked, this, [this] { state_->_selectAllStatusesAndSearch(); });
    statusRow.row->addWidget(allChip_);
    for (const QString& status : BookingWiseScreenState::statuses()) {
        auto* b = chip(status, QStringLiteral("StatusChip_") + compact(status), statusRow.content);
        // Asks the state whether the status is chosen, not the button, whose check mark the click
        // has already flipped.
        connect(b, &QPushButton::clicked, this, [this, status] { state_->_toggleStatus(status, !state_->chosen.contains(status)); });
        statusChips_ << b;
        statusRow.row->addWidget(b);
    }
    filterRows_ << statusRow.finish();

    SidewaysRow filterRow(lay, this);
    // render() addresses these chips as 0, 1 and 2, so their order is fixed. The empty value marks
    // the chip for all bookings, which sets the filter where the others toggle it.
    const struct {
        const char* label;
        const char* name;
        const char* value;
    } billingChips[] = {{"All (Bill + No Bill)", "BillingChip_All", ""}, {"Bill", "BillingChip_Yes", "Yes"}, {"No Bill", "BillingChip_No", "No"}};
    for (const auto& c : billingChips) {
        auto* b = chip(QString::fromUtf8(c.label), QString::fromLatin1(c.name), filterRow.content);
        const QString value = QString::fromLatin1(c.value);
        connect(b, &QPushButton::clicked, this, [this, value] {
            if (value.isEmpty()) state_->setBilling(QString());
            else state_->_onBillingChipTap(value);
        });
        billingChips_ << b;
        filterRow.row->addWidget(b);
    }
    filterRow.row->addSpacing(12);
    // Must be the first of the service chips: render() takes index 0 for all types and finds the
    // kind of chip i at i - 1 in billKinds().
    auto* allTypes = chip(QStringLiteral("▦ All Type"), QStringLiteral("ServiceChip_All"), filterRow.content);
    connect(allTypes, &QPushButton::clicked, this, [this] { state_->setServiceType(QString()); });
    serviceChips_ << allTypes;
    filterRow.row->addWidget(allTypes);
    for (const QString& kind : searchkit::billKinds()) {
        auto* b = chip(searchkit::kindLook(kind).glyph + QLatin1Char(' ') + kind,
                       QStringLiteral("ServiceChip_") + compact(kind), filterRow.content);
        connect(b, &QPushButton::clicked, this, [this, kind] { state_->_onServiceTypeChipTap(kind); });
        serviceChips_ << b;
        filterRow.row->addWidget(b);
    }
    filterRows_ << filterRow.finish();

    SidewaysRow actionRow(lay, this);
    QHBoxLayout* actions = actionRow.row;
    QWidget* actionParent = actionRow.content;
    const struct {
        const char* label;
        const char* name;
        // The number of days counts today; 0 marks the button that clears the dates.
        int days;
    } ranges[] = {{"Today", "RangeToday", 1}, {"Last 7 Days", "RangeLast7", 7}, {"Last 30 Days", "RangeLast30", 30}, {"Clear", "RangeClear", 0}};
    for (const auto& r : ranges) {
        auto* b = new QPushButton(QString::fromUtf8(r.label), actionParent);
        b->setObjectName(QString::fromLatin1(r.name));
        const int days = r.days;
        connect(b, &QPushButton::clicked, this, [this, days] {
            if (days) state_->_applyQuickRange(days);
            else state_->_clearDates();
        });
        actions->addWidget(b);
    }
    auto combo = [this, actions, actionParent](const QString& name, const QList<QPair<QString, QString>>& options,
                                               void (BookingWiseScreenState::*set)(const QString&)) {
        auto* c = new QComboBox(actionParent);
        c->setObjectName(name);
        c->setAccessibleName(name);
        for (const auto& [label, value] : options) c->addItem(label, value);
        // activated is emitted for a choice by the user, not for the setCurrentIndex() calls in
        // render(). With currentIndexChanged, a redraw could call the setter and start another
        // search.
        connect(c, &QComboBox::activated, this, [this, c, set](int i) { (state_->*set)(c->itemData(i).toString()); });
        actions->addWidget(c);
        return c;
    };
    dateField_ = combo(QStringLiteral("Date field"),
                       {{QStringLiteral("Created date"), QStringLiteral("created_at")}, {QStringLiteral("Pickup date"), QStringLiteral("pickup_date")}},
                       &BookingWiseScreenState::setDateField);
    // Created without a text: render() writes the date or the word "Start" on it, and the end
    // button is handled likewise.
    startButton_ = new QPushButton(actionParent);
    startButton_->setObjectName(QStringLiteral("StartDate"));
    connect(startButton_, &QPushButton::clicked, this, [this] { startDetached(pickDay(true)); });
    actions->addWidget(startButton_);
    endButton_ = new QPushButton(actionParent);
    endButton_->setObjectName(QStringLiteral("EndDate"));
    connect(endButton_, &QPushButton::clicked, this, [this] { startDetached(pickDay(false)); });
    actions->addWidget(endButton_);
    sortBy_ = combo(QStringLiteral("Sort by"),
                    {{QStringLiteral("Latest"), QStringLiteral("created_at")},
                     {QStringLiteral("Pickup date"), QStringLiteral("pickup_date")},
                     {QStringLiteral("Status"), QStringLiteral("status")}},
                    &BookingWiseScreenState::setSortBy);
    sortDir_ = combo(QStringLiteral("Direction"), {{QStringLiteral("DESC"), QStringLiteral("desc")}, {QStringLiteral("ASC"), QStringLiteral("asc")}},
                     &BookingWiseScreenState::setSortDir);
    // An arrow the text font draws whole (the symbol fonts draw ⭳ as a hairline).
    export_ = new QPushButton(QStringLiteral("⬇ Export CSV"), actionParent);
    export_->setObjectName(QStringLiteral("ExportCsv"));
    connect(export_, &QPushButton::clicked, this, [this] { startDetached(state_->_exportCsv()); });
    actions->addWidget(export_);
    auto* refresh = new QPushButton(QStringLiteral("⟳ Refresh"), actionParent);
    refresh->setObjectName(QStringLiteral("RefreshButton"));
    connect(refresh, &QPushButton::clicked, this, [this] { startDetached(state_->_fetch(true)); });
    actions->addWidget(refresh);
    filterRows_ << actionRow.finish();

    // Holds four pages, of which one shows at a time: the error, the busy view, the text for no
    // results and the cards. render() picks the page.
    list_ = new QStackedWidget(this);
    errorPanel_ = clientform::errorPanel(list_, &errorText_, [this] { startDetached(state_->_fetch(true)); });
    list_->addWidget(errorPanel_);
    busy_ = busyView(list_, 160, QStringLiteral("BookingsBusy"));
    list_->addWidget(busy_);
    auto* none = new QLabel(QStringLiteral("No results"), list_);
    none->setObjectName(QStringLiteral("NoResults"));
    none->setAlignment(Qt::AlignCenter);
    empty_ = none;
    list_->addWidget(empty_);
    cards_ = new searchkit::BillCardList(list_);
    cards_->setObjectName(QStringLiteral("BookingCards"));
    list_->addWidget(cards_);
    lay->addWidget(list_, 1);
    more_ = new QLabel(QStringLiteral("Loading more…"), this);
    more_->setObjectName(QStringLiteral("LoadingMore"));
    more_->setAlignment(Qt::AlignCenter);
    lay->addWidget(more_);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits F5 to the time when the focus is in this screen or one of its children, so it does
    // not refresh from elsewhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { startDetached(state_->_fetch(true)); });
    connect(state_, &BookingWiseScreenState::changed, this, &BookingWiseScreen::render);
    connect(state_, &BookingWiseScreenState::noticed, this, [this](const QString& text, NoticeKind kind) { showCustomSnackBar(this, text, kind); });
    connect(state_, &BookingWiseScreenState::firstPageAsked, this, [this] {
        // A new search: its rows start a new list at the top.
        cards_->setCards({});
        // Cleared together with the cards, because the size of photos_ is taken as the number of
        // cards drawn.
        photos_.clear();
        cards_->scrollToTop();
    });
    connect(cards_, &searchkit::BillCardList::opened, this, [this](int row) { startDetached(openCard(row)); });
    connect(cards_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    // Comes last: it leads into the first search, whose signals need the connections above, and
    // render() uses every widget built here.
    state_->start();
}

// Called at each move of the scroll bar, so the loading flags are needed to keep further moves
// from asking again. With a maximum of 1000 the next page is asked for from 751 on, not at 750.
void BookingWiseScreen::maybeLoadMore() {
    const QScrollBar* bar = cards_->verticalScrollBar();
    const auto* s = state_;
    // Past three quarters of a list that scrolls at all.
    if (bar->maximum() > 0 && bar->value() > 0.75 * bar->maximum() && !s->loading && !s->loadingMore && s->hasMore)
        state_->_loadMore();
}

// Redraws the tab from the state and writes nothing back to it, so it may run at any time. photos_
// holds one entry per card drawn, blank ones included, and comparing its size with items tells
// which rows are new.
void BookingWiseScreen::render() {
    const auto* s = state_;
    allChip_->setText(QStringLiteral("All (") + QString::number(s->countOfAll()) + QLatin1Char(')'));
    lookChip(allChip_, theme::kPrimary, s->_isAllStatusesSelected());
    for (int i = 0; i < statusChips_.size(); ++i) {
        const QString status = BookingWiseScreenState::statuses().at(i);
        const int n = s->countOf(status);
        statusChips_[i]->setText(n >= 1 ? status + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') : status);
        lookChip(statusChips_[i], BookingWiseScreenState::statusColour(status), s->chosen.contains(status));
    }
    // Without a billing filter all three chips are lit, since both sorts are in the list; "Yes"
    // lights only the second and "No" only the third. The service chips follow the same rule.
    lookChip(billingChips_[0], theme::kPrimary, s->billing.isEmpty());
    lookChip(billingChips_[1], theme::kSuccess, s->billing.isEmpty() || s->billing == QLatin1String("Yes"));
    lookChip(billingChips_[2], theme::kRed, s->billing.isEmpty() || s->billing == QLatin1String("No"));
    lookChip(serviceChips_[0], theme::kPrimary, s->serviceType.isEmpty());
    for (int i = 1; i < serviceChips_.size(); ++i) {
        const QString kind = searchkit::billKinds().at(i - 1);
        lookChip(serviceChips_[i], searchkit::kindLook(kind).colour, s->serviceType.isEmpty() || s->serviceType == kind);
    }
    startButton_->setText(s->startDate ? s->startDate->toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("Start"));
    endButton_->setText(s->endDate ? s->endDate->toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("End"));
    // findData() gives -1 for a value the box does not hold, and max() turns that into the first
    // entry.
    dateField_->setCurrentIndex(std::max(0, dateField_->findData(s->dateField)));
    sortBy_->setCurrentIndex(std::max(0, sortBy_->findData(s->sortBy)));
    sortDir_->setCurrentIndex(std::max(0, sortDir_->findData(s->sortDir)));
    export_->setText(s->exporting ? QStringLiteral("⏳ Export CSV") : QStringLiteral("⬇ Export CSV"));
    BusyAction::show(export_, s->exporting, true, QString());
    more_->setVisible(s->loadingMore);
    // Has to follow the chip texts and styles above, which can change the height a row needs.
    for (QScrollArea* row : filterRows_) SidewaysRow::fitHeight(row);

    // An error takes precedence over rows already loaded. The rows and their cards stay as they
    // are behind the panel.
    if (!s->error.trimmed().isEmpty()) {
        errorText_->setText(s->error);
        list_->setCurrentWidget(errorPanel_);
        return;
    }
    if (s->items.isEmpty()) {
        if (!photos_.isEmpty()) cards_->setCards({});
        photos_.clear();
        // An empty list during a first load does not yet mean that nothing was found, so the busy
        // view shows until the answer is in.
        list_->setCurrentWidget(s->loading ? busy_ : empty_);
        return;
    }
    // Fewer rows than cards means that the list was replaced. Appending alone would leave the old
    // cards in place, so drawing starts again at row 0.
    if (s->items.size() < photos_.size()) {
        cards_->setCards({});
        photos_.clear();
    }
    // Only the rows that arrived since the last drawing become cards; the cards of
    // earlier pages, the current card and the scroll stay as they are.
    QList<searchkit::BillCard> more;
    more.reserve(s->items.size() - photos_.size());
    QStringList fetch;
    // With 50 cards drawn and 100 items, this makes cards for rows 50 to 99.
    for (qsizetype row = photos_.size(); row < s->items.size(); ++row) {
        const RawJson& b = s->items.at(row);
        searchkit::BillCard c = bookingCard(b);
        const QString photo = b.value(u"c_photo_url").text().trimmed();
        // Added for each row, even when blank, so that an index into photos_ is also the row of
        // the card. fetchAvatar() relies on this.
        photos_ << photo;
        if (!photo.isEmpty()) {
            // A picture at hand goes straight onto the card. An address asked for before, whether
            // still on its way or refused, is left alone, and a new one is queued once even if
            // several new rows share it.
            if (avatars_.contains(photo)) c.picture = avatars_.value(photo);
            else if (!asked_.contains(photo) && !fetch.contains(photo))
                fetch << photo;
        }
        more << std::move(c);
    }
    cards_->appendCards(more);
    list_->setCurrentWidget(cards_);
    // After the cards exist: a picture at hand already lands on them at once.
    for (const QString& address : fetch) startDetached(fetchAvatar(address));
}

// The address is taken by value, so the coroutine has its own copy: the list in render() that it
// comes from is gone before the picture arrives.
QCoro::Task<> BookingWiseScreen::fetchAvatar(QString address) {
    QPointer<BookingWiseScreen> self(this);
    if (asked_.contains(address)) co_return;
    // Marked before the wait, so a second call for the same address returns at once. Nothing here
    // takes an address out again, so a picture that failed is not asked for a second time by this
    // screen.
    asked_.insert(address);
    // Only the allowed origins, capped in size and time; a refused picture keeps the person icon.
    const auto image = co_await RemoteImage::fetch(address, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::ForTheRun);
    if (!self || !image) co_return;
    // Expanding fills at least 72 by 72 and crops nothing: 300 by 200 becomes 108 by 72.
    const QImage picture = image->scaled(72, 72, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    avatars_.insert(address, picture);
    // The rows are looked up after the wait, because the list may have changed meanwhile. The
    // picture goes to each row that has the address now, or to none.
    for (qsizetype row = 0; row < photos_.size(); ++row)
        if (photos_.at(row) == address) cards_->setPicture(int(row), picture);
}

QCoro::Task<> BookingWiseScreen::pickDay(bool start) {
    QPointer<BookingWiseScreen> self(this);
    const QDate today = QDate::currentDate();
    // From 1 January three years back to 1 January of next year.
    const QDate first(today.year() - 3, 1, 1), last(today.year() + 1, 1, 1);
    const auto* s = state_;
    // An unset end date opens the picker at the start date, if there is one, and otherwise at
    // today.
    const QDate initial = start ? s->startDate.value_or(today) : s->endDate.value_or(s->startDate.value_or(today));
    // The clamp moves a stored date outside the range to the nearest limit, so the picker opens on
    // a day that it offers.
    const auto picked = co_await pickDate(this, first, last, std::clamp(initial, first, last));
    // A picker closed without a choice leaves the dates alone and starts no search.
    if (!self || !picked) co_return;
    if (start) state_->_pickStart(*picked);
    else state_->_pickEnd(*picked);
}

QCoro::Task<> BookingWiseScreen::openCard(int row) {
    QPointer<BookingWiseScreen> self(this);
    // Cards are drawn in the order of items, so the row is also the index there. The test covers a
    // row that items no longer holds.
    if (row < 0 || row >= state_->items.size()) co_return;
    const QString bookingNo = state_->items.at(row).value(u"booking_no").text();
    Navigator* nav = Navigator::of(this);
    // Without a navigator to open the detail on, nothing happens and the list is not searched
    // again.
    if (!nav) co_return;
    co_await nav->pushForResult(makeBookingDetail(state_->context(), bookingNo));
    // Whatever the detail handed back, the search runs again.
    if (self) startDetached(state_->_fetch(true));
}

}  // namespace app
