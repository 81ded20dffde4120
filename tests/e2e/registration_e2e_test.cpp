// The registration form against the demo's stand-in, through widgets and keys: the Branch Code
// field takes digits only, so the demo shop "BR01" cannot be typed there ("01" is not found),
// and the demo's second shop "2002" is found and named.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "signin/user_registration_form.h"
#include "standin_fixture.h"
#include "ui/message_dialog.h"
#include "ui/picker_tile.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

namespace {

class RegistrationE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        start([] { return new app::UserRegistrationForm; });
        form = qobject_cast<app::UserRegistrationForm*>(nav()->top());
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->state()->ready(); }));
    }
    QLineEdit* field(const char* name) const { return form->findChild<QLineEdit*>(QLatin1String(name)); }
    QWidget* focused() const { return frame->focusWidget(); }
    template <typename D>
    D* shown() {
        D* found = nullptr;
        testsupport::waitUntil([&] {
            for (D* d : form->findChildren<D*>())
                if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }
    // The user type tile, Enter, "Employee" in the sheet: the Branch Code field takes the focus.
    void becomeEmployee() {
        auto* tile = form->findChild<app::DecoratedPickerTile*>(QStringLiteral("UserTypeTile"));
        ASSERT_NE(tile, nullptr);
        testsupport::inLoop([tile] { tile->setFocus(); });
        testsupport::keyClick(tile, Qt::Key_Return);
        auto* sheet = shown<app::SelectorSheet>();
        ASSERT_NE(sheet, nullptr);
        testsupport::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("Employee")), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return focused() == field("BranchCode"); }));
    }

    app::UserRegistrationForm* form = nullptr;
};

}  // namespace

TEST_F(RegistrationE2E, TheDemoShopsCodeCannotBeTypedAndTheSecondShopIsFound) {
    becomeEmployee();
    QLineEdit* code = field("BranchCode");
    testsupport::inLoop([code] { QTest::keyClicks(code, QStringLiteral("BR01")); });
    EXPECT_EQ(code->text(), QStringLiteral("01"));  // digits only
    testsupport::keyClick(code, Qt::Key_Return);
    // The dialog deletes itself once closed: watch it through a guarded pointer.
    QPointer<app::MessageDialog> dialog = shown<app::MessageDialog>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("DialogText"))->text(), QStringLiteral("Branch code not found."));
    testsupport::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return (!dialog || !dialog->isVisible()) && !form->state()->checking(); }));
    ASSERT_TRUE(testsupport::showActive(frame.get()));

    type(code, QStringLiteral("2002"));
    testsupport::keyClick(code, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return focused() == field("Phone"); }))
        << field("LaundryName")->text().toStdString();
    EXPECT_EQ(field("LaundryName")->text(), QStringLiteral("Quenby's Second Laundry"));
    EXPECT_FALSE(form->state()->branchError().has_value());
    EXPECT_EQ(requestsTo("/users/check_branch_code.php"), 2);
}

}  // namespace TEST_FILE_SCOPE
