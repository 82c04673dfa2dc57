#pragma once
// The look of a creature as the race records of the static data give it: a
// creature type with addons and four colour indexes, or an item shown instead.
// Only the fields the asset layer fills; the game objects own the rest.
#include <cstdint>

#include "assets/thingtypedata.h"

class Outfit
{
public:
    uint8_t getCategory() const { return m_category; }
    uint16_t getId() const { return m_id; }
    uint16_t getAuxId() const { return m_auxId; }
    uint8_t getAddons() const { return m_addons; }
    uint8_t getHead() const { return m_head; }
    uint8_t getBody() const { return m_body; }
    uint8_t getLegs() const { return m_legs; }
    uint8_t getFeet() const { return m_feet; }

    void setCategory(uint8_t category) { m_category = category; }
    void setId(uint16_t id) { m_id = id; }
    void setAuxId(uint16_t id) { m_auxId = id; }
    void setAddons(uint8_t addons) { m_addons = addons; }
    void setHead(uint8_t index) { m_head = index; }
    void setBody(uint8_t index) { m_body = index; }
    void setLegs(uint8_t index) { m_legs = index; }
    void setFeet(uint8_t index) { m_feet = index; }

private:
    uint8_t m_category = ThingInvalidCategory; // decided later from the aux id
    uint16_t m_id = 0;
    uint16_t m_auxId = 0;
    uint8_t m_addons = 0;
    uint8_t m_head = 0, m_body = 0, m_legs = 0, m_feet = 0;
};
