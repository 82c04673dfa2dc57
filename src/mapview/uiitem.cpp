/*
 * Draws one item with its texts and tells scripts of item changes through "onItemChange". m_itemId
 * is the id the widget wants, while m_item may be shared and carry another id or colour. Drawing
 * only notices such a difference and queues an event; syncItem then applies the widget's values on
 * the logic thread and repaints if something changed.
 */
#include "mapview/uiitem.h"

#include <fmt/format.h>

#include "base/core/dispatcher.h"
#include "graphics/bitmapfont.h"
#include "graphics/drawpoolmanager.h"
#include "lua/luacallfield.h"
#include "mapview/thingpicture.h"
#include "markup/qvml.h"
#include "world/gameconfig.h"
#include "world/things/item.h"

namespace {

const Color COUNT_COLOR(191, 191, 191, 255);

FlipDirection flipOf(uint8_t direction)
{
    switch (direction) {
        case 1:
            return FlipDirection::HORIZONTAL;
        case 2:
            return FlipDirection::VERTICAL;
        default:
            return FlipDirection::NONE;
    }
}

} // namespace

// The id is written into the item already held, so whoever shares that item sees the new id too.
// m_itemId keeps the asked id even where the item ends up with another.
void UIItem::setItemId(int id)
{
    m_itemId = id;
    m_displayCount = 0;
    if (id == 0)
        m_item.reset();
    else if (m_item)
        m_item->setId(uint32_t(id));
    else
        m_item = Item::create(uint32_t(id));
    // A newly made item knows nothing of the widget's shader, so it is given here; after id 0
    // there is no item to give it to.
    if (m_item)
        m_item->setShader(m_shaderName);
    callLuaField("onItemChange");
    repaint();
}

void UIItem::setItemCount(int count)
{
    if (m_item)
        m_item->setCount(count);
    callLuaField("onItemChange");
}

void UIItem::setItem(const ItemPtr& item)
{
    // Compares pointers, not ids. m_itemId is taken from the item once, below, and later draws
    // hold the item to that id.
    if (item == m_item)
        return;
    m_item = item;
    m_displayCount = 0;
    m_itemId = item ? int32_t(item->getId()) : 0;
    callLuaField("onItemChange");
    repaint();
}

void UIItem::setShowDuration(bool show)
{
    m_showDuration = show;
    repaint();
}

void UIItem::setShowCharges(bool show)
{
    m_showCharges = show;
    repaint();
}

void UIItem::setFlipDirection(uint8_t direction)
{
    m_flipDirection = direction;
    repaint();
}

int UIItem::getItemId() const { return m_item ? int(m_item->getId()) : 0; }
int UIItem::getItemCount() const { return m_item ? m_item->getCount() : 0; }
int UIItem::getItemSubType() const { return m_item ? m_item->getSubType() : 0; }
int UIItem::getItemCountOrSubType() const { return m_item ? m_item->getCountOrSubType() : 0; }

Thing* UIItem::shownThing() const { return m_item.get(); }

void UIItem::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    // Keys apply in the order the style lists them: an "item-count" ahead of the first "item-id"
    // finds no item, and the count is dropped.
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "item-id")
            setItemId(node->value<int>());
        else if (tag == "item-count")
            setItemCount(node->value<int>());
        else if (tag == "item-visible")
            setItemVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "always-show-count")
            setShowCount(node->value<bool>());
        else if (tag == "flip-direction")
            setFlipDirection(node->value<uint8_t>());
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

std::string UIItem::countText(int count)
{
    // Thousands are cut, not rounded: 1005 gives "1,005", 9999 gives "9,999" and 19999 gives
    // "19K". The three-digit padding keeps 1005 from reading "1,5".
    if (count < 1000)
        return std::to_string(count);
    if (count < 10000)
        return fmt::format("{},{:03d}", count / 1000, count % 1000);
    return fmt::format("{}K", count / 1000);
}

std::string UIItem::durationText(uint32_t seconds)
{
    // Hours drop the seconds: 3959 leaves 359 past the hour, 359 / 60 is 5, so the text is
    // "1h05m". Exactly 60 gives "1m00".
    if (seconds >= 3600)
        return fmt::format("{}h{:02}m", seconds / 3600, (seconds % 3600) / 60);
    if (seconds >= 60)
        return fmt::format("{}m{:02}", seconds / 60, seconds % 60);
    return fmt::format("{}s", seconds);
}

void UIItem::drawPicture(const Rect& rect)
{
    if (m_itemVisible && m_item) {
        drawItem();
        drawTexts(rect);
    }
}

void UIItem::drawItem()
{
    // The map may be drawing this same item on the logic thread: it is
    // drawn as it stands, and brought to the widget's id and colour there.
    if (int32_t(m_item->getId()) != m_itemId || m_item->getColor() != getColor())
        syncItemLater();
    drawThingPicture(*m_item, getPaddingRect(), flipOf(m_flipDirection));
    // The hash takes the widget's id rather than the item's, so it does not depend on whether the
    // sync has run yet.
    if (DrawPool* ui = g_drawPool.get(DrawPoolType::FOREGROUND_UI))
        ui->putFrameHash(uint64_t(uint32_t(m_itemId)));
}

void UIItem::drawTexts(const Rect& rect)
{
    BitmapFontPtr font = g_gameConfig.getItemCountFont();
    if (!font)
        font = textValues().font;
    // Without either font the duration and charges are left out as well, not just the count.
    if (!font)
        return;
    // A display count replaces the item's own and is written from 1 up. An item's own count is
    // written from 2 up: a single coin shows no number, while setDisplayCount(1) shows "1".
    const int count = m_displayCount > 0 ? m_displayCount : (m_item->isStackable() ? m_item->getCount() : 0);
    if (m_showCount && (m_displayCount > 0 ? count >= 1 : count > 1))
        font->drawText(countText(count), rect, COUNT_COLOR, Fw::AlignBottomRight);
    if (m_showDuration)
        if (const uint32_t seconds = m_item->getDurationTime(); seconds != 0)
            font->drawText(durationText(seconds), rect, Color::white, Fw::AlignBottomLeft);
    if (m_showCharges)
        if (const uint32_t charges = m_item->getCharges(); charges != 0)
            font->drawText(std::to_string(charges), rect.translated(2, 2), Color::white, Fw::AlignTopLeft);
}

void UIItem::syncItemLater()
{
    // exchange returns the former flag, so many draws before the event runs queue only one event.
    if (m_syncPending.exchange(true))
        return;
    // The captured shared pointer keeps the widget alive until the event has run.
    g_dispatcher.addEvent([self = sharedFromThis<UIItem>()] { self->syncItem(); });
}

void UIItem::syncItem()
{
    // Cleared before the item is read: a draw that finds a new difference during the sync can then
    // queue another event. The item may also have been released since the draw, hence the null
    // check.
    m_syncPending = false;
    if (!m_item)
        return;
    bool changed = false;
    if (int32_t(m_item->getId()) != m_itemId) {
        // An id without a type leaves 0: no repaint for what did not change.
        const uint32_t before = m_item->getId();
        m_item->setId(uint32_t(m_itemId));
        // An id without a type differs from m_itemId at every draw. Repainting regardless would
        // make draw and sync call for each other endlessly; here 0 stays 0 and it ends.
        changed = m_item->getId() != before;
    }
    if (m_item->getColor() != getColor()) {
        m_item->setColor(getColor());
        changed = true;
    }
    if (changed)
        repaint();
}
