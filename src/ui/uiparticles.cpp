/*
 * Keeps the widget's list of particle effects in step with the particle manager and draws them in
 * the foreground pass. An effect is created through the manager and held here as well, so dropping
 * one means removing it in both places, which clearEffects does for style changes by setEffect and
 * for destruction alike.
 */
#include "ui/uiparticles.h"

#include "graphics/drawpoolmanager.h"
#include "graphics/particlemanager.h"
#include "markup/qvml.h"

UIParticles::UIParticles()
{
    // Endless effects of a destroyed widget would otherwise be advanced for ever.
    addOnDestroyCallback("particle-effects", [this] { clearEffects(); });
}

UIParticles::~UIParticles() = default;

void UIParticles::addEffect(const std::string& name)
{
    if (ParticleEffectPtr effect = g_particles.createEffect(name))
        m_effects.push_back(std::move(effect));
}

void UIParticles::setEffect(const std::string& name)
{
    clearEffects();
    addEffect(name);
}

void UIParticles::clearEffects()
{
    // The manager has to be told first: clearing the list alone would leave it advancing effects
    // that no widget draws.
    for (const ParticleEffectPtr& effect : m_effects)
        g_particles.removeEffect(effect);
    m_effects.clear();
}

void UIParticles::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "effect")
            addEffect(node->value());
        else if (node->tag() == "reference-pos")
            setReferencePos(node->value<PointF>());
    }
}

PointF UIParticles::origin() const
{
    const Rect& r = getRect();
    if (m_referencePos.x < 0 && m_referencePos.y < 0)
        return PointF(float((r.left() + r.right()) / 2), float((r.top() + r.bottom()) / 2));
    return PointF(r.left() + (r.right() - r.left() + 1) * m_referencePos.x,
                  r.top() + (r.bottom() - r.top() + 1) * m_referencePos.y);
}

void UIParticles::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    UIWidget::drawSelf(drawPane);

    DrawPool* pool = g_drawPool.getCurrentPool();
    // Clip and transform belong to the shared pool, so both are put back below for the widgets
    // drawn next.
    const Rect oldClip = pool->getCurrentState().clipRect;
    pool->setClipRect(getPaddingRect());
    pool->pushTransformMatrix();
    const PointF at = origin();
    pool->translate(at.x, at.y);
    for (const ParticleEffectPtr& effect : m_effects)
        effect->render();
    pool->popTransformMatrix();
    pool->setClipRect(oldClip);
}
