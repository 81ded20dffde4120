#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "shell/notices.h"

class QWidget;

namespace app {

// What the bill screens hand over for printing garment labels; the sheet
// only reads it.
struct LabelPrintJob {
    QString shopName;
    QString clientName;   // trimmed and upper-cased by the caller
    QString serviceType;  // trimmed and upper-cased by the caller
    QString billNo;
    int totalQty = 0;     // 0 or less when the caller has none
    QList<QJsonObject> items;  // the bill's lines; only "qty" is read
};

enum class PrinterMode { zpl, tspl, pdf };

struct PrinterPrefs {
    PrinterMode mode = PrinterMode::zpl;
    int dpi = 203;
    QString ip;
};

// Receives every outcome of the label sheet: (calling screen, text, kind).
using LabelMessageCallback = std::function<void(QWidget* context, const QString& message, NoticeKind type)>;

class LabelPrintSheet {
public:
    // Opens the label sheet over `context`; completes when the sheet closes
    // (printing started from it goes on after that).
    static QCoro::Task<> show(QWidget* context, LabelPrintJob job, LabelMessageCallback onMessage);

    // The steps of the sheet; public so that tests reach them.

    // The stored label settings ("lbl_mode", "lbl_dpi", "lbl_ip").
    static PrinterPrefs _loadPrintPrefs();
    static void _savePrintPrefs(int dpi, const QString& address, PrinterMode mode);
    // Prints `copies` copies of one label, or one label per garment, in
    // `mode`; every outcome goes to `onMessage` while `context` lives.
    static QCoro::Task<> _printLabelsFlow(QWidget* context, int copies, int dpi, QString address, LabelPrintJob job,
                                          PrinterMode mode, bool perGarment, LabelMessageCallback onMessage);
    // The command text of one label.
    static QString _buildZplLabel(const LabelPrintJob& job, int copies, int dpi, int serialNo, int serialTotal);
    static QString _buildTsplLabel(const LabelPrintJob& job, int copies, int dpi, int serialNo, int serialTotal);
    // A PDF of `count` label pages; empty with the reason in `error` when it
    // cannot be made.
    static QByteArray _buildPdfLabels(const LabelPrintJob& job, int count, QString* error = nullptr);
    static int _mmToDots(int dpi, double mm);
    static QString _payload(const LabelPrintJob& job, const QString& serial);
    static QString _labelSerial(int number, int total);
    static QString _shortName(const QString& name);
    static QString _cut(const QString& text, int maximum);
    static int _effectiveTotalQty(const LabelPrintJob& job);
    static void _msg(QWidget* context, const LabelMessageCallback& onMessage, const QString& text, NoticeKind kind);

    static QString modeName(PrinterMode mode);
};

}  // namespace app
