// The registration form's pickers: the searchable list dialog, the choice
// sheet and the state-city lists.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "ui/selector_sheet.h"
#include "ui/searchable_list_dialog.h"
#include "signin/user_registration_form.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using app::SearchableListDialog;

namespace {

// The order matters, since the tests compare whole lists and row numbers: row 3 is "Nagpur". "Navi
// Mumbai" holds "Mumbai" in its middle, so a filter that matched only the start of an entry would
// show.
const QStringList kCities{QStringLiteral("Pune"), QStringLiteral("Mumbai"), QStringLiteral("Navi Mumbai"),
                          QStringLiteral("Nagpur")};

// A missing label counts as not shown, so the checks for false rest on the one check for true to
// prove that the label exists under this name. isVisible() also needs the dialog itself to be on
// screen, so call this only after it has opened.
bool noResultsShown(SearchableListDialog& d) {
    auto* none = d.findChild<QLabel*>(QStringLiteral("NoResults"));
    return none && none->isVisible();
}

// Arrows and Enter go to the search field too, because that is where the keyboard stays while the
// user picks; the dialog has to act on them from there.
void key(SearchableListDialog& d, Qt::Key k) { testsupport::keyClick(d.searchField(), k); }

}  // namespace

TEST(PickerSearchDialog, FilterIsCaseBlindTrimmedAndKeepsTheListOrder) {
    SearchableListDialog d(QStringLiteral("Select City"), kCities);
    d.open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return d.isVisible(); }));
    EXPECT_EQ(d.shownEntries(), kCities);
    EXPECT_EQ(d.highlighted(), 0);
    // Moves the highlight to row 1 first. Without this step the check for row 0 after typing would
    // pass even if a new query left the highlight alone.
    key(d, Qt::Key_Down);
    // Typed key by key, so the filter runs on each partial query as well. The blanks around are
    // dropped and case is ignored: "  mUM " matches as "mum", which is inside both "Mumbai" and
    // "Navi Mumbai".
    QTest::keyClicks(d.searchField(), QStringLiteral("  mUM "));
    EXPECT_EQ(d.shownEntries(), (QStringList{QStringLiteral("Mumbai"), QStringLiteral("Navi Mumbai")}));
    EXPECT_EQ(d.highlighted(), 0);  // a new query starts on the first entry again
    EXPECT_FALSE(noResultsShown(d));

    // Nothing matches: the list area says so and Enter chooses nothing.
    d.searchField()->setText(QStringLiteral("zz"));
    EXPECT_TRUE(d.shownEntries().isEmpty());
    EXPECT_TRUE(noResultsShown(d));
    // With no entry highlighted, Enter must neither close the dialog nor leave a choice behind.
    key(d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.choice().has_value());

    // Clearing the query brings the whole list back, first entry highlighted.
    d.searchField()->clear();
    EXPECT_EQ(d.shownEntries(), kCities);
    EXPECT_EQ(d.highlighted(), 0);
    EXPECT_FALSE(noResultsShown(d));
}

TEST(PickerSearchDialog, ArrowsStopAtTheEndsAndEnterChoosesTheHighlight) {
    SearchableListDialog d(QStringLiteral("Select City"), kCities);
    d.open();
    key(d, Qt::Key_Up);
    EXPECT_EQ(d.highlighted(), 0);
    // Six steps over four entries: the highlight goes 0, 1, 2, 3 and stays at 3. Wrapping round
    // would end on row 2 instead, so the count is deliberately larger than the list.
    for (int i = 0; i < 6; ++i) key(d, Qt::Key_Down);
    EXPECT_EQ(d.highlighted(), 3);
    key(d, Qt::Key_Up);
    EXPECT_EQ(d.highlighted(), 2);
    key(d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    // Row 2 of the unfiltered list. The choice is still readable after the dialog has closed.
    EXPECT_EQ(d.choice(), QStringLiteral("Navi Mumbai"));
}

TEST(PickerSearchDialog, HighlightIsScrolledIntoViewAndTypingStaysInTheSearchField) {
    QStringList many;
    // Numbers are padded to three digits, "Town 000" to "Town 119", so row n holds the town
    // numbered n and the query "119" fits a single entry.
    for (int i = 0; i < 120; ++i) many << QStringLiteral("Town %1").arg(i, 3, 10, QLatin1Char('0'));
    SearchableListDialog d(QStringLiteral("Select City"), many);
    d.open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return d.isVisible(); }));
    for (int i = 0; i < 70; ++i) key(d, Qt::Key_Down);
    auto* list = d.findChild<QListWidget*>(QStringLiteral("EntryList"));
    ASSERT_NE(list, nullptr);
    // Polled, because scrolling and layout may settle only once events have run. The item's
    // rectangle is in viewport coordinates, and contains() asks for the whole row, not just a part
    // of it.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QRect row = list->visualItemRect(list->item(70));
        return list->viewport()->rect().contains(row);
    }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(list->currentRow(), 70);
    // A click on the list leaves the keyboard with the search field.
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    QTest::keyClicks(d.searchField(), QStringLiteral("119"));
    EXPECT_EQ(d.shownEntries(), QStringList{QStringLiteral("Town 119")});
}

TEST(PickerSearchDialog, AskGivesTheClickedEntryOrNoneOnEscape) {
    QWidget host;
    host.show();
    // Two levels: the outer optional says whether the dialog has answered at all, the inner one
    // whether an entry was chosen. A cancelled dialog is therefore a filled outer value with an
    // empty inner one.
    std::optional<std::optional<QString>> result;
    // Starts a new question and hands back its dialog once it is visible. The result is emptied
    // first, so that the answer to an earlier question can't satisfy the next wait. Null comes
    // back if no dialog turned up in time, hence the assertion after each call.
    auto open = [&] {
        result.reset();
        QCoro::connect(SearchableListDialog::ask(&host, QStringLiteral("Select State"), kCities), &host,
                       [&](std::optional<QString> r) { result = r; });
        SearchableListDialog* d = nullptr;
        testsupport::waitUntil([&] {
            d = host.findChild<SearchableListDialog*>();
            return d && d->isVisible();
        });
        return d;
    };
    SearchableListDialog* d = open();
    ASSERT_NE(d, nullptr);
    key(*d, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    // The old dialog must be gone before the next one opens: the lookup is by type alone and could
    // otherwise return the closing one.
    testsupport::waitUntil([&] { return host.findChild<SearchableListDialog*>() == nullptr; });

    d = open();
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListWidget*>(QStringLiteral("EntryList"));
    // Item views take mouse events on their viewport, and visualItemRect() uses the same
    // coordinates, so the click lands in the middle of row 3, "Nagpur".
    testsupport::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("Nagpur"));
}

TEST(PickerSelectorSheet, EnterChoosesTheFocusedTileAndEscapeChoosesNothing) {
    QWidget host;
    host.resize(600, 800);
    host.show();
    // The first two texts of each item are equal, so the checks below hold whichever of them the
    // sheet reports. The tiles are looked up by that text as their object name.
    const QList<app::SelectorItem> items{{QStringLiteral("Male"), QStringLiteral("Male"), QStringLiteral("♂"), Qt::blue},
                                         {QStringLiteral("Female"), QStringLiteral("Female"), QStringLiteral("♀"), Qt::red}};
    std::optional<std::optional<QString>> result;
    auto open = [&] {
        result.reset();
        QCoro::connect(app::SelectorSheet::ask(&host, QStringLiteral("Select Gender"), items), &host,
                       [&](std::optional<QString> r) { result = r; });
        app::SelectorSheet* s = nullptr;
        testsupport::waitUntil([&] {
            s = host.findChild<app::SelectorSheet*>();
            return s && s->isVisible();
        });
        return s;
    };
    app::SelectorSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // The key goes to the second tile, so a sheet that simply answered with its first item would
    // fail.
    testsupport::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("Female")), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("Female"));
    // As with the list dialog, the lookup by type must not find the sheet that is closing.
    testsupport::waitUntil([&] { return host.findChild<app::SelectorSheet*>() == nullptr; });

    sheet = open();
    ASSERT_NE(sheet, nullptr);
    testsupport::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
}

TEST(PickerStateCities, KeepTheAssetOrderAndRefuseAnotherShape) {
    // The states are deliberately out of alphabetical order. QJsonObject keeps its keys sorted, so
    // a parser that took the order from it would give Alpha, Mid, Zeta. The escaped quotes check
    // that a name is unescaped, and the empty array that a state without cities is accepted.
    const auto lists = app::parseStateCities(R"({"Zeta Pradesh": ["Yarn", "Ash"], "Alpha \"Isles\"": [], "Mid": ["One"]})");
    ASSERT_TRUE(lists.has_value());
    EXPECT_EQ(lists->states, (QStringList{QStringLiteral("Zeta Pradesh"), QStringLiteral("Alpha \"Isles\""), QStringLiteral("Mid")}));
    EXPECT_EQ(lists->cities.value(QStringLiteral("Zeta Pradesh")), (QStringList{QStringLiteral("Yarn"), QStringLiteral("Ash")}));
    // value() gives an empty list for an unknown key as well; it is the check on the states above
    // that proves this one was read.
    EXPECT_TRUE(lists->cities.value(QStringLiteral("Alpha \"Isles\"")).isEmpty());

    // In turn: no text, an array at the top, a city list that is a string, a city that is a
    // number, and an object without its closing brace. One wrong part refuses the whole text
    // instead of giving a partial list.
    for (const char* bad : {"", "[]", "{\"A\": \"B\"}", "{\"A\": [1]}", "{\"A\": [\"x\"]"})
        EXPECT_FALSE(app::parseStateCities(bad).has_value()) << bad;

    // The packaged asset has the shape the form relies on.
    const auto packaged = app::loadStateCities();
    ASSERT_TRUE(packaged.has_value());
    EXPECT_FALSE(packaged->isEmpty());
}

}  // namespace TEST_FILE_SCOPE
