#pragma once
// Binary stream over one file of the virtual file system, or over bytes in
// memory. Every multi-byte value is little-endian.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct PHYSFS_File;

class BinaryTree;
class FileStream;
using BinaryTreePtr = std::shared_ptr<BinaryTree>;
using FileStreamPtr = std::shared_ptr<FileStream>;

class FileStream : public std::enable_shared_from_this<FileStream>
{
public:
    FileStream(std::string name, PHYSFS_File* fileHandle, bool writeable);
    FileStream(std::string name, std::span<const uint8_t> content);
    // Takes the bytes over instead of copying them.
    FileStream(std::string name, std::string&& content);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    void loadToMemory();
    void close();
    void flush();
    // Memory mode: whole items copied; file mode: bytes read.
    int read(void* buffer, uint32_t itemSize, uint32_t count = 1);
    void write(const void* buffer, uint32_t length);
    void seek(uint32_t position);
    void skip(uint32_t count);
    uint32_t size();
    uint32_t tell();
    bool eof();
    const std::string& name() const { return m_name; }
    bool isWriteable() const { return m_writeable; }
    bool isInMemory() const { return m_inMemory; }

    uint8_t getU8() { return get<uint8_t>(); }
    uint16_t getU16() { return get<uint16_t>(); }
    uint32_t getU32() { return get<uint32_t>(); }
    uint64_t getU64() { return get<uint64_t>(); }
    int8_t getI8() { return get<int8_t>(); }
    int16_t getI16() { return get<int16_t>(); }
    int32_t getI32() { return get<int32_t>(); }
    int64_t getI64() { return get<int64_t>(); }
    std::string getString();
    BinaryTreePtr getBinaryTree();

    void addU8(uint8_t v);
    void addI8(int8_t v) { addU8(static_cast<uint8_t>(v)); }
    void addU16(uint16_t v) { add(v); }
    void addU32(uint32_t v) { add(v); }
    void addU64(uint64_t v) { add(v); }
    void addI16(int16_t v) { add(v); }
    void addI32(int32_t v) { add(v); }
    void addI64(int64_t v) { add(v); }
    void addString(std::string_view v);
    void startNode(uint8_t type) { addU8(254); addU8(type); }
    void endNode() { addU8(255); }

private:
    friend class FileStreamCursor;
    template<typename T> T get();
    template<typename T> void add(T value);
    // Reads exactly n bytes or throws; memory mode leaves pos unchanged on failure.
    void readExactly(uint8_t* out, uint32_t n);
    void writeExactly(const uint8_t* bytes, uint32_t n);
    [[noreturn]] void throwError(std::string_view message, bool withFileSystemError = false) const;

    std::string m_data; // memory mode: the bytes
    std::string m_name;
    PHYSFS_File* m_fileHandle = nullptr;
    uint32_t m_pos = 0;
    bool m_writeable = false;
    bool m_inMemory = false;
};

// Reads fields of a stream held in memory straight from its bytes: one bounds
// check a field and no call, for decoders of many small records. A read that
// does not fit goes to the stream itself, so the error and the position it
// leaves are the stream's own; a stream reading its file is read through as
// it is. The stream takes the cursor's position when the cursor ends, and
// must not be written while a cursor reads it. Nothing hands the cursor's
// own address to a call, so a decoder that inlines it keeps the position in
// a register across its stores.
class FileStreamCursor
{
public:
    explicit FileStreamCursor(FileStream& stream)
        : m_stream(stream), m_data(reinterpret_cast<const uint8_t*>(stream.m_data.data())),
          m_size(stream.m_inMemory ? stream.m_data.size() : 0), m_pos(stream.m_inMemory ? stream.m_pos : 0)
    {}
    ~FileStreamCursor() { sync(); }
    FileStreamCursor(const FileStreamCursor&) = delete;
    FileStreamCursor& operator=(const FileStreamCursor&) = delete;

    uint8_t getU8() { return get<uint8_t>(); }
    uint16_t getU16() { return get<uint16_t>(); }
    uint32_t getU32() { return get<uint32_t>(); }
    int16_t getI16() { return get<int16_t>(); }
    // Whether count values of type T lie ahead in memory.
    template<typename T>
    bool holds(size_t count) const { return (m_size - m_pos) / sizeof(T) >= count; }
    // The bytes of a stream held in memory from its position on (none for a
    // stream reading its file), for a decoder that checks a whole run at
    // once and then moves the stream past what it read.
    static std::span<const uint8_t> bytesAhead(const FileStream& stream)
    {
        if (!stream.m_inMemory)
            return {};
        return {reinterpret_cast<const uint8_t*>(stream.m_data.data()) + stream.m_pos,
                stream.m_data.size() - stream.m_pos};
    }
    static void skip(FileStream& stream, size_t count) { stream.m_pos += uint32_t(count); }
    // A value holds() promised: no check.
    template<typename T>
    T getUnchecked()
    {
        T value;
        std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }

    // f(stream) at the cursor's position; the cursor goes on where f left
    // the stream, also when f throws.
    template<typename F>
    decltype(auto) throughStream(F&& f)
    {
        sync();
        try {
            if constexpr (std::is_void_v<decltype(f(m_stream))>) {
                f(m_stream);
                resume();
            } else {
                decltype(auto) result = f(m_stream);
                resume();
                return result;
            }
        } catch (...) {
            resume();
            throw;
        }
    }

private:
    template<typename T>
    T get()
    {
        if (!holds<T>(1)) [[unlikely]]
            return getFromStream<T>(m_stream, m_pos);
        return getUnchecked<T>();
    }
    // A value that is not in memory: from a stream held in memory this only
    // throws, the stream left at pos; a stream reading its file reads on,
    // the cursor keeping no position of its own.
    template<typename T>
    [[gnu::noinline, gnu::cold]] static T getFromStream(FileStream& stream, size_t pos)
    {
        if (stream.m_inMemory)
            stream.m_pos = uint32_t(pos);
        return stream.get<T>();
    }
    void sync()
    {
        if (m_stream.m_inMemory)
            m_stream.m_pos = uint32_t(m_pos);
    }
    void resume()
    {
        if (m_stream.m_inMemory)
            m_pos = m_stream.m_pos;
    }

    FileStream& m_stream;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};
