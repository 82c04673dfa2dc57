#pragma once
// The client's audio service g_sounds: the device and context, the cache of
// preloaded buffers, the sources it started (polled until they finish), the
// numbered channels and the sound catalogue. Files that are not preloaded
// stream, opened on the thread pool while the caller already holds the
// source. Everything but the load task runs on the logic thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/threadpool.h"
#include "base/stdext/geometry.h"
#include "sound/soundcatalog.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;
class SoundBuffer;
class SoundChannel;
class SoundEffect;
class SoundFile;
class SoundSource;
class StreamSoundSource;

class SoundManager
{
public:
    // Opens a resolved name on a pool worker; logs and yields null on failure.
    using FileOpener = std::shared_ptr<SoundFile> (*)(const std::string& name);

    void init();
    // Waits for pending loads, releases every source, buffer and channel,
    // and closes the device; audio stays off afterwards.
    void terminate();
    // From the logic loop; works at most every 100 ms of g_clock.
    void poll();

    // Caches a file of at most 100,000 bytes of PCM; throws when it cannot be opened.
    void preload(std::string filename);
    std::shared_ptr<SoundSource> play(const std::string& filename, float fadeTime = 0, float gain = 0, float pitch = 0);
    std::shared_ptr<SoundChannel> getChannel(int channel);
    void stopAll();

    void enableAudio() { setAudioEnabled(true); }
    void disableAudio() { setAudioEnabled(false); }
    void setAudioEnabled(bool enable);
    bool isAudioEnabled() const { return m_device && m_context && m_audioEnabled; }
    void setPosition(const Point& pos);
    std::shared_ptr<SoundEffect> createSoundEffect();
    // Whether the library takes the EAX reverb type (false without a context).
    bool isEaxEnabled();

    bool loadClientFiles(const std::string& directory) { return m_catalog.loadClientFiles(directory); }
    bool loadSoundBank(const std::string& directory, const std::string& file) { return m_catalog.loadSoundBank(directory, file); }
    std::string getAudioFileNameById(int32_t id) const { return m_catalog.getAudioFileNameById(id); }
    SoundCatalog& catalog() { return m_catalog; }

    // The extension ogg when there is none, then against the running script's folder.
    std::string resolveSoundPath(const std::string& name);
    void ensureContext();

    ALCdevice* getDevice() const { return m_device; }
    size_t playingSources() const { return m_sources.size(); }
    size_t pendingLoads() const { return m_pendingLoads.size(); }
    // Test seam: how the load task opens files.
    void setFileOpener(FileOpener opener) { m_opener = opener; }

private:
    friend class SoundSource;
    std::shared_ptr<SoundSource> createSoundSource(const std::string& name);
    void addSource(const std::shared_ptr<SoundSource>& source);
    // A dropped source played again is polled again.
    void relist(const std::shared_ptr<SoundSource>& source) { addSource(source); }
    void collectLoads();
    void updateSources();

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    std::unordered_map<std::shared_ptr<StreamSoundSource>, ThreadPool::Future<std::shared_ptr<SoundFile>>> m_pendingLoads;
    std::unordered_map<std::string, std::shared_ptr<SoundBuffer>> m_buffers;
    std::unordered_map<int, std::shared_ptr<SoundChannel>> m_channels;
    SoundCatalog m_catalog;
    std::vector<std::shared_ptr<SoundSource>> m_sources;
    bool m_audioEnabled = true;
    bool m_silenceReported = false; // a play without a device said so once
    int64_t m_lastPoll = 0;
    uint8_t m_finishedSources = 0;
    FileOpener m_opener = nullptr;
};

extern SoundManager g_sounds;
