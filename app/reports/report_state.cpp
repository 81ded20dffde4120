#include <algorithm>
#include <memory>

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "reports/report_frame.h"
#include "reports/report_kit.h"
#include "utils/heap_release.h"

namespace app {

namespace {

int gShowDelayMs = 300;
std::chrono::milliseconds gLimit{0};
std::function<QDateTime()> gClock;

FormFields defaultFields(const ReportSpec& spec, const ReportQuery& q, const UserContext& user) {
    FormFields f;
    f.append({QStringLiteral("branch_code"), user.branchCode});
    if (spec.dated) {
        f.append({QStringLiteral("fromDate"), q.from.toString(QStringLiteral("yyyy-MM-dd"))});
        f.append({QStringLiteral("toDate"), q.to.toString(QStringLiteral("yyyy-MM-dd"))});
    }
    for (const ReportChoice& c : spec.choices) f.append({c.key, q.choice(c.key)});
    if (q.page > 0) {
        f.append({QStringLiteral("page"), QString::number(q.page)});
        f.append({QStringLiteral("pageSize"), QString::number(q.pageSize)});
    }
    for (const ReportTextFilter& t : spec.texts)
        if (!q.text(t.key).isEmpty()) f.append({t.key, q.text(t.key)});
    return f;
}

using Tell = std::function<void(const QString&, NoticeKind)>;

std::chrono::milliseconds limitOr(std::chrono::milliseconds fallback) { return gLimit.count() > 0 ? gLimit : fallback; }

// A count as the answer gives it, a number or a decimal text; 0 when it is neither.
qint64 countOf(const RawJson& value) {
    const double n = reportkit::number(value);
    return n > 0 && n < 9e15 ? qint64(n) : 0;
}

// Every page of a paged report for an export, with `query`'s filters. None
// when a page fails: the export then writes no file.
QCoro::Task<std::optional<std::vector<RawJson>>> fetchAllPages(const ReportSpec& spec, ReportQuery query,
                                                               UserContext user) {
    const ReportPaging& paging = *spec.paging;
    std::vector<RawJson> rows;
    qint64 total = 0;
    for (int page = 1; page <= paging.exportPageCap; ++page) {
        query.page = page;
        query.pageSize = paging.exportPageSize;
        const FormFields fields = spec.fields ? spec.fields(query, user) : defaultFields(spec, query, user);
        const ApiResult r = co_await ApiClient::instance().postRead(spec.path, fields, limitOr(paging.exportLimit),
                                                                    ApiClient::kListMaxAnswer);
        const auto json = r.answered() && r.status == 200 ? RawJson::parse(r.body.trimmed()) : std::nullopt;
        if (!json || !json->isObject()) {
            qDebug() << "report export: a page failed" << page << r.status;
            co_return std::nullopt;
        }
        if (!spec.success(json->value(u"status"))) {
            qDebug() << "report export: a page was refused" << page << json->value(u"message").text().left(200);
            co_return std::nullopt;
        }
        const RawJson list = json->value(spec.rowsKey);
        if (!list.isNone() && !list.isArray()) co_return std::nullopt;
        const size_t before = rows.size();
        for (const RawJson& row : list.elements()) rows.push_back(row);
        total = std::max(total, countOf(json->value(paging.totalKey)));
        // A page that adds nothing, the count reached or no more pages ends it.
        if (rows.size() == before) break;
        if (total > 0 && qint64(rows.size()) >= total) break;
        if (!json->value(paging.moreKey).isTrue()) break;
    }
    co_return rows;
}

// The rows an export writes: a paged report's are fetched again, with the
// filters as they stand when the export starts (its title and name say so).
QCoro::Task<bool> exportRows(const ReportSpec& spec, ReportSnapshot& snap) {
    if (!spec.paging) co_return true;
    std::optional<std::vector<RawJson>> rows = co_await fetchAllPages(spec, snap.query, snap.user);
    if (!rows) co_return false;
    snap.rows = std::move(*rows);
    co_return true;
}

// The document of an export: the report's own with the shop's name and logo; the rows are freed
// as soon as it holds what it shows.
ReportPdf makeReportPdf(const std::function<ReportPdf(const ReportSnapshot&)>& make, ReportSnapshot snap,
                        const QString& shopName, const QImage& logo) {
    ReportPdf doc = make(snap);
    snap = {};
    doc.shopName = shopName;
    doc.logo = logo;
    return doc;
}

// The PDF export after its rows were copied: it goes on to its file when the
// screen closes meanwhile, and then tells nothing.
QCoro::Task<> writePdf(const ReportSpec& spec, ReportSnapshot snap, Tell tell) {
    const bool fetched = co_await exportRows(spec, snap);
    if (!fetched) {
        tell(spec.wording.pdfFailed, NoticeKind::failure);
        co_return;
    }
    reportkit::ShopHeader header;
    if (spec.exports.fetchShopHeader) header = co_await reportkit::fetchShopHeader(snap.user.userId, snap.user.branchCode);
    const QString name = spec.exports.pdfFileName(snap);
    const QString shopName = header.shopName.trimmed().isEmpty() ? spec.exports.shopNameFallback : header.shopName;
    // Every cell formatted and the document laid out on a worker thread, so the window goes on
    // drawing (a hundred thousand rows took seconds on the UI thread); the rows and the document
    // are freed there once its bytes are made.
    QFuture<Outcome<QByteArray>> building =
        QtConcurrent::run([make = spec.exports.pdf, snap = std::move(snap), shopName, logo = header.logo]() mutable {
            return buildReportPdf(makeReportPdf(make, std::move(snap), shopName, logo));
        });
    Outcome<QByteArray> bytes = co_await building;
    if (!bytes) {
        releaseFreedHeapAside();
        qDebug() << "report PDF:" << bytes.error();
        tell(spec.wording.pdfFailed, NoticeKind::failure);
        co_return;
    }
    const bool openNow = spec.exports.openPdf && !spec.exports.noticeBeforeOpen;
    const auto saved = co_await reportkit::saveExport(std::move(bytes.value()), name, reportkit::kPdfFolder, openNow);
    releaseFreedHeapAside();
    if (!saved) {
        qDebug() << "report PDF:" << saved.error();
        tell(spec.wording.pdfFailed, NoticeKind::failure);
        co_return;
    }
    tell(spec.wording.pdfSaved + (spec.wording.savedWithPath ? saved.value() : QString()), NoticeKind::success);
    // The file is whole: a failure to open it changes nothing.
    if (spec.exports.openPdf && spec.exports.noticeBeforeOpen) reportkit::openFile(saved.value());
}

QCoro::Task<> writeExcel(const ReportSpec& spec, ReportSnapshot snap, Tell tell) {
    const bool fetched = co_await exportRows(spec, snap);
    if (!fetched) {
        tell(spec.wording.excelFailed, NoticeKind::failure);
        co_return;
    }
    const QString name = spec.exports.sheetFileName(snap);
    // Made and written on a worker thread, each row to the file as it is made;
    // the export's copy of the rows is freed there as soon as the sheet is whole.
    QFuture<Outcome<QByteArray>> building =
        QtConcurrent::run([make = spec.exports.sheet, snap = std::move(snap)]() mutable {
            const ReportSnapshot rows = std::move(snap);
            return writeWorkbook([&](SheetSpec& sheet) { make(rows, sheet); });
        });
    Outcome<QByteArray> bytes = co_await building;
    if (!bytes) {
        releaseFreedHeapAside();
        qDebug() << "report workbook:" << bytes.error();
        tell(spec.wording.excelFailed, NoticeKind::failure);
        co_return;
    }
    // The file's bytes go with the save, and the memory the export used back to the system.
    const auto saved = co_await reportkit::saveExport(std::move(bytes.value()), name, reportkit::kExcelFolder, false);
    releaseFreedHeapAside();
    if (!saved) {
        qDebug() << "report workbook:" << saved.error();
        tell(spec.wording.excelFailed, NoticeKind::failure);
        co_return;
    }
    tell(spec.wording.excelSaved + (spec.wording.savedWithPath ? saved.value() : QString()), NoticeKind::success);
    // The file is whole: a sound that cannot play changes nothing.
    if (spec.exports.playExcelSound) reportkit::playExcelSound();
}

}  // namespace

QString ReportQuery::periodLine() const {
    return QStringLiteral("Date: ") + from.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" to ") +
           to.toString(QStringLiteral("dd-MM-yyyy"));
}

void ReportState::setShowDelayForTesting(int ms) { gShowDelayMs = ms; }
void ReportState::setLimitForTesting(std::chrono::milliseconds limit) { gLimit = limit; }
std::chrono::milliseconds ReportState::limit() { return gLimit.count() > 0 ? gLimit : kLimit; }
void ReportState::setClockForTesting(std::function<QDateTime()> now) { gClock = std::move(now); }
QDateTime ReportState::now() { return gClock ? gClock() : QDateTime::currentDateTime(); }

ReportState::ReportState(const ReportSpec& spec, UserContext user, QObject* parent)
    : QObject(parent), spec_(spec), user_(std::move(user)) {
    from_ = to_ = now();
    for (const ReportChoice& c : spec_.choices) choices_.insert(c.key, c.initial);
    loaded_ = currentQuery();
}

void ReportState::start() {
    from_ = to_ = now();
    for (const ReportChoice& c : spec_.choices) choices_.insert(c.key, c.initial);
    if (spec_.prepareFolders) reportkit::prepareExportFolders();
    QTimer::singleShot(gShowDelayMs, this, [this] {
        showVisible_ = true;
        emit changed();
    });
    emit changed();
}

void ReportState::setFromDate(const QDateTime& from) {
    from_ = from;
    emit changed();
}

void ReportState::setToDate(const QDateTime& to) {
    to_ = to;
    emit changed();
}

void ReportState::setChoice(const QString& key, const QString& value) {
    choices_.insert(key, value);
    for (const ReportChoice& c : spec_.choices)
        if (c.key == key)
            for (const QString& other : c.clears)
                for (const ReportChoice& o : spec_.choices)
                    if (o.key == other) choices_.insert(o.key, o.initial);
    emit changed();
}

void ReportState::setFilterText(const QString& key, const QString& text) {
    if (texts_.value(key) == text) return;
    texts_.insert(key, text);
    emit changed();
}

void ReportState::clearOffline() {
    if (!spell_.isOffline && !spell_.offlineNoticeShown) return;
    spell_.setOffline(false);
    emit changed();
}

void ReportState::setFiltersExpanded(bool on) {
    filtersExpanded_ = on;
    emit changed();
}

void ReportState::setMoreFiltersExpanded(bool on) {
    moreExpanded_ = on;
    emit changed();
}

int ReportState::activeFiltersCount() const {
    int n = 0;
    for (const ReportChoice& c : spec_.choices) n += choices_.value(c.key) != c.initial;
    if (spec_.dated) {
        const QDate today = now().date();
        n += from_.date() != today;
        n += to_.date() != today;
    }
    for (const ReportTextFilter& t : spec_.texts) n += !texts_.value(t.key).trimmed().isEmpty();
    return n;
}

void ReportState::resetAllFilters() {
    for (const ReportChoice& c : spec_.choices) choices_.insert(c.key, c.initial);
    from_ = to_ = now();
    texts_.clear();
    moreExpanded_ = false;
    emit changed();
}

QList<ReportChip> ReportState::activeChips() const {
    QList<ReportChip> out;
    for (const ReportChoice& c : spec_.choices) {
        const QString v = choices_.value(c.key).trimmed();
        if (v != c.initial && !v.isEmpty()) out.append({c.key, c.chipLabel, v});
    }
    const QDate today = now().date();
    if (spec_.dated && (from_.date() != today || to_.date() != today))
        out.append({QStringLiteral("dates"), QStringLiteral("Date"),
                    from_.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" to ") +
                        to_.toString(QStringLiteral("dd-MM-yyyy"))});
    for (const ReportTextFilter& t : spec_.texts) {
        const QString v = texts_.value(t.key).trimmed();
        if (!v.isEmpty()) out.append({t.key, t.chipLabel, v});
    }
    return out;
}

void ReportState::removeChip(const QString& id) {
    if (id == QLatin1String("dates")) {
        from_ = now();
        to_ = now();
    } else {
        for (const ReportChoice& c : spec_.choices)
            if (c.key == id) choices_.insert(c.key, c.initial);
        for (const ReportTextFilter& t : spec_.texts)
            if (t.key == id) texts_.remove(t.key);
    }
    emit changed();
}

ReportQuery ReportState::currentQuery() const {
    ReportQuery q;
    q.from = from_;
    q.to = to_;
    q.choices = choices_;
    for (const ReportTextFilter& t : spec_.texts) {
        const QString v = texts_.value(t.key).trimmed();
        if (!v.isEmpty()) q.texts.insert(t.key, v);
    }
    return q;
}

void ReportState::say(const QString& text, NoticeKind kind) {
    // A success notice is the program's own text with a path: never filtered.
    const bool filter = spec_.filterNotices && kind != NoticeKind::success;
    emit notice(filter ? SafeNet::sanitizeServerMessage(text, *spec_.profile) : text, kind);
}

void ReportState::clearRows() {
    rows_.clear();
    rowsFooter_.reset();
    answer_ = RawJson();  // the totals that came with the rows go with them
    ++rowsEpoch_;
}

const QList<ReportFooterLine>& ReportState::rowsFooter() const {
    if (!rowsFooter_) rowsFooter_ = spec_.footer ? spec_.footer(rows_) : QList<ReportFooterLine>();
    return *rowsFooter_;
}

ReportState::RowListing ReportState::RowListing::of(const ReportSpec& spec, bool footer) {
    RowListing l;
    l.rowsKey = spec.rowsKey;
    l.success = spec.success;
    l.nonListIsEmpty = spec.nonListIsEmpty;
    l.objectRowsOnly = spec.objectRowsOnly;
    l.rowsOf = spec.rowsOf;
    l.arrange = spec.arrange;
    if (footer) l.footer = spec.footer;
    return l;
}

ReportState::AnswerRead ReportState::RowListing::read(const QByteArray& body, const ReportQuery& query) const {
    AnswerRead out;
    out.json = RawJson::parse(body.trimmed());
    if (!out.json || !out.json->isObject() || !success(out.json->value(u"status"))) return out;
    out.succeeded = true;
    if (rowsOf) {
        std::optional<std::vector<RawJson>> got = rowsOf(*out.json, query);
        out.failed = !got;
        if (got) out.rows = std::move(*got);
    } else {
        const RawJson list = out.json->value(rowsKey);
        out.failed = !list.isNone() && !list.isArray() && !nonListIsEmpty;
        if (!out.failed && list.isArray()) {
            out.rows = list.elements();
            if (objectRowsOnly) std::erase_if(out.rows, [](const RawJson& row) { return !row.isObject(); });
        }
    }
    if (!out.failed && arrange) out.failed = !arrange(out.rows);
    if (!out.failed && footer) out.footer = footer(out.rows);
    return out;
}

QCoro::Task<> ReportState::fetch() { return fetchPage(true); }

QCoro::Task<> ReportState::fetchMore() {
    if (!spec_.paging) co_return;
    co_await fetchPage(false);
}

QCoro::Task<> ReportState::fetchPage(bool reset) {
    QPointer<ReportState> self(this);
    ReportQuery query;
    if (reset) {
        error_.clear();
        query = currentQuery();
        std::optional<QString> refused = spec_.check ? spec_.check(query) : std::nullopt;
        if (!refused && spec_.dated && query.to.date() < query.from.date()) refused = spec_.dateOrderText;
        if (refused) {
            say(*refused, NoticeKind::warning);
            emit changed();
            co_return;
        }
        // The same read is already on its way: its answer serves this press too.
        if (fetching_ && query == sending_) co_return;
        sending_ = query;
        ++generation_;
        fetching_ = true;
        loadingMore_ = false;
        clearRows();
        page_ = 1;
        hasMore_ = true;
        totalCount_ = 0;
    } else {
        // A page asked for by scrolling: only while more are there and nothing
        // runs, with the filters of the first page (not the card's now), and
        // never with the date warning.
        if (!hasMore_ || fetching_ || loadingMore_ || exporting_) co_return;
        error_.clear();
        query = loaded_;
        loadingMore_ = true;
    }
    if (spec_.paging) {
        query.page = page_;
        query.pageSize = spec_.paging->pageSize;
    }
    const quint64 generation = generation_;
    emit changed();

    const FormFields fields = spec_.fields ? spec_.fields(query, user_) : defaultFields(spec_, query, user_);
    const ApiResult r = co_await ApiClient::instance().postRead(spec_.path, fields, limit(), ApiClient::kListMaxAnswer);
    if (!self || generation != generation_) co_return;  // closed, or a newer fetch decides
    AnswerRead read;
    std::optional<RawJson>& json = read.json;
    if (r.answered() && r.status == 200) {
        // A whole list may be a hundred thousand rows: read, listed, arranged and totalled off the
        // UI thread (on it they held the loop about 100 ms at 100,000 rows).
        const bool footerOfRows = reset && spec_.footer && !spec_.footerOf && !spec_.footerWithCard;
        // Handed over by pointer: a QFuture's result is copied out of it.
        QFuture<std::shared_ptr<AnswerRead>> reading =
            QtConcurrent::run([body = r.body, listing = RowListing::of(spec_, footerOfRows), query] {
                return std::make_shared<AnswerRead>(listing.read(body, query));
            });
        std::shared_ptr<AnswerRead> done = co_await reading;
        read = std::move(*done);
        if (!self || generation != generation_) co_return;
    }
    fetching_ = false;
    loadingMore_ = false;
    const ReportNotices& n = spec_.notices;

    if (r.answered()) {
        spell_.setOffline(false);
        if (r.status != 200) {
            error_ = SafeNet::kNotRespondingText;
            if (n.onServerError) say(*n.onServerError, NoticeKind::failure);
        } else if (!json || !json->isObject()) {
            error_ = SafeNet::kInvalidAnswerText;
            if (n.onInvalidAnswer) say(error_, NoticeKind::failure);
        } else if (read.succeeded) {
            std::vector<RawJson> fetched = std::move(read.rows);
            const bool failed = read.failed;
            if (failed) {
                // A list of another shape is a failure, not "no data".
                error_ = SafeNet::kOtherText;
                if (n.onOtherFailure) say(error_, NoticeKind::failure);
            } else if (reset) {
                rows_ = std::move(fetched);
                rowsFooter_ = std::move(read.footer);
                if (spec_.paging) {
                    query.page = query.pageSize = 0;
                    totalCount_ = countOf(json->value(spec_.paging->totalKey));
                    hasMore_ = json->value(spec_.paging->moreKey).isTrue();
                    if (!rows_.empty()) ++page_;
                }
                loaded_ = query;
                answer_ = *json;
                emit rowsReplaced();
                if (rows_.empty() && !n.empty.isEmpty()) say(n.empty, NoticeKind::warning);
            } else {
                totalCount_ = countOf(json->value(spec_.paging->totalKey));
                hasMore_ = json->value(spec_.paging->moreKey).isTrue();
                if (!fetched.empty()) ++page_;
                rows_.insert(rows_.end(), fetched.begin(), fetched.end());
                rowsFooter_.reset();
            }
        } else {
            const RawJson message = json->value(u"message");
            QString text = message.isNone() ? n.refusalMissing : message.text();
            if (spec_.filterNotices) text = SafeNet::sanitizeServerMessage(text, *spec_.profile);
            if (text.trimmed().isEmpty()) text = n.refusalBlank;
            error_ = text;
            if (n.onRefusal) say(text, NoticeKind::warning);
        }
    } else if (r.failure == ApiFailure::Timeout) {
        spell_.setOffline(false);
        error_ = SafeNet::kTimeoutText;
        if (n.onTimeout) say(error_, NoticeKind::warning);
    } else {
        const QString text = SafeNet::friendlyNetworkMessage(r, *spec_.profile);
        if (SafeNet::isNetworkIssue(r, *spec_.profile)) {
            spell_.isOffline = true;
            if (!spell_.offlineNoticeShown) {
                spell_.offlineNoticeShown = true;
                say(text, NoticeKind::warning);
            }
        } else {
            spell_.setOffline(false);
            if (n.onOtherFailure) say(text, NoticeKind::failure);
        }
        error_ = text;
    }
    emit changed();
}

ReportSnapshot ReportState::snapshot() const {
    // A paged report's export fetches its rows again with the filters as they stand.
    if (spec_.paging) return ReportSnapshot{{}, currentQuery(), user_};
    return ReportSnapshot{rows_, loaded_, user_, answer_};
}

QCoro::Task<> ReportState::exportPdf() {
    if (rows_.empty()) {
        say(spec_.wording.noRows, NoticeKind::warning);
        co_return;
    }
    if (exporting_) co_return;
    QPointer<ReportState> self(this);
    exporting_ = true;
    emit changed();
    // The task is made first: GCC 12 mishandles temporaries inside a co_await expression.
    const Tell tell = [self](const QString& text, NoticeKind kind) {
        if (self) self->say(text, kind);
    };
    QCoro::Task<> writing = writePdf(spec_, snapshot(), tell);
    co_await std::move(writing);
    if (!self) co_return;
    exporting_ = false;
    emit changed();
}

QCoro::Task<> ReportState::exportExcel() {
    if (rows_.empty()) {
        say(spec_.wording.noRows, NoticeKind::warning);
        co_return;
    }
    if (exporting_) co_return;
    QPointer<ReportState> self(this);
    exporting_ = true;
    emit changed();
    // The task is made first: GCC 12 mishandles temporaries inside a co_await expression.
    const Tell tell = [self](const QString& text, NoticeKind kind) {
        if (self) self->say(text, kind);
    };
    QCoro::Task<> writing = writeExcel(spec_, snapshot(), tell);
    co_await std::move(writing);
    if (!self) co_return;
    exporting_ = false;
    emit changed();
}

QList<ReportColumn> ReportState::shownColumns() const {
    QList<ReportColumn> out;
    const ReportQuery q = spec_.columnsFollowCard ? currentQuery() : loaded_;
    for (const ReportColumn& c : spec_.columns)
        if (!c.shown || c.shown(q)) out.append(c);
    return out;
}

QStringList ReportState::tableRow(size_t i, const QList<ReportColumn>& columns) const {
    QStringList cells;
    if (i >= rows_.size()) return cells;
    cells.reserve(columns.size());
    for (const ReportColumn& c : columns) cells.append(c.cell ? c.cell(rows_[i], int(i)) : QString());
    return cells;
}

QList<QStringList> ReportState::tableRows() const {
    const QList<ReportColumn> columns = shownColumns();
    QList<QStringList> out;
    out.reserve(qsizetype(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) out.append(tableRow(i, columns));
    return out;
}

}  // namespace app
