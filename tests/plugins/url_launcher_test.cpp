/*
 * Checks which addresses the launcher accepts and that an accepted one reaches the desktop, with a
 * recorder in place of the browser.
 */
#include "engine/plugin_channels.h"
#include "plugin_test_support.h"

using UrlLauncherPlugin = PluginTest;

TEST_F(UrlLauncherPlugin, CanLaunchWebMailPhoneAndFileAddressesOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"https://www.quenbys.example/about", true},
        {"http://127.0.0.1:8080/x", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:owner@quenbys.example?subject=Hi", true},
        {"tel:+919876543210", true},
        {"file:///tmp/bill.pdf", true},
        {"https://", false},
        {"mailto:", false},
        {"tel:", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"www.quenbys.example", false},
        {"", false},
    };
    for (const auto& [url, expected] : cases) {
        const engine::ChannelResult r = call(engine::channels::kUrlLauncher, "canLaunch", QVariantMap{{"url", url}});
        // A refused address is still a successful call, with the value false.
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value, QVariant(expected)) << url;
    }
}

TEST_F(UrlLauncherPlugin, LaunchHandsTheAddressToTheDesktop) {
    UrlRecorder web("https");
    const engine::ChannelResult r =
        call(engine::channels::kUrlLauncher, "launch", QVariantMap{{"url", "https://www.quenbys.example/about?a=1"}});
    EXPECT_EQ(r.value, QVariant(true));
    ASSERT_EQ(web.urls.size(), 1);
    // The address must arrive whole, its query included.
    EXPECT_EQ(web.urls[0], QUrl("https://www.quenbys.example/about?a=1"));

    const engine::ChannelResult refused =
        call(engine::channels::kUrlLauncher, "launch", QVariantMap{{"url", "javascript:alert(1)"}});
    EXPECT_EQ(refused.value, QVariant(false));
}
