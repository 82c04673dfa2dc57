#pragma once
// A magic effect in the interface (spell lists, effect pickers), drawn
// through a frame buffer into the padding rectangle as its own timing
// animates it.
#include <memory>
#include <string>

#include "mapview/uithingwidget.h"
#include "world/declarations.h"

class UIEffect : public UIThingWidget
{
public:
    // The effect keys, then the base keys.
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

    // 0 releases the effect; else the shown one takes the id (one is made
    // when none is shown) and the shader. No event, no repaint.
    void setEffectId(int id);
    void clearEffect() { setEffectId(0); }
    // Only the pointer: no shader, no repaint.
    void setEffect(const EffectPtr& effect) { m_effect = effect; }
    const EffectPtr& getEffect() const { return m_effect; }
    int getEffectId() const;
    void setEffectVisible(bool visible) { m_effectVisible = visible; }
    bool isEffectVisible() const { return m_effectVisible; }

private:
    Thing* shownThing() const override;
    void drawPicture(const Rect& rect) override;

    EffectPtr m_effect;
    bool m_effectVisible = true;
};
using UIEffectPtr = std::shared_ptr<UIEffect>;
