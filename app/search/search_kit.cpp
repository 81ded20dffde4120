/*
 * Turns raw booking and bill text into labels, dates, amounts and failure messages, and draws
 * bills as a scrolling list of cards. The list works from one table of running card tops: `place`
 * fills it, and hit testing, scrolling, paging, painting and size hints read it back. Cards are
 * either held outright or made from a callback on first use, and `card` and `count` hide the
 * difference. Card changes run inside the model's reset or insert calls, so that the table already
 * matches when the view reacts. Row heights come from `cardHeight` or the callback, and must agree
 * with what the delegate paints.
 */
#include "search/search_kit.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleOption>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "shell/theme.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace app::searchkit {

namespace {
// Milliseconds a left press must last to count as held. It is read at each press, so a change
// takes effect from the next one.
int gHoldMs = 500;
}

// The kinds in the order `askBillKind` offers them. Each name is also one that `kindLook`
// recognises, so the sheet finds a glyph and a colour for it.
const QStringList& billKinds() {
    static const QStringList kinds{QStringLiteral("Washing"), QStringLiteral("Dry Clean"), QStringLiteral("Press"),
                                   QStringLiteral("Other")};
    return kinds;
}

// Matches on fragments after lower-casing and dropping spaces, hyphens and underscores, so
// "Dry-Clean" becomes "dryclean" and gives "dry clean". The tests run in order and the first hit
// wins: a text with both "wash" and "dry" in it is washing.
QString kindKey(const QString& anyKind) {
    static const QRegularExpression separators(QStringLiteral("[\\s\\-_]"));
    const QString t = anyKind.toLower().remove(separators);
    if (t.contains(QLatin1String("wash"))) return QStringLiteral("washing");
    if (t.contains(QLatin1String("dry"))) return QStringLiteral("dry clean");
    if (t.contains(QLatin1String("press")) || t.contains(QLatin1String("iron"))) return QStringLiteral("press");
    // The fallback is capitalised, unlike the three keys above. `kindLook` tests for those three
    // and lets whatever remains fall through to its last line, so it does not depend on this
    // spelling; a caller that compares keys does.
    return QStringLiteral("Other");
}

// Goes through `kindKey`, so spelling variants of a kind share one label, colour and glyph. Empty
// or unknown text gets the "Other" look.
KindLook kindLook(const QString& anyKind) {
    const QString key = kindKey(anyKind);
    if (key == QLatin1String("washing")) return {QStringLiteral("Washing"), theme::kPurple, QStringLiteral("🧺")};
    if (key == QLatin1String("dry clean")) return {QStringLiteral("Dry Clean"), theme::kGreen, QStringLiteral("👔")};
    if (key == QLatin1String("press")) return {QStringLiteral("Press"), theme::kAmber, QStringLiteral("♨")};
    return {QStringLiteral("Other"), theme::kBlue, QStringLiteral("⚒")};
}

// Folds two stored states into one label and hands back anything else exactly as given, case and
// spaces included. The text is not trimmed here, so " pending" comes back unchanged, whereas
// `statusGroup` would still recognise it.
QString statusText(const QString& workStatus) {
    const QString s = workStatus.toLower();
    if (s == QLatin1String("pending") || s == QLatin1String("inprocess")) return QStringLiteral("In Process");
    return workStatus;
}

// Also accepts "in process", the label `statusText` produces, so shown text and stored text land
// in the same group. Empty or unrecognised text gives None.
StatusGroup statusGroup(const QString& workStatus) {
    const QString s = workStatus.trimmed().toLower();
    if (s == QLatin1String("pending") || s == QLatin1String("inprocess") || s == QLatin1String("in process"))
        return StatusGroup::InProcess;
    if (s == QLatin1String("workdone")) return StatusGroup::Workdone;
    if (s == QLatin1String("delivered") || s == QLatin1String("26")) return StatusGroup::Delivered;
    if (s == QLatin1String("void")) return StatusGroup::Void;
    return StatusGroup::None;
}

// Reads just the ten-character year-month-day form, by position and without a format parser.
// "2024-03-07" gives 2024, 3 and 7; "2024-3-7" fails on its length, and "2024-02-30" passes the
// digit checks but fails as a date.
std::optional<QDate> plainIsoDay(QStringView t) {
    if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-')) return std::nullopt;
    int parts[3] = {0, 0, 0};
    // Start and end offsets of year, month and day, the end not included. The hyphens at 4 and 7
    // were checked above.
    const int at[3][2] = {{0, 4}, {5, 7}, {8, 10}};
    for (int p = 0; p < 3; ++p)
        for (int i = at[p][0]; i < at[p][1]; ++i) {
            // Compares with '0' to '9' rather than asking for any digit, because the subtraction
            // below is right for ASCII digits alone.
            if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return std::nullopt;
            parts[p] = parts[p] * 10 + (t[i].unicode() - '0');
        }
    const QDate d(parts[0], parts[1], parts[2]);
    if (!d.isValid()) return std::nullopt;
    return d;
}

namespace {
// Tries the cheap fixed form first, then the date-time forms, then a bare date. The order matters
// for speed and not for plain days, which the first line settles.
std::optional<QDate> isoDay(const QString& t) {
    if (const auto plain = plainIsoDay(t)) return plain;
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid()) {
        // A time given in UTC or with an offset is moved to local time before the day is taken, so
        // the day can shift: 20:00 UTC on 7 March is 8 March at five and a half hours ahead.
        if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
        return dt.date();
    }
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) return d;
    return std::nullopt;
}
}  // namespace

// Shows a day as dd-MM-yyyy from either an ISO text or a day-first one. "7/3/24" is read as day 7,
// month 3, year 2024 and gives "07-03-2024". Text that fits neither form comes back trimmed, and
// blank text gives an empty string.
QString dayForm(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QString();
    if (const auto d = isoDay(t)) return d->toString(QStringLiteral("dd-MM-yyyy"));
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[-/](\\d{1,2})[-/](\\d{2,4})$"));
    const auto m = dmy.match(t);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        // Two-digit years are taken as 2000 to 2099. The test is on the number of characters
        // written, not on the value.
        if (m.captured(3).size() == 2) year += 2000;
        const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
        // An impossible day stays as written rather than rolling into another date.
        if (d.isValid()) return d.toString(QStringLiteral("dd-MM-yyyy"));
    }
    return t;
}

// Stricter than `dayForm`: day-first text such as "7/3/24" is not rewritten. When nothing is
// recognised the original text is returned untrimmed.
QString isoDayOrAsIs(const QString& text) {
    const QString t = text.trimmed();
    if (const auto d = isoDay(t); d && !t.isEmpty()) {
        if (d->year() > 0 && d->year() <= 9999)  // the common case, without the format's parse
            return QString::asprintf("%02d-%02d-%04d", d->day(), d->month(), d->year());
        return d->toString(QStringLiteral("dd-MM-yyyy"));
    }
    return text;
}

// Whole-number reading of a quantity. Text that cannot be read and values too large for 64 bits
// both give 0, so a caller cannot tell these from a real zero.
qint64 quantity(const QString& text) {
    const auto rounded = JsonText::fixed(text, 0);
    if (!rounded) return 0;
    bool ok = false;
    const qint64 v = rounded->toLongLong(&ok);
    return ok ? v : 0;
}

// Goes through a whole count of hundredths where it can, so 1250 hundredths become 12.5 with a
// single division. Unreadable text gives 0.
double amount(const QString& text) {
    const auto d = JsonText::Decimal::read(text);
    if (!d) return 0;
    const auto paise = d->scaled(2);
    if (paise) return double(*paise) / 100.0;
    bool ok = false;
    // Reached when the value has no hundredths count to offer. Commas are removed first because
    // the number parser would refuse them.
    const double v = text.trimmed().remove(QLatin1Char(',')).toDouble(&ok);
    return ok ? v : 0;
}

// Writes a decimal with no needless zeros but at least one digit after the point. Digits "001250"
// with scale 3 lose one trailing zero and two leading ones and give "1.25"; a whole 5 gives "5.0".
// Working on the digits avoids binary rounding. Unreadable text gives "0.0".
QString plainDecimal(const QString& text) {
    const auto d = JsonText::Decimal::read(text);
    if (!d) return QStringLiteral("0.0");
    QString digits = d->digits;
    int scale = d->scale;
    // Stops at scale 0, so zeros of the whole part stay: 100 must not shrink to 1.
    while (scale > 0 && digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        --scale;
    }
    QString whole = digits.left(digits.size() - scale);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    const QString fraction = scale > 0 ? digits.right(scale) : QStringLiteral("0");
    // Tells whether all digits are zero, so that "-0.00" is written "0.0" without its sign.
    const bool zero = whole == QLatin1String("0") && fraction.count(QLatin1Char('0')) == fraction.size();
    return (d->negative && !zero ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + fraction;
}

// Each run of characters outside letters, digits, underscore, dot and hyphen becomes a single
// underscore: "A/B  12" gives "A_B_12". Different texts can therefore end up with the same name.
QString cleanFileName(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("unknown");
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_.\\-]+"));
    QString out = text;
    return out.replace(others, QStringLiteral("_"));
}

// Built once on first use and shared by reference, so callers can pass it to `failureText` without
// copying its lists.
const FailureProfile& billListProfile() {
    static const FailureProfile p{
        {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral(".php"), QStringLiteral("exception"),
         QStringLiteral("failed host lookup")},
        QStringLiteral("No data found."),
        QStringLiteral("Unable to fetch data right now. Please try again."),
        {QStringLiteral("failed host lookup"), QStringLiteral("no address associated with hostname"),
         QStringLiteral("network is unreachable"), QStringLiteral("socketexception"),
         QStringLiteral("connection failed"), QStringLiteral("connection refused")},
        SafeNet::kNetworkText,
        SafeNet::kTooLargeText,
    };
    return p;
}

// An answer with a status other than 200 gets one fixed text, whatever its body says. The rest,
// meaning no answer at all or a 200 whose content failed, is worded by the profile.
QString failureText(const ApiResult& r, const FailureProfile& profile) {
    if (r.answered() && r.status != 200) return SafeNet::kNotRespondingText;
    return SafeNet::friendlyNetworkMessage(r, profile);
}

// `current` is taken by value so that it lives in the coroutine while the sheet is open. It is
// compared exactly with the names in `billKinds`, so "washing" in lower case marks no entry.
QCoro::Task<std::optional<QString>> askBillKind(QWidget* parent, QString current) {
    QList<SelectorItem> items;
    for (const QString& kind : billKinds()) {
        const KindLook look = kindLook(kind);
        // The chosen kind carries a check mark.
        items.append({kind, kind == current ? kind + QStringLiteral("  ✓") : kind, look.glyph, look.colour});
    }
    co_return co_await SelectorSheet::ask(parent, QStringLiteral("Select Bill Type"), items, current);
}

// Makes an empty table from the caller's header. `fillLines` writes six cells a row (number,
// cloth, work, quantity, rate, amount), so the header should list six columns in that order.
RowTableView* linesTable(const QList<TableHeaderCell>& header, QWidget* parent) {
    QList<RowColumn> columns;
    for (const TableHeaderCell& h : header) columns.append({h.label, h.width, Qt::AlignLeft, false});
    auto* table = new RowTableView(columns, parent);
    table->setObjectName(QStringLiteral("LinesTable"));
    table->setColumnsShareRoom(true);
    table->setFixedHeight(280 + 34);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return table;
}

void fillLines(RowTableView* table, const QList<RawJson>& lines, bool zeroWhenMissing) {
    QList<QStringList> rows;
    int n = 0;
    for (const RawJson& line : lines) {
        // With `zeroWhenMissing`, a number whose key is absent shows as "0". A value that is
        // present, even an empty one, keeps its own text.
        auto num = [&](const char16_t* key) {
            const RawJson v = line.value(key);
            return zeroWhenMissing && v.isMissing() ? QStringLiteral("0") : v.text();
        };
        rows.append({QString::number(++n), line.value(u"cloth_name").text(), line.value(u"work_type").text(), num(u"qty"),
                     num(u"rate"), num(u"amount")});
    }
    table->setRows(rows);
}

// ---- Result cards ----------------------------------------------------------------

namespace {
// Measures in pixels shared by `cardHeight` and the delegate's paint. Changing what one of them
// uses without the other makes text run out of its card or leaves blank space.
constexpr int kTitleHeight = 24;
constexpr int kChipHeight = 22;
constexpr int kLineHeight = 18;
constexpr int kPad = 10;
constexpr int kGap = 8;

}  // namespace

// A row's full height, including the gap left below its card. With a chip row and two lines it is
// 20 + 24 + 26 + 36 + 8 = 114; without the chip row it is 88.
int cardHeight(bool chipRow, qsizetype lines) {
    return kPad * 2 + kTitleHeight + (chipRow ? kChipHeight + 4 : 0) + kLineHeight * int(lines) + kGap;
}

// A trailing chip is drawn in the title line and needs no row of its own, so a card with that chip
// alone counts as having no chip row.
int cardHeight(const BillCard& c) { return cardHeight(c.chips.size() > (c.trailingChip ? 1 : 0), c.lines.size()); }

// The cards as rows whose text is their title; a screen reader hears the
// title and every line the delegate draws under it.
class BillCardModel : public QAbstractListModel {
public:
    // The list becomes the model's parent and so owns it. The cast serves that alone; the model
    // reads the list through the const pointer.
    explicit BillCardModel(const BillCardList* list) : QAbstractListModel(const_cast<BillCardList*>(list)), list_(list) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : list_->count(); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= list_->count()) return {};
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        const BillCard& card = list_->card(index.row());
        if (role == Qt::DisplayRole) return card.title;
        return (QStringList{card.title} + card.lines).join(QStringLiteral(", "));
    }
    // `change` must do all the replacing of cards and tops, because the view may ask for rows as
    // soon as the reset ends.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    // `count` must equal the number of cards `change` really adds. The first new row is read
    // before the change, while the list still has its old length.
    void insertAtEnd(int count, const std::function<void()>& change) {
        const int from = list_->count();
        beginInsertRows({}, from, from + count - 1);
        change();
        endInsertRows();
    }
    void changedRow(int row) { emit dataChanged(index(row, 0), index(row, 0)); }

private:
    const BillCardList* list_;
};

// Paints a card inside the row rectangle the list gives it. Row heights come from the list's tops
// rather than from measuring the card, so a size hint does not force a card to be made.
class BillCardDelegate : public QStyledItemDelegate {
public:
    explicit BillCardDelegate(BillCardList* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() >= list_->count()) return {};
        const auto row = size_t(index.row());
        return {option.rect.width(), list_->tops_[row + 1] - list_->tops_[row]};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() >= list_->count()) return;
        const BillCard& c = list_->card(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Leaves the gap at the bottom of the row unpainted, which is what separates one card from
        // the next.
        const QRect box = option.rect.adjusted(4, 0, -4, -kGap);
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 12, 12);
        p->fillPath(path, Qt::white);
        const bool focused = (option.state & QStyle::State_HasFocus) && list_->hasFocus();
        p->setPen(QPen(focused ? theme::kPrimary : theme::kCardBorder, focused ? 2 : 1));
        p->drawPath(path);
        // The clip makes the accent strip follow the card's rounded corners; it is lifted before
        // the rest is drawn.
        p->setClipPath(path);
        p->fillRect(QRect(box.left(), box.top(), 5, box.height()), c.accent);
        p->setClipping(false);

        // The badge.
        const QRect badge(box.left() + 14, box.top() + kPad, 36, 36);
        QColor light = c.accent;
        light.setAlphaF(0.15);
        p->setPen(Qt::NoPen);
        p->setBrush(light);
        p->drawEllipse(badge);
        QFont f = option.font;
        f.setPixelSize(18);
        p->setFont(f);
        if (!c.picture.isNull()) {
            QPainterPath round;
            round.addEllipse(QRectF(badge));
            // A nested save keeps the round clip to the picture. Without the restore the title and
            // lines would be clipped to the badge.
            p->save();
            p->setClipPath(round);
            p->drawImage(badge, c.picture);
            p->restore();
        } else {
            p->setPen(c.accent);
            p->drawText(badge, Qt::AlignCenter, c.glyph);
        }

        const int x = badge.right() + 12;
        const int right = box.right() - 12;
        // Title and arrow.
        f.setPixelSize(15);
        f.setBold(true);
        p->setFont(f);
        p->setPen(theme::kInk);
        // Works on a copy, since taking the trailing chip off the end must not alter the stored
        // card.
        QList<BillCard::Chip> chips = c.chips;
        std::optional<BillCard::Chip> trailing;
        if (c.trailingChip && !chips.isEmpty()) trailing = chips.takeLast();
        // Room kept free at the right of the title: the trailing chip is at most 140 wide, which
        // leaves 10 between them, and the arrow shown in its place is 18 wide.
        const int reserved = trailing ? 150 : 20;
        const QRect title(x, box.top() + kPad, right - x - reserved, kTitleHeight);
        p->setPen(c.titleColour.isValid() ? c.titleColour : theme::kInk);
        p->drawText(title, Qt::AlignVCenter | Qt::AlignLeft, p->fontMetrics().elidedText(c.title, Qt::ElideRight, title.width()));
        p->setPen(theme::kMuted);
        if (!trailing) p->drawText(QRect(right - 18, title.top(), 18, kTitleHeight), Qt::AlignCenter, QStringLiteral("›"));

        // Chips.
        f.setPixelSize(12);
        f.setBold(true);
        p->setFont(f);
        auto drawChip = [&](const BillCard::Chip& chip, const QRect& r) {
            QColor fill = chip.colour;
            fill.setAlphaF(0.12);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(r, 10, 10);
            p->setPen(chip.colour);
            p->drawText(r, Qt::AlignCenter, p->fontMetrics().elidedText(chip.text, Qt::ElideRight, r.width() - 8));
        };
        if (trailing) {
            const int w = std::min(140, p->fontMetrics().horizontalAdvance(trailing->text) + 16);
            drawChip(*trailing, QRect(right - w, title.top() + 1, w, kChipHeight));
        }
        // Chips run left to right in one row and do not wrap, matching the single chip row
        // `cardHeight` allows for.
        int cx = x;
        const int cy = title.bottom() + 4;
        for (const BillCard::Chip& chip : chips) {
            const int w = p->fontMetrics().horizontalAdvance(chip.text) + 16;
            const QRect r(cx, cy, w, kChipHeight);
            drawChip(chip, r);
            cx += w + 6;
        }
        // Text lines.
        f.setPixelSize(13);
        f.setBold(false);
        p->setFont(f);
        // `chips` no longer holds the trailing one here, so the lines move down under the same
        // condition by which `cardHeight` adds a chip row.
        int ly = chips.isEmpty() ? cy : cy + kChipHeight + 4;
        for (int i = 0; i < c.lines.size(); ++i) {
            p->setPen(i == 0 ? theme::kBodyText : theme::kSubtext);
            const QRect r(x, ly, right - x, kLineHeight);
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, p->fontMetrics().elidedText(c.lines.at(i), Qt::ElideRight, r.width()));
            ly += kLineHeight;
        }
        p->restore();
    }

private:
    BillCardList* list_;
};

void BillCardList::setHoldMsForTesting(int ms) { gHoldMs = ms; }

// The tops start with a single 0 and keep one entry more than there are cards. The timer's slot
// sets `heldFired_` before it emits, so a release handled while a listener is still busy is not
// taken as a tap too.
BillCardList::BillCardList(QWidget* parent)
    : QListView(parent), tops_{0}, model_(new BillCardModel(this)), hold_(new QTimer(this)) {
    setObjectName(QStringLiteral("BillCards"));
    setModel(model_);
    setItemDelegate(new BillCardDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    hold_->setSingleShot(true);
    connect(hold_, &QTimer::timeout, this, [this] {
        if (pressedRow_ < 0) return;
        heldFired_ = true;
        emit held(pressedRow_);
    });
}

// Drops any card source first, because `count` and `place` choose their branch by `make_`. The
// current card is set after the reset, which clears it.
void BillCardList::setCards(const QList<BillCard>& cards) {
    model_->reset([&] {
        height_ = nullptr;
        make_ = nullptr;
        sourceCount_ = 0;
        made_.clear();
        cards_ = cards;
        place(0);
    });
    if (count() > 0) setCurrentIndex(model_->index(0, 0));
}

// Takes a list whose cards are built on demand. `height` is called for every row at once, since
// the tops need all of them, while `make` waits until a card is first read. Both are kept until
// the cards are next set, so whatever they capture must stay valid that long. A count of 0 or a
// missing function gives an empty list.
void BillCardList::setCardSource(int count, std::function<int(int)> height, std::function<BillCard(int)> make) {
    model_->reset([&] {
        cards_.clear();
        made_.clear();
        const bool any = count > 0 && height && make;
        height_ = any ? std::move(height) : nullptr;
        make_ = any ? std::move(make) : nullptr;
        sourceCount_ = any ? count : 0;
        made_.resize(size_t(sourceCount_));
        place(0);
    });
    if (this->count() > 0) setCurrentIndex(model_->index(0, 0));
}

void BillCardList::appendCards(const QList<BillCard>& more) {
    if (more.isEmpty()) return;
    if (make_) {
        // A made list is given whole again, with the cards added after it.
        QList<BillCard> whole;
        whole.reserve(sourceCount_ + more.size());
        // Cards already made are reused, so pictures set on them are kept. All this must happen
        // before `setCards`, which drops the source and the made cards.
        for (int i = 0; i < sourceCount_; ++i) whole.append(card(i));
        setCards(whole + more);
        return;
    }
    const bool wasEmpty = cards_.isEmpty();
    model_->insertAtEnd(int(more.size()), [&] {
        const qsizetype from = cards_.size();
        cards_.append(more);
        // Tops before `from` stay as they are, so adding a page costs only its own cards.
        place(from);
    });
    if (wasEmpty) setCurrentIndex(model_->index(0, 0));
}

// `row` must lie in the list. In a sourced list the first read makes the card and later reads
// return the same one. Don't keep the reference across a call that replaces or adds cards.
const BillCard& BillCardList::card(int row) const {
    if (!make_) return cards_.at(row);
    std::unique_ptr<BillCard>& slot = made_.at(size_t(row));
    if (!slot) slot = std::make_unique<BillCard>(make_(row));
    return *slot;
}

// Entry i is the top of card i and the last entry is the total height: heights 88 and 114 give 0,
// 88, 202. With `from` above 0, the old total already serves as the first new card's top.
void BillCardList::place(qsizetype from) {
    const qsizetype n = count();
    tops_.resize(size_t(n) + 1);
    if (from == 0) tops_[0] = 0;
    for (qsizetype i = from; i < n; ++i)
        tops_[size_t(i) + 1] = tops_[size_t(i)] + (make_ ? height_(int(i)) : cardHeight(cards_.at(i)));
}

// Finds the first top beyond `y` and steps back one. With tops 0, 88, 202, a `y` of 87 is row 0
// and 88 is row 1. The gap under a card belongs to that card; above or below all cards the answer
// is -1.
int BillCardList::rowAtY(int y) const {
    if (count() == 0 || y < 0 || y >= tops_.back()) return -1;
    return int(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()) - 1;
}

// First and last rows touched by a span whose both ends are included. Nothing touched is given as
// 0 and -1, so a loop from first to last does not run.
std::pair<int, int> BillCardList::rowsIn(int top, int bottom) const {
    if (count() == 0 || bottom < 0 || top >= tops_.back()) return {0, -1};
    return {rowAtY(std::max(top, 0)), rowAtY(std::min(bottom, tops_.back() - 1))};
}

int BillCardList::layoutRoom() const {
    // The room the list view lays its items out in: the view's, less a scroll bar that shows.
    int room = maximumViewportSize().width();
    const QScrollBar* bar = verticalScrollBar();
    // Only a bar shown as needed is taken off here, since the maximum viewport size already allows
    // for one that is always on. Bars the style lays over the content take no room.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->isVisible() &&
        !style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar)) {
        int frame = 0;
        if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
            QStyleOption option;
            option.initFrom(this);
            frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) * 2;
        }
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) + frame;
    }
    return room;
}

// The viewport can be wider than the last layout was, and the cards then fill it until the next
// layout.
int BillCardList::cardWidth() const { return std::max(laidWidth_, viewport()->width()); }

// Turns places in the whole list into viewport places by taking off the scroll offsets. An index
// of another model or a row past the end gives an empty rectangle, which `scrollTo` ignores.
QRect BillCardList::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_ || index.row() >= count()) return {};
    const auto row = size_t(index.row());
    return QRect(-horizontalOffset(), tops_[row] - verticalOffset(), cardWidth(), tops_[row + 1] - tops_[row]);
}

QModelIndex BillCardList::indexAt(const QPoint& p) const {
    const int row = rowAtY(p.y() + verticalOffset());
    if (row < 0) return {};
    const QModelIndex index = model_->index(row, 0);
    // `rowAtY` looked at the height alone; this check rules out points beside the card.
    return visualRect(index).contains(p) ? index : QModelIndex();
}

void BillCardList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid()) return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    // Moves by the smallest amount that shows the card. In a view 400 high, a card from 350 to 463
    // scrolls by 463 - 400 + 1 = 64. For a card taller than the view the smaller of the two
    // distances is its top, so its beginning is shown.
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    int value = verticalScrollBar()->value();
    if (hint == PositionAtTop || above)
        value += rect.top();
    else if (hint == PositionAtBottom || below)
        value += std::min(rect.top(), rect.bottom() - area.height() + 1);
    else if (hint == PositionAtCenter)
        value += rect.top() - (area.height() - rect.height()) / 2;
    verticalScrollBar()->setValue(value);
}

void BillCardList::doItemsLayout() {
    // The cards are placed as they come (`place`); a layout takes the width the list view would
    // give them now (kept until the next layout, as it keeps it), the scroll bars and a paint.
    const int room = layoutRoom();
    // A changed width means cards already in view must be drawn again, so the short path needs
    // both an append and the same room. `laidWidth_` has to be set before either path, because
    // `updateGeometries` reads it.
    const bool quiet = addedOnly_ && room == laidWidth_;
    addedOnly_ = false;
    laidWidth_ = room;
    if (quiet) {
        // Only cards added: those in view are painted by `rowsInserted`, those below wait for the scroll.
        updateGeometries();
        return;
    }
    // Skips the list view's own version, which would lay out each item itself; the tops already
    // hold that.
    QAbstractItemView::doItemsLayout();
}

// The flag is set first because the base call asks for the layout that reads it. The tops already
// cover the new rows, as the model ends its insert after `place` has run.
void BillCardList::rowsInserted(const QModelIndex& parent, int start, int end) {
    addedOnly_ = true;
    QListView::rowsInserted(parent, start, end);
    const QRect added(-horizontalOffset(), tops_[size_t(start)] - verticalOffset(), cardWidth(),
                      tops_[size_t(end) + 1] - tops_[size_t(start)]);
    if (added.intersects(viewport()->rect())) viewport()->update(added);
}

void BillCardList::updateGeometries() {
    if (geometry().isEmpty() || count() == 0) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        // As the list view sets them: a step of the first card, a page of the view, and a range
        // of 0 for a bar that is not needed beside the other when both come as needed.
        const int wide = laidWidth_, high = tops_.back();
        const bool bothAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                                  horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
        const QSize room = contentsRect().size();
        horizontalScrollBar()->setSingleStep(wide);
        horizontalScrollBar()->setPageStep(viewport()->width());
        const bool tallForRoom = high > room.height();
        // A vertical bar that shows takes width from the cards, so it can make a horizontal one
        // necessary; the lines for the vertical bar ask the same the other way round.
        const bool wideWanted = tallForRoom ? wide > room.width() - verticalScrollBar()->width() : wide > room.width();
        horizontalScrollBar()->setRange(0, bothAsNeeded && !wideWanted ? 0 : wide - viewport()->width());
        verticalScrollBar()->setSingleStep(tops_[1] - tops_[0]);
        verticalScrollBar()->setPageStep(viewport()->height());
        const bool wideForRoom = wide > room.width();
        const bool tallWanted = wideForRoom ? high > room.height() - horizontalScrollBar()->height() : high > room.height();
        verticalScrollBar()->setRange(0, bothAsNeeded && !tallWanted ? 0 : high - viewport()->height());
    }
    QAbstractItemView::updateGeometries();
}

int BillCardList::horizontalOffset() const {
    return isRightToLeft() ? horizontalScrollBar()->maximum() - horizontalScrollBar()->value()
                           : horizontalScrollBar()->value();
}

int BillCardList::verticalOffset() const { return verticalScrollBar()->value(); }

// Shifts the pixels already drawn, leaving just the uncovered strip to paint. In right-to-left
// layouts the bar runs the other way, hence the changed sign.
void BillCardList::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(isRightToLeft() ? -dx : dx, dy);
}

// With no current card, any movement goes to the first. A card at least as tall as the view makes
// a page step move by one card, since no page could hold more.
QModelIndex BillCardList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = count();
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return model_->index(0, 0);
    const int row = current.row();
    const int top = tops_[size_t(row)], bottom = tops_[size_t(row) + 1] - 1;
    const int view = viewport()->height();
    switch (action) {
        case MoveUp:
        case MovePrevious:
            return model_->index(std::max(0, row - 1), 0);
        case MoveDown:
        case MoveNext:
            return model_->index(std::min(rows - 1, row + 1), 0);
        case MovePageUp: {
            // The first card that ends in the page above the current one's bottom.
            if (bottom - top + 1 >= view) return model_->index(std::max(0, row - 1), 0);
            const int to = rowAtY(std::max(0, bottom - view + 1));
            // With the current bottom at 899 and a view of 400, the page covers 500 to 899. The
            // card at 500 counts if it starts there, otherwise the next one does. The minimum with
            // `row` keeps page up from moving down.
            return model_->index(std::min(row, to < 0 ? 0 : (tops_[size_t(to)] > bottom - view ? to : to + 1)), 0);
        }
        case MovePageDown: {
            // The last card that ends in the page below the current one's top.
            if (bottom - top + 1 >= view) return model_->index(std::min(rows - 1, row + 1), 0);
            const int edge = std::min(top + view - 1, tops_.back() - 1);
            const int to = rowAtY(edge);
            // The same downwards: with the current top at 0 and a view of 400, the card at 399
            // counts if it ends there, otherwise the one before it does. The maximum with `row`
            // keeps the move from going up.
            return model_->index(std::max(row, tops_[size_t(to) + 1] - 1 < top + view ? to : to - 1), 0);
        }
        case MoveHome:
            return model_->index(0, 0);
        case MoveEnd:
            return model_->index(rows - 1, 0);
        default:
            return current;
    }
}

// The rectangle is in viewport places and is shifted into list places first. If it touches no
// card, the empty selection is still passed on, so a command that clears keeps its effect.
void BillCardList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel()) return;
    const auto [first, last] = rowsIn(rect.top() + verticalOffset(), rect.bottom() + verticalOffset());
    QItemSelection selection;
    if (first >= 0 && last >= first) selection.select(model_->index(first, 0), model_->index(last, 0));
    selectionModel()->select(selection, command);
}

QRegion BillCardList::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex()) continue;
        // Cards of a range lie directly under one another, so joining the first and last
        // rectangles covers those between.
        const QRect rect = visualRect(range.topLeft()).united(visualRect(range.bottomRight()));
        if (rect.intersects(viewport()->rect())) region += rect;
    }
    return region;
}

void BillCardList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
#if QT_CONFIG(accessibility)
    // As the list view tells a screen reader, with the card's row as its place (no card is hidden).
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#endif
    // Goes past the list view's version, which would announce the focus a second time.
    QAbstractItemView::currentChanged(current, previous);
}

bool BillCardList::viewportEvent(QEvent* e) {
    // The card under the pointer, for the style's row panel (the list view keeps it privately).
    switch (e->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            hover_ = indexAt(static_cast<QHoverEvent*>(e)->position().toPoint());
            break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
            hover_ = QModelIndex();
            break;
        default:
            break;
    }
    return QListView::viewportEvent(e);
}

void BillCardList::paintEvent(QPaintEvent* e) {
    // What the list view's paint does for its items in view, with the cards' own places.
    QAbstractItemDelegate* delegate = itemDelegate();
    if (!delegate || count() == 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const QRect area = e->rect();
    const auto [first, last] = rowsIn(area.top() + verticalOffset(), area.bottom() + verticalOffset());
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const int widest = maximumViewportSize().width();
    // Cards outside the exposed area are not read, so in a sourced list they are not made just for
    // a paint.
    for (int row = first; row >= 0 && row <= last; ++row) {
        const QModelIndex index = model_->index(row, 0);
        option.rect = visualRect(index);
        option.rect.setWidth(std::min(widest, option.rect.width()));
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool itemEnabled = (model_->flags(index) & Qt::ItemIsEnabled) != 0;
            if (!itemEnabled) option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && current == index) option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hover_);
        option.features.setFlag(QStyleOptionViewItem::Alternate, false);
        // The row panel is drawn without the selected state, so the style puts no highlight behind
        // the card; the state is put back for the delegate.
        const QStyle::State held = option.state;
        option.state &= ~QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
        option.state = held;
        delegate->paint(&painter, option, index);
    }
}

// A row out of range is ignored, so a picture that arrives after the list has shrunk does no harm.
// The row is all that is checked: the caller must know it still holds the same card. In a sourced
// list this makes the card if need be and stores the picture on the kept copy.
void BillCardList::setPicture(int row, const QImage& picture) {
    if (row < 0 || row >= count()) return;
    if (make_) const_cast<BillCard&>(card(row)).picture = picture;
    else cards_[row].picture = picture;
    model_->changedRow(row);
}

int BillCardList::count() const { return make_ ? sourceCount_ : int(cards_.size()); }

QRect BillCardList::cardRect(int row) const { return visualRect(model_->index(row, 0)); }

void BillCardList::keyPressEvent(QKeyEvent* e) {
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0 && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        emit opened(row);
        return;
    }
    if (row >= 0 && e->key() == Qt::Key_Menu) {
        emit held(row);
        return;
    }
    QListView::keyPressEvent(e);
}

// The row is found before the base class handles the press and is remembered for the release to
// compare. Any button records it, but the left one alone starts the hold timer.
void BillCardList::mousePressEvent(QMouseEvent* e) {
    const QModelIndex index = indexAt(e->position().toPoint());
    QListView::mousePressEvent(e);
    pressedRow_ = index.isValid() ? index.row() : -1;
    heldFired_ = false;
    if (index.isValid()) setCurrentIndex(index);
    if (e->button() == Qt::LeftButton && pressedRow_ >= 0) hold_->start(gHoldMs);
}

// Opens a card only when the left button goes up on the row it went down on and the hold has not
// fired. The timer is stopped first, and the pressed row is cleared before the signal, so
// listeners find no press pending.
void BillCardList::mouseReleaseEvent(QMouseEvent* e) {
    hold_->stop();
    const QModelIndex index = indexAt(e->position().toPoint());
    QListView::mouseReleaseEvent(e);
    const int row = pressedRow_;
    pressedRow_ = -1;
    if (e->button() == Qt::LeftButton && !heldFired_ && row >= 0 && index.isValid() && index.row() == row) emit opened(row);
}

// From the keyboard the current card is meant, whatever lies under the pointer. With the mouse,
// the pending press is dropped first, so the same gesture cannot also fire the hold timer or open
// the card on release.
void BillCardList::contextMenuEvent(QContextMenuEvent* e) {
    if (e->reason() == QContextMenuEvent::Keyboard) {
        if (currentIndex().isValid()) emit held(currentIndex().row());
        return;
    }
    hold_->stop();
    pressedRow_ = -1;
    const QModelIndex index = indexAt(e->pos());
    if (index.isValid()) emit held(index.row());
}

}  // namespace app::searchkit
