#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace app {

// An ISO 8601 date or date-time from the server ("2025-01-15",
// "2025-01-15 09:30:00", "2025-01-15T09:30:00Z"; a blank may stand for "T"),
// in local time. A date alone is its local midnight. Nothing for a text that
// is no such date.
std::optional<QDateTime> readIsoLocal(QString text);

}  // namespace app
