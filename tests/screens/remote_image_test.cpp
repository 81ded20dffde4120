// The picture fetcher: one table of allowed and refused addresses, fetched
// from the scripted loopback server as the application's own server.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "scripted_server.h"
#include "test_env.h"
#include "ui/remote_image.h"

namespace TEST_FILE_SCOPE {

using app::RemoteImage;
using testsupport::Answer;
using testsupport::ScriptedServer;

namespace {

// A square PNG of the given side, as the scripted server would send it. A small side stays under a
// byte cap that a large one exceeds.
Answer picture(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    // A fixed seed gives the same pixels, and so the same picture, on every run.
    quint32 seed = 7;  // noise, so that the size grows with the side
    // Each pixel takes the next number of a generator that wraps at 32 bits. The alpha bits are
    // set after the assignment, so the picture is opaque while the seed keeps its own bits.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) | 0xFF000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Used here only to wrap the raw bytes in an answer; the content type has to be replaced
    // afterwards.
    Answer a = Answer::json(bytes);
    a.contentType = "image/png";
    return a;
}

}  // namespace

TEST(RemoteImage, OneRuleForEveryPicture) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    qputenv("PELLOMAR_WEB_URL", "https://www.shop.example");
    // A picture kept from an earlier test could answer a fetch without the server being asked.
    RemoteImage::clearCacheForTesting();
    server.on(QStringLiteral("/p.png"), picture(8));
    const QString own = server.baseUrl();                       // http://127.0.0.1:PORT
    // Differs from the configured origin in the port alone, which is enough to be refused.
    const QString otherPort = QStringLiteral("http://127.0.0.1:%1").arg(server.port() + 1);
    const struct {
        QString address;
        bool allowed;
    } cases[] = {
        {own + QStringLiteral("/p.png"), true},                      // the configured server's own origin
        {QStringLiteral(" ") + own + QStringLiteral("/p.png "), true},  // blanks around
        {QStringLiteral("https://cdn.example.com/i.png"), true},        // https anywhere
        {QStringLiteral("https://www.shop.example/l.png"), true},
        {otherPort + QStringLiteral("/p.png"), false},                  // another port
        {QStringLiteral("http://localhost:%1/p.png").arg(server.port()), false},  // another host name
        {QStringLiteral("http://www.shop.example/l.png"), false},       // plain http elsewhere than the server's origin
        {QStringLiteral("http://tracker.example.com/p.png"), false},
        {QStringLiteral("HTTP://127.0.0.1:%1/p.png").arg(server.port()), false},  // the scheme as written
        {QStringLiteral("HTTPS://cdn.example.com/i.png"), false},
        {QStringLiteral("https://user:pw@cdn.example.com/i.png"), false},
        {QStringLiteral("//cdn.example.com/i.png"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("p.png"), false},
        {QString(), false},
    };
    // The rule is tested twice for an address that can be fetched here: once by asking isAllowed()
    // and once by what fetch() really does, so the two can't drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(RemoteImage::isAllowed(c.address), c.allowed) << c.address.toStdString();
        if (c.address.trimmed().startsWith(QLatin1String("https"))) continue;  // no TLS on the loopback
        // Forgets the recorded requests but not the scripted answers: the first case still gets
        // its picture after this call.
        server.clear();
        const auto image = testsupport::run(RemoteImage::fetch(c.address, RemoteImage::kPictureMaxBytes));
        EXPECT_EQ(image.has_value(), c.allowed) << c.address.toStdString();
        if (!c.allowed) EXPECT_TRUE(server.requests().isEmpty()) << c.address.toStdString();
    }
}

TEST(RemoteImage, CapFailuresAndOneFetchPerPicture) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    RemoteImage::clearCacheForTesting();
    server.on(QStringLiteral("/small.png"), picture(8));
    // 400 by 400 pixels of noise hardly compress, so this file is far above the 2048 bytes of the
    // cap below, while the 64 pixels of the small one fit.
    server.on(QStringLiteral("/large.png"), picture(400));
    server.on(QStringLiteral("/missing.png"), Answer::json("{}", 404));
    // Arrives without an error status, so it is the decoding that has to fail.
    server.on(QStringLiteral("/text.png"), Answer::json("not a picture"));
    // A redirect status counts as a failure; the caller gets no picture.
    server.on(QStringLiteral("/moved.png"), Answer::json("", 302));
    const QString base = server.baseUrl();
    const qint64 cap = 2048;
    EXPECT_TRUE(testsupport::run(RemoteImage::fetch(base + QStringLiteral("/small.png"), cap)).has_value());
    EXPECT_FALSE(testsupport::run(RemoteImage::fetch(base + QStringLiteral("/large.png"), cap)).has_value());
    // The same address succeeds under a larger cap, so the refusal just before was not remembered
    // as the answer for this picture.
    EXPECT_TRUE(testsupport::run(RemoteImage::fetch(base + QStringLiteral("/large.png"), RemoteImage::kPictureMaxBytes)).has_value());
    EXPECT_FALSE(testsupport::run(RemoteImage::fetch(base + QStringLiteral("/missing.png"), cap)).has_value());
    EXPECT_FALSE(testsupport::run(RemoteImage::fetch(base + QStringLiteral("/text.png"), cap)).has_value());
    EXPECT_FALSE(testsupport::run(RemoteImage::fetch(base + QStringLiteral("/moved.png"), cap)).has_value());

    // Kept for the run: later and simultaneous callers share one fetch; a fresh caller fetches again.
    server.clear();
    auto first = RemoteImage::fetch(base + QStringLiteral("/small.png"), cap);
    EXPECT_TRUE(testsupport::run(std::move(first)).has_value());
    // The picture came back although the server saw no request, so it was the kept one.
    EXPECT_EQ(server.count(QStringLiteral("/small.png")), 0);
    server.on(QStringLiteral("/new.png"), picture(8));
    // Both fetches are created before either is run to its end, so the second can't simply find a
    // finished picture; it has to join the first one. A single request for the two shows that it
    // did.
    auto a = RemoteImage::fetch(base + QStringLiteral("/new.png"), cap);
    auto b = RemoteImage::fetch(base + QStringLiteral("/new.png"), cap);
    EXPECT_TRUE(testsupport::run(std::move(a)).has_value());
    EXPECT_TRUE(testsupport::run(std::move(b)).has_value());
    EXPECT_EQ(server.count(QStringLiteral("/new.png")), 1);
    // The picture is already kept at this point, so the count going from 1 to 2 shows that a fresh
    // fetch passes over it.
    EXPECT_TRUE(testsupport::run(RemoteImage::fetch(base + QStringLiteral("/new.png"), cap, RemoteImage::Keep::Fresh)).has_value());
    EXPECT_EQ(server.count(QStringLiteral("/new.png")), 2);
}

TEST(RemoteImage, BareFileNamesBecomeOneSegment) {
    const QString folder = QStringLiteral("https://api.shop.example/applications/user_logos");
    // A name is trimmed and then encoded as one path segment: the blank becomes %20, "#" becomes
    // %23 and "?" becomes %3F, which would otherwise begin a fragment or a query. Slashes and
    // backslashes are refused, not encoded, and so are ".." and a name that is blank after
    // trimming.
    const struct {
        const char* name;
        const char* address;  // "" for refused
    } cases[] = {
        {"logo.png", "https://api.shop.example/applications/user_logos/logo.png"},
        {" logo one.png ", "https://api.shop.example/applications/user_logos/logo%20one.png"},
        {"a#b?.png", "https://api.shop.example/applications/user_logos/a%23b%3F.png"},
        {"../secret.txt", ""},
        {"a/b.png", ""},
        {"a\\b.png", ""},
        {"..", ""},
        {"  ", ""},
    };
    for (const auto& c : cases) {
        const auto address = RemoteImage::inFolder(folder, QString::fromUtf8(c.name));
        // A refusal is an empty optional; value_or() turns it into the empty text that the table
        // uses for it.
        EXPECT_EQ(address.value_or(QString()), QString::fromUtf8(c.address)) << c.name;
    }
}

}  // namespace TEST_FILE_SCOPE
