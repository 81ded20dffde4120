#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "shell/json_as_text.h"
#include "shell/notices.h"
#include "shell/safe_net.h"

namespace app {

// ---- Answers and failures of the bill screens ------------------------------

namespace billnet {

// The body read as UTF-8 (malformed sequences replaced) and parsed as JSON;
// only a JSON object counts, never the first element of a list.
std::optional<QJsonObject> decodeObject(const QByteArray& body);

using app::OfflineSpell;

}  // namespace billnet

// What the states of the bill screens share: the screen they belong to, its
// offline spell, notices, and the signal their screens redraw on.
class BillScreenState : public QObject {
    Q_OBJECT
signals:
    void changed();

protected:
    explicit BillScreenState(QWidget* screen) : QObject(screen), screen_(screen) {}
    void rebuild() { emit changed(); }
    void notice(const QString& text, NoticeKind kind);
    void setOffline(bool value);
    // Offline for a network failure (warned once per spell), a failure notice otherwise.
    void handleNetworkError(const ApiResult& failure);

    QPointer<QWidget> screen_;
    billnet::OfflineSpell spell_;
};

}  // namespace app
