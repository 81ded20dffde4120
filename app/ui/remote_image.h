#pragma once
#include <QImage>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// The one fetcher of pictures the server names (the user's photo, the shop's
// logo, work-type icons). An address is fetched only when it begins with
// "https://", or with "http://" on the configured server's or web site's own
// origin (scheme, host and port); never with user info. Redirects are not
// followed; an answer larger than the caller's cap or slower than the time
// limit is dropped. Callers of an address being fetched share that fetch; a
// picture fetched for the run is kept and served from memory afterwards.
class RemoteImage {
public:
    enum class Keep {
        ForTheRun,  // fetched once per run (icons)
        Fresh,      // fetched again by each new caller (photos and logos, which the user may change)
    };
    // Photos and logos.
    static constexpr qint64 kPictureMaxBytes = 3 * 1024 * 1024;
    // The whole exchange of one picture.
    static constexpr std::chrono::milliseconds kTimeLimit{20000};

    static bool isAllowed(const QString& address);
    // The address of a file in a folder of the server: `fileName` (trimmed)
    // becomes one percent-encoded path segment; none for an empty name or
    // one holding "/", "\" or "..".
    static std::optional<QString> inFolder(const QString& folderAddress, const QString& fileName);
    // The picture, or nothing (refused address, failure, too large, no image).
    static QCoro::Task<std::optional<QImage>> fetch(QString address, qint64 maxBytes, Keep keep = Keep::ForTheRun);

    static void clearCacheForTesting();
};

}  // namespace app
