/*
 * Searches a branch's bills on the server, then filters, sorts and sums the answer again locally
 * and shows it as a list of cards below a filter card. The state object holds the filters and the
 * last result and emits changed(); the screen answers that signal by redrawing from the state in
 * render(). A search runs from requestFields() through the post to readAnswer() on a worker
 * thread, and _search() then moves the result back into the state. Editing a filter leaves the
 * shown rows alone until the next search. A generation number lets a newer search discard the
 * answer of an older one.
 */
#include "search/all_bills_search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "search/search_kit.h"
#include "shell/detached_task.h"
#include "shell/money.h"
#include "shell/navigator.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/routes.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "ui/busy_view.h"
#include "ui/client_form.h"
#include "ui/date_picker.h"
#include "ui/work_status_colour.h"

namespace app {

namespace {

// Process-wide, so an override stays in force for later screens until it is set back to zero.
std::chrono::milliseconds gLimit{0};
int gShowButtonMs = 300;

// A positive override replaces the usual limit; zero or less keeps the usual one, which is 30 s
// for _search().
std::chrono::milliseconds limit(std::chrono::milliseconds usual) { return gLimit.count() > 0 ? gLimit : usual; }

const QString kNoData = QStringLiteral("No data found. Adjust filters and search again.");

QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A bound typed in an amount field, when it reads as a number.
std::optional<double> bound(const QString& typed) {
    const QString t = typed.trimmed();
    // Text that does not read as a decimal gives no bound at all, so filterAndSort() leaves that
    // side open instead of comparing with 0.
    if (!JsonText::Decimal::read(t)) return std::nullopt;
    return searchkit::amount(t);
}

// Sort key of a bill number: its ASCII digits joined in order, so "AB-12/2024" gives 122024. No
// digits, or more than a qint64 can hold, gives 0, which ranks the bill with the lowest numbers.
qint64 billNoKey(const QString& billNo) {
    QString digits;
    for (QChar c : billNo)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    if (digits.isEmpty()) return 0;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok ? v : 0;
}

// The colour of a status word (lower case, not trimmed).
QColor statusColour(const QString& word) {
    return workStatusColour(word.toLower());
}

// Matches after trimming and lower-casing, so both the filter labels and the spellings without a
// space find their mark. Other words, the "All" label among them, get the last glyph.
QString statusGlyph(const QString& word) {
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("pending")) return QStringLiteral("⏳");
    if (w == QLatin1String("inprocess") || w == QLatin1String("in process")) return QStringLiteral("⟳");
    if (w == QLatin1String("workdone") || w == QLatin1String("work done")) return QStringLiteral("⌛");
    if (w == QLatin1String("delivered")) return QStringLiteral("✔✔");
    if (w == QLatin1String("void")) return QStringLiteral("⊘");
    return QStringLiteral("ⓘ");
}

QString rowText(const RawJson& row, const char16_t* key) { return row.value(key).text(); }

// The first of the keys that is present and not null.
QString firstOf(const RawJson& row, std::initializer_list<const char16_t*> keys) {
    // The order of the keys is their priority. A value that is not null wins even when its text is
    // blank, and the later keys are then not looked at.
    for (const char16_t* k : keys)
        if (!row.value(k).isNone()) return row.value(k).text();
    return QString();
}

// The blank test trims, but text that passes it is returned as it came, outer spaces included.
std::optional<QString> noneWhenEmpty(const QString& t) {
    if (t.trimmed().isEmpty()) return std::nullopt;
    return t;
}

}  // namespace

void AllBillSearchScreenState::setRequestLimitForTesting(std::chrono::milliseconds l) { gLimit = l; }
// The delay is read once in the screen's constructor, so it has to be set before the screen is
// made.
void AllBillSearchScreen::setShowButtonDelayForTesting(int ms) { gShowButtonMs = ms; }

const QStringList& AllBillSearchScreenState::sortLabels() {
    // The order is a contract: sortValue() pairs these by index with the server's words,
    // filterAndSort() switches on the index, and the combo box uses it as its row. Adding or
    // moving a label means changing all of them together.
    static const QStringList labels{QStringLiteral("Date (newest)"),        QStringLiteral("Date (oldest)"),
                                    QStringLiteral("Amount (high to low)"), QStringLiteral("Amount (low to high)"),
                                    QStringLiteral("Bill No (desc)"),       QStringLiteral("Bill No (asc)")};
    return labels;
}

const QStringList& AllBillSearchScreenState::statusLabels() {
    // "All" is compared literally in requestFields() and filterAndSort() to mean no status filter;
    // the other labels are sent to the server as they stand.
    static const QStringList labels{QStringLiteral("All"), QStringLiteral("In Process"), QStringLiteral("Workdone"),
                                    QStringLiteral("Delivered"), QStringLiteral("Void")};
    return labels;
}

QString AllBillSearchScreenState::sortValue(const QString& label) {
    // Runs parallel to sortLabels(): "Amount (low to high)" is index 3 there and gives
    // "amount_asc" here. An unknown label falls back to "date_desc", the same default
    // filterAndSort() takes.
    static const QStringList values{QStringLiteral("date_desc"),   QStringLiteral("date_asc"),
                                    QStringLiteral("amount_desc"), QStringLiteral("amount_asc"),
                                    QStringLiteral("billno_desc"), QStringLiteral("billno_asc")};
    const qsizetype i = sortLabels().indexOf(label);
    return i < 0 ? values.first() : values.at(i);
}

AllBillSearchScreenState::AllBillSearchScreenState(UserContext ctx, QObject* parent) : QObject(parent), ctx_(std::move(ctx)) {
    filters.kinds = searchkit::billKinds();
    filters.to = QDate::currentDate();
    // Both ends count, so six days back makes a range of seven days: with today the 10th it starts
    // on the 4th.
    filters.from = filters.to.addDays(-6);
    filters.billDate = QDate::currentDate();
}

void AllBillSearchScreenState::toggleKind(const QString& kind) {
    if (filters.kinds.contains(kind)) {
        // The last selected kind cannot be switched off, because filterAndSort() would drop every
        // row against an empty list. Nothing has changed, so no signal goes out either.
        if (filters.kinds.size() == 1) return;
        filters.kinds.removeAll(kind);
    } else {
        // A kind switched back on goes to the end, so the order in the request's billTypes follows
        // the clicks, not billKinds().
        filters.kinds.append(kind);
    }
    emit changed();
}

void AllBillSearchScreenState::pickFrom(const QDate& day) {
    filters.from = day;
    // Keeps from <= to by dragging the other end along: picking the 20th while the end is the 15th
    // moves the end to the 20th too.
    if (filters.to < day) filters.to = day;
    emit changed();
}

void AllBillSearchScreenState::pickTo(const QDate& day) {
    filters.to = day;
    // The mirror of pickFrom(): an end before the start pulls the start back to the same day.
    if (day < filters.from) filters.from = day;
    emit changed();
}

// Clears the filters of the collapsible section and leaves kinds, dates and status as they are.
// render() does not write the three text fields, so the screen's reset button clears those itself.
void AllBillSearchScreenState::resetMoreFilters() {
    filters.billNo.clear();
    filters.minAmt.clear();
    filters.maxAmt.clear();
    filters.sortLabel = sortLabels().first();
    emit changed();
}

// Runs the change on the live filters and then emits once, whether or not a value really differs,
// so listeners must cope with a redraw that changes nothing.
void AllBillSearchScreenState::set(const std::function<void(AllBillsFilters&)>& change) {
    change(filters);
    emit changed();
}

FormFields AllBillSearchScreenState::requestFields() const {
    FormFields f{{QStringLiteral("branch_code"), ctx_.branchCode}, {QStringLiteral("sort"), sortValue(filters.sortLabel)}};
    // With four kinds selected the field is left out, which asks for no narrowing by kind; with
    // fewer the names go comma-joined.
    if (filters.kinds.size() < 4) f.append({QStringLiteral("billTypes"), filters.kinds.join(QLatin1Char(','))});
    // The range and the single day exclude each other, so the request carries either fromDate and
    // toDate or billDate. The unused dates stay in the filters for when the switch is flipped
    // back.
    if (filters.useRange) {
        f.append({QStringLiteral("fromDate"), dayText(filters.from)});
        f.append({QStringLiteral("toDate"), dayText(filters.to)});
    } else {
        f.append({QStringLiteral("billDate"), dayText(filters.billDate)});
    }
    if (filters.status != QLatin1String("All")) f.append({QStringLiteral("status"), filters.status});
    if (!filters.billNo.trimmed().isEmpty()) f.append({QStringLiteral("billNo"), filters.billNo.trimmed()});
    // Amounts go out as typed apart from trimming; they are read as numbers in filterAndSort(),
    // through bound().
    if (!filters.minAmt.trimmed().isEmpty()) f.append({QStringLiteral("minAmt"), filters.minAmt.trimmed()});
    if (!filters.maxAmt.trimmed().isEmpty()) f.append({QStringLiteral("maxAmt"), filters.maxAmt.trimmed()});
    return f;
}

namespace {

// What `tryParseDate` reads, kept as a day where it read a day (its time is midnight).
struct ReadDate {
    // Filled for both forms: the date itself, or the local day of a date-time. The date filter
    // compares this and ignores the time.
    QDate day;
    std::optional<QDateTime> at;  // set for an ISO date-time
};

std::optional<ReadDate> readDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // What the first matching pattern below gives for this form ("dd-MM-yyyy" cannot read it).
    if (const auto d = searchkit::plainIsoDay(t)) return ReadDate{*d, std::nullopt};
    // The order settles ambiguous dates, since the first pattern that fits wins. "03/04/2024" is
    // read day first as 3 April, while "03/25/2024" fails there and is read month first as 25
    // March.
    for (const char* pattern : {"dd-MM-yyyy", "yyyy-MM-dd", "dd/MM/yyyy", "MM/dd/yyyy", "yyyy/MM/dd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(pattern));
        if (d.isValid()) return ReadDate{d, std::nullopt};
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid()) {
        // A time with a zone is turned into local time before its day is taken.
        // "2024-01-01T20:00:00Z" at UTC+05:30 is 01:30 on 2 January, and so belongs to the 2nd.
        const QDateTime local = dt.toLocalTime();
        return ReadDate{local.date(), local};
    }
    return std::nullopt;
}

}  // namespace

std::optional<QDateTime> AllBillSearchScreenState::tryParseDate(const QString& text) {
    const auto d = readDate(text);
    if (!d) return std::nullopt;
    // A plain day becomes local midnight, the same instant filterAndSort() uses to sort it.
    return d->at ? *d->at : QDateTime(d->day, QTime(0, 0));
}

// Applies the filters to the server's rows a second time, so the shown list obeys them whatever
// the server returned. Rows are tested one by one, the survivors get a sort key, and one stable
// sort orders them. It works from its arguments alone, which lets readAnswer() call it off the UI
// thread.
QList<RawJson> AllBillSearchScreenState::filterAndSort(const QList<RawJson>& rows, const AllBillsFilters& f) {
    QStringList kindKeys;
    // The selected kinds and each row's bill_type both go through kindKey(), so they are compared
    // in one form.
    for (const QString& k : f.kinds) kindKeys << searchkit::kindKey(k);
    // One reading of a status for the filter: "pending" and "inprocess" are In Process, "26" Delivered.
    const bool anyStatus = f.status == QLatin1String("All");
    const searchkit::StatusGroup wanted = searchkit::statusGroup(f.status);
    // Lower-cased here and in the row, which makes the match ignore case. It may sit anywhere in
    // the number: "12" keeps "A-3125".
    const QString fragment = f.billNo.trimmed().toLower();
    const auto lo = bound(f.minAmt), hi = bound(f.maxAmt);

    // A surviving row with its sort values worked out beforehand, so the comparisons need not
    // parse any text. key holds milliseconds or a bill number depending on the sort; amount serves
    // both the bounds and the amount sorts.
    struct Kept {
        RawJson row;
        qint64 key;
        double amount;
    };
    // An unknown label gives index -1, which is raised to 0, newest first.
    const int sort = std::max<int>(0, int(sortLabels().indexOf(f.sortLabel)));
    std::vector<Kept> kept;
    kept.reserve(rows.size());
    // A kind text's key and a day's midnight are worked out once per call, not once per row.
    QHash<QString, bool> kindWanted;
    QHash<QDate, qint64> midnight;
    // A date-time sorts by its own instant and a plain day by its midnight, so on one day the
    // plain dates come before any later time in ascending order.
    const auto dateKey = [&midnight](const ReadDate& d) {
        if (d.at) return d.at->toMSecsSinceEpoch();
        auto m = midnight.constFind(d.day);
        if (m == midnight.constEnd()) m = midnight.insert(d.day, QDateTime(d.day, QTime(0, 0)).toMSecsSinceEpoch());
        return *m;
    };
    for (const RawJson& row : rows) {
        const QString kind = rowText(row, u"bill_type");
        auto wantedKind = kindWanted.constFind(kind);
        if (wantedKind == kindWanted.constEnd())
            wantedKind = kindWanted.insert(kind, kindKeys.contains(searchkit::kindKey(kind)));
        if (!*wantedKind) continue;
        if (!anyStatus && searchkit::statusGroup(rowText(row, u"work_status")) != wanted) continue;
        if (!fragment.isEmpty() && !rowText(row, u"bill_no").toLower().contains(fragment)) continue;
        const double amount = searchkit::amount(rowText(row, u"grand_amt"));
        // Both bounds are inclusive: a minimum of 100 keeps a bill of exactly 100.
        if ((lo && amount < *lo) || (hi && amount > *hi)) continue;
        const auto date = readDate(rowText(row, u"bill_date"));
        // A row whose date is missing or unreadable skips the date test and stays in the list,
        // where the server's choice of it stands.
        if (date) {
            const QDate day = date->day;
            // The range includes both its end days; without a range the day must match exactly.
            if (f.useRange ? (day < f.from || day > f.to) : day != f.billDate) continue;
        }
        qint64 key = 0;
        // A bill without a readable date gets key 0, the start of 1970. It therefore follows
        // today's bills when sorting newest first and precedes them when sorting oldest first.
        if (sort <= 1) key = date ? dateKey(*date) : 0;
        else if (sort >= 4) key = billNoKey(rowText(row, u"bill_no"));
        kept.push_back({row, key, amount});
    }
    // The cases are the indexes of sortLabels(). The sorts are stable, so bills with equal keys
    // keep the order in which the server sent them.
    switch (sort) {
        case 0: case 4: std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.key > b.key; }); break;
        case 1: case 5: std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.key < b.key; }); break;
        case 2: std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.amount > b.amount; }); break;
        default: std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.amount < b.amount; }); break;
    }
    QList<RawJson> out;
    out.reserve(qsizetype(kept.size()));
    for (const Kept& k : kept) out.append(k.row);
    return out;
}

// Counts and sums the rows it is given; readAnswer() passes the filtered ones, so the strip
// describes what is on screen and not the whole answer.
AllBillsSummary AllBillSearchScreenState::summarize(const QList<RawJson>& rows) {
    AllBillsSummary s;
    s.count = int(rows.size());
    for (const RawJson& row : rows) {
        const auto d = JsonText::Decimal::read(row.value(u"grand_amt").isNone() ? QStringLiteral("0") : rowText(row, u"grand_amt"));
        // Summed as whole paise, so "12.50" adds 1250 and a long list gathers no floating-point
        // error. An amount that cannot be read or scaled adds nothing, though its bill is still in
        // the count.
        if (d) s.totalPaise += d->scaled(2).value_or(0);
        switch (searchkit::statusGroup(rowText(row, u"work_status"))) {
            case searchkit::StatusGroup::InProcess: ++s.inProcess; break;
            case searchkit::StatusGroup::Workdone: ++s.workdone; break;
            case searchkit::StatusGroup::Delivered: ++s.delivered; break;
            case searchkit::StatusGroup::Void: ++s.voided; break;
            // A status outside the four groups is counted in the total alone, so the four counts
            // may add up to less than count.
            case searchkit::StatusGroup::None: break;
        }
    }
    return s;
}

// Collects what the detail page needs from a row. A row without a bill number gives nothing, and
// openBill() then opens no page.
std::optional<FoundBill> AllBillSearchScreenState::foundBill(const RawJson& row) {
    FoundBill b;
    b.billNo = rowText(row, u"bill_no");
    if (b.billNo.isEmpty()) return std::nullopt;
    b.billType = searchkit::kindLook(rowText(row, u"bill_type")).title;
    b.workStatus = searchkit::statusText(rowText(row, u"work_status"));
    b.clientName = noneWhenEmpty(firstOf(row, {u"c_name", u"client_name"}));
    b.clientMobile = noneWhenEmpty(firstOf(row, {u"c_mobileno1", u"mobile", u"phone"}));
    // Blank parts are skipped so that no stray commas appear: "12", "" and "Main Road" give "12,
    // Main Road". With no parts left the address is absent, not an empty string.
    QStringList parts;
    for (const char16_t* key : {u"c_houseNo", u"c_aptNam", u"c_stretNam", u"c_area", u"c_city"}) {
        const QString part = rowText(row, key);
        if (!part.trimmed().isEmpty()) parts << part;
    }
    b.clientAddress = noneWhenEmpty(parts.join(QStringLiteral(", ")));
    return b;
}

// Turns the raw answer into rows, summary and error text, with an empty error meaning success. It
// runs on a worker thread, so it must keep to its arguments and stay away from the state's members
// and the widgets.
AllBillsRead AllBillSearchScreenState::readAnswer(const QByteArray& body, const QByteArray& contentType,
                                                  const AllBillsFilters& filters) {
    AllBillsRead out;
    // The body in the character set its content type names: UTF-8 for
    // JSON without one, ISO-8859-1 for anything else.
    const QByteArray type = contentType.toLower();
    QByteArray charset;
    if (const qsizetype at = type.indexOf("charset="); at >= 0) {
        // Skips the eight characters of "charset=", then cuts at the next semicolon and strips the
        // quotes: charset="utf-8"; x=1 leaves utf-8.
        charset = type.mid(at + 8);
        if (const qsizetype semi = charset.indexOf(';'); semi >= 0) charset.truncate(semi);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
    } else {
        charset = type.startsWith("application/json") ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    }
    std::optional<RawJson> json;
    if (QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8 &&
        QUtf8StringView(body).isValidUtf8()) {
        // Well-formed UTF-8 reads as itself, less a leading byte order mark: no round trip through UTF-16.
        json = RawJson::parse(body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body);
    } else {
        // Other character sets are decoded and then encoded again as UTF-8 for the parser. An
        // unknown name or a decoding error leaves json unset, which ends in the invalid-answer
        // text below.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(body);
            if (!decoder.hasError()) json = RawJson::parse(text.toUtf8());
        }
    }
    if (!json || !json->isObject()) {
        out.error = SafeNet::kInvalidAnswerText;
    } else if (!json->value(u"success").isTrue() || json->value(u"data").isNone()) {
        // The server's own message is preferred; the general no-data text stands in when that
        // message is blank.
        const QString message = json->value(u"message").text().trimmed();
        out.error = message.isEmpty() ? kNoData : message;
    } else {
        const RawJson data = json->value(u"data");
        const std::optional<QList<RawJson>> found =
            data.isObject() ? data.value(u"bills").objectList() : std::nullopt;
        if (!found) {
            out.error = SafeNet::kOtherText;
        } else {
            // If the filters drop every row this is still a success without an error, and the
            // screen shows its empty text.
            out.shown = filterAndSort(*found, filters);
            out.summary = summarize(out.shown);
            // What places each card without making it: the screen makes only the cards it shows.
            out.shownDated.reserve(size_t(out.shown.size()));
            for (const RawJson& row : out.shown) out.shownDated.push_back(!row.value(u"bill_date").isNone());
            // Keeps the full answer beside the filtered rows in shown.
            out.bills = *found;
        }
    }
    return out;
}

// Runs one search from request to redraw. It can be started again while an earlier run is waiting;
// the earlier run then ends without touching the state.
QCoro::Task<> AllBillSearchScreenState::_search() {
    QPointer<AllBillSearchScreenState> self(this);
    // Taken before the first wait and compared after each one. A mismatch means a newer search has
    // started and now owns _loading, _error and the rows, so the older one must return without
    // clearing the busy view.
    const int generation = ++generation_;
    _error.clear();
    _loading = true;
    // The old result goes before the request is sent, so a failed search leaves no stale bills or
    // totals behind its error.
    _bills.clear();
    _shown.clear();
    _shownDated.clear();
    ++shownVersion_;
    _summary = {};
    emit changed();
    // Fixed before the wait, so the request matches the filters at the moment the search began.
    const FormFields fields = requestFields();
    // The state may be destroyed while this waits, so self has to be tested before generation_ or
    // any other member is read.
    const ApiResult r = co_await ApiClient::instance().postRead(kPath, fields, limit(30s), ApiClient::kListMaxAnswer);
    if (!self || generation != generation_) co_return;

    AllBillsRead read;
    if (!r.answered() || r.status != 200) {
        read.error = searchkit::failureText(r, FailureProfile::standardList());
    } else {
        // Read, filtered, sorted and summed off the UI thread, with the filters as they were when the
        // answer came; a newer search while it runs drops what it gives.
        QFuture<AllBillsRead> reading =
            QtConcurrent::run([body = r.body, type = r.contentType, f = filters] { return readAnswer(body, type, f); });
        read = co_await reading;
        if (!self || generation != generation_) co_return;
    }
    // On failure the lists keep the empty values set at the start; the error text alone is new.
    if (read.error.isEmpty()) {
        _bills = std::move(read.bills);
        _shown = std::move(read.shown);
        _shownDated = std::move(read.shownDated);
        ++shownVersion_;
        _summary = read.summary;
    }
    _error = read.error;
    _loading = false;
    emit changed();
}

// ===========================================================================
// The screen
// ===========================================================================

namespace {

// Makes a chip without its look. It is checkable, so a click flips it by itself, and lookChip()
// then sets the state the filters call for.
QPushButton* chip(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void lookChip(QPushButton* b, const QColor& colour, bool selected, double alpha) {
    // A selected chip is solid with white text; an unselected one has coloured text on the same
    // colour thinned by alpha. The thin fill has to be written as HexArgb, since a plain name()
    // would drop the alpha.
    QColor fill = colour;
    fill.setAlphaF(alpha);
    b->setChecked(selected);
    // One height for every chip: the text's line in the face's own metrics
    // and the padding above and below. Left to its text, a chip holding a
    // glyph of a fallback font (a status's mark, another script) grew to that
    // font's line. Its ends are half circles at any text size (a radius over
    // half the height is not drawn at all).
    const int height = QFontMetrics(b->font()).height() + 2 * 5;
    // Integer division rounds the radius down, so it cannot pass half the height: a 17 px text
    // line gives a height of 27 and a radius of 13.
    const QString shape =
        QStringLiteral("border:none;border-radius:%1px;padding:0px 12px;font-weight:600").arg(height / 2);
    b->setStyleSheet(selected ? QStringLiteral("QPushButton{background:%1;color:white;%2}").arg(colour.name(), shape)
                              : QStringLiteral("QPushButton{background:%1;color:%2;%3}")
                                    .arg(fill.name(QColor::HexArgb), colour.name(), shape));
    b->setFixedHeight(height);
}

// A shown row's card; made when the list first draws or reads it.
searchkit::BillCard cardOf(const RawJson& row) {
    static const RupeeFormat rupees;
    const searchkit::KindLook look = searchkit::kindLook(rowText(row, u"bill_type"));
    const QString status = searchkit::statusText(rowText(row, u"work_status"));
    searchkit::BillCard c{QStringLiteral("Bill No: ") + rowText(row, u"bill_no"), look.colour, look.glyph, {}, {}};
    c.chips = {{look.title, look.colour}, {status, statusColour(status)}};
    c.lines << QStringLiteral("Amount: ") + rupees.format(searchkit::amount(rowText(row, u"grand_amt")));
    // This test must stay the same as the one behind shownDated in readAnswer(). The list reserves
    // two text lines for a dated row and one otherwise before the card exists. A blank date still
    // takes its line, as "N/A".
    if (!row.value(u"bill_date").isNone()) {
        const QString raw = rowText(row, u"bill_date");
        c.lines << QStringLiteral("Date: ") + (raw.trimmed().isEmpty() ? QStringLiteral("N/A") : searchkit::isoDayOrAsIs(raw));
    }
    return c;
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(theme::css("font-weight:600;color:@ink"));
    return l;
}

}  // namespace

AllBillSearchScreen::AllBillSearchScreen(QString userId, QString branchCode, QString loginType, QString userType,
                                         QWidget* parent)
    : QWidget(parent),
      state_(new AllBillSearchScreenState({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                                          this)) {
    setObjectName(QStringLiteral("AllBillSearchScreen"));
    // F5 comes here from anywhere on the screen, the tab bar above included.
    setProperty("reloadsOnF5", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    // The busy view must be added first and the page second, because render() switches the stack
    // by index, 0 while loading and 1 otherwise.
    stack_->addWidget(busyView(stack_, 200, QStringLiteral("SearchBusy")));
    auto* page = new QWidget(stack_);
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(12, 10, 12, 8);
    lay->addWidget(buildFilterCard());

    results_ = new QStackedWidget(page);
    errorPanel_ = clientform::errorPanel(results_, &errorText_, [this] { startDetached(state_->_search()); });
    results_->addWidget(errorPanel_);
    cards_ = new searchkit::BillCardList(results_);
    results_->addWidget(cards_);
    empty_ = new QWidget(results_);
    auto* el = new QVBoxLayout(empty_);
    el->addStretch();
    auto* emptyText = new QLabel(QStringLiteral("No data. Adjust filters and Search."), empty_);
    emptyText->setObjectName(QStringLiteral("EmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    el->addWidget(emptyText);
    el->addStretch();
    results_->addWidget(empty_);
    lay->addWidget(results_, 1);
    // The banner is added for the "Standard" login type alone; this is decided once, when the
    // screen is built.
    if (state_->context().loginType == QLatin1String("Standard")) lay->addWidget(new QuenbysBannerAd(page));
    stack_->addWidget(page);

    connect(state_, &AllBillSearchScreenState::changed, this, &AllBillSearchScreen::render);
    connect(cards_, &searchkit::BillCardList::opened, this, [this](int row) { startDetached(openBill(row)); });
    // Drawn once by hand, because no changed() has been emitted yet and the chips, date buttons
    // and strip have no proper content until render() runs.
    render();
    // The first search once the tab is on screen; the button a moment later.
    QTimer::singleShot(0, state_, [s = state_] { startDetached(s->_search()); });
    QTimer::singleShot(gShowButtonMs, this, [this] { search_->show(); });
}

void AllBillSearchScreen::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        // During a search F5 is swallowed without starting another, so holding the key down does
        // not pile up requests.
        if (!state_->_loading) startDetached(state_->_search());
        return;
    }
    QWidget::keyPressEvent(e);
}

// Builds the filter widgets and connects them to the state. Most texts, colours and visibility are
// left to render(), so the state remains the one source of what is shown.
QWidget* AllBillSearchScreen::buildFilterCard() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("FilterCard"));
    card->setStyleSheet(QStringLiteral("#FilterCard{background:white;border-radius:14px}"));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(6);

    lay->addWidget(sectionLabel(QStringLiteral("Bill Types"), card));
    auto* kinds = new QHBoxLayout;
    for (const QString& kind : searchkit::billKinds()) {
        const auto look = searchkit::kindLook(kind);
        auto* b = chip(look.glyph + QLatin1Char(' ') + kind, QStringLiteral("KindChip_") + QString(kind).remove(QLatin1Char(' ')), card);
        connect(b, &QPushButton::clicked, this, [this, kind] { state_->toggleKind(kind); });
        // Stored in billKinds() order, because render() finds the kind of a chip by its index.
        kindChips_ << b;
        kinds->addWidget(b);
    }
    kinds->addStretch();
    lay->addLayout(kinds);

    rangeSwitch_ = new QCheckBox(QStringLiteral("Use date range"), card);
    rangeSwitch_->setObjectName(QStringLiteral("UseDateRange"));
    // Set before the signal is connected, so building the card does not change the filters or
    // trigger a redraw.
    rangeSwitch_->setChecked(true);
    connect(rangeSwitch_, &QCheckBox::toggled, this, [this](bool on) { state_->set([on](AllBillsFilters& f) { f.useRange = on; }); });
    lay->addWidget(rangeSwitch_);

    auto* dates = new QHBoxLayout;
    // The number says which date the button edits: 0 the start, 1 the end, 2 the single day.
    // pickDay() reads it the same way.
    auto dateBox = [&](const QString& name, int which) {
        auto* b = new QPushButton(card);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, which] { startDetached(pickDay(which)); });
        dates->addWidget(b, 1);
        return b;
    };
    fromBox_ = dateBox(QStringLiteral("FromDate"), 0);
    toBox_ = dateBox(QStringLiteral("ToDate"), 1);
    dayBox_ = dateBox(QStringLiteral("BillDate"), 2);
    search_ = new QPushButton(QStringLiteral("🔍 Search"), card);
    search_->setObjectName(QStringLiteral("SearchButton"));
    search_->setFixedWidth(140);
    // Stays hidden until the timer in the constructor shows it.
    search_->hide();
    connect(search_, &QPushButton::clicked, this, [this] { startDetached(state_->_search()); });
    dates->addWidget(search_);
    lay->addLayout(dates);

    lay->addWidget(sectionLabel(QStringLiteral("Status"), card));
    auto* statuses = new QHBoxLayout;
    for (const QString& status : AllBillSearchScreenState::statusLabels()) {
        auto* b = chip(statusGlyph(status) + QLatin1Char(' ') + status,
                       QStringLiteral("StatusChip_") + QString(status).remove(QLatin1Char(' ')), card);
        connect(b, &QPushButton::clicked, this, [this, status] { state_->set([status](AllBillsFilters& f) { f.status = status; }); });
        // Stored in statusLabels() order, which render() relies on to find each chip's status.
        statusChips_ << b;
        statuses->addWidget(b);
    }
    statuses->addStretch();
    lay->addLayout(statuses);

    more_ = new QPushButton(card);
    more_->setObjectName(QStringLiteral("MoreFilters"));
    more_->setFlat(true);
    connect(more_, &QPushButton::clicked, this, [this] {
        // This is not a filter and does not pass through set(), so the redraw has to be asked for
        // here.
        state_->moreOpen = !state_->moreOpen;
        render();
    });
    lay->addWidget(more_, 0, Qt::AlignLeft);
    moreSection_ = new QWidget(card);
    auto* ml = new QVBoxLayout(moreSection_);
    ml->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QHBoxLayout;
    auto field = [&](const QString& name, const QString& placeholder, bool money) {
        auto* e = new QLineEdit(moreSection_);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        // Accepts digits with at most one point and two decimals: "250.5" can be typed, "12.345"
        // cannot. Empty text and a lone point also pass, so bound() must still check the number.
        if (money)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), e));
        fields->addWidget(e, 1);
        return e;
    };
    billNo_ = field(QStringLiteral("BillNoField"), QStringLiteral("Bill No (contains)"), false);
    minAmt_ = field(QStringLiteral("MinAmountField"), QStringLiteral("Min Amount"), true);
    maxAmt_ = field(QStringLiteral("MaxAmountField"), QStringLiteral("Max Amount"), true);
    // Written straight into the filters without changed(), so typing does not redraw the whole
    // screen at each key. The next search picks the text up.
    connect(billNo_, &QLineEdit::textChanged, this, [this] { state_->filters.billNo = billNo_->text(); });
    connect(minAmt_, &QLineEdit::textChanged, this, [this] { state_->filters.minAmt = minAmt_->text(); });
    connect(maxAmt_, &QLineEdit::textChanged, this, [this] { state_->filters.maxAmt = maxAmt_->text(); });
    ml->addLayout(fields);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(QStringLiteral("Sort by"), moreSection_));
    sort_ = new QComboBox(moreSection_);
    sort_->setObjectName(QStringLiteral("SortBy"));
    sort_->addItems(AllBillSearchScreenState::sortLabels());
    // activated comes from a choice by the user and not from setCurrentIndex(), so render() can
    // set the row without looping back here.
    connect(sort_, &QComboBox::activated, this, [this](int i) {
        const QString label = AllBillSearchScreenState::sortLabels().value(i);
        state_->set([label](AllBillsFilters& f) { f.sortLabel = label; });
    });
    sortRow->addWidget(sort_, 1);
    auto* reset = new QPushButton(QStringLiteral("✕ Reset more filters"), moreSection_);
    reset->setObjectName(QStringLiteral("ResetMoreFilters"));
    reset->setFlat(true);
    connect(reset, &QPushButton::clicked, this, [this] {
        // Clearing the fields already empties the matching filters through textChanged;
        // resetMoreFilters() then resets the sort and emits the one redraw.
        billNo_->clear();
        minAmt_->clear();
        maxAmt_->clear();
        state_->resetMoreFilters();
    });
    sortRow->addWidget(reset);
    ml->addLayout(sortRow);
    lay->addWidget(moreSection_);

    summary_ = new QWidget(card);
    summary_->setObjectName(QStringLiteral("SummaryStrip"));
    auto* sl = new QHBoxLayout(summary_);
    sl->setContentsMargins(0, 4, 0, 0);
    // The order here must match the list of values in render(), which fills the labels by index.
    const struct {
        const char* label;
        const char* glyph;
        QColor colour;
    } chips[] = {{"Total Bills", "🧾", theme::kPrimary},     {"Total Amount", "₹", theme::kTealMid},
                 {"In Process", "⟳", theme::kAmber},    {"Workdone", "⌛", theme::kTealMid},
                 {"Delivered", "✔✔", theme::kLightGreen},     {"Void", "⊘", theme::kRedAccent}};
    for (const auto& c : chips) {
        auto* box = new QFrame(summary_);
        box->setStyleSheet(theme::css("QFrame{background:@fieldFill;border-radius:10px}"));
        auto* bl = new QHBoxLayout(box);
        bl->setContentsMargins(8, 4, 8, 4);
        auto* icon = new QLabel(QString::fromUtf8(c.glyph), box);
        icon->setStyleSheet(QStringLiteral("color:%1").arg(c.colour.name()));
        bl->addWidget(icon);
        auto* col = new QVBoxLayout;
        auto* label = new QLabel(QString::fromUtf8(c.label), box);
        label->setStyleSheet(theme::css("color:@muted;font-size:11px"));
        auto* value = new QLabel(box);
        value->setObjectName(QStringLiteral("Summary_") + QString::fromUtf8(c.label).remove(QLatin1Char(' ')));
        value->setStyleSheet(QStringLiteral("font-weight:700;color:%1").arg(c.colour.name()));
        col->addWidget(label);
        col->addWidget(value);
        bl->addLayout(col);
        summaryValues_ << value;
        sl->addWidget(box);
    }
    sl->addStretch();
    lay->addWidget(summary_);
    return card;
}

void AllBillSearchScreen::render() {
    const auto* s = state_;
    // While loading the busy view covers the whole page, filter card included, but the widgets
    // beneath are still brought up to date.
    stack_->setCurrentIndex(s->_loading ? 0 : 1);
    const AllBillsFilters& f = s->filters;
    for (int i = 0; i < kindChips_.size(); ++i) {
        const QString kind = searchkit::billKinds().at(i);
        const bool on = f.kinds.contains(kind);
        const auto look = searchkit::kindLook(kind);
        kindChips_[i]->setText((on ? QStringLiteral("✓ ") : QString()) + look.glyph + QLatin1Char(' ') + kind);
        lookChip(kindChips_[i], look.colour, on, 0.12);
    }
    for (int i = 0; i < statusChips_.size(); ++i) {
        const QString status = AllBillSearchScreenState::statusLabels().at(i);
        lookChip(statusChips_[i], statusColour(status), f.status == status, 0.10);
    }
    const auto day = [](const QString& label, const QDate& d) {
        return QStringLiteral("📅 ") + label + QStringLiteral("  ") + d.toString(QStringLiteral("dd-MM-yyyy"));
    };
    fromBox_->setText(day(QStringLiteral("From Date"), f.from));
    toBox_->setText(day(QStringLiteral("To Date"), f.to));
    dayBox_->setText(day(QStringLiteral("Bill Date"), f.billDate));
    fromBox_->setVisible(f.useRange);
    toBox_->setVisible(f.useRange);
    dayBox_->setVisible(!f.useRange);
    // toggled fires on a real change alone, so setting the value the switch already has does not
    // lead back into set() and another redraw.
    rangeSwitch_->setChecked(f.useRange);
    more_->setText(QStringLiteral("More filters ") + (s->moreOpen ? QStringLiteral("▲") : QStringLiteral("▼")));
    moreSection_->setVisible(s->moreOpen);
    sort_->setCurrentIndex(std::max<int>(0, int(AllBillSearchScreenState::sortLabels().indexOf(f.sortLabel))));

    const AllBillsSummary& sum = s->_summary;
    // The strip is hidden when there are no rows, which covers a running search, an error and an
    // empty result.
    summary_->setVisible(!s->_shown.isEmpty());
    const QStringList values{QString::number(sum.count), RupeeFormat().formatPaise(sum.totalPaise), QString::number(sum.inProcess),
                             QString::number(sum.workdone), QString::number(sum.delivered), QString::number(sum.voided)};
    for (int i = 0; i < summaryValues_.size(); ++i) summaryValues_[i]->setText(values.at(i));

    // Tested before the empty case, because a failed search also has no rows and would otherwise
    // show the empty text in place of its error.
    if (!s->_error.trimmed().isEmpty()) {
        errorText_->setText(s->_error);
        results_->setCurrentWidget(errorPanel_);
        return;
    }
    if (s->_shown.isEmpty()) {
        results_->setCurrentWidget(empty_);
        // Also reached at the start of each search, when _search() has emptied the rows, so the
        // list lets go of the old cards then. The next result raises the version and fills the
        // list again.
        cards_->setCards({});
        return;
    }
    results_->setCurrentWidget(cards_);
    // A changed filter leaves the cards as they are until the next search.
    if (cardsVersion_ == s->shownVersion()) return;
    // The two functions below hold their own copies of the rows and date flags, so the list can go
    // on asking for cards after a new search has cleared the state's lists.
    cardsVersion_ = s->shownVersion();
    // Every card placed at once, each made when the list first draws or reads it: a hundred
    // thousand bills make the few in view.
    cards_->setCardSource(
        int(s->_shown.size()),
        [dated = s->_shownDated](int row) { return searchkit::cardHeight(true, size_t(row) < dated.size() && dated[size_t(row)] ? 2 : 1); },
        [rows = s->_shown](int row) { return cardOf(rows.at(row)); });
}

// Opens the date picker for one of the three dates and stores the choice. The first day allowed is
// 1 January 2000 and the last 1 January 2101.
QCoro::Task<> AllBillSearchScreen::pickDay(int which) {
    QPointer<AllBillSearchScreen> self(this);
    const AllBillsFilters& f = state_->filters;
    const QDate initial = which == 0 ? f.from : which == 1 ? f.to : f.billDate;
    const auto picked = co_await pickDate(this, QDate(2000, 1, 1), QDate(2101, 1, 1), initial);
    // Ends without a change when the picker gave no date or the screen was destroyed while it was
    // open.
    if (!self || !picked) co_return;
    // The range ends go through pickFrom() and pickTo(), which keep them in order; the single day
    // has no partner to adjust.
    if (which == 0) state_->pickFrom(*picked);
    else if (which == 1) state_->pickTo(*picked);
    else state_->set([d = *picked](AllBillsFilters& fl) { fl.billDate = d; });
}

QCoro::Task<> AllBillSearchScreen::openBill(int row) {
    QPointer<AllBillSearchScreen> self(this);
    // The row is an index into the current _shown, so it is checked again here before at() is
    // called, which must not be given an index out of range.
    if (row < 0 || row >= state_->_shown.size()) co_return;
    const auto bill = AllBillSearchScreenState::foundBill(state_->_shown.at(row));
    Navigator* nav = Navigator::of(this);
    if (!bill || !nav) co_return;
    const UserContext& ctx = state_->context();
    const auto result = co_await nav->pushForResult(
        makeBillDetail(ctx, bill->billNo, bill->billType, bill->workStatus, bill->clientName, bill->clientMobile, bill->clientAddress));
    // The wait ends when the detail page hands back its result. A true result starts a new search
    // so the list reflects the bill as it now stands; without one the list keeps its rows.
    if (self && result && result->toBool()) startDetached(state_->_search());
}

}  // namespace app
