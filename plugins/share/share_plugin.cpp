/*
 * Turns shareText and shareFiles calls into a ShareRequest and shows it in a dialog whose buttons
 * copy the text, open the files' folders or start a mail. The channel handler only queues the
 * work; share runs the dialog in a later turn of the event loop and replies once it is done. The
 * reply depends on the dialog's shared_ flag, which a button action sets when it succeeds, and not
 * on how the dialog was closed.
 */
#include "share/share_plugin.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

namespace {

// The function-local static is built on first use, and the returned reference lets the setter and
// share work on the same object. While it is empty, share runs the dialog with exec.
std::function<void(QDialog&)>& dialogRunner() {
    static std::function<void(QDialog&)> runner;
    return runner;
}

// What one call shares. An empty field leaves its widget out of the dialog; for shareText, paths
// is always empty.
struct ShareRequest {
    QStringList paths;
    QString text;
    QString subject;
};

// The format is fixed because QLabel by default guesses it and would show a subject or file name
// that looks like markup as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

class ShareDialog : public QDialog {
public:
    // The request is moved into request_, so the body must read the member and not the parameter.
    // The widgets are children of the dialog and are deleted with it.
    ShareDialog(ShareRequest request, QWidget* parent) : QDialog(parent), request_(std::move(request)) {
        setWindowTitle(QStringLiteral("Share"));
        auto* layout = new QVBoxLayout(this);
        if (!request_.subject.isEmpty()) layout->addWidget(plainLabel(request_.subject, this));
        if (!request_.paths.isEmpty()) {
            QStringList names;
            for (const QString& path : request_.paths) names << QFileInfo(path).fileName();
            layout->addWidget(plainLabel(names.join(QLatin1Char('\n')), this));
        }
        if (!request_.text.isEmpty()) {
            auto* text = new QPlainTextEdit(request_.text, this);
            text->setReadOnly(true);
            text->setMaximumHeight(120);
            layout->addWidget(text);
        }
        // Stays hidden, and so takes no room in the layout, until showStatus has a message.
        status_ = plainLabel(QString(), this);
        status_->hide();
        layout->addWidget(status_);

        auto* buttons = new QDialogButtonBox(this);
        // Buttons with ActionRole do not close the dialog, so several actions can be used one
        // after another; Close is wired to reject.
        auto* copy = buttons->addButton(QStringLiteral("Copy text"), QDialogButtonBox::ActionRole);
        auto* folder = buttons->addButton(QStringLiteral("Open folder"), QDialogButtonBox::ActionRole);
        auto* mail = buttons->addButton(QStringLiteral("E-mail"), QDialogButtonBox::ActionRole);
        auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
        // Copying needs a text and opening a folder needs a path. E-mail has no such condition,
        // since writeMail takes the subject and the text, and either may be empty.
        copy->setEnabled(!request_.text.isEmpty());
        folder->setEnabled(!request_.paths.isEmpty());
        connect(copy, &QPushButton::clicked, this, &ShareDialog::copyText);
        connect(folder, &QPushButton::clicked, this, &ShareDialog::openFolders);
        connect(mail, &QPushButton::clicked, this, &ShareDialog::writeMail);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    bool shared() const { return shared_; }

private:
    void copyText() {
        QGuiApplication::clipboard()->setText(request_.text);
        // Nothing sets the flag back, so a later action that fails, or Close, still leaves the
        // answer at shared.
        shared_ = true;
        showStatus(QStringLiteral("The text has been copied."));
    }

    // Files in one folder open it once: /a/x, /a/y and /b/z open /a and /b.
    void openFolders() {
        QStringList folders;
        for (const QString& path : request_.paths) {
            const QString folder = QFileInfo(path).absolutePath();
            if (!folders.contains(folder)) folders << folder;
        }
        bool opened = false;
        // openUrl stands to the left of || so that it runs for each folder; the other way round,
        // the first success would skip the rest. The failure message appears only when none
        // opened.
        for (const QString& folder : folders) opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) || opened;
        shared_ = shared_ || opened;
        if (!opened) showStatus(QStringLiteral("The folder could not be opened."));
    }

    void writeMail() {
        // Keys and values are percent-encoded by hand: "+" and "&" in a
        // subject must arrive as written.
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        // Both places are filled in one arg call. Encoded text holds sequences such as %20, which
        // a second, chained arg could take for a place marker. The subject "Tom & Co" arrives here
        // as Tom%20%26%20Co.
        url.setQuery(QStringLiteral("subject=%1&body=%2")
                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(request_.subject)),
                              QString::fromLatin1(QUrl::toPercentEncoding(request_.text))));
        const bool opened = QDesktopServices::openUrl(url);
        shared_ = shared_ || opened;
        if (!opened) showStatus(QStringLiteral("No e-mail program could be opened."));
    }

    void showStatus(const QString& text) {
        status_->setText(text);
        status_->show();
    }

    ShareRequest request_;
    QLabel* status_ = nullptr;
    bool shared_ = false;
};

// Both exec and a runner return only when the dialog is finished, so the flag is final when the
// reply reads it. If the engine is gone, the dialog opens without a parent.
void share(const QPointer<engine::Engine>& engine, ShareRequest request, const engine::ReplyFn& reply) {
    ShareDialog dialog(std::move(request), engine ? engine->view() : nullptr);
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog.exec();
    reply(ChannelResult::success(dialog.shared() ? QStringLiteral("shared") : QStringLiteral("dismissed")));
}

}  // namespace

void SharePluginRegister(engine::PluginRegistrar* registrar) {
    QPointer<engine::Engine> engine = registrar->engine();
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kShare),
        [engine](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            const bool files = method == QLatin1String("shareFiles");
            // The QPointer turns null when the engine is deleted. The timer below needs a living
            // engine as its context, so such a call ends here with notImplemented.
            if ((!files && method != QLatin1String("shareText")) || !engine) {
                reply(ChannelResult::notImplemented());
                return;
            }
            const QVariantMap args = arguments.toMap();
            ShareRequest request{files ? args.value(QStringLiteral("paths")).toStringList() : QStringList(),
                                 args.value(QStringLiteral("text")).toString(),
                                 args.value(QStringLiteral("subject")).toString()};
            // The dialog runs from the event loop, not inside the caller's invoke.
            QTimer::singleShot(0, engine, [engine, request, reply] { share(engine, request, reply); });
        });
}

namespace plugins {
void setShareDialogRunnerForTesting(std::function<void(QDialog&)> runner) { dialogRunner() = std::move(runner); }
}  // namespace plugins
