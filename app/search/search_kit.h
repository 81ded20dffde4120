#pragma once
// What the bill searches share: the four kinds and their looks, the one
// reading of a work status, the texts of failures, the date and number forms
// of the result views, the kind sheet, the lines table and the result cards.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QListView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/safe_net.h"

class QLabel;

namespace app {

class RowTableView;

namespace searchkit {

// The four kinds as the searches send them, in the order the sheet and the
// chips show them.
const QStringList& billKinds();

// A kind's key (`_normalizeType`): lower case without white space, "-" and
// "_", then "washing" when it holds "wash", "dry clean" when it holds "dry",
// "press" when it holds "press" or "iron", else "Other".
QString kindKey(const QString& anyKind);

struct KindLook {
    QString title;  // "Washing", "Dry Clean", "Press", "Other"
    QColor colour;
    QString glyph;
};
// The look of any kind text, through its key.
KindLook kindLook(const QString& anyKind);

// A work status as the cards show it: "pending" and "inprocess" (any case)
// read "In Process"; anything else as received.
QString statusText(const QString& workStatus);

// The one reading of a work status for filters and counts: "pending",
// "inprocess" and "in process" are In Process; "26" is Delivered; any other
// word counts under none.
enum class StatusGroup { InProcess, Workdone, Delivered, Void, None };
StatusGroup statusGroup(const QString& workStatus);

// "yyyy-MM-dd" with exactly those digits, as the server writes a day: the day, when it is one
// (read without the date patterns and the zone: a day alone has none).
std::optional<QDate> plainIsoDay(QStringView text);
// The day form of the bill-wise result (`_toDdMmYy`): ISO, else day, month
// and year split by "-" or "/" (a two-digit year in 2000), written
// dd-MM-yyyy; a blank text gives "", an unreadable or impossible date stays
// as it is (trimmed).
QString dayForm(const QString& text);
// ISO date or date-time written dd-MM-yyyy (a date-time with a zone in local
// time), anything else unchanged.
QString isoDayOrAsIs(const QString& text);

// A whole quantity from any number text: rounded half away from zero ("5.0"
// is 5, "2.5" is 3); 0 when it is no number.
qint64 quantity(const QString& text);
// A decimal amount from any number text; 0 when it is no number.
double amount(const QString& text);
// A number as the sheet's totals bar writes it: the shortest decimal text,
// always with a point ("250" gives 250.0, "12.50" gives 12.5).
QString plainDecimal(const QString& text);
// Runs of characters other than ASCII letters, digits, "_", "-" and "."
// become one "_"; an empty text becomes "unknown".
QString cleanFileName(const QString& text);

// The failure texts of the searches: the network words of the bill searches,
// the message filter of the mobile-number and date tabs, and their lists' too-large text.
const FailureProfile& billListProfile();
// The failure text of a call that ended without a usable answer.
QString failureText(const ApiResult& r, const FailureProfile& profile);

// The "Select Bill Type" sheet: the four kinds with their glyphs and
// colours, the chosen one marked. Gives the chosen kind, or none.
QCoro::Task<std::optional<QString>> askBillKind(QWidget* parent, QString current);

// The lines table of a bill (the search table cells): "S.No", "Cloth Name",
// "Job Type", "Quantity", "Rate", "Amount" at the given widths.
struct TableHeaderCell {
    QString label;
    int width;
};
RowTableView* linesTable(const QList<TableHeaderCell>& header, QWidget* parent);
// One row per line object: its number from 1, then cloth_name, work_type,
// qty, rate and amount as received (`zeroWhenMissing`: "0" for an absent
// qty, rate or amount).
void fillLines(RowTableView* table, const QList<RawJson>& lines, bool zeroWhenMissing);

// One result card: a band in `accent` along its left edge, a round badge
// with `glyph`, the bold title with an arrow, then chips and text lines.
struct BillCard {
    QString title;
    QColor accent;
    QString glyph;
    struct Chip {
        QString text;
        QColor colour;
    };
    QList<Chip> chips;
    QStringList lines;
    QImage picture;       // drawn in the badge instead of the glyph when set
    bool trailingChip = false;  // the last chip at the title's right end instead of the arrow
    QColor titleColour;         // the ink colour when not set
};

// A card's height in the list: with or without its row of chips (beside the trailing one), and
// its text lines.
int cardHeight(bool chipRow, qsizetype lines);
int cardHeight(const BillCard& card);

// The list of result cards, painted by one delegate (no widget per card). A
// click or Enter opens a card (`opened`); a press held half a second, a
// right click or the Menu key holds it (`held`). The list places its cards
// itself, one under another at the list's width: adding cards places only
// those added, where the list view would place every card again (a big
// shop's hundred thousand bills come a slice at a time).
class BillCardList : public QListView {
    Q_OBJECT
public:
    explicit BillCardList(QWidget* parent = nullptr);
    void setCards(const QList<BillCard>& cards);
    // Adds cards after the last one; the current card and the scroll stay
    // where they are (a further page must not send the reader back to the top).
    void appendCards(const QList<BillCard>& more);
    // `count` cards, each made only when it is first drawn or read (`make(row)`, kept after), and
    // placed by `height(row)`, which must give `cardHeight` of the card `make` gives, without
    // making it: a list of a hundred thousand makes the few in view, not all of them.
    void setCardSource(int count, std::function<int(int)> height, std::function<BillCard(int)> make);
    void setPicture(int row, const QImage& picture);
    int count() const;
    const BillCard& card(int row) const;
    // Where a card is drawn, in viewport coordinates.
    QRect cardRect(int row) const;
    static void setHoldMsForTesting(int ms);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& p) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

signals:
    void opened(int row);
    void held(int row);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    friend class BillCardDelegate;
    // Places the cards from `from` on (their tops after the card before).
    void place(qsizetype from);
    // The card at a height of the whole list, or -1.
    int rowAtY(int y) const;
    // The rows whose cards meet the band [top, bottom] of the whole list.
    std::pair<int, int> rowsIn(int top, int bottom) const;
    // The width the list view would lay its items out at now, and a card's width after the last layout.
    int layoutRoom() const;
    int cardWidth() const;
    QList<BillCard> cards_;  // the cards given whole; empty while a source makes them
    std::function<int(int)> height_;
    std::function<BillCard(int)> make_;
    int sourceCount_ = 0;
    mutable std::vector<std::unique_ptr<BillCard>> made_;  // by row, once made
    std::vector<int> tops_;  // card i from tops_[i] to tops_[i + 1]; the last entry is the whole height
    class BillCardModel* model_;
    class QTimer* hold_;
    QPersistentModelIndex hover_;
    int laidWidth_ = 0;       // the width of the last layout
    bool addedOnly_ = false;  // the layout to come follows cards added at the end
    int pressedRow_ = -1;
    bool heldFired_ = false;
};

}  // namespace searchkit
}  // namespace app
