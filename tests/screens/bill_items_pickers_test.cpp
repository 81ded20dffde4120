/*
 * Drives the bill-items screen and its two overlays, the cloth picker and the work-type sheet,
 * with key and mouse events against a test server that gives canned answers. The fixture registers
 * the standing answers; open() then pushes a screen and waits until both lists have loaded. A test
 * opens an overlay from a tile or through the screen's own handler, and checks what is listed,
 * where the focus lands and which requests arrived. Answers for the two lists must be in place
 * before open(), because the lists are requested there. Much of this settles in the event loop, so
 * many checks poll with waitUntil instead of looking once.
 */
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/cloth_picker.h"
#include "billing/work_type_picker.h"
#include "billing_test_support.h"

namespace TEST_FILE_SCOPE {

using namespace billtest;
using app::BillKind;
using app::NoticeKind;

namespace {

const QString kCloths = app::BillKinds::kClothListPath;
const QString kRate = app::BillKinds::kClothRatePath;
// The eight names overlap on purpose for the search tests: "Shirt" is part of "T-Shirt", "Saree"
// is part of "Silk Saree", and " Coat " has outer spaces that must survive listing, choosing and
// sending. Row numbers in the tests rely on this order.
const QByteArray kClothBody = R"({"status":"success","data":[{"cloth_name":"Shirt"},{"cloth_name":"Saree"},)"
                              R"({"cloth_name":" Coat "},{"cloth_name":"T-Shirt"},{"cloth_name":"Silk Saree"},)"
                              R"({"cloth_name":"Blazer"},{"cloth_name":"Jacket"},{"cloth_name":"Kurta"}]})";

// Encodes a solid red image of the given size in memory, so that an icon answer carries bytes
// which really decode. The buffer writes straight into the returned array and must be open for
// writing before the save.
QByteArray png(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Holds the standing answers and the helpers shared by the tests. The work-type, add-line and
// view-items answers cover dry cleaning; a test for another kind registers its own list first.
class BillPickers : public BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        server.on(kCloths, Answer::json(kClothBody));
        // The two rates differ so that a test can tell which one was taken: a dry-clean bill must
        // show 60, not 70.
        server.on(kRate, Answer::json(R"({"status":"success","bills":[{"dc_rate":"60","job_rate":"70"}]})"));
        // The second row has spaces around both its name and its colour, so choosing it shows
        // whether the name is trimmed.
        server.on(app::BillKinds::of(BillKind::DryClean).workTypesPath,
                  Answer::json(R"({"status":"success","data":[{"dc_type":"Normal DC","dc_color":"#4CAF50"},)"
                               R"({"dc_type":" Express ","dc_color":"  #FF5722 "}]})"));
        server.on(app::BillKinds::of(BillKind::DryClean).addLinePath(), Answer::json(R"({"status":"success"})"));
        // The bill's lines, read before a line is sent: none yet.
        server.on(app::BillKinds::of(BillKind::DryClean).viewItemsPath(), Answer::json(R"({"status":"success","items":[]})"));
    }
    // Returns the pushed screen once neither list is loading. The wait uses EXPECT because gtest's
    // ASSERT macros need a void function; after a timeout the test is marked failed but still gets
    // the screen.
    app::BillItemsScreen* open(BillKind kind = BillKind::DryClean) {
        app::BillRoute r{"1001", "BR01", "Owner", "Owner", "77", "D/1", "01-04-2025", "04-04-2025", "Asha", "9876543210", {}};
        auto* s = app::makeBillItemsScreen(kind, r);
        nav()->push(s);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoadingClothes && !s->state()->isLoadingTypes; }));
        return s;
    }
    // Waits up to two seconds for an overlay of type T in the frame. The cast gives null when no
    // overlay is open or when it is of another type, so callers must check the result before using
    // it.
    template <typename T>
    T* overlay() {
        T* o = nullptr;
        testsupport::waitUntil([&] { return (o = qobject_cast<T*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; }, std::chrono::milliseconds(2000));
        return o;
    }
    // Sends one key click per character, so the search filters after each letter as it does for a
    // user. Text must stay within Latin-1, as toLatin1() turns other characters into 0.
    void typeInto(QLineEdit* f, const QString& text) {
        for (const QChar c : text) testsupport::keyClick(f, c.toLatin1());
    }
};

}  // namespace

TEST_F(BillPickers, KeyboardRoadOfALine) {
    auto* s = open();
    s->clothTile()->setFocus();
    testsupport::keyClick(s->clothTile(), Qt::Key_Return);
    auto* picker = overlay<app::ClothPicker>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(testsupport::focusedIn(picker->searchField()));
    typeInto(picker->searchField(), QStringLiteral("SH"));
    // The search ignores case and matches inside a name, so "SH" finds both names, kept in list
    // order.
    EXPECT_EQ(picker->shownNames(), (QStringList{"Shirt", "T-Shirt"}));
    testsupport::keyClick(picker->searchField(), Qt::Key_Down);
    // The highlight started on row 0, so one Down puts it on "T-Shirt", which Return then chooses.
    EXPECT_EQ(picker->highlight(), 1);
    testsupport::keyClick(picker->searchField(), Qt::Key_Return);
    // Focus and rate arrive independently, so both are awaited before the rate field is read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->workTypeTile()) && !s->state()->isFetchingRate; }));
    EXPECT_EQ(s->clothValue()->text(), QStringLiteral("T-Shirt"));
    EXPECT_EQ(s->rateField()->text(), QStringLiteral("60"));

    testsupport::keyClick(s->workTypeTile(), Qt::Key_Return);
    auto* sheet = overlay<app::WorkTypeSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title()->text(), QStringLiteral("Select DC Type"));
    // Has to be an ASSERT, because tiles 0 and 1 are indexed below.
    ASSERT_EQ(sheet->tiles().size(), 2);
    // The sheet works from the keyboard too: the first tile has the focus,
    // the arrows move it without wrapping, the keypad's Enter chooses nothing.
    const auto tiles = sheet->tiles();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tiles[0]); }));
    testsupport::keyClick(tiles[0], Qt::Key_Up);
    EXPECT_TRUE(testsupport::focusedIn(tiles[0]));
    testsupport::keyClick(tiles[0], Qt::Key_Down);
    ASSERT_TRUE(testsupport::focusedIn(tiles[1]));
    testsupport::keyClick(tiles[1], Qt::Key_Down);
    ASSERT_TRUE(testsupport::focusedIn(tiles[1]));
    testsupport::keyClick(tiles[1], Qt::Key_Enter, Qt::KeypadModifier);
    // The sheet is still open after the keypad's Enter; the plain Return that follows is what
    // chooses the tile.
    EXPECT_EQ(app::ModalOverlay::openIn(frame.get()), sheet);
    testsupport::keyClick(tiles[1], Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->quantityField()); }));
    EXPECT_EQ(s->workTypeValue()->text(), QStringLiteral("Express"));  // trimmed
    EXPECT_EQ(s->rateField()->text(), QStringLiteral("60"));          // untouched

    QTest::keyClicks(s->quantityField(), QStringLiteral("2"));
    testsupport::keyClick(s->quantityField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::focusedIn(s->rateField()));
    testsupport::pump(10);  // the field selects its text on focus, so typing replaces it
    QTest::keyClicks(s->rateField(), QStringLiteral("50"));
    // The amount follows the typing: 2 pieces at 50 give 100.00, without leaving the field.
    EXPECT_EQ(s->amountField()->text(), QStringLiteral("100.00"));
    testsupport::keyClick(s->rateField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::focusedIn(s->addButton()));
    testsupport::keyClick(s->addButton(), Qt::Key_Enter, Qt::KeypadModifier);  // not the keypad's Enter
    // Gives a wrongly sent request time to reach the server; without this pause the zero count
    // below would prove little.
    testsupport::pump(30);
    const QString path = app::BillKinds::of(BillKind::DryClean).addLinePath();
    EXPECT_EQ(server.count(path), 0);
    testsupport::keyClick(s->addButton(), Qt::Key_Return);
    // One Return sends exactly one line, and the focus goes back to the cloth tile, ready for the
    // next line.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(path) == 1 && testsupport::focusedIn(s->clothTile()); }));
    const auto f = lastFields(path);
    EXPECT_EQ(field(f, "clthname"), QStringLiteral("T-Shirt"));
    EXPECT_EQ(field(f, "worktype"), QStringLiteral("Express"));
    EXPECT_EQ(field(f, "clthqty"), QStringLiteral("2"));
    // The typed rate is sent, not the 60 that was fetched for the cloth.
    EXPECT_EQ(field(f, "clthrat"), QStringLiteral("50"));
    EXPECT_EQ(field(f, "clthtotamt"), QStringLiteral("100.00"));
}

TEST_F(BillPickers, ClothSearchFiltersAndHighlights) {
    // Each row pairs a typed search with the names left, in list order. Spaces count on both
    // sides: " c" finds " Coat " but not "Jacket", whose c has no space before it. An empty search
    // lists all eight names as the server sent them.
    const struct {
        const char* search;
        QStringList shown;
    } cases[] = {
        {"", {"Shirt", "Saree", " Coat ", "T-Shirt", "Silk Saree", "Blazer", "Jacket", "Kurta"}},
        {"SAREE", {"Saree", "Silk Saree"}},
        {"ir", {"Shirt", "T-Shirt"}},
        {" c", {" Coat "}},
        {"zz", {}},
    };
    // One screen serves all the cases, so each picker has to start with an empty search, whatever
    // was typed into the one before.
    auto* s = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        s->_handleClothSelection();
        auto* picker = overlay<app::ClothPicker>();
        ASSERT_TRUE(picker);
        typeInto(picker->searchField(), QString::fromUtf8(c.search));
        EXPECT_EQ(picker->shownNames(), c.shown);
        EXPECT_EQ(picker->showsNoMatch(), c.shown.isEmpty());
        EXPECT_EQ(picker->highlight(), 0);
        // No wrap-around at either end.
        testsupport::keyClick(picker->searchField(), Qt::Key_Up);
        EXPECT_EQ(picker->highlight(), 0);
        // Twelve presses are more than the eight rows, so the highlight must stop at the last one:
        // 7 for the full list, 1 for two matches. With no match the expected value stays 0 instead
        // of -1.
        for (int i = 0; i < 12; ++i) testsupport::keyClick(picker->searchField(), Qt::Key_Down);
        EXPECT_EQ(picker->highlight(), std::max<int>(0, int(c.shown.size()) - 1));
        if (c.shown.isEmpty()) {
            testsupport::keyClick(picker->searchField(), Qt::Key_Return);  // nothing to choose
            EXPECT_FALSE(picker->isClosed());
        }
        testsupport::keyClick(picker->searchField(), Qt::Key_Escape);
        // The old picker must be gone before the next round, or overlay() could return it in place
        // of the new one.
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
        EXPECT_EQ(s->clothValue()->text(), QStringLiteral("Select Cloth"));
    }
    // Every case ended with Escape, so no cloth was chosen and no rate was asked for.
    EXPECT_EQ(server.count(kRate), 0);
}

TEST_F(BillPickers, TypingBringsTheFirstMatchBackAndAClickChoosesItsRow) {
    auto* s = open();
    s->_handleClothSelection();
    auto* picker = overlay<app::ClothPicker>();
    ASSERT_TRUE(picker);
    // Seven presses reach the last of the eight rows. Typing "a" then leaves six names, so row 7
    // no longer exists and the highlight has to move.
    for (int i = 0; i < 7; ++i) testsupport::keyClick(picker->searchField(), Qt::Key_Down);
    EXPECT_EQ(picker->highlight(), 7);
    typeInto(picker->searchField(), QStringLiteral("a"));
    EXPECT_EQ(picker->highlight(), 0);
    EXPECT_EQ(picker->list()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(testsupport::focusedIn(picker->searchField()));
    // A click on a row that is not highlighted chooses that row; white space is kept.
    typeInto(picker->searchField(), QStringLiteral("r"));
    // The search now reads "ar", as the "r" was added to the "a" typed before. "Kurta" drops out
    // because its letters stand the other way round.
    EXPECT_EQ(picker->shownNames(), (QStringList{"Saree", "Silk Saree"}));
    // Row 0 is highlighted here, so getting "Silk Saree" proves that the click, not the highlight,
    // decides.
    testsupport::mouseClick(picker->row(1), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kRate) == 1 && !s->state()->isFetchingRate; }));
    EXPECT_EQ(s->state()->selectedCloth, QStringLiteral("Silk Saree"));
    // Choosing the same cloth again asks for its rate again.
    s->_handleClothSelection();
    picker = overlay<app::ClothPicker>();
    ASSERT_TRUE(picker);
    typeInto(picker->searchField(), QStringLiteral("coat"));
    testsupport::keyClick(picker->searchField(), Qt::Key_Return);
    // The second choice is another cloth, " Coat ", and it brings the count to two: one rate
    // request for each choice.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kRate) == 2 && !s->state()->isFetchingRate; }));
    EXPECT_EQ(s->state()->selectedCloth, QStringLiteral(" Coat "));
    // The name goes to the server with its outer spaces, just as it was listed.
    EXPECT_EQ(field(lastFields(kRate), "cloth_name"), QStringLiteral(" Coat "));
}

TEST_F(BillPickers, AnEmptyClothListOpensNoPicker) {
    // A queued answer is used before the standing one from SetUp, so this screen loads an empty
    // list.
    server.queue(kCloths, Answer::json(R"({"status":"success","data":[]})"));
    auto* s = open();
    s->clothTile()->setFocus();
    testsupport::keyClick(s->clothTile(), Qt::Key_Return);
    // With nothing to pick, the focus moves on to the work type and a warning is shown instead of
    // a picker.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->workTypeTile()); }));
    EXPECT_EQ(app::ModalOverlay::openIn(frame.get()), nullptr);
    EXPECT_EQ(lastNotice().message, QStringLiteral("Cloth list is empty. Please refresh."));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
}

// Tab and Shift+Tab both go round the sheet's rows: Shift+Tab on the first
// row reaches the last, Tab on the last the first, each marked.
TEST_F(BillPickers, TabAndShiftTabGoRoundTheWorkTypeSheet) {
    auto* s = open();
    s->workTypeTile()->setFocus();
    testsupport::keyClick(s->workTypeTile(), Qt::Key_Return);
    auto* sheet = overlay<app::WorkTypeSheet>();
    ASSERT_TRUE(sheet);
    const auto tiles = sheet->tiles();
    ASSERT_EQ(tiles.size(), 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tiles[0]); }));
    // Qt reports Shift+Tab as Key_Backtab, so that key is sent along with the modifier.
    testsupport::keyClick(tiles[0], Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(testsupport::focusedIn(tiles[1]));
    testsupport::keyClick(tiles[1], Qt::Key_Tab);
    EXPECT_TRUE(testsupport::focusedIn(tiles[0]));
    testsupport::keyClick(tiles[0], Qt::Key_Tab);
    EXPECT_TRUE(testsupport::focusedIn(tiles[1]));
    testsupport::keyClick(tiles[1], Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(testsupport::focusedIn(tiles[0]));
    EXPECT_EQ(app::ModalOverlay::openIn(frame.get()), sheet);
}

TEST_F(BillPickers, WorkTypeSheetListsColoursAndIcons) {
    const QByteArray icon = png(32, 32);
    Answer iconAnswer = Answer::json(icon);
    iconAnswer.contentType = "image/png";
    server.on(QStringLiteral("/icons/express.png"), iconAnswer);
    server.on(QStringLiteral("/icons/other.png"), iconAnswer);
    // This is 409,600 bytes of the letter x, labelled as PNG. Its tile must end up without an
    // image.
    Answer huge = Answer::json(QByteArray(400 * 1024, 'x'));
    huge.contentType = "image/png";
    server.on(QStringLiteral("/icons/huge.png"), huge);
    const QString base = server.baseUrl();
    const QString port = QString::number(server.port());
    // The rows vary the icon address: spaces around a good one, an upper-case scheme, "localhost"
    // as the host, the huge file, and none. %1 is the server's base address and %2 its port, both
    // filled in by one arg() call. The last row also lacks a name.
    const QString body = QStringLiteral(R"({"status":"success","data":[)"
                                        R"({"job_type":"Rafoo","job_color":"#80FF0000","job_icon_url":" %1/icons/express.png "},)"
                                        R"({"job_type":"Darning","job_color":"0x00FF00","job_icon_url":"HTTP://127.0.0.1:%2/icons/other.png"},)"
                                        R"({"job_type":"Dye","job_color":"fff","job_icon_url":"http://localhost:%2/icons/other.png"},)"
                                        R"({"job_type":"Polish","job_color":"navy","job_icon_url":"%1/icons/huge.png"},)"
                                        R"({"job_color":"","job_icon_url":""}]})")
                             .arg(base, port);
    server.on(app::BillKinds::of(BillKind::Other).workTypesPath, Answer::json(body.toUtf8()));
    auto* s = open(BillKind::Other);
    s->_showTypeList();
    auto* sheet = overlay<app::WorkTypeSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title()->text(), QStringLiteral("Select Job Type"));
    // The sheet opens at 0.45 of the height and keeps any new value between 0.30 and 0.75, so 0.9
    // becomes 0.75 and 0.1 becomes 0.30.
    EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.45);
    sheet->setHeightFraction(0.9);
    EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.75);
    sheet->setHeightFraction(0.1);
    EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.30);
    const auto tiles = sheet->tiles();
    ASSERT_EQ(tiles.size(), 5);
    // Eight hex digits keep their alpha, as in 0x80FF0000, and six get a full one, so 0x00FF00
    // becomes 0xFF00FF00. "fff", "navy" and an empty colour fall back to 0xFF64B5F6.
    const struct {
        QRgb colour;
        bool image;
    } expected[] = {{0x80FF0000, true}, {0xFF00FF00, false}, {0xFF64B5F6, false}, {0xFF64B5F6, false}, {0xFF64B5F6, false}};
    ASSERT_TRUE(testsupport::waitUntil([&] { return tiles[0]->showsImage(); }));
    // An image that must not appear cannot be waited for, so the other tiles get 300 ms in which a
    // wrong one would show.
    testsupport::pump(300);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->colour(), expected[i].colour);
        EXPECT_EQ(tiles[i]->showsImage(), expected[i].image);
        // The badge keeps its own opacities whatever the colour's alpha.
        EXPECT_NEAR(tiles[i]->badgeFill().alphaF(), 0.12, 0.005);
        // The tolerance leaves room for rounding to 8 bits: 0.55 of 255 is 140.25, and 140 / 255
        // is about 0.549.
        EXPECT_NEAR(tiles[i]->badgeEdge().alphaF(), 0.55, 0.005);
        EXPECT_EQ(tiles[i]->badgeFill().rgb() & 0xFFFFFF, expected[i].colour & 0xFFFFFF);
    }
    // Only the allowed addresses were fetched: plain HTTP on the server itself.
    EXPECT_EQ(server.count(QStringLiteral("/icons/express.png")), 1);
    EXPECT_EQ(server.count(QStringLiteral("/icons/other.png")), 0);
    // The huge icon may be requested once or not at all; what counts is that it is not shown.
    EXPECT_LE(server.count(QStringLiteral("/icons/huge.png")), 1);
    // A tile without a name chooses the empty name, which the line then refuses.
    testsupport::mouseClick(tiles[4], Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->quantityField()); }));
    EXPECT_EQ(s->state()->selectedWorkType, QString());
    testsupport::run(s->state()->chooseCloth(QStringLiteral("Shirt")));
    s->quantityField()->setText(QStringLiteral("1"));
    // Cloth and quantity are filled in first, so the missing type is what gets reported. If
    // validation found no error, value_or would give an empty text and the comparison would fail.
    EXPECT_EQ(s->state()->_validateClothFields().value_or(QString()), QStringLiteral("Please select a Other type."));
}

TEST_F(BillPickers, AnEmptyWorkTypeListAsksFirstAndOffersRetry) {
    const QString types = app::BillKinds::of(BillKind::DryClean).workTypesPath;
    server.queue(types, Answer::json(R"({"status":"success","data":[]})"));
    Answer slowEmpty = Answer::json(R"({"status":"success","data":[]})");
    // The delay keeps the second request running long enough to see that no sheet is open yet.
    slowEmpty.delayMs = 200;
    server.queue(types, slowEmpty);
    auto* s = open();
    ASSERT_EQ(server.count(types), 1);
    // With an empty list the sheet asks again first and opens when the answer is in.
    s->workTypeTile()->setFocus();
    testsupport::keyClick(s->workTypeTile(), Qt::Key_Return);
    // The first request came from open(), the second from pressing Return on the tile.
    ASSERT_TRUE(waitForRequests(types, 2));
    EXPECT_EQ(app::ModalOverlay::openIn(frame.get()), nullptr);
    auto* sheet = overlay<app::WorkTypeSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->showsSpinner());
    ASSERT_TRUE(sheet->retryButton());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("EmptyTitle"))->text(), QStringLiteral("No DC types found"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("EmptyHint"))->text(), QStringLiteral("Please add types in kelvo_dc_types"));
    // Retry closes the sheet and asks once more; the sheet shows the spinner while a request runs.
    Answer slow = Answer::json(R"({"status":"success","data":[{"dc_type":"Steam"}]})");
    slow.delayMs = 250;
    server.queue(types, slow);
    testsupport::mouseClick(sheet->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    ASSERT_TRUE(waitForRequests(types, 3));
    // Retry moves the focus on to the quantity although no tile was clicked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->quantityField()); }));
    // The third answer takes 250 ms and is still on its way, so the sheet opens at once with its
    // spinner and fills itself when the answer arrives.
    s->_showTypeList();
    sheet = overlay<app::WorkTypeSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->showsSpinner());
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->tiles().size() == 1; }));
    EXPECT_FALSE(sheet->showsSpinner());
    EXPECT_EQ(server.count(types), 3);  // a loaded list is not asked for again
    // No tile was clicked in this test; "Steam" became the selected type when the list loaded.
    EXPECT_EQ(s->state()->selectedWorkType, QStringLiteral("Steam"));
}

}  // namespace TEST_FILE_SCOPE
