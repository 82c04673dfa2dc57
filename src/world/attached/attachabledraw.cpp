// What an owner's draw asks of its attachments.
#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/particleeffect.h"
#include "world/attached/attachableobject.h"
#include "world/attached/attachedeffect.h"

void AttachableObject::drawAttachedEffect(const Point& dest, const Point& followOwner, LightView* lightView, bool onTop)
{
    if (!m_data)
        return;
    // Removal is posted rather than done here, because detachEffect erases from the list this loop
    // is walking. An ended effect may be posted again by a later pass; once it has left the list,
    // detachEffect just returns false.
    for (const auto& effect : m_data->attachedEffects) {
        effect->draw(effect->isFollowingOwner() ? followOwner : dest, onTop, lightView, true);
        // Its last loop ended: it draws nothing until the owner lets it go.
        if (effect->getLoop() == 0)
            g_dispatcher.addEvent([owner = self(), effect] { owner->detachEffect(effect); });
    }
}

void AttachableObject::drawAttachedParticlesEffect(const Point& dest)
{
    if (!m_data || m_data->attachedParticles.empty())
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    // Particles are rendered relative to the owner, so the origin is moved to `dest` for this
    // loop. The matching pop keeps the shift from reaching later draws.
    pool->pushTransformMatrix();
    pool->translate(float(dest.x), float(dest.y));
    for (const auto& particle : m_data->attachedParticles)
        particle->render();
    pool->popTransformMatrix();
}

void AttachableObject::drawAttachedLightEffect(const Point& dest, LightView* lightView)
{
    if (!m_data)
        return;
    for (const auto& effect : m_data->attachedEffects)
        effect->drawLight(dest, lightView);
}
