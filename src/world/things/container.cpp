/*
 * Keeps one page of a container in line with the server and tells Lua about each change. Absolute
 * slots are turned into page indexes by subtracting m_firstIndex. m_items holds just the loaded
 * page while m_size counts the whole container, so a change beyond the page moves only the count.
 * Adding and removing call each other to push an item off a full page or pull one in, and correct
 * m_size afterwards.
 */
#include "world/things/container.h"

#include <algorithm>

#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "world/things/item.h"

Container::Container(uint8_t id, uint8_t capacity, std::string name, ItemPtr containerItem, bool hasParent,
                     bool unlocked, bool hasPages, uint16_t size, uint16_t firstIndex)
    : m_id(id), m_capacity(capacity), m_containerItem(std::move(containerItem)), m_name(std::move(name)),
      m_hasParent(hasParent), m_unlocked(unlocked), m_hasPages(hasPages), m_size(size), m_firstIndex(firstIndex)
{
}

ItemPtr Container::getItem(int slot) const
{
    return slot >= 0 && size_t(slot) < m_items.size() ? m_items[size_t(slot)] : nullptr;
}

void Container::onOpen(const ContainerPtr& previous) { callLuaField("onOpen", previous); }

void Container::onClose()
{
    m_closed = true;
    callLuaField("onClose");
}

// Appends without touching m_size or raising an event; the constructor was given the size.
void Container::onAddItems(const std::vector<ItemPtr>& items)
{
    m_items.insert(m_items.end(), items.begin(), items.end());
    updateItemsPositions();
}

void Container::onAddItem(const ItemPtr& item, int slot)
{
    int r = slot - m_firstIndex;
    if (m_hasPages && r >= m_capacity) {
        ++m_size;
        callLuaField("onSizeChange", m_size);
        return;
    }
    // A capacity of 0 has no last slot to give up.
    if (m_capacity > 0 && m_items.size() >= m_capacity) {
        // The item pushed off the page still exists in the container, so the increment undoes the
        // decrement made by onRemoveItem. With capacity 20 and size 20, an add goes 19, 20 and
        // finally 21. Lua hears onRemoveItem before onAddItem.
        onRemoveItem(m_firstIndex + m_capacity - 1, nullptr);
        ++m_size;
    }
    // The server's slot never indexes outside the list.
    const int clamped = std::clamp(r, 0, int(m_items.size()));
    if (clamped != r)
        g_logger.warning("Container::onAddItem: slot {} of container {} is outside its {} items; added at {}", slot,
                         int(m_id), m_items.size(), m_firstIndex + clamped);
    r = clamped;
    m_items.insert(m_items.begin() + r, item);
    ++m_size;
    // Each item behind the insertion has moved up one slot, and its position must be right before
    // Lua is called.
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onAddItem", r, item);
}

void Container::onUpdateItem(int slot, const ItemPtr& item)
{
    const int r = slot - m_firstIndex;
    if (r < 0 || size_t(r) >= m_items.size()) {
        g_logger.traceError("slot not found");
        return;
    }
    // The old item is kept for the event, which gets both.
    ItemPtr old = std::exchange(m_items[size_t(r)], item);
    item->setPosition(getSlotPosition(r));
    callLuaField("onUpdateItem", r, item, old);
}

void Container::onRemoveItem(int slot, const ItemPtr& lastItem)
{
    const int r = slot - m_firstIndex;
    if (m_hasPages && r >= 0 && size_t(r) >= m_items.size()) {
        --m_size;
        callLuaField("onSizeChange", m_size);
        return;
    }
    if (r < 0 || size_t(r) >= m_items.size()) {
        g_logger.traceError("slot not found");
        return;
    }
    // Holds the item alive past the erase for the event at the end.
    ItemPtr removed = m_items[size_t(r)];
    m_items.erase(m_items.begin() + r);
    if (lastItem) {
        // lastItem slides in from the next page and was already counted, so the increment in
        // onAddItem is taken back. The erase has to come first, or a full page would push out
        // another item.
        onAddItem(lastItem, m_firstIndex + m_capacity - 1);
        --m_size;
    }
    --m_size;
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onRemoveItem", r, removed);
}

ItemPtr Container::findItemById(uint32_t itemId, int subType, uint8_t tier) const
{
    for (const ItemPtr& item : m_items)
        if (item->getId() == itemId && (subType == -1 || item->getSubType() == subType) && item->getTier() == tier)
            return item;
    return nullptr;
}

void Container::updateItemsPositions()
{
    // Expects no null items in the list.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setPosition(getSlotPosition(int(i)));
}
