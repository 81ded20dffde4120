// The clients area against the stand-in server's demo shop, by keys and
// clicks alone: the owner adds a client, finds it and corrects it; the
// employee has no Edit Client tab, and an update forced past that is refused
// by the server.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTabBar>

#include "fake_plugins.h"
#include "manage_clients/edit_client_screen.h"
#include "manage_clients/manage_clients_screen.h"
#include "manage_clients/new_client_screen.h"
#include "scripted_server.h"
#include "standin_fixture.h"

namespace {

using namespace std::chrono_literals;

class ClientsE2E : public e2e::StandinFixture {
protected:
    app::ManageClientsScreen* openClients(const QString& userId, const QString& userType) {
        start([userId, userType] {
            return new app::ManageClientsScreen(userId, QStringLiteral("BR01"), QStringLiteral("Premium"), userType);
        });
        return waitFor<app::ManageClientsScreen>();
    }
    template <typename W = QLineEdit>
    W* find(QWidget* in, const char* name) {
        W* w = nullptr;
        testsupport::waitUntil([&] { return (w = in->findChild<W*>(QLatin1String(name))) && w->isVisible(); }, 10s);
        return w;
    }
    // Enter in the focused widget, as often as asked.
    void enter(int times = 1) {
        for (int i = 0; i < times; ++i) testsupport::keyClick(frame->focusWidget(), Qt::Key_Return);
    }
    // Waits for the next notice and gives its text.
    QString nextNotice(int before) {
        testsupport::waitUntil([&] { return frame->notices()->history().size() > before; }, 10s);
        return frame->notices()->history().size() > before ? frame->notices()->history().last().message : QString();
    }
    int notices() const { return int(frame->notices()->history().size()); }
    // The form fields of the last request to a path, in order.
    QList<QPair<QString, QString>> lastFields(const std::string& suffix) const {
        const auto log = server->requestLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->path.size() >= suffix.size() &&
                it->path.compare(it->path.size() - suffix.size(), suffix.size(), suffix) == 0)
                return testsupport::ScriptedServer::formFields(QByteArray::fromStdString(it->body));
        return {};
    }
};

QStringList keysOf(const QList<QPair<QString, QString>>& fields) {
    QStringList out;
    for (const auto& f : fields) out << f.first;
    return out;
}

}  // namespace

TEST_F(ClientsE2E, OwnerAddsFindsAndCorrectsAClient) {
    auto* clients = openClients(QStringLiteral("1001"), QStringLiteral("Owner"));
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(clients->tabLabels(), (QStringList{"New Client", "Edit Client", "All Clients"}));

    // New Client: name and number typed, Enter down the form to Save, Enter saves.
    QLineEdit* name = find(clients, "ClientNameField");
    ASSERT_NE(name, nullptr);
    type(name, QStringLiteral("asha  rao"));
    enter();  // on to the country code, title-casing the name
    EXPECT_EQ(name->text(), QStringLiteral("Asha Rao"));
    enter();
    QTest::keyClicks(frame->focusWidget(), QStringLiteral("9876501234"));
    enter(11);  // WhatsApp, mobile 2, e-mail, the eight address fields
    QTest::keyClicks(frame->focusWidget(), QStringLiteral("29ABCDE1234F1Z5"));
    int before = notices();
    enter(2);  // the GST field gives Save the focus; Enter on Save saves
    EXPECT_EQ(nextNotice(before), QStringLiteral("Client added successfully!"));
    EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success);
    EXPECT_EQ(keysOf(lastFields("save_client_vadoz.php")),
              (QStringList{"client_name", "country_code", "whatsapp_no", "mobile_no", "email", "gender",
                                        "state", "city", "dob", "anniversary", "country", "area", "houseno",
                                        "aptname", "buildno", "nearby", "street", "landmark", "pin", "gst_no",
                                        "user_id", "branch_code"}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return name->text().isEmpty(); }));

    // The same number again is refused by the server, and the form keeps it.
    type(name, QStringLiteral("Asha Again"));
    type(clients->findChild<QLineEdit*>(QStringLiteral("WhatsAppField")), QStringLiteral("9876501234"));
    before = notices();
    click(clients->findChild<QPushButton*>(QStringLiteral("SaveButton")));
    const QString refused = nextNotice(before);
    // The check on leaving the number may warn first; the refusal follows it.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return frame->notices()->history().last().message == QStringLiteral("A client with this WhatsApp number already exists."); }, 10s))
        << refused.toStdString();
    EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::failure);
    EXPECT_EQ(name->text(), QStringLiteral("Asha Again"));
    testsupport::pump(200);
    if (QDialog* d = clients->findChild<QDialog*>(QStringLiteral("NoticeDialog")); d && d->isVisible())
        testsupport::keyClick(d, Qt::Key_Escape);

    // Edit Client: found by number, the e-mail corrected, Enter down to UPDATE.
    testsupport::mouseClick(clients->tabBar(), Qt::LeftButton, {}, clients->tabBar()->tabRect(1).center());
    QLineEdit* search = find(clients, "SearchField");
    ASSERT_NE(search, nullptr);
    type(search, QStringLiteral("9876501234"));
    enter();
    QLineEdit* editName = find(clients, "ClientNameField");
    ASSERT_TRUE(testsupport::waitUntil([&] { return editName->text() == QStringLiteral("Asha Rao"); }, 10s));
    EXPECT_EQ(clients->findChild<QLineEdit*>(QStringLiteral("GstField"))->text(), QStringLiteral("29ABCDE1234F1Z5"));
    QLineEdit* email = clients->findChild<QLineEdit*>(QStringLiteral("EmailField"));
    type(email, QStringLiteral("asha@rao.in"));
    enter(10);  // e-mail, the eight address fields, GST: the UPDATE keys
    before = notices();
    enter();
    EXPECT_EQ(nextNotice(before), QStringLiteral("Client updated successfully!"));
    const auto update = lastFields("update_client_vadoz.php");
    ASSERT_EQ(update.size(), 23);
    EXPECT_EQ(update.front().first, QStringLiteral("client_code"));
    EXPECT_EQ(update[3], (QPair<QString, QString>{"whatsapp_no", "9876501234"}));
    EXPECT_EQ(update[5], (QPair<QString, QString>{"email", "asha@rao.in"}));
    EXPECT_EQ(update.back(), (QPair<QString, QString>{"branch_code", "BR01"}));

    // Found again, with the correction.
    type(search, QStringLiteral("9876501234"));
    enter();
    EXPECT_TRUE(testsupport::waitUntil([&] { return email->text() == QStringLiteral("asha@rao.in"); }, 10s));
}

TEST_F(ClientsE2E, EmployeeHasTwoTabsAndAForcedUpdateIsRefused) {
    auto* clients = openClients(QStringLiteral("1002"), QStringLiteral("Employee"));
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(clients->tabLabels(), (QStringList{"New Client", "All Clients"}));

    // Past the hidden tab: the edit form opened with the employee's id.
    auto* edit = new app::EditClientScreen(QStringLiteral("1002"), QStringLiteral("BR01"), QStringLiteral("Premium"));
    nav()->push(edit);
    QLineEdit* search = find(edit, "SearchField");
    ASSERT_NE(search, nullptr);
    type(search, QStringLiteral("9876543210"));
    enter();
    QLineEdit* name = edit->findChild<QLineEdit*>(QStringLiteral("ClientNameField"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return name->text() == QStringLiteral("Meera Iyer"); }, 10s));
    type(name, QStringLiteral("Someone Else"));
    const int before = notices();
    click(edit->findChild<QPushButton*>(QStringLiteral("UpdateButton")));
    EXPECT_EQ(nextNotice(before), QStringLiteral("Only the shop owner can edit clients."));
    EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::failure);
    EXPECT_EQ(name->text(), QStringLiteral("Someone Else"));  // the form keeps its values
    EXPECT_TRUE(testsupport::FakePlugins::instance().sounds.isEmpty());
}
