#pragma once
#include <QColor>
#include <QString>

namespace app {

class RawJson;

// A support ticket as the server describes it. Text fields take the JSON
// value's text form (a number its digits); a missing key or null gives the
// default. The creation time is kept as the server wrote it.
struct SupportTicket {
    qint64 ticketId = 0;
    QString ticketNo;
    QString subject;
    QString message;
    QString status = QStringLiteral("New");
    QString priority = QStringLiteral("Medium");
    QString createdAt;

    static SupportTicket fromJson(const RawJson& json);
    // Status "Closed" exactly.
    bool isClosed() const { return status == QLatin1String("Closed"); }
};

// One note of a ticket's conversation.
struct SupportTicketNote {
    QString note;
    int isInternal = 0;
    QString createdBy;
    QString createdAt;

    static SupportTicketNote fromJson(const RawJson& json);
    // The internal flag is exactly 1.
    bool internal() const { return isInternal == 1; }
};

namespace tickets {
inline const QString kNew = QStringLiteral("New");
inline const QString kInProgress = QStringLiteral("In Progress");
inline const QString kClosed = QStringLiteral("Closed");
// "Closed" green, "In Progress" orange, any other status blue-grey.
QColor statusColor(const QString& status);
// "High" red, "Low" blue-grey, any other priority orange.
QColor priorityColor(const QString& priority);
// The name a ticket call sends: the loaded user name, or "Unknown" in place
// of a label that stands for none ("Loading...", "Unknown", "Offline").
QString sentName(const QString& displayName);
}  // namespace tickets

}  // namespace app
