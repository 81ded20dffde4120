// The named colours and the one application style sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/theme.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

namespace {

// Kept at file level because a Qt message handler is a plain function pointer and cannot capture a
// local list.
QStringList gWarnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug output is left out, so only messages of other levels can fail the test.
    if (type != QtDebugMsg) gWarnings << text;
}

}  // namespace

TEST(Theme, NamesAreReplacedByTheirColours) {
    using namespace app::theme;
    struct Case {
        const char* sheet;
        QString expected;
    } cases[] = {
        {"color:@primary;", QStringLiteral("color:#11518a;")},
        {"border:1px solid @fieldBorder;background:@fieldFill}", QStringLiteral("border:1px solid #cfd8e3;background:#f4f6f9}")},
        // A longer name is not read as a shorter one it begins with.
        {"@slateDark @slate @slateDeep", QStringLiteral("#546e7a #607d8b #455a64")},
        {"stop:0 @primary,stop:1 @accent);", QStringLiteral("stop:0 #11518a,stop:1 #00bfa6);")},
        {"color:#C72C41;", QStringLiteral("color:#C72C41;")},
        {"", QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(css(c.sheet), c.expected) << c.sheet;
    EXPECT_EQ(kDanger, QColor(0xC62828));
    EXPECT_EQ(kPrimary, QColor(0x11518A));
}

TEST(Theme, TheApplicationSheetParsesAndStylesNamedWidgets) {
    const QString sheet = app::theme::styleSheet();
    // A name that css does not know would stay in the text with its "@", so one search finds every
    // missed name.
    EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << "a colour name without a colour";
    // The test programs start with the sheet applied, as the program does.
    EXPECT_EQ(qApp->styleSheet(), sheet);

    gWarnings.clear();
    // Must be in place before the widgets are polished, since Qt reports a sheet it cannot parse
    // as a warning at that time.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QWidget host;
    auto* title = new QLabel(QStringLiteral("Pick"), &host);
    title->setObjectName(QStringLiteral("DatePickerTitle"));
    auto* field = new QLineEdit(&host);
    // Set before polishing, because the sheet's property selectors are matched then and a later
    // change would not restyle the field.
    field->setProperty("look", "billField");
    auto* plain = new QLabel(QStringLiteral("plain"), &host);
    // Polishing applies the sheet without showing a window.
    host.ensurePolished();
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(field), static_cast<QWidget*>(plain)})
        w->ensurePolished();
    // Put back before the checks, so later tests do not write into gWarnings.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gWarnings.isEmpty()) << gWarnings.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(title->palette().color(QPalette::WindowText), app::theme::kPrimary);
    // The unnamed label is the control: it shows that the title's colour comes from its object
    // name and not from a rule for all labels.
    EXPECT_NE(plain->palette().color(QPalette::WindowText), app::theme::kPrimary);
}

}  // namespace TEST_FILE_SCOPE
