#pragma once
// A missile in the interface, drawn through a frame buffer into the padding
// rectangle. Its direction is the shown missile's own.
#include <memory>
#include <string>

#include "base/core/position.h"
#include "ui/uiwidget.h"
#include "world/declarations.h"

class UIMissile : public UIWidget
{
public:
    UIMissile();

    void drawSelf(DrawPoolType drawPane) override;
    void setShader(std::string_view name) override;
    bool hasShader() override;
    // The missile keys, then the base keys.
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

    // 0 releases the missile; else the shown one takes the id (one is made
    // when none is shown), the shader and direction south.
    void setMissileId(int id);
    void clearMissile() { setMissileId(0); }
    void setMissile(const MissilePtr& missile) { m_missile = missile; }
    const MissilePtr& getMissile() const { return m_missile; }
    int getMissileId() const;
    void setMissileVisible(bool visible) { m_missileVisible = visible; }
    bool isMissileVisible() const { return m_missileVisible; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    bool isVirtual() const { return m_virtual; }
    // Nothing without a missile.
    void setDirection(Plx::Direction direction);
    // None (8) without a missile.
    Plx::Direction getDirection() const;

private:
    std::string m_shaderName;
    MissilePtr m_missile;
    bool m_virtual = false;
    bool m_missileVisible = true;
};
using UIMissilePtr = std::shared_ptr<UIMissile>;
