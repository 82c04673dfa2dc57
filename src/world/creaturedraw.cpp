// The least of a creature's drawing: the figure, its bars and its name come
// with the creature drawing; until then only its light is added.
#include "assets/lightview.h"
#include "world/creature.h"

void Creature::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    // Nothing of the figure is recorded yet.
    if (!drawThings)
        drawLight(dest, lightView);
}

void Creature::drawLight(const Point& dest, LightView* lightView)
{
    if (!lightView)
        return;
    if (hasLight())
        lightView->addLightSource(dest, getLight());
    drawAttachedLightEffect(dest, lightView);
}

int Creature::getExactSize(int, int, int, int, int)
{
    // The figure's size comes with its drawing; the cache keeps what it found.
    if (m_exactSize == 0)
        m_exactSize = uint8_t(std::min(255, Thing::getExactSize(0, 0, 0, 0, 0)));
    return m_exactSize;
}
