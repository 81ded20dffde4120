// The settings tabs against the stand-in server, through widgets and keys:
// saved delivery days set a new bill's proposed date, a cloth's saved rates
// are proposed on a new line of each bill kind, and an employee's rate write
// is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "settings/cloth_rate_screen.h"
#include "settings/cloth_rates_model.h"
#include "settings/delivery_days_screen.h"
#include "settings/settings_form_frame.h"
#include "settings/settings_kit.h"
#include "settings/settings_page.h"
#include "standin_fixture.h"

namespace TEST_FILE_SCOPE {

using app::BillKind;

namespace {

const app::UserContext kOwner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                              QStringLiteral("Owner")};

class SettingsE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::ClothRateScreen::setDelaysForTesting(0, 0);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        start([] { return new QWidget; });
    }

    // The settings hub on its tab `label`, chosen with Ctrl+Tab.
    app::SettingsPage* openTab(const app::UserContext& who, const QString& label) {
        nav()->push(new app::SettingsPage(who.userId, who.branchCode, who.loginType, who.userType));
        auto* page = waitFor<app::SettingsPage>();
        if (!page) return nullptr;
        while (page->tabLabels().value(page->currentTab()) != label)
            testsupport::keyClick(page->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
        return page;
    }
    template <typename Screen>
    Screen* tabScreen(app::SettingsPage* page) {
        Screen* s = nullptr;
        testsupport::waitUntil([&] { return (s = qobject_cast<Screen*>(page->currentPage())) != nullptr; });
        return s;
    }
    // Picks `cloth` in the rates tab and waits for its stored rates. The picker lists the
    // clothes the screen has fetched when it opens: wait for that list first (on a loaded
    // machine it can come after the table and the button).
    void chooseCloth(app::ClothRateScreen* rates, const QString& cloth) {
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return !rates->loading() && rates->clothButton()->isEnabled() && !rates->clothes().isEmpty();
        }));
        const int lookups = requestsTo("/setting/get_cloth_rate.php");
        click(rates->clothButton());
        auto* picker = overlay<app::ClothPicker>();
        ASSERT_NE(picker, nullptr);
        testsupport::inLoop([&] { QTest::keyClicks(picker->searchField(), cloth); });
        testsupport::keyClick(picker->searchField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return requestsTo("/setting/get_cloth_rate.php") == lookups + 1 && !rates->loading();
        }));
        ASSERT_EQ(rates->selectedCloth(), cloth);
    }
    // Pops back to the first screen and waits until the popped screens are gone.
    void backToStart() {
        QList<QPointer<QWidget>> popped;
        while (nav()->depth() > 1) {
            popped << QPointer<QWidget>(nav()->top());
            nav()->pop();
        }
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return std::all_of(popped.begin(), popped.end(), [](const QPointer<QWidget>& w) { return w.isNull(); });
        }));
    }
};

}  // namespace

TEST_F(SettingsE2E, SavedDeliveryDaysSetANewBillsProposedDate) {
    auto* page = openTab(kOwner, QStringLiteral("Delivery Days"));
    ASSERT_NE(page, nullptr);
    auto* days = tabScreen<app::DeliveryDaysScreen>(page);
    ASSERT_NE(days, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !days->loading() && days->field(1)->text() == "3"; }));
    type(days->field(1), QStringLiteral("12"));  // Dryclean Days
    click(days->saveButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("/settings/update_deliv_days.php") == 1 && !days->saving(); }));
    EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success);
    backToStart();

    nav()->push(app::makeBillEntryScreen(BillKind::DryClean, kOwner));
    auto* entry = waitFor<app::BillEntryScreen>();
    ASSERT_NE(entry, nullptr);
    const QString expected = QDateTime::currentDateTime().addDays(12).toString(QStringLiteral("dd-MM-yyyy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return entry->deliveryDateValue()->text() == expected; }))
        << entry->deliveryDateValue()->text().toStdString();
}

TEST_F(SettingsE2E, SavedClothRatesAreProposedOnANewLineOfEachKind) {
    auto* page = openTab(kOwner, QStringLiteral("Clothes Rates"));
    ASSERT_NE(page, nullptr);
    auto* rates = tabScreen<app::ClothRateScreen>(page);
    ASSERT_NE(rates, nullptr);
    chooseCloth(rates, QStringLiteral("Shirt"));
    const QStringList typed{"31.5", "61", "11.25", "21"};
    for (int i = 0; i < 4; ++i) type(rates->rateField(i), typed[i]);
    click(rates->saveButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("/setting/update_cloth_rate.php") == 1 && !rates->saving(); }));
    EXPECT_EQ(noticeTexts().last(), "Cloth Rate Saved Successfully!");
    // The table is fetched again after the save; its answer may come later on a loaded machine.
    EXPECT_TRUE(testsupport::waitUntil([&] { return rates->model()->index(0, 2).data().toString() == "31.50"; }))
        << rates->model()->index(0, 2).data().toString().toStdString();
    backToStart();

    const struct {
        BillKind kind;
        const char* rate;
    } kinds[] = {{BillKind::Washing, "31.50"}, {BillKind::DryClean, "61.00"}, {BillKind::Press, "11.25"},
                 {BillKind::Other, "21.00"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(app::BillKinds::of(k.kind).title.toStdString());
        nav()->push(app::makeBillEntryScreen(k.kind, kOwner));
        auto* entry = waitFor<app::BillEntryScreen>();
        ASSERT_NE(entry, nullptr);
        app::BillItemsScreen* items = openBill(entry, QStringLiteral("9876543210"), QStringLiteral("Meera Iyer"));
        ASSERT_NE(items, nullptr);
        addLine(items, QStringLiteral("Shirt"), QStringLiteral("1"), QLatin1String(k.rate), false);
        backToStart();
    }
}

TEST_F(SettingsE2E, AnEmployeesRateWriteIsRefused) {
    // An employee's hub has no rates tab; the tab's screen itself still asks the server, which refuses.
    app::SettingsPage staffHub(QStringLiteral("1002"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                               QStringLiteral("Employee"));
    EXPECT_EQ(staffHub.tabLabels(), (QStringList{"Password", "Personal"}));

    nav()->push(new app::ClothRateScreen(QStringLiteral("1002"), QStringLiteral("BR01"), QStringLiteral("Standard")));
    auto* rates = waitFor<app::ClothRateScreen>();
    ASSERT_NE(rates, nullptr);
    chooseCloth(rates, QStringLiteral("Saree"));
    EXPECT_EQ(rates->rateField(0)->text(), "60.00");
    type(rates->rateField(0), QStringLiteral("1"));
    click(rates->saveButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("/setting/update_cloth_rate.php") == 1 && !rates->saving(); }));
    EXPECT_EQ(noticeTexts().last(), "Only the shop owner can change cloth rates.");
    EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::failure);
    EXPECT_EQ(rates->rateField(0)->text(), "1");  // the input is kept
    // A fresh look-up still finds the owner's rate.
    chooseCloth(rates, QStringLiteral("Saree"));
    EXPECT_EQ(rates->rateField(0)->text(), "60.00");
}

}  // namespace TEST_FILE_SCOPE
