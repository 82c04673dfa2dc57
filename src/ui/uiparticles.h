#pragma once
// Runs named particle effects of g_particles and draws them clipped to the
// padding rectangle, with their origin at the widget centre or at
// `referencePos` (fractions of the widget size). The manager advances the
// effects; the widget holds and draws them, and takes them out of the
// manager when it drops them, destruction included.
#include <memory>
#include <string>
#include <vector>

#include "ui/uiwidget.h"

class ParticleEffect;

class UIParticles : public UIWidget
{
public:
    UIParticles();
    ~UIParticles() override;

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

    // An unknown name adds nothing (the manager logs it).
    void addEffect(const std::string& name);
    void setEffect(const std::string& name);
    void clearEffects();
    const std::vector<std::shared_ptr<ParticleEffect>>& getEffects() const { return m_effects; }
    // Negative coordinates: the widget centre.
    void setReferencePos(const PointF& pos) { m_referencePos = pos; }
    const PointF& getReferencePos() const { return m_referencePos; }

private:
    PointF origin() const;

    std::vector<std::shared_ptr<ParticleEffect>> m_effects;
    PointF m_referencePos{-1.0f, -1.0f};
};
