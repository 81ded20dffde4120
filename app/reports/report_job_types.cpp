/*
 * Reports the work lines of one bill type and one job type over a range of delivered dates, with a
 * table, a footer and two exports set up by makeSpec(). The job types are not fixed: JobTypeLists
 * fetches them for the chosen bill type and keeps each list it could read. The bill type must
 * therefore be chosen first; openJobTypeSelector() then opens a JobTypeSheet, which loads the
 * list, shows it as tiles and gives back the picked name. Fetching and picking are coroutines, so
 * what may have closed during a wait is checked again before it is used.
 */
#include "reports/report_job_types.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "reports/report_kit.h"
#include "shell/detached_task.h"
#include "shell/money.h"
#include "shell/safe_net.h"
#include "shell/theme.h"
#include "ui/work_type_tile.h"

namespace app {

namespace {

using namespace reportkit;
// References to the screen's own keys, so the choices, the check and the exports below look up the
// same names.
const QString& kBillType = ReportJobTypesScreen::kBillType;
const QString& kJobType = ReportJobTypesScreen::kJobType;

// The tab's own failure words: the shared ten network phrases and two more.
const FailureProfile& jobTypeProfile() {
    // Built once from a copy of the standard list, so the two added phrases apply to this profile
    // alone. It is static because the spec keeps its address.
    static const FailureProfile p = [] {
        FailureProfile f = FailureProfile::standardList();
        f.networkWords << QStringLiteral("socket exception") << QStringLiteral("networkerror");
        return f;
    }();
    return p;
}

QString lineDate(const RawJson& row, QStringView key) { return formatDate(row.value(key)); }

// The table's ten columns, in the same order as the headers of both exports. The cell functions
// come from the shared kit.
QList<ReportColumn> columns() {
    const Qt::Alignment right = Qt::AlignRight;
    return {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Bill Date"), 100, Qt::AlignLeft, false, dateCell("bill_date")},
        {QStringLiteral("Delivery Date"), 110, Qt::AlignLeft, false, dateCell("deliv_date")},
        {QStringLiteral("Bill No"), 160, Qt::AlignLeft, false, textCell("bill_no")},
        {QStringLiteral("Client Name"), 180, Qt::AlignLeft, false, textCell("c_name")},
        {QStringLiteral("Particular"), 160, Qt::AlignLeft, false, textCell("cloth_name")},
        {QStringLiteral("Type"), 110, Qt::AlignLeft, false, textCell("work_type")},
        {QStringLiteral("Quantity"), 90, right, false, quantityCell("qty")},
        {QStringLiteral("Rate"), 110, right, false, moneyCell("rate")},
        {QStringLiteral("Amount"), 110, right, false, moneyCell("amount")},
    };
}

// Sums quantity and amount only; a rate is a price per piece and has no useful sum. No rows give
// two zeros.
struct Totals {
    double qty = 0, amount = 0;
    explicit Totals(const std::vector<RawJson>& rows) {
        for (const RawJson& r : rows) {
            qty += number(r, u"qty");
            amount += number(r, u"amount");
        }
    }
};

// The six text cells between S.No and the quantity, in header order from Bill Date to Type. Both
// exports insert them as a block, so a change of order here needs the same change in both header
// lists.
QStringList lineTexts(const RawJson& r) {
    return {lineDate(r, u"bill_date"), lineDate(r, u"deliv_date"), text(r, u"bill_no"),
            text(r, u"c_name"),         text(r, u"cloth_name"),     text(r, u"work_type")};
}

// The bill type and job type parts of the file names, of the fetch that loaded the rows.
QString fileName(const ReportSnapshot& snap, const QString& ext) {
    // An empty first part becomes "Report", so the name does not begin with the underscore. The
    // extension brings its own dot.
    QString prefix = filePrefixOf(snap.query.choice(kBillType));
    if (prefix.isEmpty()) prefix = QStringLiteral("Report");
    return cleanFileName(prefix + QLatin1Char('_') + filePrefixOf(snap.query.choice(kJobType)) +
                         QStringLiteral("_JobType_Wise_Report") + ext);
}

// Lays out the fetched lines for print. The title names both choices, taken from the snapshot and
// not from what is selected at the time of the export.
ReportPdf jobTypePdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.gapAfterShop = 5;
    doc.title = s.query.choice(kBillType) + QLatin1Char(' ') + s.query.choice(kJobType) +
                QStringLiteral(" JobType Wise Report");
    doc.gapAfterTitle = 10;  // no period line
    doc.headers = {QStringLiteral("S.No"),        QStringLiteral("Bill Date"),  QStringLiteral("Delivery Date"),
                   QStringLiteral("Bill No"),     QStringLiteral("Client Name"), QStringLiteral("Particular"),
                   QStringLiteral("Type"),        QStringLiteral("Qty"),        QStringLiteral("Rate"),
                   QStringLiteral("Amt")};
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // Indices into the headers above: S.No, Qty, Rate and Amt. They must move with the headers.
    for (int c : {0, 7, 8, 9}) doc.numberColumns[c] = true;
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // The rate is printed as the server wrote it, and as "0" when it is none; the amount is
        // brought to two decimals instead.
        const RawJson rate = r.value(u"rate");
        QStringList cells{QString::number(i + 1)};
        // One number, six texts and three figures make ten cells, matching the ten headers.
        cells << lineTexts(r) << quantity(number(r, u"qty")) << (rate.isNone() ? QStringLiteral("0") : rate.text())
              << fixed(number(r, u"amount"), 2);
        doc.rows.append(std::move(cells));
    }
    const Totals t(s.rows);
    doc.gapBeforeTotals = 10;
    // The totals come in two parts: the quantity here and the amount in totalsRight.
    doc.totals = {QStringLiteral("Total Quantity: ") + quantity(t.qty)};
    doc.totalsRight = {QStringLiteral("Total Amount: Rs.") + fixed(t.amount, 2)};
    doc.totalsAtRight = false;
    doc.totalsFill = theme::kLightGrey;
    doc.totalsBorder = 0.5;
    doc.totalsSize = 10;
    return doc;
}

// Fills the spreadsheet with the same lines as the PDF, but S.No, quantity, rate and amount are
// numbers. No totals row is added here.
void jobTypeSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = {QStringLiteral("S.No"),        QStringLiteral("Bill Date"),  QStringLiteral("Delivery Date"),
                     QStringLiteral("Bill No"),     QStringLiteral("Client Name"), QStringLiteral("Particular"),
                     QStringLiteral("Type"),        QStringLiteral("Quantity"),   QStringLiteral("Rate"),
                     QStringLiteral("Amount")};
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::numberCell(double(i + 1));
        // The loop keeps the temporary list alive until it ends, so its strings can be moved into
        // the cells instead of copied.
        for (QString& t : lineTexts(r)) cells << SheetCell::textCell(std::move(t));
        cells << SheetCell::numberCell(quantityNumber(number(r, u"qty")));
        for (const char16_t* k : {u"rate", u"amount"}) cells << SheetCell::numberCell(number(r, QStringView(k)));
    }
}

// Ties the request, the two linked choices, the footer and the exports together for ReportFrame.
// The functions stored here are called later, so they take what they need as arguments and capture
// nothing.
ReportSpec makeSpec() {
    ReportSpec s;
    s.name = QStringLiteral("JobType");
    s.path = ReportJobTypesScreen::kPath;
    s.rowsKey = QStringLiteral("bills");
    s.success = success::kSuccessText;
    // Only the address is stored, so the profile has to outlive the spec.
    s.profile = &jobTypeProfile();
    s.card = ReportSpec::Card::Buttons;
    s.fromLabel = QStringLiteral("From Delivered Date");
    s.toLabel = QStringLiteral("To Delivered Date");

    ReportChoice type;
    type.key = kBillType;
    type.label = QStringLiteral("Bill Type");
    type.sheetTitle = QStringLiteral("Select Bill Type");
    type.items = {
        {QStringLiteral("Washing"), QStringLiteral("Washing"), QStringLiteral("♨"), theme::kPurple},
        {QStringLiteral("Dry Clean"), QStringLiteral("Dry Clean"), QStringLiteral("✧"), theme::kGreen},
        {QStringLiteral("Press"), QStringLiteral("Press"), QStringLiteral("♒"), theme::kAmber},
        {QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("✱"), theme::kBlue},
    };
    type.initial = QString();
    type.placeholder = QStringLiteral("Select Bill Type");
    // Another bill type (or the same again) asks for the job type anew.
    type.clears = {kJobType};
    // This choice has no items of its own, because they depend on the bill type. Its pick function
    // opens the sheet instead.
    ReportChoice job;
    job.key = kJobType;
    job.label = QStringLiteral("Job Type");
    job.sheetTitle = QStringLiteral("Select Job Type");
    job.initial = QString();
    job.placeholder = QStringLiteral("Select Job Type");
    // The cast is unchecked: it holds only while the frame using this spec is a
    // ReportJobTypesScreen, so the spec must not be given to another kind of frame.
    job.pick = [](ReportFrame& frame) { return static_cast<ReportJobTypesScreen&>(frame).openJobTypeSelector(); };
    s.choices = {type, job};
    // The bill type is checked first because the job type cannot be picked without it; with both
    // empty, the user is told of the bill type.
    s.check = [](const ReportQuery& q) -> std::optional<QString> {
        if (q.choice(kBillType).isEmpty()) return QStringLiteral("Please select Bill Type");
        if (q.choice(kJobType).isEmpty()) return QStringLiteral("Please select Job Type");
        return std::nullopt;
    };
    s.notices.onServerError = QStringLiteral("Server error. Please try again.");
    s.notices.onInvalidAnswer = true;
    s.notices.onTimeout = true;
    s.notices.onOtherFailure = false;
    s.notices.empty = QStringLiteral("No data found.");
    s.columns = columns();
    // Summed from the rows passed in, with the same Totals as the PDF, so the two agree for the
    // same rows.
    s.footer = [](const std::vector<RawJson>& rows) {
        const Totals t(rows);
        return QList<ReportFooterLine>{{QStringLiteral("Total Qty: ") + quantity(t.qty),
                                        QStringLiteral("Total Amt: ") + indianRupees().format(t.amount), false,
                                        QStringLiteral("JobTypeQty"), QStringLiteral("JobTypeAmount")}};
    };
    s.footerWhileLoading = true;
    s.tableHeight = 460;  // a 420-pixel body under the heading row
    s.scrollToTopOnLoad = false;
    s.exports.pdf = jobTypePdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return fileName(snap, QStringLiteral(".pdf")); };
    s.exports.sheet = jobTypeSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) { return fileName(snap, QStringLiteral(".xlsx")); };
    return s;
}

}  // namespace

// ---- The job-type lists ------------------------------------------------------------

JobTypeLists::JobTypeLists(ReportState* state, QObject* parent) : QObject(parent), state_(state) {}

// Matches the exact item values set in makeSpec(), case included. "Other", like any unknown text,
// gets the general list.
QString JobTypeLists::endpointFor(const QString& billType) {
    if (billType == QLatin1String("Washing")) return QStringLiteral("/applications/varorivova/setting/get_wash_types.php");
    if (billType == QLatin1String("Dry Clean")) return QStringLiteral("/applications/varorivova/setting/get_dc_types.php");
    if (billType == QLatin1String("Press")) return QStringLiteral("/applications/varorivova/setting/get_press_types.php");
    return QStringLiteral("/applications/varorivova/setting/get_job_types.php");
}

// Each address answers with field names of its own, so this must branch on the same bill types as
// endpointFor(). "Washing" gives wash_type, wash_color and wash_icon_url; anything unknown gets
// the prefix "job".
JobTypeLists::Keys JobTypeLists::keysFor(const QString& billType) {
    QString p = QStringLiteral("job");
    if (billType == QLatin1String("Washing")) p = QStringLiteral("wash");
    else if (billType == QLatin1String("Dry Clean")) p = QStringLiteral("dc");
    else if (billType == QLatin1String("Press")) p = QStringLiteral("press");
    return {p + QStringLiteral("_type"), p + QStringLiteral("_color"), p + QStringLiteral("_icon_url")};
}

// Gives the job types of one bill type, from the cache or from the server. The bill type is taken
// by value so that it outlives the wait. Failures come back as a Load with a description, and the
// cache is written only at the very end, so a failed reload leaves an earlier list in place.
QCoro::Task<JobTypeLists::Load> JobTypeLists::fetch(QString billType, bool force) {
    // An empty list that was stored also counts as a hit; only force asks the server again.
    if (!force && cache_.contains(billType)) co_return Load{Stage::Done, {}, cache_.value(billType)};
    // This object may be destroyed while the request is under way, so it is watched here and
    // tested before any member is touched.
    QPointer<JobTypeLists> self(this);
    const ApiResult r = co_await ApiClient::instance().postRead(endpointFor(billType), {}, ReportState::limit());
    if (!self) co_return Load{Stage::Done, {}, {}};  // the tab closed meanwhile
    auto failed = [](const QString& description) { return Load{Stage::Failed, description, {}}; };
    // Without an answer there is no status or body to read, so this case has to be handled first.
    if (!r.answered()) {
        // Time-outs and lost connections are described by their kind; the
        // offline state is left as it is.
        if (r.failure == ApiFailure::Timeout) co_return failed(QStringLiteral("TimeoutException: ") + r.errorText);
        co_return failed(QStringLiteral("ClientException: ") + r.errorText);
    }
    // Any answer, even one with an error status, shows that the server was reached, so this comes
    // before the status is tested.
    if (state_) state_->clearOffline();
    if (r.status != 200) co_return failed(QStringLiteral("Exception: Failed to load job types"));
    // Surrounding white space is cut off before parsing. A body that does not parse, or whose top
    // level is no object, ends as a failure.
    const auto json = RawJson::parse(r.body.trimmed());
    if (!json || !json->isObject()) co_return failed(QStringLiteral("Exception: Invalid server response"));
    if (!SafeNet::statusOrSuccessFlag(*json, success::kTrueOrSuccessText))
        co_return failed(QStringLiteral("Exception: ") + json->value(u"message").text());
    const RawJson data = json->value(u"data");
    // Without a list nothing is kept, so the next opening asks again.
    if (!data.isArray()) co_return Load{Stage::Done, {}, {}};
    const Keys keys = keysFor(billType);
    QList<DbJobTypeItem> items;
    // An entry that is no object fails the whole load, while an object with a blank name is merely
    // skipped. A list of three entries with one blank name thus gives two items.
    for (const RawJson& e : data.elements()) {
        if (!e.isObject()) co_return failed(QStringLiteral("Exception: Invalid job type entry"));
        DbJobTypeItem item;
        item.name = e.value(keys.name).text().trimmed();
        if (item.name.isEmpty()) continue;
        item.color = QColor::fromRgba(WorkTypeLook::parseHexColor(e.value(keys.color).text()));
        item.icon = e.value(keys.icon).text().trimmed();
        items.append(item);
    }
    // Reached only when the whole list could be read. A forced reload replaces the stored list
    // here.
    cache_.insert(billType, items);
    co_return Load{Stage::Done, {}, items};
}

// ---- The sheet --------------------------------------------------------------------

JobTypeSheet::JobTypeSheet(QWidget* anchor, JobTypeLists* lists, QString billType)
    : ModalOverlay(anchor), lists_(lists), billType_(std::move(billType)) {
    // Builds the fixed parts once: the title and a scroll area around content_. What stands inside
    // content_ is made anew by present() at each change of state.
    setObjectName(QStringLiteral("JobTypeSheet"));
    card()->setStyleSheet(theme::css(
        "#OverlayCard{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 @primary,stop:1 @fern);"
        "border-top-left-radius:16px;border-top-right-radius:16px;}"));
    auto* col = new QVBoxLayout(card());
    col->setContentsMargins(16, 14, 16, 12);
    auto* title = new QLabel(QStringLiteral("Select Job Type"), card());
    title->setObjectName(QStringLiteral("SheetTitle"));
    title->setProperty("look", QStringLiteral("selectorTitle"));
    col->addWidget(title);
    auto* scroll = new QScrollArea(card());
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the scroll area, so the tiles are laid out across the
    // sheet.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    content_ = new QWidget(scroll);
    content_->setStyleSheet(QStringLiteral("background:transparent;"));
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 8, 0, 8);
    contentLayout_->setSpacing(8);
    scroll->setWidget(content_);
    col->addWidget(scroll, 1);
    // Must stay last: load() calls present(), which fills content_ and contentLayout_ made above.
    startDetached(load(false));
}

QRect JobTypeSheet::cardGeometry(const QRect& area) const {
    // As tall as its content, at most three quarters of the window.
    const int wanted = std::max(180, card()->sizeHint().height() + content_->sizeHint().height());
    // The cap is applied after the minimum and so wins in a low window: a height of 200 gives 150,
    // not 180.
    const int h = std::min(int(area.height() * 0.75), wanted);
    const int w = std::min(area.width(), 640);
    // Centred and resting on the lower edge. QRect::bottom() is the last row inside, hence the +
    // 1: an area from 0 with height 800 has bottom 799, and a card 600 high starts at 200.
    return {area.left() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h};
}

// The first tile if there is a list, the Retry button if there is a card, and otherwise the base
// class's choice. It relies on present() resetting these members whenever it clears the content.
QWidget* JobTypeSheet::initialFocus() const {
    if (!tiles_.isEmpty()) return tiles_.first();
    if (retry_) return retry_;
    return ModalOverlay::initialFocus();
}

bool JobTypeSheet::eventFilter(QObject* obj, QEvent* ev) {
    // On a tile: the arrows move between the tiles and Enter picks the focused one.
    if (ev->type() == QEvent::KeyPress) {
        // The filter also watches other widgets: find the tile by address, never by a cast.
        int at = -1;
        // The position is needed as well as the match, since the arrow keys step from it.
        for (int i = 0; i < tiles_.size(); ++i)
            if (static_cast<QObject*>(tiles_[i]) == obj) at = i;
        if (at >= 0) {
            const auto* k = static_cast<QKeyEvent*>(ev);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Goes through the tile's clicked signal, so Enter and the mouse end in the same
                // finish() call.
                tiles_[at]->click();
                return true;
            }
            if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
                const int next = at + (k->key() == Qt::Key_Down ? 1 : -1);
                // There is no wrap-around: Up on the first tile and Down on the last move nothing.
                // The key is still consumed, so it does not travel on to the base class.
                if (next >= 0 && next < tiles_.size()) tiles_[next]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return ModalOverlay::eventFilter(obj, ev);
}

// Empty while the spinner or the tiles are shown, because present() makes the labels only for the
// card.
QString JobTypeSheet::cardText() const { return cardText_ ? cardText_->text() : QString(); }
QString JobTypeSheet::cardHint() const { return cardHint_ ? cardHint_->text() : QString(); }

// Shows the waiting state, fetches the list and shows the result. It runs once from the
// constructor and again at each Retry, so two runs may overlap.
QCoro::Task<> JobTypeSheet::load(bool force) {
    QPointer<JobTypeSheet> self(this);
    // Numbers the runs so that only the newest may present its result. If run 1 is still waiting
    // when Retry starts run 2, run 1 finds 2 in generation_ and stops.
    const quint64 generation = ++generation_;
    present(JobTypeLists::Load{});
    if (!lists_) co_return;
    const JobTypeLists::Load result = co_await lists_->fetch(billType_, force);
    // self is tested first, since the other two tests read members of the sheet. A closed sheet is
    // left alone even if it still exists.
    if (!self || generation != generation_ || isClosed()) co_return;
    present(result);
}

// Replaces the whole content by one of three views: the spinner, a column of tiles, or a card with
// a message and a Retry button. The card serves both a failure and an empty list.
void JobTypeSheet::present(const JobTypeLists::Load& shown) {
    // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These members pointed to the widgets just deleted, so they are cleared before the new view
    // sets those it needs.
    tiles_.clear();
    retry_ = nullptr;
    spinner_ = nullptr;
    cardText_ = cardHint_ = nullptr;
    if (shown.stage == JobTypeLists::Stage::Loading) {
        spinner_ = new QLabel(QStringLiteral("Loading…"), content_);
        spinner_->setObjectName(QStringLiteral("SheetSpinner"));
        spinner_->setAlignment(Qt::AlignCenter);
        spinner_->setStyleSheet(QStringLiteral("color:white;"));
        contentLayout_->addWidget(spinner_);
    } else if (shown.stage == JobTypeLists::Stage::Done && !shown.items.isEmpty()) {
        for (const DbJobTypeItem& item : shown.items) {
            // Only a web address (in lower case) is fetched; anything else shows the laundry icon.
            const bool address = item.icon.startsWith(QLatin1String("http://")) ||
                                 item.icon.startsWith(QLatin1String("https://"));
            auto* tile = new WorkTypeTile(ServiceIcon::Washing, item.color.rgba(), address ? item.icon : QString(),
                                          item.name, content_);
            tile->setObjectName(QStringLiteral("JobTypeTile"));
            tile->setFocusPolicy(Qt::StrongFocus);
            // Brings the tile's key presses to eventFilter(), which finds the tile by its place in
            // tiles_.
            tile->installEventFilter(this);
            // Copied for the click handler, because the item belongs to the caller's Load, which
            // may be gone by the time of the click.
            const QString name = item.name;
            connect(tile, &QAbstractButton::clicked, this, [this, name] { finish(name); });
            contentLayout_->addWidget(tile);
            tiles_ << tile;
        }
    } else {
        auto* cardBox = new QFrame(content_);
        cardBox->setObjectName(QStringLiteral("JobTypeCard"));
        cardBox->setStyleSheet(QStringLiteral("#JobTypeCard{background:rgba(255,255,255,235);border-radius:12px;}"));
        auto* row = new QHBoxLayout(cardBox);
        auto* texts = new QVBoxLayout;
        const bool failed = shown.stage == JobTypeLists::Stage::Failed;
        // A failure may carry the server's own message, so it goes through sanitizeServerMessage()
        // before it is shown.
        cardText_ = new QLabel(failed ? SafeNet::sanitizeServerMessage(shown.failure) : QStringLiteral("No job types found"),
                               cardBox);
        cardText_->setObjectName(QStringLiteral("JobTypeCardText"));
        // Plain text keeps any markup in a server message from being interpreted by the label.
        cardText_->setTextFormat(Qt::PlainText);
        cardText_->setWordWrap(true);
        QFont f = cardText_->font();
        f.setBold(true);
        cardText_->setFont(f);
        texts->addWidget(cardText_);
        // The bill type is named only for an empty list, to tell the user which list has no
        // entries.
        if (!failed) {
            cardHint_ = new QLabel(QStringLiteral("Bill Type: ") + billType_, cardBox);
            cardHint_->setObjectName(QStringLiteral("JobTypeCardHint"));
            cardHint_->setTextFormat(Qt::PlainText);
            texts->addWidget(cardHint_);
        }
        row->addLayout(texts, 1);
        retry_ = new QPushButton(QStringLiteral("Retry"), cardBox);
        retry_->setObjectName(QStringLiteral("JobTypeRetry"));
        retry_->setAutoDefault(true);
        // Forced, because an empty list may be in the cache and would otherwise be shown again
        // without asking the server.
        connect(retry_, &QPushButton::clicked, this, [this] { startDetached(load(true)); });
        row->addWidget(retry_);
        contentLayout_->addWidget(cardBox);
    }
    contentLayout_->addStretch();
    // Skipped while the sheet is not yet visible, as when the constructor makes the first call.
    // Later the content's height and its widgets have changed, so the card is measured and the
    // focus set again.
    if (isVisible() && !isClosed()) {
        // Shown now, not on the layout's next turn: a hidden tile counts for no
        // height, and the card would open at its least height.
        for (int i = 0; i < contentLayout_->count(); ++i)
            if (QWidget* w = contentLayout_->itemAt(i)->widget()) w->show();
        // Must follow the show() calls above, since cardGeometry() reads the content's size hint.
        card()->setGeometry(cardGeometry(rect()));
        if (QWidget* w = initialFocus()) w->setFocus();
    }
}

// ---- The screen -------------------------------------------------------------------

const ReportSpec& ReportJobTypesScreen::spec() {
    // One spec for all screens of this kind, built at first use and kept until the program ends.
    static const ReportSpec s = makeSpec();
    return s;
}

// The lists are made after the base class, whose state() they need. The screen is their parent and
// deletes them with itself, so the cache lasts as long as the tab.
ReportJobTypesScreen::ReportJobTypesScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent),
      lists_(new JobTypeLists(state(), this)) {}

// Gives the frame the picked job type, or nothing if there is no bill type yet or the sheet closes
// without a pick.
QCoro::Task<std::optional<QString>> ReportJobTypesScreen::openJobTypeSelector() {
    // Read from the current state, as the rows of an earlier fetch may belong to another bill
    // type.
    const QString billType = state()->choice(kBillType);
    if (billType.isEmpty()) {
        showCustomSnackBar(this, SafeNet::sanitizeServerMessage(QStringLiteral("Please select Bill Type first"),
                                                                *spec().profile),
                           NoticeKind::warning);
        co_return std::nullopt;
    }
    // The coroutine waits here until the sheet is done; a clicked tile passes its name through
    // finish().
    const QVariant picked = co_await showOverlay(new JobTypeSheet(this, lists_, billType));
    // An invalid value means that no name was picked, which is kept apart from an empty text.
    if (!picked.isValid()) co_return std::nullopt;
    co_return picked.toString();
}

}  // namespace app
