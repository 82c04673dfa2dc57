#pragma once
// A missile in the interface, drawn through a frame buffer into the padding
// rectangle. Its direction is the shown missile's own.
#include <memory>
#include <string>

#include "base/core/position.h"
#include "mapview/uithingwidget.h"
#include "world/declarations.h"

class UIMissile : public UIThingWidget
{
public:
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
    // Nothing without a missile.
    void setDirection(Plx::Direction direction);
    // None (8) without a missile.
    Plx::Direction getDirection() const;

private:
    Thing* shownThing() const override;
    void drawPicture(const Rect& rect) override;

    MissilePtr m_missile;
    bool m_missileVisible = true;
};
using UIMissilePtr = std::shared_ptr<UIMissile>;
