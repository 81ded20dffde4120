#pragma once
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "printing/core/models/printer_config.h"
#include "shell/outcome.h"

namespace app {

// The configured printers, kept as one compact JSON array under the
// preference key `printer_configs`. Holds no state: every operation reads
// or writes the whole list. Overlapping upserts and deletes are the
// caller's to avoid.
class PrinterConfigRepository {
public:
    static inline const QString kKey = QStringLiteral("printer_configs");

    // The stored printers in stored order; empty when nothing is stored.
    // Fails on text that is not a JSON array of printer records.
    QCoro::Task<Outcome<QList<PrinterConfig>>> loadAll();
    // Replaces the stored list.
    QCoro::Task<Outcome<void>> saveAll(QList<PrinterConfig> configs);
    // Replaces the first printer with the same id where it stands, or
    // appends it. Writes nothing when the stored list cannot be read.
    QCoro::Task<Outcome<void>> upsert(PrinterConfig config);
    // Removes every printer with this id (the store's delete).
    QCoro::Task<Outcome<void>> deleteConfig(QString id);

    // The same operations, completed at once.
    static Outcome<QList<PrinterConfig>> read();
    static void write(const QList<PrinterConfig>& configs);
    // The stored text for a list: compact, keys in record order.
    static QByteArray encode(const QList<PrinterConfig>& configs);
};

}  // namespace app
