#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shell/json_text.h"
#include "shell/notices.h"

namespace app {

// What a client list answer gives: a failure text, or the clients in server order with
// their names in lower case (what the search compares).
struct ClientsRead {
    QString error;
    std::vector<RawJson> clients;
    std::vector<QString> names;
};

// The client list of one branch: loading, search by name, pages of ten and
// the spreadsheet export. No widget code; the screen shows what it holds.
class ClientTableScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/revudavedaraz/manage_clients/view_clients.php");
    static constexpr int kPageSize = 10;

    explicit ClientTableScreenState(QString branchCode, QObject* parent = nullptr);

    // Loads the list (also the Retry action). The newest load wins. The answer is read off the
    // UI thread: a shop's whole list may be 100,000 clients.
    QCoro::Task<> fetchClients();
    // A 200 answer's body read as the list reads it (any thread).
    static ClientsRead readAnswer(const QByteArray& body);
    // The search field's text changed.
    void onSearchChanged(const QString& text);
    void previousPage();
    void nextPage();

    // Writes the clients that match the search to an .xlsx file below the
    // Downloads folder. Does nothing while a load or export runs.
    QCoro::Task<> exportToExcel();

    // The clients that match the search, in server order; worked out once
    // when the list or the search changes, not on every read.
    const std::vector<RawJson>& _filteredData() const { return filtered_; }
    std::vector<RawJson> pagedFilteredData() const;
    int totalPages() const;
    // How often the search has been applied to the list (each keystroke once).
    int filterRuns() const { return filterRuns_; }

    const std::vector<RawJson>& clients() const { return clients_; }
    bool loading() const { return loading_; }
    bool exporting() const { return exporting_; }
    const QString& errorText() const { return error_; }
    bool hasError() const { return !error_.trimmed().isEmpty(); }
    bool showExportButton() const { return showExport_; }
    void setShowExportButton(bool show);
    int pageSize() const { return kPageSize; }
    int currentPage() const { return page_; }
    const QString& searchText() const { return search_; }

    // The Downloads folder (the documents folder when there is none), or "".
    static QString _getDownloadPath();

    // Replaces the clock that stamps export file names; empty restores it.
    static void setClockForTesting(std::function<QDateTime()> now);
    // Replaces the load's 25 s time limit; 0 restores it.
    static void setLimitForTesting(int ms);

signals:
    void changed();
    // A notice for the screen to show.
    void notice(const QString& text, app::NoticeKind kind);

private:
    void _setError(const QString& text);
    void _clearError();
    void applySearch();
    QCoro::Task<> runExport(std::vector<RawJson> rows);

    QString branchCode_;
    std::vector<RawJson> clients_;
    std::vector<QString> names_;  // each client's name in lower case, as clients_
    std::vector<RawJson> filtered_;
    int filterRuns_ = 0;
    bool loading_ = true;
    bool exporting_ = false;
    QString error_;
    bool showExport_ = false;
    int page_ = 0;
    QString search_;
    quint64 generation_ = 0;
};

}  // namespace app
