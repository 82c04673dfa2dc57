/*
 * Opens a sound file, checks its signature and returns an Ogg decoder that reads from memory.
 * openNoThrow wraps loadSoundFile so that a failure becomes a log line and null, which is what the
 * manager's load task uses by default. The base class supplies only fallbacks for reading, plus
 * the format lookup over fields that start at 0.
 */
#include "sound/soundfile.h"

#include <cstring>

#include <AL/al.h>

#include "base/log/filestream.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "sound/oggsoundfile.h"

SoundFile::SoundFile(std::shared_ptr<FileStream> file) : m_file(std::move(file)) {}

SoundFile::~SoundFile() = default;

SoundFilePtr SoundFile::loadSoundFile(const std::string& name)
{
    FileStreamPtr file = g_resources.openFile(name);
    if (!file)
        throw stdext::exception("unable to open {}", name);

    // Decoding reads from memory from here on; the handle is closed.
    file->loadToMemory();

    // Zero-filled, so a file shorter than four bytes cannot match the signature.
    char magic[4] = {};
    file->read(magic, 4, 1);
    // The decoder needs the stream from its first byte, signature included.
    file->seek(0);
    if (std::memcmp(magic, "OggS", 4) != 0)
        throw stdext::exception("unknown sound file format {}", name);

    auto ogg = std::make_shared<OggSoundFile>(file);
    if (!ogg->openDecoder())
        return nullptr;
    return ogg;
}

SoundFilePtr SoundFile::openNoThrow(const std::string& name)
{
    try {
        return loadSoundFile(name);
    } catch (const std::exception& e) {
        g_logger.error("{}", e.what());
        return nullptr;
    }
}

// The base class decodes nothing; -1 sets this apart from 0, the normal end.
int SoundFile::read(void*, int) { return -1; }

void SoundFile::reset() {}

int SoundFile::getSampleFormat() const
{
    if (m_channels == 1) {
        if (m_bitsPerSample == 8)
            return AL_FORMAT_MONO8;
        if (m_bitsPerSample == 16)
            return AL_FORMAT_MONO16;
    } else if (m_channels == 2) {
        if (m_bitsPerSample == 8)
            return AL_FORMAT_STEREO8;
        if (m_bitsPerSample == 16)
            return AL_FORMAT_STEREO16;
    }
    // Also the answer while the channel count is still 0.
    return AL_UNDETERMINED;
}

std::string SoundFile::getName() const { return m_file ? m_file->name() : std::string(); }

// Without a file there is nothing left to read, so this counts as the end.
bool SoundFile::eof() const { return !m_file || m_file->eof(); }
