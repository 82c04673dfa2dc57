#pragma once
// A game item in the interface: its sprite scaled into the padding
// rectangle, optionally mirrored, with its count, duration and charges
// written over it. The widget makes its own item from an id, or shows one
// that a container or the map also holds; it draws on the interface pool's
// worker, so what drawing would change on a shared item (its id and colour)
// is handed to the logic thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "mapview/uithingwidget.h"
#include "world/declarations.h"

class UIItem : public UIThingWidget
{
public:
    // The item keys, then the base keys.
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

    // 0 releases the item; else the shown item takes the id (one is made
    // when none is shown). Resets the display count; "onItemChange".
    void setItemId(int id);
    // The item's count or sub-type and pattern; "onItemChange", no repaint.
    void setItemCount(int count);
    void setItemSubType(int subType) { setItemCount(subType); }
    // Nothing for the item already shown; the shader is not applied to it.
    void setItem(const ItemPtr& item);
    void clearItem() { setItemId(0); }

    void setItemVisible(bool visible) { m_itemVisible = visible; }
    bool isItemVisible() const { return m_itemVisible; }
    void setShowCount(bool show) { m_showCount = show; }
    void setShowDuration(bool show);
    void setShowCharges(bool show);
    // Shown instead of the item's count when above 0.
    void setDisplayCount(int count) { m_displayCount = count; }
    // 1 mirrors left to right, 2 top to bottom, anything else neither.
    void setFlipDirection(uint8_t direction);
    uint8_t getFlipDirection() const { return m_flipDirection; }

    const ItemPtr& getItem() const { return m_item; }
    int getItemId() const;
    int getItemCount() const;
    int getItemSubType() const;
    int getItemCountOrSubType() const;

    // The texts drawn over the item: 1234 as "1,234", 12345 as "12K";
    // seconds as "1h05m", "4m09" or "59s".
    static std::string countText(int count);
    static std::string durationText(uint32_t seconds);

private:
    Thing* shownThing() const override;
    // The item and the texts over it.
    void drawPicture(const Rect& rect) override;
    void drawItem();
    void drawTexts(const Rect& rect);
    // Gives the shown item the widget's id and colour on the logic thread.
    void syncItemLater();
    void syncItem();

    ItemPtr m_item;
    int32_t m_itemId = 0;
    bool m_itemVisible = true;
    bool m_showCount = true;
    bool m_showDuration = false;
    bool m_showCharges = false;
    int32_t m_displayCount = 0;
    uint8_t m_flipDirection = 0;
    std::atomic<bool> m_syncPending{false}; // set by a draw, cleared by the logic thread
};
using UIItemPtr = std::shared_ptr<UIItem>;
