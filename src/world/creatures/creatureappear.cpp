// A creature leaving and entering the map, and the covered event.
#include "base/core/dispatcher.h"
#include "lua/luacallfield.h"
#include "lua/luagamevalues.h"
#include "world/creatures/creature.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

void Creature::onDisappear()
{
    // Off the map a known creature may be forgotten again.
    g_map.seeCreature(*this);
    if (m_disappearEvent)
        m_disappearEvent->cancel();
    m_oldPosition = m_position;
    // A creature moved within one server message is placed again before the
    // next pass, which cancels this.
    m_disappearEvent = g_dispatcher.addEvent([self = self()] {
        self->m_removed = true;
        self->stopWalking();
        self->callLuaField("onDisappear");
        if (!self->isLocalPlayer())
            self->setPosition(Position());
        self->m_oldPosition = Position();
        self->m_disappearEvent = nullptr;
        // Off the map its name is not drawn: it keeps the text, not the glyphs.
        self->m_nameText.releaseBuffer();
        WorldHost& host = worldHost();
        if (host.getAttackingCreature() == self)
            host.attack(nullptr);
        else if (host.getFollowingCreature() == self)
            host.follow(nullptr);
    });
}

void Creature::onAppear()
{
    // On the map a known creature is never forgotten.
    g_map.seeCreature(*this);
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent = nullptr;
    }
    if (m_cameraFollowed && m_oldPosition != m_position)
        g_map.refreshViews();

    if (m_removed) {
        stopWalking();
        m_removed = false;
        callLuaField("onAppear");
        return;
    }
    if (m_oldPosition == m_position)
        return;
    if (m_oldPosition.isInRange(m_position, 1, 1) && m_walkOnNextAppear) {
        m_walkOnNextAppear = false;
        walk(m_oldPosition, m_position);
        callLuaField("onWalk", m_oldPosition, m_position);
        return;
    }
    stopWalking();
    callLuaField("onDisappear");
    callLuaField("onAppear");
}

void Creature::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    const bool previous = m_covered;
    m_covered = covered;
    g_dispatcher.addEvent([self = self(), covered, previous] { self->callLuaField("onCovered", covered, previous); });
}
