// The first-frame reveal. The drawing thread touches only the atomics. It
// reads the session once per call and claims each flag for that session by
// compare-and-swap, so one caller alone posts each event, and a caller that
// read the session before a reset claims nothing of the new one. The posted
// task re-reads the session and the online flag on the logic thread, so a
// reset in between drops a stale event.
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "graphics/drawpoolmanager.h"
#include "world/map/map.h"

namespace {
constexpr uint32_t ForegroundTagBit = 0x80000000u;

bool isSet(const std::atomic<uint32_t>& flag, uint32_t session)
{
    return flag.load() == session;
}

// True for the one caller that sets the flag for this session. Sessions only
// grow, so a flag already at this session or a later one stays.
bool claim(std::atomic<uint32_t>& flag, uint32_t session)
{
    uint32_t seen = flag.load();
    while (seen < session)
        if (flag.compare_exchange_weak(seen, session))
            return true;
    return false;
}
} // namespace

void Game::resetGameReveal()
{
    // Every tag and flag holds the session it was set for, so the new session
    // alone leaves them all unset: nothing to clear.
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
    const uint32_t session = getGameRevealSession();
    if (type == DrawPoolType::MAP) {
        if (isOnline() && g_map.isDescriptionReady() && claim(m_mapFrameSeen, session))
            tryDispatchFirstMapFrameRendered(session);
        return;
    }
    if (type != DrawPoolType::FOREGROUND_UI)
        return;
    const uint32_t ready = m_interfaceReadyTag.load();
    if (ready != 0 && ready == tag && ready == session) {
        if (claim(m_coverCommitted, session))
            g_logger.info("[GameReveal] cover FOREGROUND committed session={}", session);
        tryDispatchFirstMapFrameRendered(session);
    }
    const uint32_t armed = m_foregroundArmedTag.load();
    if (armed != 0 && armed == tag && armed == (session | ForegroundTagBit) &&
        isSet(m_mapRevealDispatched, session) && claim(m_foregroundRevealDispatched, session)) {
        g_logger.info("[GameReveal] FOREGROUND ready session={}", session);
        g_dispatcher.addEvent([this, session] {
            if (getGameRevealSession() == session && isOnline())
                gameevents::onFirstForegroundFrameRendered(session);
        });
    }
}

void Game::tryDispatchFirstMapFrameRendered(uint32_t session)
{
    if (!isSet(m_mapFrameSeen, session) || !isSet(m_coverCommitted, session) ||
        !claim(m_mapRevealDispatched, session))
        return;
    g_logger.info("[GameReveal] MAP FBO ready session={}", session);
    g_dispatcher.addEvent([this, session] {
        if (getGameRevealSession() == session && isOnline())
            gameevents::onFirstMapFrameRendered(session);
    });
}
