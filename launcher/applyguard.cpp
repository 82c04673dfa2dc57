#include "launcher/applyguard.h"

#include "launcher/log.h"
#include "launcher/ui.h"

#include <atomic>
#include <csignal>
#include <string>

namespace {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM};
constexpr int kHeldCount = sizeof kHeldSignals / sizeof kHeldSignals[0];

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");
std::atomic<int> g_noted{0};

// Only the one thread that runs the update opens and ends applies.
bool g_open = false;
struct sigaction g_previous[kHeldCount];

extern "C" void noteSignal(int signo)
{
    int none = 0;
    g_noted.compare_exchange_strong(none, signo);
}

} // namespace

void beginApply()
{
    if (!g_open) {
        g_open = true;
        struct sigaction hold{};
        hold.sa_handler = noteSignal;
        sigemptyset(&hold.sa_mask);
        hold.sa_flags = SA_RESTART; // the apply's own calls go on undisturbed
        for (int i = 0; i < kHeldCount; ++i) {
            sigaction(kHeldSignals[i], nullptr, &g_previous[i]);
            // A signal the launcher was started to ignore stays ignored.
            if (g_previous[i].sa_handler != SIG_IGN)
                sigaction(kHeldSignals[i], &hold, nullptr);
        }
    }
    applyInProgress.store(1);
}

void endApply()
{
    applyInProgress.store(0);
    if (!g_open)
        return;
    g_open = false;
    for (int i = 0; i < kHeldCount; ++i)
        sigaction(kHeldSignals[i], &g_previous[i], nullptr);
    const int signo = g_noted.exchange(0);
    if (signo == 0)
        return;
    logLine("INFO", "encerrando pelo sinal " + std::to_string(signo) + " recebido durante a aplicacao");
    // With its previous action back the signal ends the process as it would have,
    // so whoever waits for the launcher sees which one it was.
    ::raise(signo);
}
