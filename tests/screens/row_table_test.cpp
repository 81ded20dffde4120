// The shared table of rows: the row action drawn by its delegate and answered
// by mouse and keys, fixed column widths (or shared room beyond them), no widget
// per row, the focus mark.
#include <QAbstractButton>
#include <QBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

#include <gtest/gtest.h>

#include "test_env.h"
#include "ui/drawn_symbols.h"
#include "ui/focus_mark.h"
#include "ui/row_table.h"

namespace TEST_FILE_SCOPE {

using app::RowColumn;
using app::RowTableView;

namespace {

const QList<RowColumn> kColumns{{"Delete", 86, Qt::AlignHCenter},
                                {"Name", 160, Qt::AlignLeft},
                                {"Amount", 90, Qt::AlignRight, true}};

QList<QStringList> someRows(int n) {
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i) rows.append({QString(), QStringLiteral("Line %1").arg(i + 1), QString::number(i * 10)});
    return rows;
}

struct Table {
    Table() : view(kColumns) {
        view.setActionColumn(0, app::symbols::kBin, QColor(0xC6, 0x28, 0x28), QStringLiteral("Remove"));
        view.setRows(someRows(3));
        view.resize(420, 260);
    }
    RowTableView view;
};

int amberPixels(const QImage& img, const QRect& area) {
    const QColor amber = QColor::fromRgba(app::focusmark::kColour);
    int n = 0;
    for (int y = qMax(0, area.top()); y <= qMin(img.height() - 1, area.bottom()); ++y)
        for (int x = qMax(0, area.left()); x <= qMin(img.width() - 1, area.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (qAbs(c.red() - amber.red()) < 40 && qAbs(c.green() - amber.green()) < 40 && c.blue() < 90) ++n;
        }
    return n;
}

}  // namespace

TEST(RowTable, TheRowActionAnswersAClickOnItsSymbolAndEnterOrDeleteOnTheCurrentRow) {
    Table t;
    ASSERT_TRUE(testsupport::showActive(&t.view));
    QSignalSpy spy(&t.view, &RowTableView::actionTriggered);
    QWidget* port = t.view.viewport();
    const QRect cell1 = t.view.visualRect(t.view.rows()->index(1, 0));
    const QRect name1 = t.view.visualRect(t.view.rows()->index(1, 1));

    struct Click {
        const char* name;
        QPoint at;
        QList<int> rows;  // what the signal reports
    } const clicks[] = {
        {"the bin of row 2", t.view.actionRect(1).center(), {1}},
        {"the bin of row 3", t.view.actionRect(2).center(), {2}},
        {"the name of row 2", name1.center(), {}},
        {"the bin cell's edge, away from the bin", QPoint(cell1.left() + 3, cell1.center().y()), {}},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        spy.clear();
        testsupport::mouseClick(port, Qt::LeftButton, {}, c.at);
        QList<int> got;
        for (const auto& args : spy) got << args.at(0).toInt();
        EXPECT_EQ(got, c.rows);
    }
    EXPECT_EQ(t.view.rows()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Remove"));

    // Keys act on the current row; a modified Enter or other keys do nothing.
    t.view.setFocus();
    t.view.setCurrentIndex(t.view.rows()->index(0, 1));
    testsupport::keyClick(&t.view, Qt::Key_Down);  // to the second row, as a user moves
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QList<int> rows;
    } const keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, {1}},
        {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, {1}},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, {1}},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, {}},
        {"Space", Qt::Key_Space, Qt::NoModifier, {}},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        spy.clear();
        testsupport::keyClick(&t.view, k.key, k.mods);
        QList<int> got;
        for (const auto& args : spy) got << args.at(0).toInt();
        EXPECT_EQ(got, k.rows);
    }

    // Without an action column neither clicks nor keys report anything.
    RowTableView plain(kColumns);
    plain.setRows(someRows(2));
    ASSERT_TRUE(testsupport::showActive(&plain));
    QSignalSpy quiet(&plain, &RowTableView::actionTriggered);
    plain.setFocus();
    testsupport::mouseClick(plain.viewport(), Qt::LeftButton, {},
                            plain.visualRect(plain.rows()->index(0, 0)).center());
    testsupport::keyClick(&plain, Qt::Key_Return);
    EXPECT_TRUE(plain.actionRect(0).isEmpty());
    EXPECT_EQ(quiet.count(), 0);
}

TEST(RowTable, ColumnWidthsStayFixedAndRowsAreNoWidgets) {
    Table t;
    t.view.show();
    const int childrenWithFewRows = int(t.view.findChildren<QWidget*>().size());
    QList<QStringList> rows = someRows(1000);
    rows[5][1] = QString(400, QLatin1Char('W'));  // far wider than its column
    t.view.setRows(rows);
    t.view.resize(900, 500);
    testsupport::pump(20);
    const int widths[] = {86, 160, 90};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t.view.columnWidth(c), widths[c]);
        EXPECT_EQ(t.view.horizontalHeader()->sectionResizeMode(c), QHeaderView::Fixed);
    }
    EXPECT_EQ(t.view.rowHeight(5), t.view.rowHeight(0));
    EXPECT_EQ(t.view.rowCount(), 1000);
    EXPECT_EQ(t.view.text(5, 1), rows[5][1]);
    // A thousand rows add no widget and no button.
    EXPECT_EQ(int(t.view.findChildren<QWidget*>().size()), childrenWithFewRows);
    // The bin is drawn in its colour, not taken from a font.
    const QImage img = t.view.viewport()->grab().toImage();
    const QRect bin = t.view.actionRect(0);
    int red = 0;
    for (int y = bin.top(); y <= bin.bottom(); ++y)
        for (int x = bin.left(); x <= bin.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++red;
        }
    EXPECT_GT(red, 15);
}

TEST(RowTable, TheCurrentRowWearsTheFocusMarkWhileTheTableHasTheFocus) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);  // somewhere else for the focus
    auto* view = new RowTableView(kColumns, &window);
    view->setActionColumn(0, app::symbols::kBin, QColor(0xC6, 0x28, 0x28), QStringLiteral("Remove"));
    view->setRows(someRows(3));
    box->addWidget(before);
    box->addWidget(view);
    window.resize(420, 300);
    ASSERT_TRUE(testsupport::showActive(&window));
    before->setFocus();
    testsupport::pump(20);
    const QRect row0 = view->visualRect(view->rows()->index(0, 0)).united(view->visualRect(view->rows()->index(0, 2)));
    EXPECT_EQ(amberPixels(view->viewport()->grab().toImage(), row0), 0);

    // Tab into the table: the first row becomes current and is ringed.
    testsupport::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(view));
    ASSERT_EQ(view->currentIndex().row(), 0);
    testsupport::pump(20);
    EXPECT_GT(amberPixels(view->viewport()->grab().toImage(), row0), 40);

    // Down moves the ring with the current row.
    testsupport::keyClick(view, Qt::Key_Down);
    testsupport::pump(20);
    const QRect row1 = view->visualRect(view->rows()->index(1, 0)).united(view->visualRect(view->rows()->index(1, 2)));
    const QImage moved = view->viewport()->grab().toImage();
    EXPECT_GT(amberPixels(moved, row1.adjusted(0, 3, 0, -3)), 40);
    EXPECT_EQ(amberPixels(moved, row0.adjusted(0, 0, 0, -4)), 0);
}

// Tab and Shift+Tab leave the table for the controls beside it, from any row;
// the arrows move inside it.
TEST(RowTable, TabAndShiftTabLeaveTheTableAndTheArrowsMoveInside) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* view = new RowTableView(kColumns, &window);
    auto* after = new QLineEdit(&window);
    view->setActionColumn(0, app::symbols::kBin, QColor(0xC6, 0x28, 0x28), QStringLiteral("Remove"));
    view->setRows(someRows(3));
    box->addWidget(before);
    box->addWidget(view);
    box->addWidget(after);
    window.resize(420, 340);
    ASSERT_TRUE(testsupport::showActive(&window));
    before->setFocus();
    testsupport::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(view));
    testsupport::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 1);
    testsupport::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->currentIndex().row(), 0);

    struct Leave {
        const char* name;
        int row;
        Qt::KeyboardModifiers mods;
        QLineEdit* to;
    } const leaves[] = {
        {"Tab on the first row", 0, Qt::NoModifier, after},
        {"Tab on the last row", 2, Qt::NoModifier, after},
        {"Shift+Tab on the first row", 0, Qt::ShiftModifier, before},
        {"Shift+Tab on the last row", 2, Qt::ShiftModifier, before},
    };
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.name);
        testsupport::inLoop([view] { view->setFocus(Qt::OtherFocusReason); });
        ASSERT_TRUE(testsupport::focusedIn(view));
        view->setCurrentIndex(view->rows()->index(l.row, 1));
        testsupport::keyClick(view, l.mods & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, l.mods);
        EXPECT_TRUE(testsupport::focusedIn(l.to));
    }
}

// A table that is only partly in view inside a scrolling page: pressing a bin
// gives the table the focus, and the page must not scroll it away before the
// button comes up, or the release lands beside the bin.
TEST(RowTable, ABinPressedInAPartlyShownTableIsTheOneReleased) {
    QScrollArea area;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* top = new QLineEdit(page);
    col->addWidget(top);
    col->addSpacing(260);
    auto* view = new RowTableView(kColumns, page);
    view->setActionColumn(0, app::symbols::kBin, QColor(0xC6, 0x28, 0x28), QStringLiteral("Remove"));
    view->setRows(someRows(6));
    view->setFixedHeight(240);
    col->addWidget(view);
    area.setWidget(page);
    area.setWidgetResizable(true);
    area.resize(420, 340);  // the table's first rows show, its bottom does not
    ASSERT_TRUE(testsupport::showActive(&area));
    top->setFocus();
    testsupport::pump(20);
    QSignalSpy spy(view, &RowTableView::actionTriggered);
    const QPoint at = view->actionRect(0).center();
    ASSERT_TRUE(view->viewport()->visibleRegion().contains(at));
    const QPoint screenAt = view->viewport()->mapToGlobal(at);
    testsupport::inLoop([&] { QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at); });
    testsupport::pump(30);  // the focus moves to the table meanwhile
    // The pointer stays where it was on the screen; the table may have moved under it.
    const QPoint screenPoint = screenAt;
    testsupport::inLoop([&] {
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->viewport()->mapFromGlobal(screenPoint));
    });
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
}

// A table only partly in view inside a scrolling page: the row the arrows
// make current comes into the page's view, as the first did when Tab
// brought the focus there; the bins are worked from the current row.
TEST(RowTable, TheRowTheArrowsMakeCurrentComesIntoThePagesView) {
    QWidget window;  // the page's area inside a window, as a screen's is
    auto* frame = new QVBoxLayout(&window);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(&window);
    frame->addWidget(area);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* top = new QLineEdit(page);
    col->addWidget(top);
    col->addSpacing(200);
    auto* view = new RowTableView(kColumns, page);
    view->setActionColumn(0, app::symbols::kBin, QColor(0xC6, 0x28, 0x28), QStringLiteral("Remove"));
    view->setRows(someRows(6));
    view->setFixedHeight(240);
    col->addWidget(view);
    area->setWidget(page);
    area->setWidgetResizable(true);
    window.resize(420, 340);  // the table's heading and first row show, the rest does not
    ASSERT_TRUE(testsupport::showActive(&window));
    top->setFocus();
    testsupport::keyClick(top, Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(view));
    auto rowShown = [&](int row) {
        const QRect cell = view->visualRect(view->rows()->index(row, 1));
        const QRect r(view->viewport()->mapTo(area->viewport(), cell.topLeft()), cell.size());
        return area->viewport()->rect().contains(r);
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowShown(0); }));
    for (int row = 1; row < 6; ++row) {
        SCOPED_TRACE(row);
        testsupport::keyClick(view, Qt::Key_Down);
        ASSERT_EQ(view->currentIndex().row(), row);
        EXPECT_TRUE(testsupport::waitUntil([&] { return rowShown(row); }));
    }
    testsupport::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(view->currentIndex().row(), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowShown(0); }));
}

// Columns that share the room beyond their widths: the rows span the viewport
// to its bar, each column at least its own width, and the heading (a widget of
// its own over the rows) keeps every column edge where the rows have it, after
// widening, narrowing, Ctrl+End and with the upright bar come and gone.
TEST(RowTable, ColumnsSharingTheRoomSpanTheViewAndTheHeadingStaysOverTheRows) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto* view = new RowTableView(kColumns, &window);
    box->addWidget(view);
    view->setHeaderGradient(Qt::darkBlue, Qt::darkCyan, 10);
    view->setColumnsShareRoom(true);
    view->setRows(someRows(3));
    window.resize(900, 400);
    ASSERT_TRUE(testsupport::showActive(&window));
    const int least[] = {86, 160, 90};

    QHeaderView* top = view->horizontalHeader();
    QScrollBar* sideways = view->horizontalScrollBar();
    // A cell's left edge in the view's own coordinates, from the rows and from the heading.
    const auto rowEdge = [&](int c) {
        return view->viewport()->geometry().left() + view->visualRect(view->rows()->index(0, c)).left();
    };
    const auto headingEdge = [&](int c) { return top->geometry().left() + top->sectionViewportPosition(c); };
    // After a resize or new rows the view lays out its bars, columns and heading
    // over later turns of the loop: each look waits until that has come, then checks.
    const auto headingOverRows = [&] {
        if (top->geometry().left() != view->viewport()->geometry().left() || top->width() != view->viewport()->width() ||
            top->offset() != sideways->value())
            return false;
        for (int c = 0; c < 3; ++c)
            if (view->columnWidth(c) < least[c] || top->sectionSize(c) != view->columnWidth(c) || rowEdge(c) != headingEdge(c))
                return false;
        return true;
    };
    const auto expectHeadingOverRows = [&](const char* when) {
        SCOPED_TRACE(when);
        testsupport::waitUntil(headingOverRows);
        // The heading stands over the viewport, as wide, scrolled as far as the rows.
        EXPECT_EQ(top->geometry().left(), view->viewport()->geometry().left());
        EXPECT_EQ(top->width(), view->viewport()->width());
        EXPECT_EQ(top->offset(), sideways->value());
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(c);
            EXPECT_GE(view->columnWidth(c), least[c]);
            EXPECT_EQ(top->sectionSize(c), view->columnWidth(c));
            EXPECT_EQ(rowEdge(c), headingEdge(c));
        }
    };
    // In proportion: Name, the widest, takes the largest part of the room.
    const auto nameRoom = [&] { return (view->viewport()->width() - 336) * 160 / 336; };
    const auto expectSpansView = [&](const char* when) {
        SCOPED_TRACE(when);
        testsupport::waitUntil([&] {
            return top->length() == view->viewport()->width() && sideways->maximum() == 0 &&
                   std::abs(view->columnWidth(1) - 160 - nameRoom()) <= 1;
        });
        EXPECT_EQ(top->length(), view->viewport()->width());
        EXPECT_EQ(sideways->maximum(), 0);
        EXPECT_NEAR(view->columnWidth(1) - 160, nameRoom(), 1);
    };

    expectHeadingOverRows("wide");
    expectSpansView("wide");

    // Narrower than the columns: their own widths, scrolled sideways to the last column.
    window.resize(260, 400);
    const auto atTheirOwnWidths = [&] {
        for (int c = 0; c < 3; ++c)
            if (view->columnWidth(c) != least[c]) return false;
        return sideways->maximum() > 0;
    };
    testsupport::waitUntil(atTheirOwnWidths);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(view->columnWidth(c), least[c]) << c;
    EXPECT_GT(sideways->maximum(), 0);
    view->setFocus();
    testsupport::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    testsupport::waitUntil([&] { return sideways->value() == sideways->maximum(); });
    EXPECT_EQ(sideways->value(), sideways->maximum());
    expectHeadingOverRows("narrow, after Ctrl+End");

    // Wide again while scrolled to the end: nothing left to scroll, heading and rows at 0.
    window.resize(900, 400);
    testsupport::waitUntil([&] { return sideways->maximum() == 0 && sideways->value() == 0; });
    EXPECT_EQ(sideways->value(), 0);
    expectHeadingOverRows("widened after Ctrl+End");
    expectSpansView("widened after Ctrl+End");

    // Rows enough for the upright bar: the viewport narrows and the columns with it.
    const int before = view->viewport()->width();
    view->setRows(someRows(60));
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->verticalScrollBar()->isVisible(); }));
    testsupport::waitUntil([&] { return view->viewport()->width() < before; });
    EXPECT_LT(view->viewport()->width(), before);
    expectHeadingOverRows("with the upright bar");
    expectSpansView("with the upright bar");
    testsupport::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    expectHeadingOverRows("with the upright bar, after Ctrl+End");
    expectSpansView("with the upright bar, after Ctrl+End");

    // And without it again.
    view->setRows(someRows(2));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !view->verticalScrollBar()->isVisible(); }));
    expectHeadingOverRows("the upright bar gone");
    expectSpansView("the upright bar gone");
}

// A fill column takes all the room; the others keep their widths.
TEST(RowTable, AFillColumnTakesTheRoomBeyondTheColumns) {
    RowTableView view(kColumns);
    view.setFillColumn(1);
    view.setRows(someRows(3));
    view.resize(700, 300);
    ASSERT_TRUE(testsupport::showActive(&view));
    // The view lays out its heading and columns over later turns of the loop.
    testsupport::waitUntil([&] { return view.horizontalHeader()->length() == view.viewport()->width(); });
    EXPECT_EQ(view.columnWidth(0), 86);
    EXPECT_EQ(view.columnWidth(2), 90);
    EXPECT_EQ(view.horizontalHeader()->length(), view.viewport()->width());
    view.resize(200, 300);
    testsupport::waitUntil([&] { return view.columnWidth(1) == 160; });
    EXPECT_EQ(view.columnWidth(1), 160);
}

// A row of cells of several lines is as tall as its cells are at their columns'
// widths now: one line once the shared room lets the text fit, its lines again
// when the view narrows; a longer text keeps its most lines.
TEST(RowTable, RowsOfWrappedCellsFollowTheirColumnsWidths) {
    RowColumn note{QStringLiteral("Note"), 110};
    note.lines = 2;
    RowColumn bill{QStringLiteral("Bill No"), 90};
    bill.lines = 4;
    RowTableView view({note, bill, {QStringLiteral("Amount"), 80, Qt::AlignRight}});
    view.setColumnsShareRoom(true);
    const QString shortNote = QStringLiteral("कुर्ता पायजामा की धुलाई और इस्त्री");
    const QString longBill = QStringLiteral("BR01 2025-26 0007 BR01 2025-26 0008 BR01 2025-26 0009 BR01 2025-26 0010");
    view.setRows({{shortNote, QStringLiteral("BR01"), QStringLiteral("1")},
                  {QStringLiteral("Tea"), longBill, QStringLiteral("2")},
                  {QStringLiteral("Tea"), QStringLiteral("BR01"), QStringLiteral("3")}});
    view.resize(200, 400);
    ASSERT_TRUE(testsupport::showActive(&view));
    // Each resize reaches the columns, and the rows' heights, over later turns of the loop.
    testsupport::waitUntil([&] { return view.cellLines(0, 0).size() == 2; });
    const int one = view.verticalHeader()->defaultSectionSize();
    const int lineSpacing = view.fontMetrics().lineSpacing();
    const auto expectHeights = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            int lines = 1;
            for (int c = 0; c < 2; ++c) lines = std::max(lines, int(view.cellLines(r, c).size()));
            EXPECT_EQ(view.rowHeight(r), one + lineSpacing * (lines - 1));
        }
    };
    ASSERT_EQ(view.cellLines(0, 0).size(), 2);
    expectHeights("narrow");
    view.resize(1400, 400);
    testsupport::waitUntil([&] { return view.cellLines(0, 0).size() == 1; });
    ASSERT_EQ(view.cellLines(0, 0).size(), 1);
    EXPECT_EQ(view.rowHeight(0), one);
    expectHeights("wide");
    view.resize(200, 400);
    testsupport::waitUntil([&] { return view.cellLines(0, 0).size() == 2; });
    expectHeights("narrow again");
    EXPECT_EQ(view.cellLines(1, 1).size(), 4);
}

}  // namespace TEST_FILE_SCOPE
