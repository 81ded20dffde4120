#include "manage_clients/client_table_state.h"

#include <QDebug>
#include <QPointer>

#include "manage_clients/client_table_export.h"
#include "shell/api_client.h"
#include "shell/platform/platform.h"
#include "shell/safe_net.h"
#include "utils/platform_file_saver.h"

namespace app {

namespace {

constexpr std::chrono::milliseconds kLimit = std::chrono::seconds(25);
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

const FailureProfile& ClientTableScreenState::failureProfile() {
    static const FailureProfile p{
        {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral(".php"), QStringLiteral("exception"),
         QStringLiteral("socketexception"), QStringLiteral("failed host lookup"), QStringLiteral("clientexception"),
         QStringLiteral("os error")},
        QStringLiteral("Unable to fetch clients right now."),
        QStringLiteral("Unable to fetch clients right now. Please try again."),
        {QStringLiteral("failed host lookup"), QStringLiteral("no address associated with hostname"),
         QStringLiteral("network is unreachable"), QStringLiteral("socketexception"), QStringLiteral("connection failed"),
         QStringLiteral("connection refused")},
        SafeNet::kNetworkText,
    };
    return p;
}

QCoro::Task<> ClientTableScreenState::fetchClients() {
    QPointer<ClientTableScreenState> self(this);
    const quint64 generation = ++generation_;
    _clearError();
    loading_ = true;
    clients_.clear();
    page_ = 0;
    search_.clear();
    emit changed();

    FormFields fields;
    fields.append({QStringLiteral("branch_code"), branchCode_});
    const std::chrono::milliseconds limit = gLimit.count() > 0 ? gLimit : kLimit;
    const ApiResult r = co_await ApiClient::instance().postForm(kPath, fields, limit);
    if (!self || generation != generation_) co_return;  // closed, or a newer load runs

    if (r.answered()) {
        if (r.status != 200) {
            _setError(QStringLiteral("Server is not responding right now. Please try again later."));
        } else {
            const auto json = RawJson::parse(r.body);
            if (!json || !json->isObject()) {
                _setError(QStringLiteral("Invalid server response. Please try again later."));
            } else {
                const RawJson data = json->value(u"data");
                if (json->value(u"status").text().compare(QLatin1String("success"), Qt::CaseInsensitive) == 0 &&
                    data.isArray()) {
                    clients_ = data.elements();
                } else {
                    const RawJson message = json->value(u"message");
                    _setError(message.isNone() ? QStringLiteral("Unable to fetch clients.")
                                               : SafeNet::sanitizeServerMessage(message.text(), failureProfile()));
                }
            }
        }
    } else {
        _setError(r.failure == ApiFailure::Timeout ? SafeNet::kTimeoutText
                                                  : SafeNet::friendlyNetworkMessage(r, failureProfile()));
    }
    loading_ = false;
    emit changed();
}

void ClientTableScreenState::onSearchChanged(const QString& text) {
    search_ = text.toLower();
    page_ = 0;
    emit changed();
}

void ClientTableScreenState::previousPage() {
    if (page_ < 1) return;
    --page_;
    emit changed();
}

void ClientTableScreenState::nextPage() {
    if (page_ >= totalPages() - 1) return;
    ++page_;
    emit changed();
}

void ClientTableScreenState::setShowExportButton(bool show) {
    if (showExport_ == show) return;
    showExport_ = show;
    emit changed();
}

std::vector<RawJson> ClientTableScreenState::_filteredData() const {
    const QString needle = search_.trimmed();
    if (needle.isEmpty()) return clients_;
    std::vector<RawJson> out;
    for (const RawJson& c : clients_)
        if (c.value(u"c_name").text().toLower().contains(needle)) out.push_back(c);
    return out;
}

std::vector<RawJson> ClientTableScreenState::pagedFilteredData() const {
    const std::vector<RawJson> all = _filteredData();
    const size_t start = size_t(page_) * kPageSize;
    if (page_ < 0 || start >= all.size()) return {};
    const size_t end = std::min(all.size(), start + kPageSize);
    return {all.begin() + qsizetype(start), all.begin() + qsizetype(end)};
}

int ClientTableScreenState::totalPages() const {
    const int count = int(_filteredData().size());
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
    loading_ = true;
    emit changed();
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
    const auto bytes = buildClientWorkbook(rows);
    if (!bytes) {
        qDebug() << "client export:" << bytes.error();
        emit notice(failed, NoticeKind::failure);
        co_return;
    }
    const QString fileName = clientExportFileName(gClock ? gClock() : QDateTime::currentDateTime());
    if (_getDownloadPath().isEmpty()) {
        emit notice(QStringLiteral("Could not determine download location."), NoticeKind::failure);
        co_return;
    }
    const auto saved = co_await PlatformFileSaver::saveBytes(bytes.value(), fileName, false, kExportFolder);
    if (!self) co_return;
    if (!saved) {
        qDebug() << "client export:" << saved.error();
        emit notice(failed, NoticeKind::failure);
        co_return;
    }
    // The folder the file went to: Downloads, or the documents folder when there is none.
    const QString base = PlatformFileSaver::baseFolderNameOf(saved.value());
    emit notice(QStringLiteral("Excel exported successfully.\nSaved in %1 → Quenbys_Reports → Excel_Files")
                    .arg(base.isEmpty() ? QStringLiteral("Downloads") : base),
                NoticeKind::success);
    co_await Sounds::play(QStringLiteral("quenbys_dhwani/excel.wav"));
}

}  // namespace app
