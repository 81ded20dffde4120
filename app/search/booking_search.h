#pragma once
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/detached_task.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "shell/user_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace app {

namespace searchkit {
class BillCardList;
}

// The bookings tab: the filters, the search sent after a pause in typing,
// pages of 20 asked for as the list scrolls, the status counts and the CSV
// export. Only the rows of the current filters are ever shown: a newer
// first page makes every older answer stale.
class BookingWiseScreenState : public QObject {
    Q_OBJECT
public:
    static inline const QString kSearchPath = QStringLiteral("/applications/varorivova/booking/search_bookings.php");
    static inline const QString kExportPath = QStringLiteral("/applications/varorivova/booking/export_bookings_csv.php");
    static const QStringList& statuses();
    static constexpr int kPageSize = 20;

    BookingWiseScreenState(UserContext ctx, QObject* parent = nullptr);
    const UserContext& context() const { return ctx_; }

    QString query;  // the search box as typed
    QString dateField = QStringLiteral("created_at");
    std::optional<QDate> startDate, endDate;
    QStringList chosen;  // in the order chosen
    QString sortBy = QStringLiteral("created_at");
    QString sortDir = QStringLiteral("desc");
    QString billing, serviceType;
    bool loading = false, loadingMore = false, hasMore = true, exporting = false;
    int page = 1;
    QList<RawJson> items;
    QString error;
    QList<QPair<QString, int>> statusCounts;  // in the answer's order

    void start();  // all statuses, the 30-day range and the first search
    QString _statusFilterValue() const;
    bool _isAllStatusesSelected() const { return chosen.size() == statuses().size(); }
    FormFields searchFields() const;
    FormFields exportFields() const;
    int countOf(const QString& status) const;  // 0 when the answer holds none under that name
    int countOfAll() const;

    // Each of these changes a filter and starts a new search.
    void _onQueryChanged(const QString& text);
    void _applyQuickRange(int days);
    void _selectAllStatusesAndSearch();
    void _toggleStatus(const QString& status, bool selected);
    void _onBillingChipTap(const QString& value);
    void _onServiceTypeChipTap(const QString& value);
    void setBilling(const QString& value);
    void setServiceType(const QString& value);
    void setDateField(const QString& value);
    void setSortBy(const QString& value);
    void setSortDir(const QString& value);
    void _pickStart(const QDate& day);
    void _pickEnd(const QDate& day);
    void _clearDates();

    QCoro::Task<> _fetch(bool reset);
    // The next page, when there is one and none is on its way.
    void _loadMore();
    QCoro::Task<> _exportCsv();

    static QString _sanitizeServerMessage(const QString& message);
    // Card readings.
    static QString _normalizeType(const QString& type);
    static QString _displayType(const QString& type);
    static QColor _typeColor(const QString& type);
    static QString _serviceIcon(const QString& type);
    static QColor statusColour(const QString& status);
    static QString _formatDate(const QString& text);
    static QString _formatTime(const QString& text);

    static void setDebounceMsForTesting(int ms);
    static void setRequestLimitForTesting(std::chrono::milliseconds limit);
    // The clock of the export's file name.
    static void setNowForTesting(std::function<QDateTime()> now);

signals:
    void changed();
    void noticed(const QString& text, NoticeKind kind);
    void firstPageAsked();  // the list goes back to its top

private:
    void search() { startDetached(_fetch(true)); }
    UserContext ctx_;
    QTimer* debounce_;
    bool initialRangeApplied_ = false;
    int generation_ = 0;
};

class BookingWiseScreen : public QWidget {
    Q_OBJECT
public:
    BookingWiseScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);
    BookingWiseScreenState* state() const { return state_; }
    searchkit::BillCardList* cards() const { return cards_; }

private:
    void render();
    void maybeLoadMore();
    QCoro::Task<> pickDay(bool start);
    QCoro::Task<> openCard(int row);
    QCoro::Task<> fetchAvatar(QString address);

    BookingWiseScreenState* state_;
    QLineEdit* searchBox_ = nullptr;
    QPushButton* allChip_ = nullptr;
    QList<QPushButton*> statusChips_, billingChips_, serviceChips_;
    QPushButton *startButton_ = nullptr, *endButton_ = nullptr, *export_ = nullptr;
    QComboBox *dateField_ = nullptr, *sortBy_ = nullptr, *sortDir_ = nullptr;
    QStackedWidget* list_ = nullptr;
    QWidget *errorPanel_ = nullptr, *busy_ = nullptr, *empty_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLabel* more_ = nullptr;
    searchkit::BillCardList* cards_ = nullptr;
    QHash<QString, QImage> avatars_;
    QList<QScrollArea*> filterRows_;
    QStringList photos_;  // the picture address of each card drawn, in row order
    QSet<QString> asked_;
};

}  // namespace app
