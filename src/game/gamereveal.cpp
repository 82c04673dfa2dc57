// The first-frame reveal. The drawing thread touches only the atomics; each
// flag is claimed by compare-and-swap, so one caller alone posts its event,
// and the posted task re-reads the session and the online flag on the logic
// thread, so a reset in between drops a stale event.
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/gameevents.h"
#include "graphics/drawpoolmanager.h"
#include "world/map.h"

namespace {
constexpr uint32_t ForegroundTagBit = 0x80000000u;

// True for the one caller that turns the flag from false to true.
bool claim(std::atomic<bool>& flag)
{
    bool expected = false;
    return flag.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}
} // namespace

void Game::resetGameReveal()
{
    // Tags and flags first: a drawing thread between them and the new
    // session still holds the old session, which its posted task drops.
    m_interfaceReadyTag.store(0);
    m_foregroundArmedTag.store(0);
    m_mapFrameSeen.store(false);
    m_coverCommitted.store(false);
    m_mapRevealDispatched.store(false);
    m_foregroundRevealDispatched.store(false);
    const uint32_t session = m_revealSession.fetch_add(1) + 1;
    g_logger.info("[GameReveal] reset session={}", session);
}

void Game::noteInterfaceReady()
{
    const uint32_t session = getGameRevealSession();
    m_interfaceReadyTag.store(session);
    tagInterfacePool(session);
}

void Game::armForegroundReveal()
{
    const uint32_t tag = getGameRevealSession() | ForegroundTagBit;
    m_foregroundArmedTag.store(tag);
    tagInterfacePool(tag);
}

void Game::tagInterfacePool(uint32_t tag)
{
    if (DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND_UI)) {
        pool->setPendingFrameId(tag);
        pool->repaint();
    }
}

void Game::onPoolFramebufferFilled(DrawPoolType type, uint32_t tag)
{
    if (type == DrawPoolType::MAP) {
        if (isOnline() && g_map.isDescriptionReady() && claim(m_mapFrameSeen))
            tryDispatchFirstMapFrameRendered();
        return;
    }
    if (type != DrawPoolType::FOREGROUND_UI)
        return;
    // Read before the tags: a reset after this makes the posted task stale.
    const uint32_t session = getGameRevealSession();
    const uint32_t ready = m_interfaceReadyTag.load();
    if (ready != 0 && ready == tag) {
        if (claim(m_coverCommitted))
            g_logger.info("[GameReveal] cover FOREGROUND committed session={}", session);
        tryDispatchFirstMapFrameRendered();
    }
    const uint32_t armed = m_foregroundArmedTag.load();
    if (armed != 0 && armed == tag && m_mapRevealDispatched.load() && claim(m_foregroundRevealDispatched)) {
        g_logger.info("[GameReveal] FOREGROUND ready session={}", session);
        g_dispatcher.addEvent([this, session] {
            if (getGameRevealSession() == session && isOnline())
                gameevents::onFirstForegroundFrameRendered(session);
        });
    }
}

void Game::tryDispatchFirstMapFrameRendered()
{
    const uint32_t session = getGameRevealSession();
    if (!m_mapFrameSeen.load() || !m_coverCommitted.load() || !claim(m_mapRevealDispatched))
        return;
    g_logger.info("[GameReveal] MAP FBO ready session={}", session);
    g_dispatcher.addEvent([this, session] {
        if (getGameRevealSession() == session && isOnline())
            gameevents::onFirstMapFrameRendered(session);
    });
}
