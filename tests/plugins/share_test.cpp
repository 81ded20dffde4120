/*
 * Works the share dialog without a user. shareWith puts in a function that receives the dialog,
 * notes its label texts and clicks buttons by their captions; the tests then look at the answer,
 * the clipboard and the addresses handed to the desktop. The function must be in place before the
 * call.
 */
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include "engine/plugin_channels.h"
#include "plugin_test_support.h"
#include "share/share_plugin.h"

namespace {

class SharePlugin : public PluginTest {
protected:
    // The function put in by shareWith keeps a pointer to this fixture, so it is removed before
    // the fixture goes.
    void TearDown() override { plugins::setShareDialogRunnerForTesting({}); }

    // Shares through the dialog, pressing the named buttons and then "Close".
    engine::ChannelResult shareWith(const char* method, const QVariantMap& args, const QStringList& presses) {
        plugins::setShareDialogRunnerForTesting([this, presses](QDialog& dialog) {
            shownTexts.clear();
            for (const QLabel* label : dialog.findChildren<QLabel*>()) shownTexts << label->text();
            auto buttons = dialog.findChildren<QPushButton*>();
            for (const QString& name : presses + QStringList{"Close"}) {
                auto it = std::find_if(buttons.begin(), buttons.end(), [&](auto* b) { return b->text() == name; });
                // Leaves only this function, not the test, so a missing button also skips the
                // presses after it, "Close" included.
                ASSERT_NE(it, buttons.end()) << name.toStdString();
                (*it)->click();
            }
        });
        return call(engine::channels::kShare, QString::fromLatin1(method), args);
    }

    QStringList shownTexts;
};

}  // namespace

TEST_F(SharePlugin, CloseWithoutActionIsDismissed) {
    const engine::ChannelResult r = shareWith("shareText", {{"text", "Hello"}, {"subject", "Greeting"}}, {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, QVariant("dismissed"));
}

TEST_F(SharePlugin, CopyTextPutsTheTextOnTheClipboard) {
    // Text left by an earlier test must not make the check below pass.
    QGuiApplication::clipboard()->clear();
    const engine::ChannelResult r = shareWith("shareText", {{"text", "Bill 12: Rs. 450"}, {"subject", "Bill"}}, {"Copy text"});
    // "Close" is pressed here too, but an action taken before it makes the answer "shared" instead
    // of "dismissed".
    EXPECT_EQ(r.value, QVariant("shared"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Bill 12: Rs. 450");
}

TEST_F(SharePlugin, FilesAreShownAndMailAndFolderGetTheirAddresses) {
    // Both must live through the call: they take the addresses, so no mail program or file manager
    // opens.
    UrlRecorder mail("mailto"), files("file");
    const QString path = tempFile("bill 12.pdf");
    const engine::ChannelResult r = shareWith(
        "shareFiles", {{"paths", QStringList{path}}, {"text", "Total a+b & more"}, {"subject", "Bill #12 & co+"}},
        {"E-mail", "Open folder"});
    EXPECT_EQ(r.value, QVariant("shared"));
    EXPECT_TRUE(shownTexts.join('\n').contains("bill 12.pdf")) << shownTexts.join('|').toStdString();

    ASSERT_EQ(mail.urls.size(), 1);
    const QUrlQuery query(mail.urls[0]);
    // Unescaped, the & would start a new field, the # would end the query and the + could be read
    // as a space.
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Bill #12 & co+");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), "Total a+b & more");
    ASSERT_EQ(files.urls.size(), 1);
    // The address is that of the folder holding the file, not of the file itself.
    EXPECT_EQ(files.urls[0].toLocalFile(), dir_.path());
}
