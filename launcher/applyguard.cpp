#include "launcher/applyguard.h"

#include "launcher/log.h"
#include "launcher/ui.h"

#include <atomic>
#include <csignal>
#include <string>

namespace {

// The catchable signals whose default action ends the process, less those the
// process raises on itself for a fault of its own (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGABRT): holding those would run on past the fault.
// SIGPIPE and SIGXFSZ never come: the launcher ignores them from its start, so
// a write to a closed pipe or past the file-size limit fails as a write (a
// failed log line ends nothing, a failed copy rolls the apply back).
// The real-time signals are added at run time.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");
std::atomic<int> g_noted{0};

// Only the one thread that runs the update opens and ends applies.
bool g_open = false;
bool g_held[NSIG] = {};

extern "C" void noteSignal(int signo)
{
    int none = 0;
    g_noted.compare_exchange_strong(none, signo);
}

void hold(int signo, const struct sigaction& action)
{
    struct sigaction previous{};
    if (sigaction(signo, nullptr, &previous) != 0)
        return;
    // Only where the signal would end the process: one the launcher was started
    // to ignore stays ignored, and a library's handler stays in place.
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL)
        g_held[signo] = sigaction(signo, &action, nullptr) == 0;
}

void restoreDefault(int signo)
{
    if (!g_held[signo])
        return;
    g_held[signo] = false;
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signo, &fallback, nullptr);
}

} // namespace

void beginApply()
{
    if (!g_open) {
        g_open = true;
        struct sigaction action{};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART; // the apply's own calls go on undisturbed
        for (const int signo : kEndingSignals)
            hold(signo, action);
        for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
            hold(signo, action);
    }
    applyInProgress.store(1);
}

void endApply()
{
    applyInProgress.store(0);
    if (!g_open)
        return;
    g_open = false;
    for (int signo = 1; signo < NSIG; ++signo)
        restoreDefault(signo);
    const int signo = g_noted.exchange(0);
    if (signo == 0)
        return;
    logLine("INFO", "encerrando pelo sinal " + std::to_string(signo) + " recebido durante a aplicacao");
    // With its default action back the signal ends the process as it would have,
    // so whoever waits for the launcher sees which one it was.
    ::raise(signo);
}
