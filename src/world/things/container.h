#pragma once
// One container window the server opened (a backpack, a depot box, a corpse):
// a page of item slots, kept in step with the server's add, update and
// remove messages. Every item carries its slot's address position; the
// changes raise the container's Lua events. Logic thread only.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/core/luaobject.h"
#include "base/core/position.h"
#include "world/declarations.h"

class Container : public LuaObject
{
public:
    Container(uint8_t id, uint8_t capacity, std::string name, ItemPtr containerItem, bool hasParent, bool unlocked,
              bool hasPages, uint16_t size, uint16_t firstIndex);

    // The item at that index of the page, none out of range.
    ItemPtr getItem(int slot) const;
    // (0xFFFF, 0x40 | id, slot).
    Position getSlotPosition(int slot) const { return Position(0xFFFF, m_id | 0x40, uint8_t(slot)); }
    std::deque<ItemPtr> getItems() const { return m_items; }
    int getItemsCount() const { return int(m_items.size()); }
    uint8_t getId() const { return m_id; }
    uint8_t getCapacity() const { return m_capacity; }
    const ItemPtr& getContainerItem() const { return m_containerItem; }
    const std::string& getName() const { return m_name; }
    bool hasParent() const { return m_hasParent; }
    bool isClosed() const { return m_closed; }
    bool isUnlocked() const { return m_unlocked; }
    bool hasPages() const { return m_hasPages; }
    uint16_t getSize() const { return m_size; }
    uint16_t getFirstIndex() const { return m_firstIndex; }

    // The server's messages, forwarded by the game. Slots are absolute
    // indexes; the events carry them relative to the first index.
    void onOpen(const ContainerPtr& previous);
    void onClose();
    void onAddItems(const std::vector<ItemPtr>& items);
    void onAddItem(const ItemPtr& item, int slot);
    void onUpdateItem(int slot, const ItemPtr& item);
    void onRemoveItem(int slot, const ItemPtr& lastItem);
    // The first item of that id, sub-type (any for -1) and tier.
    ItemPtr findItemById(uint32_t itemId, int subType, uint8_t tier = 0) const;

private:
    void updateItemsPositions();

    uint8_t m_id;
    uint8_t m_capacity;
    ItemPtr m_containerItem;
    std::string m_name;
    bool m_hasParent;
    bool m_closed = false;
    bool m_unlocked;
    bool m_hasPages;
    uint16_t m_size;
    uint16_t m_firstIndex;
    std::deque<ItemPtr> m_items;
};
