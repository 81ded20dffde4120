// The keyboard focus mark on tiles and buttons, and Enter (main and keypad)
// activating the focused one as Space does.
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/billing_page.h"
#include "billing_test_support.h"
#include "focus_probe.h"
#include "menus/menus_widgets.h"
#include "ui/service_tile.h"

namespace TEST_FILE_SCOPE {

using namespace billtest;
using app::BillKind;

namespace {

class KeyboardFocus : public BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        server.on(app::BillKinds::kClothListPath,
                  Answer::json(R"({"status":"success","data":[{"cloth_name":"Shirt"},{"cloth_name":"Saree"}]})"));
        for (BillKind k : app::BillKinds::all()) {
            const QString p = app::BillKinds::of(k).workTypePrefix;
            server.on(app::BillKinds::of(k).workTypesPath,
                      Answer::json(QStringLiteral(R"({"status":"success","data":[{"%1_type":"%2","%1_color":"#4CAF50"}]})")
                                       .arg(p, app::BillKinds::of(k).defaultWorkType)
                                       .toUtf8()));
        }
        app::AnimatedServiceTile::setPulseMsForTesting(0);
        app::AnimatedServiceTile::setPulseMsForTesting(0);
        frame->resize(1280, 720);
    }
};

}  // namespace

TEST_F(KeyboardFocus, DashboardTilesShowTheMarkAndEnterOpensThem) {
    int opened[2] = {0, 0};
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    app::AnimatedServiceTile* tiles[2];
    for (int i = 0; i < 2; ++i) {
        tiles[i] = new app::AnimatedServiceTile(QStringLiteral("Area %1").arg(i), {}, QColor(0x1E88E5),
                                                [&opened, i] { ++opened[i]; }, app::AnimatedServiceTile::Look::dashboard(), page);
        tiles[i]->setFixedSize(220, 180);
        col->addWidget(tiles[i]);
    }
    nav()->push(page);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tiles[0]->isVisible(); }));
    EXPECT_GT(testsupport::focusMarkGain(tiles[0], tiles[1]), testsupport::ringPixels(tiles[0]));
    QTest::keyClick(tiles[0], Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened[0] == 1; }));
    QTest::keyClick(tiles[0], Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened[0] == 2; }));
    EXPECT_EQ(opened[1], 0);
}

TEST_F(KeyboardFocus, BillingPageTilesAndBackShowTheMarkAndEnterOpensTheKind) {
    for (const Qt::KeyboardModifier keypad : {Qt::NoModifier, Qt::KeypadModifier}) {
        auto* page = new app::BillingPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                          QStringLiteral("Owner"));
        nav()->push(page);
        const auto tiles = page->findChildren<app::AnimatedServiceTile*>();
        ASSERT_GE(tiles.size(), 2);
        ASSERT_TRUE(testsupport::waitUntil([&] { return tiles[0]->isVisible(); }));
        auto* back = page->findChild<QToolButton*>(QStringLiteral("BillingBack"));
        EXPECT_GT(testsupport::focusMarkGain(tiles[1], tiles[0]), testsupport::ringPixels(tiles[1]));
        EXPECT_GT(testsupport::focusMarkGain(back, tiles[0]), 0);
        tiles[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tiles[1], keypad == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, keypad);
        ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::BillEntryScreen>() != nullptr; }));
        nav()->pop();
        nav()->pop();
    }
}

TEST_F(KeyboardFocus, BillItemsTilesAndButtonsShowTheMark) {
    const app::BillRoute route{"1001", "BR01", "Owner", "Owner", "7", "BR01/2024-25/000007", "01-04-2024",
                               "03-04-2024", "Asha", "9876543210", std::nullopt};
    auto* s = app::makeBillItemsScreen(BillKind::DryClean, route);
    nav()->push(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->addButton()->isVisible() && s->quantityField()->isVisible(); }));
    EXPECT_GT(testsupport::focusMarkGain(s->clothTile(), s->quantityField()), testsupport::ringPixels(s->clothTile()));
    EXPECT_GT(testsupport::focusMarkGain(s->workTypeTile(), s->quantityField()), testsupport::ringPixels(s->workTypeTile()));
    EXPECT_GT(testsupport::focusMarkGain(s->addButton(), s->quantityField()), testsupport::ringPixels(s->addButton()));
}

// The mark stands out on every control's colour, an amber one (the Workdone chip, its amber border)
// included: across its edge some pixel is far from both the control's colour and the amber, and the
// amber itself is still there for whoever looks for it.
TEST_F(KeyboardFocus, TheMarkIsEdgedApartFromEveryControlColour) {
    const auto far = [](const QColor& a, const QColor& b) {
        const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
        return dr * dr + dg * dg + db * db > 100 * 100;
    };
    const QColor amber = app::theme::kFocusMark;
    for (const QColor& control : {QColor(Qt::white), app::theme::kAmber, app::theme::kFocusMark, app::theme::kWarning,
                                  app::theme::kNightBlue, app::theme::kSuccess, QColor(Qt::black)}) {
        SCOPED_TRACE(control.name().toStdString());
        for (const bool ring : {false, true}) {
            QImage img(60, 40, QImage::Format_ARGB32);
            img.fill(control);
            {
                QPainter p(&img);
                if (ring) app::focusmark::paintRing(p, QRectF(img.rect()));
                else app::focusmark::paint(p, QRectF(img.rect()), 12);
            }
            bool apart = false, marked = false;
            for (int x = 0; x < 8; ++x) {
                const QColor c = img.pixelColor(x, img.height() / 2);
                apart = apart || (far(c, control) && far(c, amber));
                marked = marked || !far(c, amber);
            }
            EXPECT_TRUE(apart) << ring;
            EXPECT_TRUE(marked) << ring;
        }
    }
}

// A newly opened items screen puts the focus, marked, on its first field (the cloth) once the form
// shows, with no Tab pressed.
TEST_F(KeyboardFocus, ANewItemsScreenRestsTheMarkedFocusOnTheCloth) {
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    const app::BillRoute route{"1001", "BR01", "Owner", "Owner", "7", "BR01/2024-25/000007", "01-04-2024",
                               "03-04-2024", "Asha", "9876543210", std::nullopt};
    auto* s = app::makeBillItemsScreen(BillKind::DryClean, route);
    nav()->push(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->clothTile()); }));
    testsupport::pump(30);
    EXPECT_GT(testsupport::focusMarkPixels(s->clothTile()), testsupport::ringPixels(s->clothTile()));
}

// At the window's own size the items form scrolls to the field that takes the
// focus: Quantity, Rate and Amount are each fully in view when focused.
TEST_F(KeyboardFocus, ItemsFormFieldsComeIntoViewAt1280x720) {
    ASSERT_EQ(frame->size(), QSize(1280, 720));
    const app::BillRoute route{"1001", "BR01", "Standard", "Owner", "7", "BR01/2024-25/000007", "01-04-2024",
                               "03-04-2024", "Asha", "9876543210", std::nullopt};
    auto* s = app::makeBillItemsScreen(BillKind::Press, route);
    nav()->push(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->addButton()->isVisible() && s->clothTile()->isVisible(); }));
    QScrollArea* area = nullptr;
    for (QWidget* w = s->quantityField(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(area, nullptr);
    const QRect view = area->viewport()->rect();
    auto inView = [&](QWidget* w) {
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return view.contains(r);
    };
    s->clothTile()->setFocus(Qt::TabFocusReason);
    testsupport::pump(20);
    EXPECT_TRUE(inView(s->clothTile()));
    for (QLineEdit* f : {s->quantityField(), s->rateField(), s->amountField()}) {
        SCOPED_TRACE(f->objectName().toStdString());
        f->setFocus(Qt::OtherFocusReason);  // as the screen moves it after a choice
        testsupport::pump(20);
        EXPECT_TRUE(inView(f));
        EXPECT_TRUE(f->isVisible());
    }
}

}  // namespace TEST_FILE_SCOPE
