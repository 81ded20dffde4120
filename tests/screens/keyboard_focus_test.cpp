// The keyboard focus mark on tiles and buttons, and Enter (main and keypad)
// activating the focused one as Space does.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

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
    testsupport::waitUntil([&] {
        return testsupport::focusMarkPixels(s->clothTile()) > testsupport::ringPixels(s->clothTile());
    });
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

// A focused field that something shown above it pushes down (a list whose rows
// arrive, a picture, a hint in its own box) comes back into view, with the
// page's scroll bar shown before and after: the view keeps its size, so only
// the field's move inside the page can tell. A turn of the wheel afterwards
// (the page moving under the user's hand) leaves the page where the user put it.
TEST_F(KeyboardFocus, AFieldPushedDownByWhatShowsAboveItComesBackIntoView) {
    enum class Above { ListRows, Picture, HintInItsBox };
    struct Case {
        const char* name;
        Above above;
    };
    for (const Case& c : {Case{"rows arrive in a list above its box", Above::ListRows},
                          Case{"a picture shows above its box", Above::Picture},
                          Case{"a hint shows above it in its own box", Above::HintInItsBox}}) {
        SCOPED_TRACE(c.name);
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        QList<QLineEdit*> fields;
        const auto field = [&](QLayout* into, const QString& name) {
            auto* f = new QLineEdit;
            f->setObjectName(name);
            f->setFixedHeight(40);
            into->addWidget(f);
            fields << f;
            return f;
        };
        for (int i = 0; i < 12; ++i) field(col, QStringLiteral("Field%1").arg(i));
        auto* list = new QListWidget;
        list->setFocusPolicy(Qt::NoFocus);  // Tab goes from the fields before it straight to the target's box
        list->setFixedHeight(30);
        col->addWidget(list);
        auto* picture = new QLabel;
        QPixmap pixels(240, 900);
        pixels.fill(Qt::darkCyan);
        picture->setPixmap(pixels);
        picture->hide();
        col->addWidget(picture);
        auto* box = new QWidget;
        auto* inBox = new QVBoxLayout(box);
        auto* hint = new QLabel(QStringLiteral("Hint"));
        hint->setFixedHeight(900);
        hint->hide();
        inBox->addWidget(hint);
        QLineEdit* target = field(inBox, QStringLiteral("Target"));
        col->addWidget(box);
        for (int i = 0; i < 12; ++i) field(col, QStringLiteral("Below%1").arg(i));
        area->setWidget(page);
        nav()->push(area);
        ASSERT_TRUE(testsupport::waitUntil([&] { return target->isVisible(); }));
        QWidget* port = area->viewport();
        const auto inView = [&] {
            return port->rect().contains(QRect(target->mapTo(port, QPoint(0, 0)), target->size()));
        };
        // To the field by Tab, from the field before it, with the bar shown.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        fields[11]->setFocus(Qt::OtherFocusReason);
        testsupport::keyClick(fields[11], Qt::Key_Tab);
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(target) && inView(); }));
        ASSERT_TRUE(area->verticalScrollBar()->isVisible());
        const int scrolled = area->verticalScrollBar()->value();
        const QSize view = port->size();

        testsupport::inLoop([&] {
            switch (c.above) {
                case Above::ListRows:
                    for (int i = 0; i < 60; ++i) list->addItem(QStringLiteral("Row %1").arg(i));
                    list->setFixedHeight(list->sizeHintForRow(0) * 60 + 2 * list->frameWidth());
                    break;
                case Above::Picture: picture->show(); break;
                case Above::HintInItsBox: hint->show(); break;
            }
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return area->verticalScrollBar()->value() > scrolled && inView(); }))
            << "the field stands at " << target->mapTo(port, QPoint(0, 0)).y() << " in a view " << port->height()
            << " high";
        EXPECT_EQ(port->size(), view);
        EXPECT_TRUE(testsupport::focusedIn(target));

        // The wheel moves the page away from the field; the follower answers a
        // move on its next turn, so two turns later the page stands where the wheel left it.
        const QPoint at(port->width() / 2, port->height() / 2);
        testsupport::inLoop([&] {
            // A turn scrolls a page at most: turns until the page's top.
            for (int turns = 0; turns < 20 && area->verticalScrollBar()->value() > 0; ++turns) {
                QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120 * 5), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(port, &wheel);
            }
        });
        ASSERT_EQ(area->verticalScrollBar()->value(), 0);
        testsupport::inLoop([] {});
        testsupport::inLoop([] {});
        EXPECT_EQ(area->verticalScrollBar()->value(), 0);
        EXPECT_FALSE(inView());
        nav()->pop();
    }
}

}  // namespace TEST_FILE_SCOPE
