#pragma once
#include <QDateTime>
#include <QString>

#include "scripted_server.h"

namespace testsupport {

// A bill's detail at `detailPath` reads delivered at the moment (its date and time fields) of the
// last delivery sent to `deliverPath`, moved by `seconds` (another copy's delivery a moment later).
inline void deliveredAtTheMomentSent(ScriptedServer& server, const QString& deliverPath, const QString& detailPath,
                                     int seconds = 0) {
    server.onRequest(detailPath, [&server, deliverPath, seconds](const RecordedRequest&) {
        const auto sent = server.requestsTo(deliverPath);
        QString date, time;
        for (const auto& [k, v] : sent.isEmpty() ? QList<QPair<QString, QString>>{} : ScriptedServer::formFields(sent.last().body)) {
            if (k == QLatin1String("date")) date = v;
            if (k == QLatin1String("time")) time = v;
        }
        const QDateTime at =
            QDateTime::fromString(date + QLatin1Char(' ') + time, QStringLiteral("yyyy-MM-dd HH:mm:ss")).addSecs(seconds);
        return Answer::json(QStringLiteral(R"({"success":true,"work_status":"Delivered","delivered_at":"%1"})")
                                .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .toUtf8());
    });
}

}  // namespace testsupport
