#include <QTest>

#include "audio/audio_plugin.h"
#include "engine/plugin_channels.h"
#include "plugin_test_support.h"

using namespace std::chrono_literals;

using AudioPlugin = PluginTest;

TEST_F(AudioPlugin, PlayAnswersByTheAssetFile) {
    ASSERT_TRUE(writeFile(assetFile("quenbys_dhwani/welcome.wav"), makeTestWav()));
    ASSERT_TRUE(writeFile(assetFile("quenbys_dhwani/broken.wav"), "this is not a sound"));
    struct Case {
        const char* asset;
        bool ok;
        const char* code;
    };
    for (const Case& c : {Case{"quenbys_dhwani/welcome.wav", true, ""},
                          Case{"quenbys_dhwani/missing.wav", false, "not_found"},
                          Case{"", false, "not_found"},
                          Case{"quenbys_dhwani/broken.wav", false, "play_failed"}}) {
        SCOPED_TRACE(c.asset);
        const engine::ChannelResult r = call(engine::channels::kAudio, "play", QVariantMap{{"asset", c.asset}});
        EXPECT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.value, QVariant(true));
        }
        EXPECT_EQ(r.errorCode, QLatin1String(c.code));
    }
}

TEST_F(AudioPlugin, StartedSoundsAreReleasedAfterTheirLifetime) {
    ASSERT_TRUE(writeFile(assetFile("quenbys_dhwani/welcome.wav"), makeTestWav()));
    plugins::setAudioEffectLifetimeForTesting(100ms);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(call(engine::channels::kAudio, "play", QVariantMap{{"asset", "quenbys_dhwani/welcome.wav"}}).ok());
    EXPECT_TRUE(QTest::qWaitFor([] { return plugins::audioLiveEffectCount() == 0; }, 120000))
        << plugins::audioLiveEffectCount() << " effects still alive";
    plugins::setAudioEffectLifetimeForTesting(60s);
}
