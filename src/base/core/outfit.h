#pragma once
// A creature's look: a creature type with addons, mount, familiar, wings,
// auras, effects, a shader and four colour indexes, or an item, effect or
// missile shown instead (the aux type). Each colour index keeps the palette
// colour it names.
#include <cstdint>
#include <string>

#include "base/stdext/color.h"

// The outfit palette: 19 columns of hues over 7 rows of saturation and value,
// greys in column 0. Indexes of 133 and above are index 0 (white).
Color getOutfitColor(int index);

class Outfit
{
public:
    // Category, type, aux type, colour indexes, addons, mount, familiar,
    // wings, auras, effects, shader and the two mount flags; not the
    // temporary flag, not the colours.
    bool operator==(const Outfit& other) const;
    bool operator!=(const Outfit& other) const { return !(*this == other); }

    // Store the index and take its palette colour; nothing when unchanged.
    void setHead(uint8_t index);
    void setBody(uint8_t index);
    void setLegs(uint8_t index);
    void setFeet(uint8_t index);
    // Indexes 0, no mount, familiar, wings, auras or effects, the default shader.
    void resetClothes();

    // 0 item, 1 creature, 2 effect, 3 missile, 4 not decided yet.
    uint8_t getCategory() const { return m_category; }
    void setCategory(uint8_t category) { m_category = category; }
    bool isItem() const { return m_category == 0; }
    bool isCreature() const { return m_category == 1; }
    bool isEffect() const { return m_category == 2; }
    bool isInvalid() const { return m_category == 4; }
    bool isTemporary() const { return m_temporary; }
    void setTemporary(bool temporary) { m_temporary = temporary; }
    bool isMounted() const { return m_mounted; }
    void setMounted(bool mounted) { m_mounted = mounted; }
    bool isRandomizeMount() const { return m_randomizeMount; }
    void setRandomizeMount(bool randomize) { m_randomizeMount = randomize; }

    uint16_t getId() const { return m_id; }
    void setId(uint16_t id) { m_id = id; }
    uint16_t getAuxId() const { return m_auxId; }
    void setAuxId(uint16_t id) { m_auxId = id; }
    uint16_t getMount() const { return m_mount; }
    void setMount(uint16_t mount) { m_mount = mount; }
    bool hasMount() const { return m_mount > 0; }
    uint16_t getFamiliar() const { return m_familiar; }
    void setFamiliar(uint16_t familiar) { m_familiar = familiar; }
    uint16_t getWings() const { return m_wings; }
    void setWings(uint16_t wings) { m_wings = wings; }
    uint16_t getAuras() const { return m_auras; }
    void setAuras(uint16_t auras) { m_auras = auras; }
    uint16_t getEffects() const { return m_effects; }
    void setEffects(uint16_t effects) { m_effects = effects; }
    const std::string& getShader() const { return m_shader; }
    void setShader(std::string shader) { m_shader = std::move(shader); }

    uint8_t getHead() const { return m_head; }
    uint8_t getBody() const { return m_body; }
    uint8_t getLegs() const { return m_legs; }
    uint8_t getFeet() const { return m_feet; }
    uint8_t getAddons() const { return m_addons; }
    void setAddons(uint8_t addons) { m_addons = addons; }

    const Color& getHeadColor() const { return m_headColor; }
    const Color& getBodyColor() const { return m_bodyColor; }
    const Color& getLegsColor() const { return m_legsColor; }
    const Color& getFeetColor() const { return m_feetColor; }
    void setHeadColor(const Color& color) { m_headColor = color; }
    void setBodyColor(const Color& color) { m_bodyColor = color; }
    void setLegsColor(const Color& color) { m_legsColor = color; }
    void setFeetColor(const Color& color) { m_feetColor = color; }

private:
    uint8_t m_category = 4;
    bool m_temporary = false; // the look of an attached effect
    bool m_mounted = false;
    bool m_randomizeMount = false;
    uint16_t m_id = 0;
    uint16_t m_auxId = 0;
    uint16_t m_mount = 0;
    uint16_t m_familiar = 0;
    uint16_t m_wings = 0;
    uint16_t m_auras = 0;
    uint16_t m_effects = 0;
    std::string m_shader;
    uint8_t m_head = 0, m_body = 0, m_legs = 0, m_feet = 0;
    uint8_t m_addons = 0;
    Color m_headColor, m_bodyColor, m_legsColor, m_feetColor;
};
