/*
 * Answers "play" calls on the audio channel by starting one QSoundEffect per sound. The handler
 * checks the asset, then `play` wires up the effect's signals and timers, which compete to give
 * the one reply and to release the effect. The plugin belongs to its engine, while the lifetime
 * and the live count are shared by the whole process.
 */
#include "audio/audio_plugin.h"

#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;
using namespace std::chrono_literals;

namespace {

std::chrono::milliseconds g_lifetime = 60s;
int g_liveEffects = 0;
// A sound that has neither loaded nor failed by then is reported as failed.
constexpr auto kStartLimit = 10s;

class AudioPlugin : public QObject {
public:
    explicit AudioPlugin(engine::Engine* engine) : QObject(engine), engine_(engine) {}

    void handle(const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
        if (method != QLatin1String("play")) {
            reply(ChannelResult::notImplemented());
            return;
        }
        const QString key = arguments.toMap().value(QStringLiteral("asset")).toString();
        const QString path = engine_->assetPath(QStringLiteral("assets/") + key);
        // isFile also turns down a key that names a folder.
        if (key.isEmpty() || !QFileInfo(path).isFile()) {
            reply(ChannelResult::error(QStringLiteral("not_found"), QStringLiteral("No sound asset \"%1\".").arg(key)));
            return;
        }
        play(path, reply);
    }

private:
    void play(const QString& path, const engine::ReplyFn& reply) {
        // Each sound gets its own effect, released when it stops or, since
        // without an audio device a sound never reports its end, after the
        // lifetime at the latest.
        auto* effect = new QSoundEffect(this);
        ++g_liveEffects;
        // The count falls at the real destruction, not at deleteLater, so it also holds when the
        // plugin takes its child effects with it.
        connect(effect, &QObject::destroyed, [] { --g_liveEffects; });

        // The status signal, the start limit and the check after play can each try to answer; the
        // flag, shared by all copies of the lambda, lets only the first through.
        auto answered = std::make_shared<bool>(false);
        auto answer = [answered, reply](const ChannelResult& result) {
            if (*answered) return;
            *answered = true;
            reply(result);
        };
        connect(effect, &QSoundEffect::statusChanged, effect, [effect, answer, path] {
            if (effect->status() == QSoundEffect::Ready) {
                answer(ChannelResult::success(true));
            } else if (effect->status() == QSoundEffect::Error) {
                answer(ChannelResult::error(QStringLiteral("play_failed"),
                                            QStringLiteral("The sound %1 could not be played.").arg(path)));
                effect->deleteLater();
            }
        });
        connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            // An effect that is still loading is not playing either, so only a stop in the Ready
            // state counts as the end.
            if (!effect->isPlaying() && effect->status() == QSoundEffect::Ready) effect->deleteLater();
        });
        // The effect is the context of both timers, so neither fires once it is gone. This one
        // only answers; the release is left to the others.
        QTimer::singleShot(kStartLimit, effect, [answer] {
            answer(ChannelResult::error(QStringLiteral("timeout"), QStringLiteral("The sound did not start.")));
        });
        QTimer::singleShot(g_lifetime, effect, &QObject::deleteLater);

        effect->setSource(QUrl::fromLocalFile(path));
        effect->play();
        // Covers an effect that is Ready by now; if statusChanged has answered already, this does
        // nothing.
        if (effect->status() == QSoundEffect::Ready) answer(ChannelResult::success(true));
    }

    QPointer<engine::Engine> engine_;
};

}  // namespace

void AudioPluginRegister(engine::PluginRegistrar* registrar) {
    auto* plugin = new AudioPlugin(registrar->engine());
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kAudio),
        [plugin](const QString& method, const QVariant& arguments, engine::ReplyFn reply) {
            plugin->handle(method, arguments, reply);
        });
}

namespace plugins {
void setAudioEffectLifetimeForTesting(std::chrono::milliseconds lifetime) { g_lifetime = lifetime; }
int audioLiveEffectCount() { return g_liveEffects; }
}  // namespace plugins
