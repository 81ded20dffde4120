/*
 * Holds one branch's client list and runs its loading, search, paging and export, handing JSON
 * reading and workbook building to worker threads. clients_ and names_ share their indexes,
 * filtered_ is derived from them by applySearch, and page_ counts within filtered_; whoever
 * changes the list or the search must call applySearch before emitting changed. The coroutines can
 * outlive the object, so each checks a QPointer after a wait before it uses a member again.
 */
#include "manage_clients/client_table_state.h"

#include <QDebug>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "manage_clients/client_table_export.h"
#include "shell/api_client.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"
#include "utils/heap_release.h"
#include "utils/platform_file_saver.h"

namespace app {

namespace {

constexpr std::chrono::milliseconds kLimit = std::chrono::seconds(25);
// Zero means unset: fetchClients then uses kLimit.
std::chrono::milliseconds gLimit{0};
const QString kExportFolder = QStringLiteral("Quenbys_Reports/Excel_Files");
std::function<QDateTime()> gClock;

}  // namespace

ClientTableScreenState::ClientTableScreenState(QString branchCode, QObject* parent)
    : QObject(parent), branchCode_(std::move(branchCode)) {}

void ClientTableScreenState::setLimitForTesting(int ms) { gLimit = std::chrono::milliseconds(ms); }

void ClientTableScreenState::setClockForTesting(std::function<QDateTime()> now) { gClock = std::move(now); }

void ClientTableScreenState::_setError(const QString& text) { error_ = text; }
void ClientTableScreenState::_clearError() { error_.clear(); }

QCoro::Task<> ClientTableScreenState::fetchClients() {
    QPointer<ClientTableScreenState> self(this);
    // Each load takes its own number. If a second call comes while load 1 waits, generation_
    // becomes 2, and load 1 returns without touching the list, the error or loading_, which now
    // belong to load 2.
    const quint64 generation = ++generation_;
    _clearError();
    loading_ = true;
    clients_.clear();
    names_.clear();
    page_ = 0;
    search_.clear();
    // With the list and the search both empty this empties filtered_, so the changed signal below
    // shows no rows of the former list.
    applySearch();
    emit changed();

    FormFields fields;
    fields.append({QStringLiteral("branch_code"), branchCode_});
    const std::chrono::milliseconds limit = gLimit.count() > 0 ? gLimit : kLimit;
    const ApiResult r = co_await ApiClient::instance().postRead(kPath, fields, limit, ApiClient::kListMaxAnswer);
    if (!self || generation != generation_) co_return;  // closed, or a newer load runs

    if (r.answered()) {
        // An answer with another status is not parsed at all; its body never reaches the user.
        if (r.status != 200) {
            _setError(SafeNet::kNotRespondingText);
        } else {
            // Read off the UI thread; a newer load meanwhile drops what it gives.
            QFuture<ClientsRead> reading = QtConcurrent::run([body = r.body] { return readAnswer(body); });
            ClientsRead read = co_await reading;
            // Reading was a second wait, so the screen may have closed or a newer load begun since
            // the check above.
            if (!self || generation != generation_) co_return;
            if (read.error.isEmpty()) {
                clients_ = std::move(read.clients);
                names_ = std::move(read.names);
                // Filters by the search as it stands now, which may have been set while the load
                // was running.
                applySearch();
            } else {
                _setError(read.error);
            }
        }
    } else {
        _setError(r.failure == ApiFailure::Timeout ? SafeNet::kTimeoutText
                                                  : SafeNet::friendlyNetworkMessage(r, FailureProfile::clientList()));
    }
    // Success and each kind of failure meet here, so the newest load always ends the loading
    // state. A load that was overtaken has returned earlier.
    loading_ = false;
    emit changed();
}

// Uses no member of the object, which is what lets fetchClients run it on a worker thread.
ClientsRead ClientTableScreenState::readAnswer(const QByteArray& body) {
    ClientsRead out;
    const auto json = RawJson::parse(body);
    if (!json || !json->isObject()) {
        out.error = SafeNet::kInvalidAnswerText;
        return out;
    }
    const RawJson data = json->value(u"data");
    // Both conditions must hold: "Success" in any letter case, and a data array. A success without
    // an array is treated as a failure and shows the server's message if there is one.
    if (json->value(u"status").text().compare(QLatin1String("success"), Qt::CaseInsensitive) != 0 || !data.isArray()) {
        const RawJson message = json->value(u"message");
        out.error = message.isNone() ? QStringLiteral("Unable to fetch clients.")
                                     : SafeNet::sanitizeServerMessage(message.text(), FailureProfile::clientList());
        return out;
    }
    out.clients = data.elements();
    out.names.reserve(out.clients.size());
    // One name per client, in the same order and even when blank, because applySearch uses one
    // index for both vectors.
    for (const RawJson& c : out.clients) out.names.push_back(c.value(u"c_name").text().toLower());
    return out;
}

void ClientTableScreenState::onSearchChanged(const QString& text) {
    search_ = text.toLower();
    // The old page may not exist among the new matches, so each change of the search starts at the
    // first page.
    page_ = 0;
    applySearch();
    emit changed();
}

void ClientTableScreenState::previousPage() {
    if (page_ < 1) return;
    --page_;
    emit changed();
}

void ClientTableScreenState::nextPage() {
    // With no matches totalPages() is 0, and 0 >= -1 stops the step.
    if (page_ >= totalPages() - 1) return;
    ++page_;
    emit changed();
}

void ClientTableScreenState::setShowExportButton(bool show) {
    // An unchanged value emits nothing, which spares the screen a full refresh.
    if (showExport_ == show) return;
    showExport_ = show;
    emit changed();
}

void ClientTableScreenState::applySearch() {
    ++filterRuns_;
    const QString needle = search_.trimmed();
    // The search keeps its blanks in search_ and is trimmed only here, so a search of blanks alone
    // matches the whole list.
    if (needle.isEmpty()) {
        filtered_ = clients_;
        return;
    }
    filtered_.clear();
    // Both sides are in lower case, so this finds the text anywhere in the name whatever its
    // letter case.
    for (size_t i = 0; i < clients_.size(); ++i)
        if (names_[i].contains(needle)) filtered_.push_back(clients_[i]);
}

std::vector<RawJson> ClientTableScreenState::pagedFilteredData() const {
    const std::vector<RawJson>& all = filtered_;
    const size_t start = size_t(page_) * kPageSize;
    // A negative page would turn into a huge size_t, so page_ itself is tested as well. A page
    // past the end gives no rows.
    if (page_ < 0 || start >= all.size()) return {};
    // With 25 matches, page index 2 starts at 20 and ends at min(25, 30) = 25, which gives five
    // rows.
    const size_t end = std::min(all.size(), start + kPageSize);
    return {all.begin() + qsizetype(start), all.begin() + qsizetype(end)};
}

int ClientTableScreenState::totalPages() const {
    const int count = int(filtered_.size());
    // Rounds up: 25 matches give 34 / 10 = 3 pages, 20 give 2 and none give 0.
    return (count + kPageSize - 1) / kPageSize;
}

QString ClientTableScreenState::_getDownloadPath() {
    const auto base = PlatformFileSaver::_getBaseDownloadPath();
    return base ? base.value() : QString();
}

QCoro::Task<> ClientTableScreenState::exportToExcel() {
    if (loading_ || exporting_) co_return;  // one action at a time
    QPointer<ClientTableScreenState> self(this);
    exporting_ = true;
    // loading_ puts the screen on its loading view, while exporting_ marks the button as busy.
    // Both are set before the first wait, so a second click finds them and returns.
    loading_ = true;
    emit changed();
    // The rows are copied into runExport's by-value parameter, so a later search or load cannot
    // change what is written.
    co_await runExport(_filteredData());  // the rows as they are now
    if (!self) co_return;
    exporting_ = false;
    loading_ = false;
    emit changed();
}

QCoro::Task<> ClientTableScreenState::runExport(std::vector<RawJson> rows) {
    QPointer<ClientTableScreenState> self(this);
    if (rows.empty()) {
        emit notice(QStringLiteral("No data to export."), NoticeKind::help);
        co_return;
    }
    const QString failed = QStringLiteral("Excel export failed. Please try again.");
    // Taken before the work begins, so the name carries the time the export started, not when it
    // ended.
    const QString fileName = clientExportFileName(gClock ? gClock() : QDateTime::currentDateTime());
    // The workbook is made and written on a worker thread, each client's row
    // to the file as it is read, so the window goes on drawing through a long
    // export and no copy of every cell is made; the rows' copy is freed there.
    // The future is a local: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<Outcome<QByteArray>> building = QtConcurrent::run([rows = std::move(rows)]() mutable {
        const std::vector<RawJson> clients = std::move(rows);
        return writeClientWorkbook(clients);
    });
    Outcome<QByteArray> bytes = co_await building;
    if (!bytes) {
        releaseFreedHeapAside();
        qDebug() << "client export:" << bytes.error();
        // The user gets the general text and the actual error goes to the log only.
        if (self) emit notice(failed, NoticeKind::failure);
        co_return;
    }
    // The path serves only as a test here; saveBytes is given the folder below it and not this
    // path.
    if (_getDownloadPath().isEmpty()) {
        releaseFreedHeapAside();
        if (!self) co_return;
        emit notice(QStringLiteral("Could not determine download location."), NoticeKind::failure);
        co_return;
    }
    // The file's bytes are freed once written, and the memory the export used
    // goes back to the system before the notice and its sound.
    const auto saved = co_await PlatformFileSaver::saveBytes(std::move(bytes.value()), fileName, false, kExportFolder);
    releaseFreedHeapAside();
    if (!self) co_return;
    if (!saved) {
        qDebug() << "client export:" << saved.error();
        emit notice(failed, NoticeKind::failure);
        co_return;
    }
    // The folder the file went to: Downloads, or the documents folder when there is none.
    const QString base = PlatformFileSaver::baseFolderNameOf(saved.value());
    // The folder names in this text repeat kExportFolder, so the two have to change together.
    emit notice(QStringLiteral("Excel exported successfully.\nSaved in %1 → Quenbys_Reports → Excel_Files")
                    .arg(base.isEmpty() ? QStringLiteral("Downloads") : base),
                NoticeKind::success);
    // No member is used after this wait, so no check follows. exportToExcel resumes only when it
    // is over, and until then the screen stays in its loading state.
    co_await Sounds::play(QStringLiteral("quenbys_dhwani/excel.wav"));
}

}  // namespace app
