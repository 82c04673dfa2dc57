/*
 * Spools a body to disk: create opens the file, append writes and updates size and checksum, and
 * finish closes it. The destructor deletes the file even after success, so whoever uses the path
 * must keep the object alive.
 */
#include "net/spooledbody.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "base/stdext/digest.h"

std::shared_ptr<SpooledBody> SpooledBody::create(const std::filesystem::path& path, std::string& error)
{
    // O_EXCL makes an existing file an error, so it is neither overwritten nor later removed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "unable to create " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<SpooledBody>(new SpooledBody(path, fd));
}

SpooledBody::~SpooledBody()
{
    if (m_fd >= 0)
        ::close(m_fd);
    std::error_code ignored; // already gone is fine
    std::filesystem::remove(m_path, ignored);
}

bool SpooledBody::fail(const char* what)
{
    m_error = std::string(what) + " " + m_path.string() + ": " + std::strerror(errno);
    return false;
}

bool SpooledBody::append(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return fail("unable to write");
    // write may take fewer bytes than asked, so the loop continues from where it stopped.
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("unable to write");
        done += std::size_t(n);
    }
    // Size and checksum cover only appends that were written completely.
    m_size += size;
    m_crc32 = stdext::crc32(std::string_view(data, size), m_crc32);
    return true;
}

bool SpooledBody::finish()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    // Cleared before closing, so the destructor cannot close the descriptor again.
    m_fd = -1;
    if (::close(fd) != 0)
        return fail("unable to close");
    return true;
}
