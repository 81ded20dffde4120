/*
 * Checks that an on-screen notice leaves free the controls the user needs next. The fixture
 * scripts the server's answers and keeps a notice up long enough to measure. The test then drives
 * two dry-clean screens by key, input method and mouse, at two window sizes. At each stop it waits
 * for the expected message and focus, lets the screen repaint, and compares rectangles in window
 * coordinates. Each stop ends by clearing the notice and popping the screen, since the next one
 * runs in the same frame.
 */
#include <QInputMethodEvent>
#include <QLineEdit>

#include "billing/work_type_picker.h"
#include "billing_test_support.h"
#include "layout_check.h"
#include "ui/cloth_picker.h"
#include "ui/modal_overlay.h"
#include "update_watch.h"

namespace TEST_FILE_SCOPE {

using namespace billtest;
using app::BillKind;

namespace {

const QString kDays = app::BillKinds::kDeliveryDaysPath;
const QString kLookup = app::BillKinds::kClientLookupPath;
const QString kCloths = app::BillKinds::kClothListPath;
const QString kRate = app::BillKinds::kClothRatePath;
const QString kNotFound = QStringLiteral("Client not found. Enter Client Name (will be saved on Start Billing).");
const QString kAdded = QStringLiteral("Cloth Added successfully!");
const QString kClient = QStringLiteral("सुनीता शर्मा");

// Widgets under different parents have unrelated geometry(), so positions are mapped to the shared
// window before they are compared.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// For failure messages: a 300 by 40 rectangle at x 10, y 20 reads "10,20 300x40".
QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class NoticeRoom : public BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        // The notice stays while the test looks at it.
        app::NoticeHost::setDisplayMsForTesting(600000);
        server.on(kDays, Answer::json(R"({"success":true,"data":{"washing":2,"dryclean":"3","press":"1","other":4}})"));
        // A successful lookup with an empty list, so whatever number is typed matches no client
        // and the kNotFound notice follows.
        server.on(kLookup, Answer::json(R"({"status":"success","data":[]})"));
        server.on(kCloths,
                  Answer::json(R"({"status":"success","data":[{"cloth_name":"Shirt"},{"cloth_name":"Saree"}]})"));
        server.on(kRate, Answer::json(R"({"status":"success","bills":[{"dc_rate":"60"}]})"));
        const auto& dc = app::BillKinds::of(BillKind::DryClean);
        // One work type only, so the sheet's first tile is the one the test picks.
        server.on(dc.workTypesPath,
                  Answer::json(R"({"status":"success","data":[{"dc_type":"Normal DC","dc_color":"#4CAF50"}]})"));
        server.on(dc.addLinePath(), Answer::json(R"({"status":"success"})"));
        server.on(dc.viewItemsPath(), Answer::json(R"({"status":"success","items":[]})"));
    }
    void TearDown() override {
        // The display time is set through a static call and outlives the fixture, so it is put
        // back for the tests that run after this one.
        app::NoticeHost::setDisplayMsForTesting(4000);
        BillFrame::TearDown();
    }

    // Polls until the open overlay is a T. The cast gives null both for no overlay and for one of
    // another type, so the wait goes on; if it runs out, null is returned and the caller has to
    // assert on it.
    template <typename T>
    T* overlay() {
        T* o = nullptr;
        testsupport::waitUntil(
            [&] { return (o = qobject_cast<T*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; });
        return o;
    }
    // Waits until `message` shows and the screen has settled under it.
    void waitForNotice(const QString& message) {
        // A failed ASSERT returns from this helper only, not from the test that called it. The
        // message alone is not enough: the card must also exist and be visible, or there is no
        // geometry to measure.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const app::Notice* n = frame->notices()->current();
            QWidget* card = frame->notices()->findChild<QWidget*>(QStringLiteral("NoticeCard"));
            return n && n->message == message && card && card->isVisible();
        })) << message.toStdString();
        settle();
    }
    void settle() {
        // The watch is set up before update(), which only schedules a paint; the wait then runs
        // until that paint has been seen.
        testsupport::UpdateWatch drawn(frame.get());
        frame->update();
        ASSERT_TRUE(testsupport::waitUntil([&] { return drawn.seen; }));
    }
    // The shown notice covers none of `needed` (each by the name a user knows it).
    void expectClearOf(const QList<QPair<const char*, QWidget*>>& needed) {
        QWidget* card = frame->notices()->findChild<QWidget*>(QStringLiteral("NoticeCard"));
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isVisible());
        const QRect notice = inWindow(card);
        // frame->rect() starts at 0,0, so this comparison relies on the frame being the window
        // itself.
        EXPECT_TRUE(frame->rect().contains(notice)) << "notice at " << text(notice).toStdString();
        for (const auto& [name, w] : needed) {
            ASSERT_NE(w, nullptr) << name;
            ASSERT_TRUE(w->isVisible()) << name;
            // Rectangles that only touch do not intersect: a notice ending at pixel 99 is clear of
            // a button starting at 100. EXPECT lets the remaining widgets be reported too.
            EXPECT_FALSE(notice.intersects(inWindow(w))) << "the notice at " << text(notice).toStdString() << " covers "
                                                         << name << " at " << text(inWindow(w)).toStdString();
        }
    }
};

}  // namespace

TEST_F(NoticeRoom, ANoticeNeverCoversTheButtonsTheUserNeedsNext) {
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(at.toStdString());
        frame->resize(size);

        // The entry screen: a number no client has. The notice asks for the
        // name, which the user types before Start Billing.
        {
            const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                       QStringLiteral("Owner")};
            auto* s = app::makeBillEntryScreen(BillKind::DryClean, ctx);
            nav()->push(s);
            ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->mobileField()); }));
            QTest::keyClicks(s->mobileField(), QStringLiteral("9876543210"));
            testsupport::keyClick(s->mobileField(), Qt::Key_Return);
            // No wait here: the Return above must move the focus while the key is being handled.
            // The focus on Start Billing further down is waited for, as it follows the lookup's
            // answer.
            ASSERT_TRUE(testsupport::focusedIn(s->okButton()));
            testsupport::keyClick(s->okButton(), Qt::Key_Return);
            waitForNotice(kNotFound);
            ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->startBillingButton()); }));
            // The focus may have moved after waitForNotice settled, so the screen is painted once
            // more before measuring.
            settle();
            expectClearOf({{"Start Billing", s->startBillingButton()}, {"Client Name", s->nameField()}});
            testsupport::mouseClick(s->nameField(), Qt::LeftButton);
            // Devanagari comes from an input method, committed whole.
            testsupport::inLoop([&] {
                QInputMethodEvent typed;
                typed.setCommitString(kClient);
                // sendEvent delivers before it returns, so the event can live on the stack.
                QApplication::sendEvent(s->nameField(), &typed);
            });
            ASSERT_TRUE(testsupport::waitUntil([&] { return s->startBillingButton()->isActive(); }));
            EXPECT_EQ(s->nameField()->text(), kClient);
            settle();
            expectClearOf({{"Start Billing", s->startBillingButton()}, {"Client Name", s->nameField()}});
            testsupport::saveShot(frame.get(), QStringLiteral("notice-entry-") + at);
            frame->notices()->clear();
            nav()->pop();
        }

        // The items screen: a line added from the keyboard. The user adds the
        // next or views the bill.
        {
            app::BillRoute r{"1001",       "BR01",       "Owner", "Owner",      "77", "D/1",
                             "01-04-2025", "04-04-2025", kClient, "9876543210", {}};
            auto* s = app::makeBillItemsScreen(BillKind::DryClean, r);
            nav()->push(s);
            // The cloths and the work types load separately; both must be in before the keyboard
            // flow starts.
            ASSERT_TRUE(testsupport::waitUntil([&] {
                return !s->state()->isLoadingClothes && !s->state()->isLoadingTypes && s->state()->showContent;
            }));
            s->clothTile()->setFocus();
            testsupport::keyClick(s->clothTile(), Qt::Key_Return);
            auto* picker = overlay<app::ClothPicker>();
            ASSERT_TRUE(picker);
            // Nothing is typed into the search: Return alone must choose a cloth and pass the
            // focus to the work type tile.
            testsupport::keyClick(picker->searchField(), Qt::Key_Return);
            // The test never types a rate, so the fetch is waited out before the flow reaches the
            // rate field.
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return testsupport::focusedIn(s->workTypeTile()) && !s->state()->isFetchingRate; }));
            testsupport::keyClick(s->workTypeTile(), Qt::Key_Return);
            auto* sheet = overlay<app::WorkTypeSheet>();
            ASSERT_TRUE(sheet);
            // value(0) gives null on an empty list instead of asserting, so this can be polled
            // while the sheet fills.
            ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(sheet->tiles().value(0)); }));
            testsupport::keyClick(sheet->tiles().value(0), Qt::Key_Return);
            ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->quantityField()); }));
            QTest::keyClicks(s->quantityField(), QStringLiteral("2"));
            testsupport::keyClick(s->quantityField(), Qt::Key_Return);
            ASSERT_TRUE(testsupport::focusedIn(s->rateField()));
            testsupport::keyClick(s->rateField(), Qt::Key_Return);
            ASSERT_TRUE(testsupport::focusedIn(s->addButton()));
            testsupport::keyClick(s->addButton(), Qt::Key_Return);
            waitForNotice(kAdded);
            // After an add the focus returns to the cloth tile, ready for the next line, which is
            // why the tile is among the widgets to keep clear.
            ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->clothTile()); }));
            settle();
            expectClearOf({{"Add Clothes", s->addButton()},
                           {"View Bill", s->viewBillButton()},
                           {"the cloth tile", s->clothTile()}});
            testsupport::saveShot(frame.get(), QStringLiteral("notice-items-") + at);
            // With the long display time the notice would otherwise still be up when the next size
            // starts.
            frame->notices()->clear();
            nav()->pop();
        }
    }
}

}  // namespace TEST_FILE_SCOPE
