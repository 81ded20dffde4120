#pragma once
#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>

#include "reports/report_frame.h"
#include "ui/modal_overlay.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace app {

class WorkTypeTile;

// One job type of the shop's list for a bill kind.
struct DbJobTypeItem {
    QString name;  // trimmed, never empty
    QColor color;
    QString icon;  // the icon's address, trimmed; may be empty
};

// The job-type lists of one Job Type tab, loaded once per bill kind and kept
// for the tab's life: a list that came back (an empty one too) is kept; a
// failed load, or an answer without a `data` list, is not.
class JobTypeLists : public QObject {
    Q_OBJECT
public:
    // Where a load stands.
    enum class Stage { Loading, Failed, Done };
    struct Load {
        Stage stage = Stage::Loading;
        QString failure;  // the failure's description ("Exception: ...")
        QList<DbJobTypeItem> items;
    };

    JobTypeLists(ReportState* state, QObject* parent);

    // The list of `billType`: the kept one unless `force`, else from the server.
    QCoro::Task<Load> fetch(QString billType, bool force);
    bool isCached(const QString& billType) const { return cache_.contains(billType); }

    // The endpoint and the JSON keys of a bill kind's list ("Other" and any
    // unknown kind: the job types).
    static QString endpointFor(const QString& billType);
    struct Keys {
        QString name, color, icon;
    };
    static Keys keysFor(const QString& billType);

private:
    QPointer<ReportState> state_;
    QMap<QString, QList<DbJobTypeItem>> cache_;
};

// The sheet in which the job type is picked: it follows the load of the
// bill kind's list (a spinner, a failure or empty card with "Retry", or one
// tile per job type); a tile gives the job type's name.
class JobTypeSheet : public ModalOverlay {
    Q_OBJECT
public:
    JobTypeSheet(QWidget* anchor, JobTypeLists* lists, QString billType);

    QList<WorkTypeTile*> tiles() const { return tiles_; }
    QPushButton* retryButton() const { return retry_; }
    bool showsSpinner() const { return spinner_ != nullptr; }
    // The bold text of the failure or empty card ("" when there is none).
    QString cardText() const;
    QString cardHint() const;

protected:
    QRect cardGeometry(const QRect& area) const override;
    QWidget* initialFocus() const override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QCoro::Task<> load(bool force);
    void present(const JobTypeLists::Load& shown);

    QPointer<JobTypeLists> lists_;
    QString billType_;
    quint64 generation_ = 0;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    QList<WorkTypeTile*> tiles_;
    QPushButton* retry_ = nullptr;
    QLabel* spinner_ = nullptr;
    QLabel* cardText_ = nullptr;
    QLabel* cardHint_ = nullptr;
};

// The Job Type tab: the cloth lines of one bill kind and one of the shop's
// job types delivered in a period, with the quantity and amount totals, and
// both exports. Its bill type and job type are picked with two buttons
// above the dates; both are needed before "Show" asks the server.
class ReportJobTypesScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/revudavedaraz/reports/job_type_report.php");
    static inline const QString kBillType = QStringLiteral("billType");
    static inline const QString kJobType = QStringLiteral("jobType");

    ReportJobTypesScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
    JobTypeLists* jobTypeLists() const { return lists_; }
    // The job-type sheet as the button opens it: the picked name, or none.
    QCoro::Task<std::optional<QString>> openJobTypeSelector();

private:
    JobTypeLists* lists_;
};

}  // namespace app
