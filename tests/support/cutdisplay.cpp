/*
 * Poses as an X display on an abstract Unix socket, relays one connection set-up at a time to the
 * real server and then drops the client. The constructor binds the socket and starts a thread that
 * accepts clients in serve() and passes each to cut(). The destructor signals the eventfd and
 * joins the thread before closing the descriptors that it polls.
 */
#include "support/cutdisplay.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace dvtest {

namespace {

constexpr int kWaitMs = 10000;

// Reads exactly `size` bytes within the wait; false on an end, an error or the wait.
bool readAll(int fd, uint8_t* out, size_t size)
{
    while (size > 0) {
        // The wait starts anew for each piece, so the 10 seconds limit a silence, not the whole
        // read.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) != 1)
            return false;
        const ssize_t n = ::read(fd, out, size);
        if (n <= 0)
            return false;
        out += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, whose default
        // action ends the whole test program.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// A 16-bit field of the set-up in the client's byte order ('l' or 'B').
size_t field16(const std::vector<uint8_t>& bytes, size_t at, bool little)
{
    return little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
}

size_t padded(size_t n)
{
    // Rounds up to a multiple of 4: 18 becomes 20, and 20 stays 20.
    return (n + 3) & ~size_t(3);
}

// Reads `more` bytes onto the end of `bytes`.
bool readMore(int fd, std::vector<uint8_t>& bytes, size_t more)
{
    const size_t at = bytes.size();
    bytes.resize(at + more);
    return readAll(fd, bytes.data() + at, more);
}

} // namespace

// Dropping the colon turns ":7" into the socket path ending in X7, so `server` must be a colon and
// a number without a screen suffix.
CutDisplay::CutDisplay(const std::string& server)
    : m_serverSocket("/tmp/.X11-unix/X" + server.substr(1))
{
    // The abstract name that Xlib tries first on Linux, so that no file is left.
    std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    for (int attempt = 0; attempt < 20 && m_listener < 0; ++attempt) {
        const int number = 1000 + int(random() % 8000);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        // The first byte of sun_path stays zero, which makes the name abstract. The length below
        // must count just the bytes used, because further zeros would become part of such a name.
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 4) == 0) {
            m_listener = fd;
            m_name = ":" + std::to_string(number);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    if (m_listener < 0)
        throw std::runtime_error("no free display number for the cut display");
    // The eventfd has to exist before the thread starts, since serve() polls it from its first
    // round.
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { serve(); });
}

CutDisplay::~CutDisplay()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
    m_thread.join();
    ::close(m_stop);
    ::close(m_listener);
}

void CutDisplay::serve()
{
    for (;;) {
        pollfd p[2] = {{m_listener, POLLIN, 0}, {m_stop, POLLIN, 0}};
        // The stop is looked at before the listener, so a connection still queued at that moment
        // is not accepted.
        if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        cut(client);
        ::close(client);
    }
}

void CutDisplay::cut(int client)
{
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_serverSocket.data(), m_serverSocket.size());
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (server >= 0)
            ::close(server);
        return;
    }
    // The set-up request: 12 bytes, then the authorisation's name and data.
    std::vector<uint8_t> request, reply;
    bool passed = readMore(client, request, 12);
    const bool little = passed && request[0] == 'l';
    // Name and data are padded separately. An 18-byte MIT-MAGIC-COOKIE-1 name with 16 bytes of
    // data means reading 20 + 16 = 36 more bytes.
    passed = passed && readMore(client, request, padded(field16(request, 6, little)) + padded(field16(request, 8, little)));
    // The answer: 8 bytes, then as many 4-byte units as they say.
    passed = passed && writeAll(server, request) && readMore(server, reply, 8)
        && readMore(server, reply, 4 * field16(reply, 6, little)) && writeAll(client, reply);
    ::close(server);
    // Counted before serve() closes the client, so a client that sees its connection end is
    // already included in cuts().
    if (passed)
        ++m_cuts;
}

} // namespace dvtest
