#pragma once
// A decodable sound file over an in-memory FileStream. loadSoundFile probes
// the first bytes and hands back a ready decoder; read() yields 16-bit PCM.
#include <cstdint>
#include <memory>
#include <string>

class FileStream;
class SoundFile;
using SoundFilePtr = std::shared_ptr<SoundFile>;

class SoundFile : public std::enable_shared_from_this<SoundFile>
{
public:
    explicit SoundFile(std::shared_ptr<FileStream> file);
    virtual ~SoundFile();

    // Opens an already resolved name. Throws stdext::exception when the file
    // cannot be opened or is not Ogg; null when the decoder refuses it.
    static SoundFilePtr loadSoundFile(const std::string& name);
    // loadSoundFile for the load task: the failure is logged and yields null.
    static SoundFilePtr openNoThrow(const std::string& name);

    // Decodes up to size bytes; the number written, 0 at the end.
    virtual int read(void* buffer, int size);
    // Back to the first sample.
    virtual void reset();

    // An OpenAL format, AL_UNDETERMINED for anything but 8/16-bit mono/stereo.
    int getSampleFormat() const;
    std::string getName() const;
    int getChannels() const { return m_channels; }
    int getRate() const { return m_rate; }
    // Bytes of PCM the whole file decodes to; 0 when not known.
    int getSize() const { return m_size; }
    bool eof() const;

protected:
    std::shared_ptr<FileStream> m_file;
    int m_channels = 0;
    int m_rate = 0;
    int m_bitsPerSample = 0;
    int m_size = 0;
};
