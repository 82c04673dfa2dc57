#pragma once
// A creature, or just an outfit, in the interface: the figure drawn through
// a frame buffer into the padding rectangle or a square at its corner. The
// widget shows a creature the map or the game holds, or makes one to wear
// its outfit. It draws on the interface pool's worker while the map may
// draw the same creature, so bringing the creature to the widget's outfit
// and mark colour is left to the logic thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/core/outfit.h"
#include "base/core/position.h"
#include "ui/uiwidget.h"
#include "world/declarations.h"

class UICreature : public UIWidget
{
public:
    void drawSelf(DrawPoolType drawPane) override;
    void setShader(std::string_view name) override;
    bool hasShader() override;
    // The creature keys, then the base keys.
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

    // The widget takes the creature's direction and outfit; none resets the
    // outfit to the default one.
    void setCreature(const CreaturePtr& creature);
    const CreaturePtr& getCreature() const { return m_creature; }
    // Makes a creature when none is shown, facing the widget's direction.
    void setOutfit(const Outfit& outfit);
    const Outfit& getOutfit() const { return m_outfit; }
    // 0 fills the padding rectangle; else the widget becomes a square of it.
    void setCreatureSize(uint8_t size);
    uint8_t getCreatureSize() const { return m_creatureSize; }
    void setDirection(Plx::Direction direction);
    // The shown creature's; none (8) without one.
    Plx::Direction getDirection() const;
    void setCenter(bool center) { m_center = center; }
    bool isCentered() const { return m_center; }

private:
    // The outfit the outfit keys start from: the shown creature's, after
    // dressing a new one in the default outfit when none is shown.
    Outfit currentOutfit();
    // Gives the shown creature the widget's outfit and mark colour on the logic thread.
    void syncCreatureLater();
    void syncCreature();

    std::string m_shaderName;
    CreaturePtr m_creature;
    uint8_t m_creatureSize = 0;
    Plx::Direction m_direction = Plx::South;
    Outfit m_outfit;
    bool m_center = true;
    std::atomic<bool> m_syncPending{false}; // set by a draw, cleared by the logic thread
    // The widget's outfit that the creature refused (an unknown type): not asked for again.
    std::optional<Outfit> m_refusedOutfit;
};
using UICreaturePtr = std::shared_ptr<UICreature>;
