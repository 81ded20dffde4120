// The profile tabs against the stand-in server, through widgets and keys:
// the owner edits the business profile and the dashboard's user details then
// carry it; a user changes the password (a space at its end included) and
// logs in with it while the old one is refused.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "menus/menus_screen.h"
#include "settings/business_profile_screen.h"
#include "settings/password_screen.h"
#include "settings/settings_form_frame.h"
#include "settings/settings_kit.h"
#include "settings/settings_page.h"
#include "standin_fixture.h"
#include "ui/searchable_list_dialog.h"

namespace TEST_FILE_SCOPE {

namespace {

class ProfilesE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        // A notice is displayed for one millisecond only, so the tests look for it in the notice
        // history instead of on screen.
        app::NoticeHost::setDisplayMsForTesting(1);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::PasswordScreen::setVisibleDelayForTesting(0);
    }

    // Pushes a settings page and presses Ctrl+Tab until the current tab carries `label`. The label
    // must be one that `userType` has, because only a match ends the loop. Gives null when the
    // page does not appear.
    app::SettingsPage* openTab(const QString& userId, const QString& userType, const QString& label) {
        nav()->push(new app::SettingsPage(userId, QStringLiteral("BR01"), QStringLiteral("Premium"), userType));
        auto* page = waitFor<app::SettingsPage>();
        if (!page) return nullptr;
        while (page->tabLabels().value(page->currentTab()) != label)
            testsupport::keyClick(page->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
        return page;
    }
    template <typename Screen>
    Screen* tabScreen(app::SettingsPage* page) {
        // The cast is repeated at each poll because the page may not be current yet. On a timeout
        // the last cast leaves null, which the callers assert on.
        Screen* s = nullptr;
        testsupport::waitUntil([&] { return (s = qobject_cast<Screen*>(page->currentPage())) != nullptr; });
        return s;
    }
    // Gives the body of the latest request whose path ends in `suffix`: later matches overwrite
    // earlier ones, and no match gives an empty string. The size test must come first, as the
    // unsigned subtraction would wrap on a path shorter than the suffix.
    std::string lastBody(const std::string& suffix) const {
        std::string body;
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                body = r.body;
        return body;
    }
    // Filters the open list by `name` and takes the match with Return. It then waits until the
    // dialog is no longer a child of the screen, so that a second call, as for state and then
    // city, cannot pick up the old dialog. A failed ASSERT leaves this helper only, not the test.
    void choose(QWidget* screen, const QString& name) {
        app::SearchableListDialog* d = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (d = screen->findChild<app::SearchableListDialog*>()) && d->isVisible(); }));
        type(d->searchField(), name);
        testsupport::keyClick(d->searchField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->findChild<app::SearchableListDialog*>(); }));
    }
};

}  // namespace

TEST_F(ProfilesE2E, TheOwnersBusinessProfileIsTheShopTheDashboardShows) {
    start([] { return new QWidget; });
    auto* page = openTab(QStringLiteral("1001"), QStringLiteral("Owner"), QStringLiteral("Business"));
    ASSERT_NE(page, nullptr);
    auto* s = tabScreen<app::BusinessProfileScreen>(page);
    ASSERT_NE(s, nullptr);
    // The fields hold the server's values only after loading; typing sooner could be overwritten
    // by them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->loading() && s->saveButton()->isEnabled(); }));
    EXPECT_EQ(s->field(QStringLiteral("user_shopNm"))->text(), QStringLiteral("Quenby's Demo Laundry"));
    EXPECT_EQ(s->cityButton()->text(), QStringLiteral("Pune"));

    // Lower case and a double space go in on purpose: the request below must carry "Quenby's Fresh
    // Wash", with single spaces and capitals.
    type(s->field(QStringLiteral("user_shopNm")), QStringLiteral("quenby's  fresh wash"));
    click(s->stateButton());
    choose(s, QStringLiteral("Goa"));
    click(s->cityButton());
    choose(s, QStringLiteral("Panaji"));
    type(s->field(QStringLiteral("user_landmrk")), QStringLiteral("near the church"));
    testsupport::keyClick(s->saveButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Business profile updated!")); }));
    // The body is percent-encoded: %27 is the apostrophe and %20 a space.
    EXPECT_NE(lastBody("/update_business_profile.php").find("user_shopNm=Quenby%27s%20Fresh%20Wash"), std::string::npos)
        << lastBody("/update_business_profile.php");

    // The profile opened again loads what was stored.
    nav()->push(new app::BusinessProfileScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium")));
    // From here `s` is the newly pushed screen, so the checks read loaded values and not the text
    // typed above.
    s = waitFor<app::BusinessProfileScreen>();
    ASSERT_TRUE(s && testsupport::waitUntil([&] { return !s->loading() && s->saveButton()->isEnabled(); }));
    EXPECT_EQ(s->field(QStringLiteral("user_shopNm"))->text(), QStringLiteral("Quenby's Fresh Wash"));
    EXPECT_EQ(s->field(QStringLiteral("user_landmrk"))->text(), QStringLiteral("Near The Church"));
    EXPECT_EQ(s->stateButton()->text() + "/" + s->cityButton()->text(), QStringLiteral("Goa/Panaji"));

    // The employee's tab bar has no Business tab, and the server refuses an employee's write anyway.
    EXPECT_FALSE(app::SettingsPage::tabLabelsFor(QStringLiteral("Employee")).contains(QStringLiteral("Business")));
    // Earlier notices stay in the history, so only a growing count proves that this save was
    // answered.
    const int before = int(frame->notices()->history().size());
    // Pushing the screen directly gets past the tab bar, which leaves the refusal to the server.
    nav()->push(new app::BusinessProfileScreen(QStringLiteral("1002"), QStringLiteral("BR01"), QStringLiteral("Premium")));
    auto* staff = waitFor<app::BusinessProfileScreen>();
    ASSERT_TRUE(staff && testsupport::waitUntil([&] { return !staff->loading() && staff->saveButton()->isEnabled(); }));
    click(staff->saveButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return frame->notices()->history().size() > before; }));
    EXPECT_EQ(frame->notices()->history().last().message, QStringLiteral("Only the shop owner can change this."));
}

TEST_F(ProfilesE2E, ANewPasswordWithASpaceAtItsEndLogsIn) {
    // Unlike a start on an empty widget, this brings up the login screen. The settings page is
    // pushed over it, so one pop later leads back to it.
    boot();
    ASSERT_NE(waitFor<app::LoginScreen>(), nullptr);
    auto* page = openTab(QStringLiteral("1002"), QStringLiteral("Employee"), QStringLiteral("Password"));
    ASSERT_NE(page, nullptr);
    auto* s = tabScreen<app::PasswordScreen>(page);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->changeButton()->isVisible(); }));
    type(s->passwordField(), QStringLiteral("fresh+pass "));
    testsupport::keyClick(s->passwordField(), Qt::Key_Return);
    testsupport::inLoop([s] { QTest::keyClicks(s->repeatField(), QStringLiteral("fresh+pass ")); });
    testsupport::keyClick(s->repeatField(), Qt::Key_Return);
    // Return in the repeat field has to move the focus to the button, from where the next Return
    // submits.
    ASSERT_TRUE(testsupport::focusedIn(s->changeButton()));
    testsupport::keyClick(s->changeButton(), Qt::Key_Return);
    // The emptied field is the sign that the change went through; the notice and the request are
    // read only after it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->passwordField()->text().isEmpty(); }));
    EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success);
    // The plus must travel as %2B, since a bare one means a space in form encoding, and the
    // closing %20 shows that the last space was not trimmed.
    EXPECT_EQ(lastBody("/reset_password.php"), "userId=1002&newPass=fresh%2Bpass%20");

    nav()->pop();
    auto* login = waitFor<app::LoginScreen>();
    ASSERT_NE(login, nullptr);
    // `this->` is needed because the local variable `login` hides the fixture's method of that
    // name.
    this->login(login, QStringLiteral("1002"), QStringLiteral("staff"), QStringLiteral("staff@123"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return frame->notices()->history().last().message.contains(QStringLiteral("Invalid login details"));
    }));
    // The refused attempt leaves the login screen in place, so the same pointer serves for the
    // second try.
    this->login(login, QStringLiteral("1002"), QStringLiteral("staff"), QStringLiteral("fresh+pass "));
    auto* menus = waitFor<app::MenusScreen>();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->context().userId, QStringLiteral("1002"));
}

}  // namespace TEST_FILE_SCOPE
