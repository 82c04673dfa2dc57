/*
 * Turns outfit colour indexes into palette colours and keeps each index of an outfit in step with
 * its colour. The setters pass a changed index to getOutfitColor, which splits it into row and
 * column and either makes a grey or converts hue, saturation and value to RGB.
 */
#include "base/core/outfit.h"

namespace {
constexpr int PaletteColumns = 19;
constexpr int PaletteSize = 133;

// Saturation and value of each palette row.
constexpr double RowSaturation[] = {0.25, 0.25, 0.5, 0.667, 1.0, 1.0, 1.0};
constexpr double RowValue[] = {1.0, 0.75, 0.75, 0.75, 1.0, 0.75, 0.5};

// Truncates rather than rounds: 0.625 gives 159.375, stored as 159.
uint8_t toByte(double channel) { return uint8_t(int(channel * 255)); }

// The standard six-sector conversion, in the order of operations every
// reference implementation uses, so that channels on a byte boundary
// truncate alike.
Color fromHsv(double h, double s, double v)
{
    const int sector = int(h * 6.0);
    const double f = h * 6.0 - sector;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double r = v, g = t, b = p;
    // Hue 1.0, reached in column 18, gives sector 6; the modulo folds it back to sector 0, red.
    switch (sector % 6) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    }
    return Color(toByte(r), toByte(g), toByte(b), uint8_t(255));
}
} // namespace

Color getOutfitColor(int index)
{
    if (index < 0 || index >= PaletteSize)
        index = 0;
    // Index 20 is row 1, column 1: hue 1/18, saturation 0.25, value 0.75, which comes out as (191,
    // 159, 143).
    const int row = index / PaletteColumns, column = index % PaletteColumns;
    if (column == 0) {
        // Greys darken down the rows, from 255 in row 0 to 36 in row 6, so none is fully black.
        const uint8_t grey = toByte(1.0 - row / 7.0);
        return Color(grey, grey, grey, uint8_t(255));
    }
    return fromHsv(column / 18.0, RowSaturation[row], RowValue[row]);
}

bool Outfit::operator==(const Outfit& o) const
{
    return m_category == o.m_category && m_id == o.m_id && m_auxId == o.m_auxId && m_head == o.m_head &&
           m_body == o.m_body && m_legs == o.m_legs && m_feet == o.m_feet && m_addons == o.m_addons &&
           m_mount == o.m_mount && m_familiar == o.m_familiar && m_wings == o.m_wings && m_auras == o.m_auras &&
           m_effects == o.m_effects && m_shader == o.m_shader && m_mounted == o.m_mounted &&
           m_randomizeMount == o.m_randomizeMount;
}

// An unchanged index returns early and so leaves a colour given through setHeadColor in place; the
// other three setters work alike.
void Outfit::setHead(uint8_t index)
{
    if (index == m_head)
        return;
    m_head = index;
    m_headColor = getOutfitColor(index);
}

void Outfit::setBody(uint8_t index)
{
    if (index == m_body)
        return;
    m_body = index;
    m_bodyColor = getOutfitColor(index);
}

void Outfit::setLegs(uint8_t index)
{
    if (index == m_legs)
        return;
    m_legs = index;
    m_legsColor = getOutfitColor(index);
}

void Outfit::setFeet(uint8_t index)
{
    if (index == m_feet)
        return;
    m_feet = index;
    m_feetColor = getOutfitColor(index);
}

// Category, ids, addons and the mount flags keep their values.
void Outfit::resetClothes()
{
    setHead(0);
    setBody(0);
    setLegs(0);
    setFeet(0);
    m_mount = m_familiar = m_wings = m_auras = m_effects = 0;
    m_shader = "Outfit - Default";
}
