/*
 * Each stream works in one of two modes: straight on a PhysFS handle, which keeps the position
 * itself, or on bytes in m_data with the position in m_pos. The typed getters and adders end in
 * readExactly and writeExactly, which pick the mode, so callers need not know which one is active.
 * loadToMemory moves a stream from the first mode to the second, and flush carries the bytes of a
 * writeable memory stream back to its file. Failures are thrown with the stream's name in the
 * text.
 */
#include "base/log/filestream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <physfs.h>

#include "base/log/binarytree.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"

static_assert(std::endian::native == std::endian::little, "the stream copies little-endian values as they are");

// Starts in file mode and owns the handle from here on: close() or loadToMemory() closes it.
FileStream::FileStream(std::string name, PHYSFS_File* fileHandle, bool writeable)
    : m_name(std::move(name)), m_fileHandle(fileHandle), m_writeable(writeable)
{}

// Without a handle and with m_writeable false, such a stream can be changed in memory, but flush()
// throws.
FileStream::FileStream(std::string name, std::span<const uint8_t> content)
    : m_data(content.begin(), content.end()), m_name(std::move(name)), m_inMemory(true)
{}

FileStream::FileStream(std::string name, std::string&& content)
    : m_data(std::move(content)), m_name(std::move(name)), m_inMemory(true)
{}

FileStream::~FileStream()
{
    // An exception leaving a destructor would terminate the program, so a failed close is only
    // logged.
    try {
        close();
    } catch (const std::exception& e) {
        g_logger.error("{}", e.what());
    }
}

void FileStream::throwError(std::string_view message, bool withFileSystemError) const
{
    std::string text = fmt::format("in file '{}': {}", m_name, message);
    if (withFileSystemError) {
        text += ": ";
        const char* reason = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
        text += reason ? reason : "unknown error";
    }
    throw stdext::exception(std::string_view(text));
}

void FileStream::loadToMemory()
{
    // A writeable stream starts with an empty buffer and keeps its handle for flush(). With no
    // handle there is nothing to load, so a second call on a loaded stream changes nothing.
    m_inMemory = true;
    if (m_writeable || !m_fileHandle)
        return;

    const PHYSFS_sint64 position = PHYSFS_tell(m_fileHandle);
    const PHYSFS_sint64 length = PHYSFS_fileLength(m_fileHandle);
    // m_pos has 32 bits, so a longer file could not be addressed in memory.
    if (position < 0 || length < 0 || length > UINT32_MAX || !PHYSFS_seek(m_fileHandle, 0)) {
        m_inMemory = false;
        throwError("unable to read file data", true);
    }
    std::string data(static_cast<size_t>(length), '\0');
    if (PHYSFS_readBytes(m_fileHandle, data.data(), data.size()) != length) {
        // The failed read may have moved the handle. Putting it back lets the stream go on in file
        // mode from where it was.
        PHYSFS_seek(m_fileHandle, static_cast<PHYSFS_uint64>(position));
        m_inMemory = false;
        throwError("unable to read file data", true);
    }
    m_data = std::move(data);
    // Reading goes on where the handle stood: after 4 bytes read from the file, the next one is
    // m_data[4].
    m_pos = static_cast<uint32_t>(position);
    PHYSFS_close(m_fileHandle);
    m_fileHandle = nullptr;
}

void FileStream::close()
{
    if (m_fileHandle && PHYSFS_isInit()) {
        PHYSFS_File* handle = m_fileHandle;
        // Cleared before closing, so that if the close throws, the destructor's own close() does
        // not use the handle again.
        m_fileHandle = nullptr;
        if (!PHYSFS_close(handle))
            throwError("close failed", true);
    }
    // After the file system shut down the handle is gone with it.
    m_fileHandle = nullptr;
    m_data.clear();
    m_pos = 0;
}

void FileStream::flush()
{
    if (!m_writeable)
        throwError("filestream is not writeable");
    if (!m_fileHandle)
        return;
    // The whole buffer is written from offset 0, so a later flush overwrites the earlier copy
    // instead of appending to it.
    if (m_inMemory) {
        if (!PHYSFS_seek(m_fileHandle, 0))
            throwError("flush seek failed", true);
        if (PHYSFS_writeBytes(m_fileHandle, m_data.data(), m_data.size()) != static_cast<PHYSFS_sint64>(m_data.size()))
            throwError("flush write failed", true);
    }
    if (!PHYSFS_flush(m_fileHandle))
        throwError("flush failed", true);
}

int FileStream::read(void* buffer, uint32_t itemSize, uint32_t count)
{
    if (!m_inMemory) {
        if (!m_fileHandle)
            throwError("read failed");
        const PHYSFS_sint64 got = PHYSFS_readBytes(m_fileHandle, buffer, uint64_t(itemSize) * count);
        if (got < 0)
            throwError("read failed", true);
        return static_cast<int>(got);
    }
    if (itemSize == 0)
        return 0;
    // Rounds down to whole items: with 10 bytes left and items of 4, two are copied and 2 bytes
    // stay unread.
    const uint32_t available = (m_data.size() - m_pos) / itemSize;
    const uint32_t items = std::min(count, available);
    std::memcpy(buffer, m_data.data() + m_pos, size_t(items) * itemSize);
    m_pos += items * itemSize;
    return static_cast<int>(items);
}

void FileStream::readExactly(uint8_t* out, uint32_t n)
{
    if (!m_inMemory) {
        if (!m_fileHandle)
            throwError("read failed");
        if (PHYSFS_readBytes(m_fileHandle, out, n) != static_cast<PHYSFS_sint64>(n))
            throwError("read failed", true);
        return;
    }
    // Comparing with what is left avoids the 32-bit overflow m_pos + n could have. It relies on
    // m_pos never being past the end.
    if (m_data.size() - m_pos < n)
        throwError("read failed");
    std::memcpy(out, m_data.data() + m_pos, n);
    m_pos += n;
}

void FileStream::writeExactly(const uint8_t* bytes, uint32_t n)
{
    if (!m_inMemory) {
        if (!m_fileHandle)
            throwError("write failed");
        if (PHYSFS_writeBytes(m_fileHandle, bytes, n) != static_cast<PHYSFS_sint64>(n))
            throwError("write failed", true);
        return;
    }
    // Overwrites first and grows only by what is lacking: 4 bytes at position 6 of 8 replace two
    // and extend the buffer to 10.
    if (m_data.size() < size_t(m_pos) + n)
        m_data.resize(size_t(m_pos) + n);
    std::memcpy(m_data.data() + m_pos, bytes, n);
    m_pos += n;
}

void FileStream::write(const void* buffer, uint32_t length)
{
    writeExactly(static_cast<const uint8_t*>(buffer), length);
}

void FileStream::seek(uint32_t position)
{
    if (!m_inMemory) {
        if (!m_fileHandle || !PHYSFS_seek(m_fileHandle, position))
            throwError("seek failed", true);
        return;
    }
    // The position just past the last byte is allowed; eof() is true there.
    if (position > m_data.size())
        throwError("seek failed");
    m_pos = position;
}

void FileStream::skip(uint32_t count)
{
    seek(tell() + count);
}

uint32_t FileStream::size()
{
    if (!m_inMemory)
        return m_fileHandle ? static_cast<uint32_t>(PHYSFS_fileLength(m_fileHandle)) : 0;
    return static_cast<uint32_t>(m_data.size());
}

uint32_t FileStream::tell()
{
    if (!m_inMemory)
        return m_fileHandle ? static_cast<uint32_t>(PHYSFS_tell(m_fileHandle)) : 0;
    return m_pos;
}

bool FileStream::eof()
{
    if (!m_inMemory)
        return !m_fileHandle || PHYSFS_eof(m_fileHandle) != 0;
    return m_pos >= m_data.size();
}

// Goes through a byte array because the data may lie unaligned. Bytes 34 12 (hex) give 0x1234 as
// uint16_t.
template<typename T>
T FileStream::get()
{
    T value;
    uint8_t bytes[sizeof(T)];
    readExactly(bytes, sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template<typename T>
void FileStream::add(T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    writeExactly(bytes, sizeof(T));
}

// The template bodies exist only in this file, so each type the header's inline getters and adders
// use needs its instantiation here. addU8 does not go through add, hence no uint8_t there.
template uint8_t FileStream::get<uint8_t>();
template uint16_t FileStream::get<uint16_t>();
template uint32_t FileStream::get<uint32_t>();
template uint64_t FileStream::get<uint64_t>();
template int8_t FileStream::get<int8_t>();
template int16_t FileStream::get<int16_t>();
template int32_t FileStream::get<int32_t>();
template int64_t FileStream::get<int64_t>();
template void FileStream::add<uint16_t>(uint16_t);
template void FileStream::add<uint32_t>(uint32_t);
template void FileStream::add<uint64_t>(uint64_t);
template void FileStream::add<int16_t>(int16_t);
template void FileStream::add<int32_t>(int32_t);
template void FileStream::add<int64_t>(int64_t);

void FileStream::addU8(uint8_t v)
{
    if (!m_inMemory) {
        writeExactly(&v, 1);
        return;
    }
    m_data.push_back(char(v));
    ++m_pos;
}

std::string FileStream::getString()
{
    // Only meaningful in memory mode, where a refused string puts the position back before its
    // length: from 20, the length moves it to 22 and a failure returns it to 20.
    const uint32_t start = m_pos;
    const uint16_t length = getU16();
    if (length == 0)
        return {};
    if (length >= 8192) {
        if (m_inMemory)
            m_pos = start;
        throwError("[FileStream::getString] - Read failed because string is too big");
    }
    std::string text(length, '\0');
    if (m_fileHandle && !m_inMemory) {
        if (PHYSFS_readBytes(m_fileHandle, text.data(), length) != length)
            throwError("read failed", true);
        return text;
    }
    if (m_data.size() - m_pos < length) {
        m_pos = start;
        throwError("[FileStream::getString] - Read failed");
    }
    std::memcpy(text.data(), m_data.data() + m_pos, length);
    m_pos += length;
    return text;
}

void FileStream::addString(std::string_view v)
{
    addU16(static_cast<uint16_t>(v.size()));
    write(v.data(), static_cast<uint32_t>(v.size()));
}

// Consumes the start byte, even when it is the wrong one. The tree shares this stream, which must
// itself be owned by a shared_ptr or shared_from_this() throws.
BinaryTreePtr FileStream::getBinaryTree()
{
    const uint8_t byte = getU8();
    if (byte != BinaryTree::NODE_START)
        throw stdext::exception("failed to read node start (getBinaryTree): {}", byte);
    return std::make_shared<BinaryTree>(shared_from_this());
}
