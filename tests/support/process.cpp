/*
 * Spawns a program with its standard streams redirected and collects its output while the caller
 * goes on. The constructor makes the pipes, spawns, and hands the parent's ends to a reader thread
 * that runs pump(). The caller's thread alone reaps the child, through reap(), while the output
 * buffers pass between the two threads under State's mutex. A failed start throws nothing: it
 * leaves pid at -1 and a message that result() reports.
 */
#include "support/process.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dvtest {

namespace {

// The parent's environment with the options applied, built before the spawn.
std::vector<std::string> childEnvironment(const RunOptions& options)
{
    // Names set in options.env are dropped from the inherited entries and appended afterwards, so
    // each appears once: A=1 inherited with A=2 in the options yields just A=2. A name in both env
    // and unset ends up set.
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string name(entry.substr(0, entry.find('=')));
        bool dropped = options.env.count(name) > 0;
        for (const std::string& u : options.unset)
            dropped = dropped || u == name;
        if (!dropped)
            out.emplace_back(entry);
    }
    for (const auto& [name, value] : options.env)
        out.push_back(name + "=" + value);
    return out;
}

// Builds the null-terminated array that the spawn call expects. The pointers lead into `texts`,
// which must stay alive and unchanged while they are in use.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // The -1 makes a second close harmless and tells poll() in pump() to ignore the entry.
    fd = -1;
}

} // namespace

// Held by shared_ptr from both the Process and its reader thread, so a detached reader still has
// valid buffers after the Process is gone.
struct Process::State
{
    pid_t pid = -1;
    bool reaped = false;
    int exitStatus = 0;
    std::string startError;

    // Guards out, err and outputClosed. The reader never touches pid, reaped or exitStatus, so
    // those go without it.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string out, err;
    bool outputClosed = false;
    std::thread reader;

    // Moves the output into the buffers and the input into the program until
    // both output pipes close.
    void pump(int outFd, int errFd, int inFd, std::string input)
    {
        // A program that closes its input early must not kill the test with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // The mask belongs to this thread alone; the rest of the test program keeps its own
        // SIGPIPE handling.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        size_t written = 0;
        if (inFd >= 0 && input.empty())
            closeFd(inFd);
        char buffer[16384];
        while (outFd >= 0 || errFd >= 0) {
            pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
                if (n > 0)
                    written += size_t(n);
                // Closing after the last byte gives the program its end of input; closing after an
                // error gives up on the rest.
                if (n < 0 || written == input.size()) {
                    closeFd(inFd);
                    const timespec zero{};
                    // Takes a SIGPIPE that the failed write left pending on this thread; the zero
                    // time-out makes it return at once when there is none.
                    sigtimedwait(&pipeSignal, nullptr, &zero);
                }
            }
            for (int i = 0; i < 2; ++i) {
                int& fd = i == 0 ? outFd : errFd;
                // A hang-up still leads to a read, because the pipe may hold unread bytes; it is
                // closed only once read() returns 0 or fails.
                if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    closeFd(fd);
                    continue;
                }
                std::lock_guard lock(mutex);
                (i == 0 ? out : err).append(buffer, size_t(n));
                changed.notify_all();
            }
        }
        closeFd(inFd);
        std::lock_guard lock(mutex);
        outputClosed = true;
        changed.notify_all();
    }

    // Collects the exit status once and remembers it, since a second waitpid() on the same child
    // would fail. Without `block` it returns false while the program runs. Until it succeeds the
    // kernel keeps the pid reserved, so signals sent after a false result cannot hit an unrelated
    // process.
    bool reap(bool block)
    {
        if (reaped)
            return true;
        if (pid <= 0)
            return false;
        int status = 0;
        pid_t done;
        do
            done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        while (done < 0 && errno == EINTR);
        if (done != pid)
            return false;
        reaped = true;
        exitStatus = status;
        return true;
    }

    // Expects the program to be reaped already, or never started.
    CommandResult result()
    {
        // Output the program wrote just before it ended; a child it left
        // behind may hold the pipes open, so do not wait for that.
        {
            // This scope must end before the mutex is locked again below; it is not recursive, so
            // the thread would block itself.
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return outputClosed; });
        }
        CommandResult r;
        std::lock_guard lock(mutex);
        r.out = out;
        r.err = err;
        // A program that never started is reported as the shell reports a missing command: status
        // 127, with the reason as its error output.
        if (pid <= 0) {
            r.exited = true;
            r.status = 127;
            r.err = startError;
        } else if (WIFEXITED(exitStatus)) {
            r.exited = true;
            r.status = WEXITSTATUS(exitStatus);
        } else if (WIFSIGNALED(exitStatus)) {
            r.signal = WTERMSIG(exitStatus);
        }
        return r;
    }
};

Process::Process(const std::vector<std::string>& argv, const RunOptions& options)
    : m_state(std::make_shared<State>())
{
    // Lets result() return without its half-second wait when the start fails.
    m_state->outputClosed = true; // until a reader runs
    if (argv.empty()) {
        m_state->startError = "no program given";
        return;
    }
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other programs the test spawns, where a stray
    // write end would hold off the end of output. The copies made by dup2 below lose the flag and
    // so survive the exec.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0
        || (!options.input.empty() && ::pipe2(inPipe, O_CLOEXEC) != 0)) {
        m_state->startError = std::string("pipe: ") + std::strerror(errno);
        for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1], &inPipe[0], &inPipe[1]})
            closeFd(*fd);
        return;
    }
    std::vector<std::string> args = argv;
    std::vector<std::string> env = childEnvironment(options);
    std::vector<char*> cargs = pointers(args), cenv = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inPipe[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends: while it held a write end itself, the reader would
    // never see the output close.
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    closeFd(inPipe[0]);
    // posix_spawnp returns the error number instead of setting errno.
    if (rc != 0) {
        m_state->startError = "cannot start " + argv[0] + ": " + std::strerror(rc);
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        closeFd(inPipe[1]);
        return;
    }
    // Set before the reader exists, so no lock is needed here.
    m_state->pid = pid;
    m_state->outputClosed = false;
    m_state->reader = std::thread([state = m_state, o = outPipe[0], e = errPipe[0], i = inPipe[1], input = options.input] {
        state->pump(o, e, i, input);
    });
}

Process::~Process()
{
    // reap(false) comes first, so a program that has already ended is collected and not signalled.
    if (m_state->pid > 0 && !m_state->reap(false)) {
        ::kill(m_state->pid, SIGKILL);
        m_state->reap(true);
    }
    if (!m_state->reader.joinable())
        return;
    bool closed;
    {
        std::unique_lock lock(m_state->mutex);
        closed = m_state->changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return m_state->outputClosed; });
    }
    if (closed)
        m_state->reader.join();
    else
        m_state->reader.detach(); // a left-behind grandchild holds the pipes; the thread ends with them
}

bool Process::started() const { return m_state->pid > 0; }
pid_t Process::pid() const { return m_state->pid; }
// Also reaps: the first call after the exit collects the status for later use.
bool Process::running() { return started() && !m_state->reap(false); }

std::string Process::out() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->out;
}

std::string Process::err() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->err;
}

bool Process::waitForOutput(std::string_view text, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_state->mutex);
    // Searches everything collected so far, so text printed before the call counts. The program's
    // exit does not end the wait; without the text it lasts the whole time-out.
    return m_state->changed.wait_for(lock, timeout, [&] {
        return m_state->out.find(text) != std::string::npos || m_state->err.find(text) != std::string::npos;
    });
}

std::optional<CommandResult> Process::wait(std::chrono::milliseconds timeout, const std::function<void()>& idle)
{
    if (!started())
        return m_state->result();
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!m_state->reap(false)) {
        // Checked after reap(), so even a zero time-out notices a program that has already ended.
        // At nullopt the program is left running and can be waited for again.
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        if (idle)
            idle();
        // The idle step is often a tool run of its own: give it room.
        std::this_thread::sleep_for(std::chrono::milliseconds(idle ? 50 : 10));
    }
    return m_state->result();
}

CommandResult Process::stop(int sig, std::chrono::milliseconds grace)
{
    if (running())
        ::kill(m_state->pid, sig);
    // A program that never started returns here, so the SIGKILL below is never sent to pid -1,
    // which would address every process the user may signal.
    if (auto r = wait(grace))
        return *r;
    ::kill(m_state->pid, SIGKILL);
    m_state->reap(true);
    return m_state->result();
}

} // namespace dvtest
