#pragma once
// A response body written to a file as it arrives, so a large download is
// never held in memory. The file is made exclusively (mode 0600) and removed
// with the last holder, whatever became of the transfer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class SpooledBody
{
public:
    // Null, with the reason in `error`, when the file cannot be made.
    static std::shared_ptr<SpooledBody> create(const std::filesystem::path& path, std::string& error);
    ~SpooledBody();
    SpooledBody(const SpooledBody&) = delete;
    SpooledBody& operator=(const SpooledBody&) = delete;

    // False on a write error (a full disk), the reason in error().
    bool append(const char* data, std::size_t size);
    // Ends writing; false when the file could not be flushed.
    bool finish();

    const std::filesystem::path& path() const { return m_path; }
    uint64_t size() const { return m_size; }
    // CRC-32 of what was appended, kept as it arrives so the file is not read again.
    uint32_t crc32() const { return m_crc32; }
    const std::string& error() const { return m_error; }

private:
    explicit SpooledBody(std::filesystem::path path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    bool fail(const char* what);

    const std::filesystem::path m_path;
    int m_fd;
    uint64_t m_size = 0;
    uint32_t m_crc32 = 0;
    std::string m_error;
};
