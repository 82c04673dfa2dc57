/*
 * Starts sounds and polls each one until it is no longer playing. play uses a preloaded buffer
 * when the resolved name has one; otherwise it returns a stream at once while a pool worker opens
 * the file, and a later poll hands that file over. poll works in a fixed order: finished loads,
 * sources, then channels. The OpenAL context is made current before such work, and it exists only
 * between init and terminate.
 */
#include "sound/soundmanager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "base/core/clock.h"
#include "base/core/stats.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"
#include "sound/soundbuffer.h"
#include "sound/soundchannel.h"
#include "sound/soundeffect.h"
#include "sound/soundfile.h"
#include "sound/streamsoundsource.h"

SoundManager g_sounds;

namespace {

constexpr int64_t POLL_INTERVAL = 100;
// Bytes of decoded sound: 16-bit stereo at 44,100 Hz takes 176,400 bytes a second, so the limit is
// about 0.57 seconds of it.
constexpr int MAX_CACHED_PCM = 100000;
constexpr int FINISHED_BEFORE_COLLECTION = 25;
constexpr int POLL_STAT_TYPE = 1;

} // namespace

// A failed step leaves the later pointers null, and isAudioEnabled then answers false. If only the
// context fails, the device stays open until terminate closes it.
void SoundManager::init()
{
    m_silenceReported = false;
    m_device = alcOpenDevice(nullptr);
    if (!m_device) {
        g_logger.error("Unable to open audio device");
        return;
    }
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context) {
        g_logger.error("unable to create audio context: {}", alcGetString(m_device, alcGetError(m_device)));
        return;
    }
    if (!alcMakeContextCurrent(m_context))
        g_logger.error("unable to make context current: {}", alcGetString(m_device, alcGetError(m_device)));
}

void SoundManager::terminate()
{
    // Releasing sources and buffers needs a current context, so this comes first and the context
    // is destroyed only after the containers are empty.
    ensureContext();
    // The workers must be done before the streams waiting for them are let go.
    for (auto& [stream, load] : m_pendingLoads) {
        if (load.valid())
            load.wait();
    }
    m_pendingLoads.clear();
    // Handles may outlive the list, so their flag must not claim they are still in it.
    for (const auto& source : m_sources)
        source->m_listed = false;
    m_sources.clear();
    m_buffers.clear();
    m_channels.clear();
    m_audioEnabled = false;
    alcMakeContextCurrent(nullptr);
    if (m_context) {
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
}

void SoundManager::ensureContext()
{
    if (m_context)
        alcMakeContextCurrent(m_context);
}

std::string SoundManager::resolveSoundPath(const std::string& name)
{
    return g_resources.resolvePath(g_resources.guessFilePath(name, "ogg"));
}

// Buffers are keyed by resolved name, the same key play looks up. A file that is too large or of
// unknown size is skipped without a message and streams when played; an exception from opening
// goes on to the caller.
void SoundManager::preload(std::string filename)
{
    filename = resolveSoundPath(filename);
    if (m_buffers.count(filename))
        return;
    ensureContext();
    const std::shared_ptr<SoundFile> file = SoundFile::loadSoundFile(filename);
    // Only a size that is known, and small, is decoded whole.
    if (!file || file->getSize() <= 0 || file->getSize() > MAX_CACHED_PCM)
        return;
    auto buffer = std::make_shared<SoundBuffer>();
    if (buffer->fill(file))
        m_buffers[filename] = buffer;
}

// Expects a resolved name. The pending map shares ownership of a new stream, so it lives until its
// load is collected even if the caller drops it.
std::shared_ptr<SoundSource> SoundManager::createSoundSource(const std::string& name)
{
    try {
        if (const auto it = m_buffers.find(name); it != m_buffers.end()) {
            auto source = std::make_shared<SoundSource>();
            source->setBuffer(it->second);
            return source;
        }
        auto stream = std::make_shared<StreamSoundSource>();
        // Copied to a local so that the task captures no pointer to the manager and touches none
        // of its state.
        const FileOpener opener = m_opener ? m_opener : &SoundFile::openNoThrow;
        m_pendingLoads.emplace(stream, g_threadPool.submit([name, opener] { return opener(name); }));
        return stream;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sound source: '{}'", e.what());
        return nullptr;
    }
}

void SoundManager::addSource(const std::shared_ptr<SoundSource>& source)
{
    // A source listed twice would be updated twice in each poll.
    if (source->m_listed)
        return;
    source->m_manager = this;
    source->m_listed = true;
    m_sources.push_back(source);
}

// Only the enabled flag can refuse here; without a device the call still goes on after one
// warning. The default gain and pitch of 0 both mean 1.0. For a stream, source->play comes before
// its file has arrived, and collectLoads supplies the file later.
std::shared_ptr<SoundSource> SoundManager::play(const std::string& filename, float fadeTime, float gain, float pitch)
{
    if (!m_audioEnabled)
        return nullptr;
    if (!m_context && !m_silenceReported) {
        // Without this line a module author hears nothing and reads nothing.
        g_logger.warning("Sound is off (no audio device): '{}' and every later sound are not heard", filename);
        m_silenceReported = true;
    }
    ensureContext();
    if (gain == 0)
        gain = 1.0f;
    if (pitch == 0)
        pitch = 1.0f;

    const std::string name = resolveSoundPath(filename);
    std::shared_ptr<SoundSource> source = createSoundSource(name);
    if (!source) {
        g_logger.error("Unable to play '{}'", name);
        return nullptr;
    }
    source->setName(name);
    source->setRelative(true);
    source->setGain(gain);
    source->setPitch(pitch);
    if (fadeTime > 0)
        source->setFading(SoundSource::FadingIn, fadeTime);
    // Listed before play, so that play does not list it a second time.
    addSource(source);
    source->play();
    return source;
}

// Creates the channel on first use and keeps it until terminate, so the same number gives the same
// object in between.
std::shared_ptr<SoundChannel> SoundManager::getChannel(int channel)
{
    ensureContext();
    auto& slot = m_channels[channel];
    if (!slot)
        slot = std::make_shared<SoundChannel>(channel);
    return slot;
}

void SoundManager::stopAll()
{
    ensureContext();
    for (const auto& source : m_sources)
        source->stop();
    // Stopping the sources alone would let the next poll start each channel's next queued entry;
    // this also empties the queues.
    for (const auto& [id, channel] : m_channels)
        channel->stop(0);
}

// Channel queues are kept when audio goes off. Channels start nothing while it is off and carry on
// at the first poll after it is enabled.
void SoundManager::setAudioEnabled(bool enable)
{
    if (enable == m_audioEnabled)
        return;
    m_audioEnabled = enable;
    if (!enable) {
        ensureContext();
        for (const auto& source : m_sources)
            source->stop();
    }
}

void SoundManager::setPosition(const Point& pos)
{
    ensureContext();
    alListener3f(AL_POSITION, float(pos.x), float(pos.y), 0);
}

// Each call makes a new effect that belongs to the caller; the manager keeps no reference to it.
std::shared_ptr<SoundEffect> SoundManager::createSoundEffect()
{
    ensureContext();
    return std::make_shared<SoundEffect>(m_device);
}

bool SoundManager::isEaxEnabled()
{
    if (!m_context)
        return false;
    ensureContext();
    return SoundEffect::isEaxReverbAccepted();
}

void SoundManager::collectLoads()
{
    for (auto it = m_pendingLoads.begin(); it != m_pendingLoads.end();) {
        // A load still running is left for a later poll, so this loop never waits on a worker.
        if (!it->second.ready()) {
            ++it;
            continue;
        }
        std::shared_ptr<SoundFile> file;
        try {
            file = it->second.get();
        } catch (const std::exception& e) {
            g_logger.error("{}", e.what());
        }
        // Copied before the erase, which destroys the map's own key.
        const std::shared_ptr<StreamSoundSource> stream = it->first;
        it = m_pendingLoads.erase(it);
        if (file)
            stream->setSoundFile(file);
        else
            stream->stop();
    }
}

void SoundManager::updateSources()
{
    // By index: an update may start a source (a stream's restart), never add one.
    for (size_t i = 0; i < m_sources.size();) {
        // This copy keeps the source alive through its update and its removal from the list.
        const std::shared_ptr<SoundSource> source = m_sources[i];
        source->update();
        if (source->isPlaying()) {
            ++i;
            continue;
        }
        source->m_listed = false;
        // The next source moves into position i, so the index is not advanced.
        m_sources.erase(m_sources.begin() + std::ptrdiff_t(i));
        // Saturates: a wrap past 255 would skip a due collection.
        if (m_finishedSources < UINT8_MAX)
            ++m_finishedSources;
    }
}

void SoundManager::poll()
{
    const int64_t now = g_clock.millis();
    // After a poll at 1000 ms, a call at 1099 returns here and one at 1100 does the work.
    if (now - m_lastPoll < POLL_INTERVAL)
        return;
    ScopedStat stat(POLL_STAT_TYPE, "PollSounds");
    m_lastPoll = now;
    ensureContext();

    // Loads come first so that a stream has its file before its update. Channels come last so that
    // a sound that has just finished can be replaced in the same poll; they may add to the source
    // list, which is no longer being walked.
    collectLoads();
    updateSources();
    for (const auto& [id, channel] : m_channels)
        channel->update();
    if (m_context)
        alcProcessContext(m_context);

    // The 26th finished source triggers the collection, and the count starts again from 0.
    if (m_finishedSources > FINISHED_BEFORE_COLLECTION) {
        m_finishedSources = 0;
        g_lua.collectGarbage();
    }
}
