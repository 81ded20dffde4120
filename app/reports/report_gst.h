#pragma once
#include "reports/report_frame.h"

namespace app {

// The "GST" tab: the delivered bills of one kind, or of all kinds, over a
// range of delivered dates, in delivery order, with each bill's GST and the
// six sums of the fetch.
class ReportGstScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/gst_report.php");

    ReportGstScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
    // The kind colour of a bill type: teal for "All", black at 54 % for an unknown kind.
    static QColor kindColour(const QString& type);
};

}  // namespace app
