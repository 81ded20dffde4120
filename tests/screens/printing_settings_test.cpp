// The printer settings screen: list, add, edit and delete by mouse and by
// keyboard, the dialog's defaults and its reading of the fields.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "printing/services/printer_config_repository.h"
#include "printing/ui/printer_edit_dialog.h"
#include "printing/ui/printer_settings_screen.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/preferences.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace app;

namespace {

// Three printers that differ in use and in connection, as one JSON array split over adjacent
// literals. The tests rely on the order a, b, c and on the names, so a change here reaches most of
// the expected rows.
const char* kThree = R"([{"id":"a","name":"Counter","type":"bill","connectionType":"wifi","config":{"ip":"10.0.0.5","port":9100}},)"
                     R"({"id":"b","name":"Tags","type":"label","connectionType":"system","config":{}},)"
                     R"({"id":"c","name":"Back office","type":"both","connectionType":"bluetooth","config":{"macAddress":"AA:BB"}}])";

// Each test opens the real screen inside a frame, acts on it by mouse or key, and then checks two
// things that have to agree: the rows shown and the records in the preferences.
class PrintSettings : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetAppState(); }
    // Writes the stored text before the screen is created, since the screen loads it on opening.
    // Without an argument nothing is written and the list starts empty. It returns once loading is
    // over, so tests can use the rows at once.
    void open(const char* stored = nullptr) {
        if (stored) Preferences::instance().setString(PrinterConfigRepository::kKey, QString::fromUtf8(stored));
        frame = std::make_unique<MyApp>([] { return new QWidget; });
        frame->resize(800, 600);
        frame->show();
        screen = new PrinterSettingsScreen;
        frame->navigator()->push(screen);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->state()->loading(); }));
    }
    // EXPECT does not stop the test, so this can return null after a timeout; callers check the
    // result with ASSERT_TRUE before using it.
    PrinterEditDialog* waitForDialog() {
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen->dialog() && screen->dialog()->isVisible(); }));
        return screen->dialog();
    }
    void waitClosed(PrinterEditDialog* d) {
        // The dialog may be deleted as it closes. A QPointer turns null then, so both a hidden and
        // a deleted dialog end the wait, and a dead pointer is never followed.
        QPointer<PrinterEditDialog> p(d);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !p || !p->isVisible(); }));
        // The dialog closes before the change is stored, so wait for the screen to finish as well;
        // only then do rows() and stored() show the result.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->state()->busy(); }));
    }
    QList<PrinterConfig> stored() {
        const auto r = PrinterConfigRepository::read();
        EXPECT_TRUE(r.ok());
        // An unreadable store fails the expectation above and then gives an empty list, as there
        // is no value to take.
        return r ? r.value() : QList<PrinterConfig>{};
    }
    // Reads what the user sees, not the model: the label texts of each row widget joined by " / ",
    // so "Counter / bill | wifi" is a name label followed by a label with use and connection.
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < screen->list()->count(); ++i) {
            QStringList texts;
            for (QLabel* l : screen->list()->itemWidget(screen->list()->item(i))->findChildren<QLabel*>()) texts << l->text();
            out << texts.join(QStringLiteral(" / "));
        }
        return out;
    }
    // Moves through the choices with the arrow keys, as a user would, so the dialog's reaction to
    // a change is exercised too. The index has to exist in the box, since the loops end only on
    // reaching it.
    void chooseConnection(PrinterEditDialog* d, int index) {
        QComboBox* combo = d->connectionField();
        combo->setFocus();
        while (combo->currentIndex() < index) testsupport::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) testsupport::keyClick(combo, Qt::Key_Up);
    }

    std::unique_ptr<MyApp> frame;
    // Not owned here: the screen is handed to the frame's navigator. The tests that close it do
    // not use this pointer afterwards.
    PrinterSettingsScreen* screen = nullptr;
};

}  // namespace

TEST_F(PrintSettings, ListsStoredPrintersInOrder) {
    open(kThree);
    EXPECT_EQ(rows(), (QStringList{"Counter / bill | wifi", "Tags / label | system", "Back office / both | bluetooth"}));
    EXPECT_TRUE(screen->findChild<QLabel*>() != nullptr);
    bool titled = false;
    // Other labels, those of the rows among them, are found as well, so the title is searched for
    // among all of them.
    for (QLabel* l : screen->findChildren<QLabel*>()) titled |= l->text() == QLatin1String("Printer Settings");
    EXPECT_TRUE(titled);
}

TEST_F(PrintSettings, AddByMouse) {
    open();
    EXPECT_EQ(screen->list()->count(), 0);
    testsupport::mouseClick(screen->addButton(), Qt::LeftButton);
    PrinterEditDialog* d = waitForDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Add Printer"));
    EXPECT_EQ(d->useField()->currentText(), QStringLiteral("bill"));
    EXPECT_EQ(d->connectionField()->currentText(), QStringLiteral("system"));
    EXPECT_FALSE(d->ipField()->isVisible());
    EXPECT_FALSE(d->macField()->isVisible());
    // The spaces around the name, and those around the address below, are there to be trimmed; the
    // stored values are checked without them.
    QTest::keyClicks(d->nameField(), QStringLiteral("  Counter  "));
    chooseConnection(d, 1);  // wifi: address fields at once, port prefilled
    EXPECT_TRUE(d->ipField()->isVisible());
    EXPECT_TRUE(d->portField()->isVisible());
    EXPECT_EQ(d->portField()->text(), QStringLiteral("9100"));
    QTest::keyClicks(d->ipField(), QStringLiteral(" 192.168.1.50 "));
    testsupport::mouseClick(d->saveButton(), Qt::LeftButton);
    waitClosed(d);
    EXPECT_EQ(rows(), QStringList{"Counter / bill | wifi"});
    const auto list = stored();
    ASSERT_EQ(list.size(), 1);
    // The form of a random (version 4) UUID in lower case: the third group begins with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(list[0].id)
                    .hasMatch())
        << list[0].id.toStdString();
    EXPECT_EQ(list[0].name, QStringLiteral("Counter"));
    // Comparing the JSON text also pins the types and the absent keys: the port is a number, and
    // the MAC field left empty adds no key.
    EXPECT_EQ(QString::fromUtf8(list[0].config.toJson()), QStringLiteral(R"({"ip":"192.168.1.50","port":9100})"));
}

TEST_F(PrintSettings, CancelStoresNothing) {
    open(kThree);
    // The raw stored text is compared, so even rewriting the same records in another form would be
    // noticed.
    const QString before = Preferences::instance().value(PrinterConfigRepository::kKey);
    testsupport::mouseClick(screen->editButton(0), Qt::LeftButton);
    PrinterEditDialog* d = waitForDialog();
    ASSERT_TRUE(d);
    d->nameField()->setText(QStringLiteral("Changed"));
    testsupport::mouseClick(d->cancelButton(), Qt::LeftButton);
    waitClosed(d);
    EXPECT_EQ(Preferences::instance().value(PrinterConfigRepository::kKey), before);
    EXPECT_EQ(rows().first(), QStringLiteral("Counter / bill | wifi"));
}

// Closing the screen while its dialog is open ends the wait with no record.
TEST_F(PrintSettings, ClosingTheScreenEndsAnOpenDialog) {
    open(kThree);
    // Starts the question without waiting for the answer, so that the screen can be closed while
    // it is still open; nullopt asks for a new printer.
    auto asking = screen->askForPrinter(std::nullopt);
    ASSERT_TRUE(waitForDialog());
    frame->navigator()->pop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return asking.isReady(); }));
    // The result is moved out of the future, which is ready by now, and has to be empty: closing
    // counts as a cancel and not as a save.
    EXPECT_FALSE(testsupport::run(std::move(asking)).has_value());
}

TEST_F(PrintSettings, EditByMouseKeepsIdAndPlace) {
    open(kThree);
    testsupport::mouseClick(screen->editButton(0), Qt::LeftButton);
    PrinterEditDialog* d = waitForDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit Printer"));
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("Counter"));
    EXPECT_EQ(d->ipField()->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(d->portField()->text(), QStringLiteral("9100"));
    // Selecting first makes the typed text replace the old name instead of being added to it.
    d->nameField()->selectAll();
    QTest::keyClicks(d->nameField(), QStringLiteral("Front desk"));
    chooseConnection(d, 0);  // system: the typed address is still stored
    EXPECT_FALSE(d->ipField()->isVisible());
    testsupport::mouseClick(d->saveButton(), Qt::LeftButton);
    waitClosed(d);
    const auto list = stored();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, QStringLiteral("a"));
    EXPECT_EQ(list[0].name, QStringLiteral("Front desk"));
    EXPECT_EQ(list[0].connectionType, ConnectionType::system);
    // Hiding the address field does not clear it, so switching back to wifi later finds the old
    // address again.
    EXPECT_EQ(list[0].ip(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(rows(), (QStringList{"Front desk / bill | system", "Tags / label | system", "Back office / both | bluetooth"}));
}

TEST_F(PrintSettings, DeleteByMouse) {
    open(kThree);
    // Buttons are addressed by row, so 1 is "Tags" here, and "Back office" once that row is gone.
    testsupport::mouseClick(screen->deleteButton(1), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->list()->count() == 2; }));
    EXPECT_EQ(rows(), (QStringList{"Counter / bill | wifi", "Back office / both | bluetooth"}));
    // The two clicks follow each other without a wait, last row first, so row 0 is "Counter"
    // whether or not the first deletion has been carried out yet.
    testsupport::mouseClick(screen->deleteButton(1), Qt::LeftButton);
    testsupport::mouseClick(screen->deleteButton(0), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->list()->count() == 0; }));
    EXPECT_TRUE(stored().isEmpty());
    // Deleting the last printer stores an empty list; the key itself stays.
    EXPECT_EQ(Preferences::instance().value(PrinterConfigRepository::kKey), QStringLiteral("[]"));
}

TEST_F(PrintSettings, AddEditDeleteByKeyboard) {
    open(kThree);
    screen->list()->setFocus();
    // Ctrl+N adds; typing and Enter saves.
    testsupport::keyClick(screen->list(), Qt::Key_N, Qt::ControlModifier);
    PrinterEditDialog* d = waitForDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Add Printer"));
    QTest::keyClicks(d->nameField(), QStringLiteral("Kiosk"));
    // One step down from the default "bill".
    testsupport::keyClick(d->useField(), Qt::Key_Down);  // label
    EXPECT_EQ(d->useField()->currentText(), QStringLiteral("label"));
    testsupport::keyClick(d->nameField(), Qt::Key_Return);
    waitClosed(d);
    // An ASSERT, because last() must not be called on an empty list.
    ASSERT_EQ(rows().size(), 4);
    EXPECT_EQ(rows().last(), QStringLiteral("Kiosk / label | system"));
    EXPECT_EQ(stored().last().port(), 9100);  // the prefilled port is stored for any connection

    // Arrow keys choose a printer, Enter edits it, Escape cancels.
    screen->list()->setFocus();
    screen->list()->setCurrentRow(0);
    testsupport::keyClick(screen->list(), Qt::Key_Down);
    EXPECT_EQ(screen->list()->currentRow(), 1);
    testsupport::keyClick(screen->list(), Qt::Key_Return);
    d = waitForDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("Tags"));
    testsupport::keyClick(d->nameField(), Qt::Key_Escape);
    waitClosed(d);
    // The Enter key of the number pad has a key code of its own, apart from Return, and has to
    // open the dialog too. It edits row 1 again, so the cancelled dialog has to have left the
    // selection in place.
    testsupport::keyClick(screen->list(), Qt::Key_Enter, Qt::KeypadModifier);
    d = waitForDialog();
    ASSERT_TRUE(d);
    d->nameField()->selectAll();
    QTest::keyClicks(d->nameField(), QStringLiteral("Tag printer"));
    testsupport::keyClick(d->nameField(), Qt::Key_Return);
    waitClosed(d);
    EXPECT_EQ(rows().at(1), QStringLiteral("Tag printer / label | system"));
    // The record keeps its id through an edit by keyboard too.
    EXPECT_EQ(stored().at(1).id, QStringLiteral("b"));

    // Delete removes the selected printer.
    screen->list()->setFocus();
    // Chosen anew, so that the test does not depend on which row is current after the edit.
    screen->list()->setCurrentRow(1);
    testsupport::keyClick(screen->list(), Qt::Key_Delete);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->list()->count() == 3; }));
    EXPECT_EQ(rows(), (QStringList{"Counter / bill | wifi", "Back office / both | bluetooth", "Kiosk / label | system"}));
}

TEST_F(PrintSettings, DialogReadsItsFields) {
    // Field texts as typed, the index of the connection, and the settings JSON expected from them.
    struct Case {
        QString ip, port, mac;
        int connection;
        QString config;
    } cases[] = {
        {"", "9100", "", 0, R"({"port":9100})"},
        {" 10.0.0.9 ", " 9101 ", "", 1, R"({"ip":"10.0.0.9","port":9101})"},
        {"10.0.0.9", "abc", "", 1, R"({"ip":"10.0.0.9","port":9100})"},
        {"10.0.0.9", "", "", 1, R"({"ip":"10.0.0.9"})"},
        {"", "", " aa:bb:cc ", 2, R"({"macAddress":"aa:bb:cc"})"},
        {"   ", "9100", "zz", 3, R"({"ip":"","port":9100,"macAddress":"zz"})"},
    };
    for (const auto& c : cases) {
        // The dialog is never shown; config() reads the fields directly, hidden ones included,
        // which is why the port is stored even for a system printer.
        PrinterEditDialog d(std::nullopt);
        d.ipField()->setText(c.ip);
        d.portField()->setText(c.port);
        d.macField()->setText(c.mac);
        d.connectionField()->setCurrentIndex(c.connection);
        d.nameField()->setText(QStringLiteral(" "));
        const PrinterConfig p = d.config();
        // The rows pin the rules: " 9101 " is trimmed to 9101, "abc" falls back to 9100, and an
        // empty port leaves the key out. An empty ip is left out as well, but one of three spaces
        // is stored as "".
        EXPECT_EQ(QString::fromUtf8(p.config.toJson()), c.config);
        EXPECT_EQ(p.name, QString());
        // The index in the box is compared with the enum's number, so the order of the entries has
        // to follow the order of ConnectionType.
        EXPECT_EQ(int(p.connectionType), c.connection);
    }
    PrinterConfig stored;
    stored.id = QStringLiteral("keep");
    stored.config = *JsonValue::parse(R"({"ip":"1.2.3.4","port":"oops"})");
    PrinterEditDialog d(stored);
    // A stored port that is not a number is shown as it is, so the user sees what is there instead
    // of a default put over it.
    EXPECT_EQ(d.portField()->text(), QStringLiteral("oops"));
    EXPECT_EQ(d.config().id, QStringLiteral("keep"));
    // Two new dialogs must not share an id, since a shared one would make two printers look like
    // the same record.
    EXPECT_NE(PrinterEditDialog(std::nullopt).config().id, PrinterEditDialog(std::nullopt).config().id);
}

TEST_F(PrintSettings, UnreadableStoreIsSaidAndKept) {
    open("{broken");
    EXPECT_FALSE(screen->state()->loadError().isEmpty());
    // The list is hidden, so a failed read does not look like a store without printers.
    EXPECT_FALSE(screen->list()->isVisible());
    bool said = false;
    // Visibility counts as well as the text, because a label that exists but is hidden tells the
    // user nothing.
    for (QLabel* l : screen->findChildren<QLabel*>()) said |= l->isVisible() && l->text() == QLatin1String("The stored printers could not be read.");
    EXPECT_TRUE(said);
    // The broken text has to survive the visit: an empty list written over it would lose whatever
    // could still be recovered by hand.
    EXPECT_EQ(Preferences::instance().value(PrinterConfigRepository::kKey), QStringLiteral("{broken"));
}

TEST_F(PrintSettings, BackReturnsToTheOpener) {
    open();
    // The frame's first page and the settings screen on top of it; going back leaves only the
    // first.
    EXPECT_EQ(frame->navigator()->depth(), 2);
    testsupport::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return frame->navigator()->depth() == 1; }));
}

}  // namespace TEST_FILE_SCOPE
