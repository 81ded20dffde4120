// The clients area against the stand-in server's demo shop, by keys and
// clicks alone: the owner adds a client, finds it and corrects it; the
// employee has no Edit Client tab, and an update forced past that is refused
// by the server; the owner lists the clients, narrows the list by name and
// saves it as a spreadsheet, read back with openpyxl.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>
#include <QPushButton>
#include <QTabBar>

#include "fake_plugins.h"
#include "manage_clients/client_table_screen.h"
#include "manage_clients/edit_client_screen.h"
#include "manage_clients/manage_clients_screen.h"
#include "manage_clients/new_client_screen.h"
#include "peer_readers.h"
#include "scripted_server.h"
#include "standin_fixture.h"

namespace TEST_FILE_SCOPE {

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

namespace {

// The rows of the table as shown, every column's text.
QList<QStringList> shownRows(app::RowTableView* table) {
    QList<QStringList> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->rows()->columnCount(); ++c) row << table->text(r, c);
        rows << row;
    }
    return rows;
}

// A cell read by openpyxl as text: numbers without a needless ".0", nothing as "".
QString cellText(const QJsonValue& cell) {
    const QJsonValue v = cell.toArray().at(0);
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    return v.isNull() ? QString() : v.toVariant().toString();
}

}  // namespace

TEST_F(ClientsE2E, OwnerListsSearchesAndSavesTheClientsAsExcel) {
    app::ClientTableScreen::setExportDelayForTesting(0);
    auto* clients = openClients(QStringLiteral("1001"), QStringLiteral("Owner"));
    ASSERT_NE(clients, nullptr);

    // A new client first, by name and WhatsApp number and Save.
    QLineEdit* name = find(clients, "ClientNameField");
    ASSERT_NE(name, nullptr);
    type(name, QStringLiteral("Zoya Rao"));
    type(clients->findChild<QLineEdit*>(QStringLiteral("WhatsAppField")), QStringLiteral("9876501111"));
    int before = notices();
    click(clients->findChild<QPushButton*>(QStringLiteral("SaveButton")));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return noticeTexts().mid(before).contains(QStringLiteral("Client added successfully!")); }, 10s))
        << noticeTexts().join(QStringLiteral(" | ")).toStdString();

    // All Clients: the demo shop's four clients and the new one, oldest first.
    const int tab = int(clients->tabLabels().indexOf(QStringLiteral("All Clients")));
    ASSERT_GE(tab, 0);
    testsupport::mouseClick(clients->tabBar(), Qt::LeftButton, {}, clients->tabBar()->tabRect(tab).center());
    app::ClientTableScreen* list = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        list = clients->findChild<app::ClientTableScreen*>();
        return list && list->isVisible() && list->table()->isVisible() && list->table()->rowCount() > 0;
    }, 10s));
    app::RowTableView* table = list->table();
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) out << table->text(r, 1);
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"Meera Iyer", "Arjun Mehta", "Farah Khan", "Rahul Deshpande", "Zoya Rao"}));
    EXPECT_EQ(table->text(4, 3), QStringLiteral("9876501111"));
    EXPECT_EQ(list->pagerLabel()->text(), QStringLiteral("Page 1 / 1"));

    // Typed into the search: by name, any case, narrowing with each key.
    click(list->searchField());
    ASSERT_EQ(frame->focusWidget(), list->searchField());
    QTest::keyClick(frame->focusWidget(), Qt::Key_A);
    EXPECT_EQ(table->rowCount(), 5);  // every name has an "a"
    QTest::keyClicks(frame->focusWidget(), QStringLiteral("N"));
    EXPECT_EQ(list->searchField()->text(), QStringLiteral("aN"));
    EXPECT_EQ(names(), (QStringList{"Farah Khan", "Rahul Deshpande"}));
    const QList<QStringList> shown = shownRows(table);

    // Save as Excel writes the two shown clients under Downloads.
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->exportButton()->isVisible(); }));
    before = notices();
    click(list->exportButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices() > before; }, 10s));
    EXPECT_EQ(frame->notices()->history().last().message,
              QStringLiteral("Excel exported successfully.\nSaved in Downloads → Quenbys_Reports → Excel_Files"));
    ASSERT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success);
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) +
                      QStringLiteral("/Quenbys_Reports/Excel_Files"));
    const QStringList files = folder.entryList({QStringLiteral("client_export_*.xlsx")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << folder.path().toStdString();

    const QJsonArray rows = testsupport::readWorkbook(folder.filePath(files.first()));
    ASSERT_EQ(rows.size(), 1 + shown.size());
    QStringList titles, shownTitles;
    for (const auto& cell : rows[0].toArray()) titles << cellText(cell);
    for (int c = 0; c < table->rows()->columnCount(); ++c)
        shownTitles << table->rows()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, shownTitles);
    EXPECT_EQ(titles.mid(0, 4), (QStringList{"Sr. No.", "Name", "Country Code", "Mobile 1"}));
    EXPECT_EQ(titles.last(), QStringLiteral("GST No"));
    for (int r = 0; r < shown.size(); ++r) {
        SCOPED_TRACE(r);
        QStringList cells;
        for (const auto& cell : rows[r + 1].toArray()) cells << cellText(cell);
        EXPECT_EQ(cells, shown[r]);
    }
    EXPECT_EQ(cellText(rows[2].toArray().at(3)), QStringLiteral("9012345678"));
}

}  // namespace TEST_FILE_SCOPE
