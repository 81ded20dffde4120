#include <gtest/gtest.h>

#include "shell/safe_net.h"

using app::NetFailure;
using app::SafeNet;

TEST(SafeNet, DecodesObjectsAndFirstObjectOfArrays) {
    struct Case {
        const char* body;
        bool yields;
        const char* key;  // a key the result must hold
    } cases[] = {
        {"  \n {\"status\":\"success\"} \n", true, "status"},
        {"[{\"a\":1},{\"b\":2}]", true, "a"},
        {"[]", false, nullptr},
        {"[1,2]", false, nullptr},
        {"\"text\"", false, nullptr},
        {"42", false, nullptr},
        {"null", false, nullptr},
        {"true", false, nullptr},
        {"   ", false, nullptr},
        {"", false, nullptr},
        {"{\"status\":\"succ", false, nullptr},
        {"<html>error</html>", false, nullptr},
    };
    for (const auto& c : cases) {
        const auto r = SafeNet::tryDecodeJsonMap(QByteArray(c.body));
        EXPECT_EQ(r.has_value(), c.yields) << c.body;
        if (r && c.key) EXPECT_TRUE(r->contains(QLatin1String(c.key))) << c.body;
    }
    const auto first = SafeNet::tryDecodeJsonMap("[{\"a\":1},{\"b\":2}]");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->contains(QStringLiteral("b")));
}

TEST(SafeNet, ClassifiesFailures) {
    struct Case {
        NetFailure::Kind kind;
        const char* text;
        bool network;
        QString friendly;
    } cases[] = {
        {NetFailure::Kind::Socket, "Operation timed out", true, SafeNet::kNetworkText},
        {NetFailure::Kind::Socket, "", true, SafeNet::kNetworkText},
        {NetFailure::Kind::Other, "Connection Refused", true, SafeNet::kNetworkText},
        {NetFailure::Kind::Other, "Failed host lookup: 'x'", true, SafeNet::kNetworkText},
        {NetFailure::Kind::Other, "OS Error: errno = 113", true, SafeNet::kNetworkText},
        {NetFailure::Kind::Timeout, "Request timed out after 20000 ms", false, SafeNet::kTimeoutText},
        {NetFailure::Kind::Other, "the read timed out", false, SafeNet::kTimeoutText},
        {NetFailure::Kind::Other, "SSL handshake failed", false, SafeNet::kOtherText},
        {NetFailure::Kind::Other, "", false, SafeNet::kOtherText},
    };
    for (const auto& c : cases) {
        const NetFailure f{c.kind, QString::fromUtf8(c.text)};
        EXPECT_EQ(SafeNet::isNetworkIssue(f), c.network) << c.text;
        EXPECT_EQ(SafeNet::friendlyNetworkMessage(f), c.friendly) << c.text;
    }
}

TEST(SafeNet, SanitizesServerMessages) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: the fallback
    } cases[] = {
        {"  Bill saved for client.  ", "Bill saved for client."},
        {"", nullptr},
        {"   ", nullptr},
        {"Warning: mysqli_connect(): failed", nullptr},
        {"WARNING: x", nullptr},
        {"See https://host/x", nullptr},
        {"error in login_kirya.php line 4", nullptr},
        {"PDOException thrown", nullptr},
        {"Notice: undefined index", nullptr},
        {"Please read this notice carefully", "Please read this notice carefully"},
        {"path /applications/x", nullptr},
        {"stack trace follows", nullptr},
    };
    for (const auto& c : cases) {
        const QString got = SafeNet::sanitizeServerMessage(QString::fromUtf8(c.in));
        EXPECT_EQ(got, c.out ? QString::fromUtf8(c.out) : SafeNet::kFallbackText) << c.in;
    }
    EXPECT_EQ(SafeNet::sanitizeServerMessage(QString(), QStringLiteral("Own fallback.")), QStringLiteral("Own fallback."));
}
