/*
 * Downloads the manual into a temporary file, opens it and keeps the list of search matches with a
 * current index. load() fills file_ and pages_, and a search does nothing until file_ is set.
 * Changes to the state are announced by changed; currentMatchChanged follows it when a match is to
 * be shown. generation_ goes up with each search and each clear, so an answer that comes too late
 * is dropped.
 */
#include "support/manual_screen_state.h"

#include <QDebug>
#include <QPointer>
#include <QTemporaryFile>

#include "shell/api_client.h"
#include "shell/build_settings.h"
#include "utils/private_files.h"

namespace app {

ManualScreenState::ManualScreenState(QObject* parent) : QObject(parent) {}

// Defined here because the header only declares QTemporaryFile, and unique_ptr needs the full type
// to delete it.
ManualScreenState::~ManualScreenState() = default;

QString ManualScreenState::counterText() const {
    return QString::number(position()) + QStringLiteral(" of ") + QString::number(count());
}

QCoro::Task<> ManualScreenState::load() {
    QPointer<ManualScreenState> self(this);
    const ApiResult r = co_await ApiClient::instance().download(BuildSettings::webPageUrl(kManualPath),
                                                                std::chrono::milliseconds(0), ApiClient::kDocumentMaxAnswer);
    if (!self) co_return;
    bool ok = r.answered() && r.status < 400;
    QString file;
    if (ok) {
        // A file of this screen's own, removed with it: another window's
        // download never replaces the document this one shows.
        const std::optional<QString> folder = privateTempFolder(QStringLiteral("manual"));
        if (folder) document_ = std::make_unique<QTemporaryFile>(*folder + QStringLiteral("/manual-XXXXXX.pdf"));
        // The viewer opens the file by name, so the bytes must leave the write buffer first. A
        // short write counts as a failure.
        ok = folder && document_->open() && document_->write(r.body) == r.body.size() && document_->flush();
        if (ok) file = document_->fileName();
    } else {
        qDebug().noquote() << "Manual download failed:" << (r.answered() ? QString::number(r.status) : r.errorText);
    }
    Outcome<int> opened;
    if (ok) opened = co_await PdfViewer::open(file);
    if (!self) co_return;
    // Cleared before either outcome is announced, so the spinner goes away after a failure too.
    loading_ = false;
    if (!ok || !opened || opened.value() < 1) {
        if (ok) qDebug().noquote() << "Manual not readable:" << opened.error();
        emit changed();
        emit loadFailed();
        co_return;
    }
    // Both are set before the signals, because the receiver of loaded reads them at once.
    file_ = file;
    pages_ = opened.value();
    emit changed();
    emit loaded();
}

void ManualScreenState::setSearching(bool on) {
    if (searching_ == on) return;
    searching_ = on;
    emit changed();
}

// The text is taken by value, so the coroutine has its own copy across the wait. Blank text
// returns before the counter moves: earlier matches stay and a running search goes on.
QCoro::Task<> ManualScreenState::_startSearch(QString text) {
    text = text.trimmed();
    if (text.isEmpty() || file_.isEmpty()) co_return;
    QPointer<ManualScreenState> self(this);
    const int generation = ++generation_;
    const Outcome<QList<PdfHit>> found = co_await PdfViewer::search(file_, text);
    // A later search or a clear makes this one stale.
    if (!self || generation != generation_) co_return;
    // A failed search is treated like one without matches.
    hits_ = found ? found.value() : QList<PdfHit>();
    current_ = 0;
    emit changed();
    emit currentMatchChanged();
}

void ManualScreenState::_clearSearch() {
    ++generation_;
    hits_.clear();
    current_ = 0;
    searching_ = false;
    emit changed();
}

void ManualScreenState::nextMatch() {
    if (hits_.isEmpty()) return;
    // Wraps at the end: with 3 matches, index 2 gives 3 % 3 = 0.
    current_ = (current_ + 1) % int(hits_.size());
    emit changed();
    emit currentMatchChanged();
}

void ManualScreenState::previousMatch() {
    if (hits_.isEmpty()) return;
    // The size is added first because -1 % 3 is -1 in C++; from index 0 of 3 this gives 2 % 3 = 2.
    current_ = (current_ + int(hits_.size()) - 1) % int(hits_.size());
    emit changed();
    emit currentMatchChanged();
}

}  // namespace app
