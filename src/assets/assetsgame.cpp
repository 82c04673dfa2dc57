/*
 * Keeps the application's texture probe in one atomic pointer, so threads can ask while another
 * installs or clears it.
 */
#include "assets/assetsgame.h"

#include <atomic>

namespace assets {

namespace {
std::atomic<AsyncTextureProbe> g_asyncProbe{nullptr};
}

void setAsyncTextureProbe(AsyncTextureProbe probe)
{
    g_asyncProbe.store(probe, std::memory_order_release);
}

bool isLoadingAsyncTexture()
{
    const AsyncTextureProbe probe = g_asyncProbe.load(std::memory_order_acquire);
    return probe && probe();
}

} // namespace assets
