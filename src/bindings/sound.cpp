// g_sounds and the sound classes. Every call runs on the logic thread, the
// thread that owns the audio context and polls the sound manager.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "sound/combinedsoundsource.h"
#include "sound/soundchannel.h"
#include "sound/soundeffect.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"

namespace bindings {

namespace {

void registerSoundManager()
{
    constexpr std::string_view T = "g_sounds";
    using S = SoundManager;
    g_lua.createGlobalTable(T);
    singleton<&S::preload, &g_sounds>(T, "preload");
    singleton<&S::play, &g_sounds>(T, "play");
    singleton<&S::getChannel, &g_sounds>(T, "getChannel");
    singleton<&S::stopAll, &g_sounds>(T, "stopAll");
    singleton<&S::enableAudio, &g_sounds>(T, "enableAudio");
    singleton<&S::disableAudio, &g_sounds>(T, "disableAudio");
    singleton<&S::setAudioEnabled, &g_sounds>(T, "setAudioEnabled");
    singleton<&S::isAudioEnabled, &g_sounds>(T, "isAudioEnabled");
    singleton<&S::setPosition, &g_sounds>(T, "setPosition");
    singleton<&S::createSoundEffect, &g_sounds>(T, "createSoundEffect");
    singleton<&S::isEaxEnabled, &g_sounds>(T, "isEaxEnabled");
    singleton<&S::loadClientFiles, &g_sounds>(T, "loadClientFiles");
    singleton<&S::getAudioFileNameById, &g_sounds>(T, "getAudioFileNameById");
}

void registerSoundSources()
{
    constexpr std::string_view C = "SoundSource";
    using T = SoundSource;
    g_lua.registerClass<SoundSource>(C);
    creator<T>(C);
    member<T, &T::setName>(C, "setName");
    member<T, &T::play>(C, "play");
    member<T, &T::stop>(C, "stop");
    // Only a stopped source answers false: one never started counts as playing.
    member<T, &T::isPlaying>(C, "isPlaying");
    member<T, &T::setGain>(C, "setGain");
    member<T, &T::setPosition>(C, "setPosition");
    member<T, &T::setVelocity>(C, "setVelocity");
    member<T, &T::setFading>(C, "setFading");
    member<T, &T::setLooping>(C, "setLooping");
    member<T, &T::setRelative>(C, "setRelative");
    member<T, &T::setReferenceDistance>(C, "setReferenceDistance");
    member<T, &T::setEffect>(C, "setEffect");
    member<T, &T::removeEffect>(C, "removeEffect");

    g_lua.registerClass<CombinedSoundSource, SoundSource>("CombinedSoundSource");
    g_lua.registerClass<StreamSoundSource, SoundSource>("StreamSoundSource");
}

void registerSoundEffect()
{
    constexpr std::string_view C = "SoundEffect";
    g_lua.registerClass<SoundEffect>(C);
    member<SoundEffect, &SoundEffect::setPreset>(C, "setPreset");
}

void registerSoundChannel()
{
    constexpr std::string_view C = "SoundChannel";
    using T = SoundChannel;
    using Ptr = std::shared_ptr<SoundChannel>;
    g_lua.registerClass<SoundChannel>(C);
    member<T, &T::play>(C, "play");
    member<T, &T::stop>(C, "stop");
    member<T, &T::enqueue>(C, "enqueue");
    memberLambda(C, "enable", [](const Ptr& channel) {
        if (!channel)
            return skipped();
        channel->setEnabled(true);
    });
    memberLambda(C, "disable", [](const Ptr& channel) {
        if (!channel)
            return skipped();
        channel->setEnabled(false);
    });
    member<T, &T::setGain>(C, "setGain");
    member<T, &T::getGain>(C, "getGain");
    member<T, &T::setEnabled>(C, "setEnabled");
    member<T, &T::isEnabled>(C, "isEnabled");
    member<T, &T::getId>(C, "getId");
}

} // namespace

void registerSound()
{
    registerSoundManager();
    registerSoundSources();
    registerSoundEffect();
    registerSoundChannel();
}

} // namespace bindings
