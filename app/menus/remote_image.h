#pragma once
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// Pictures that the server names (the user's photo, the shop's logo). Only
// addresses on the API server or the web site are fetched: https, or the
// configured server's own scheme, host and port; redirects are not
// followed, and an answer larger than the cap is dropped.
class RemoteImage {
public:
    static constexpr qint64 kMaxBytes = 3 * 1024 * 1024;

    static bool isAllowed(const QUrl& url);
    // The picture, or nothing (refused address, failure, too large, no image).
    static QCoro::Task<std::optional<QImage>> fetch(QString url);
};

}  // namespace app
