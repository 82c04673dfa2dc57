// The selected thing (tinted through its mark) and the neighbours a large
// lying corpse covers.
#include <algorithm>

#include "world/map/map.h"
#include "world/things/thing.h"
#include "world/tiles/tile.h"

namespace {
// Serves as an index past the end: the range checks in getSelectedThing and markSelected then find
// nothing, provided that the stack holds no more than 255 things.
constexpr uint8_t NoSelection = 255;
const Color SelectedColor(1.0f, 1.0f, 0.0f, 1.0f);
} // namespace

void Tile::select(TileSelectType mode)
{
    m_selectMode = mode;
    if (mode == TileSelectAny && !m_things.empty()) {
        // The previous pick loses its tint before another takes it.
        markSelected(Color::white);
        selectThing(mode);
    }
    // selectThing has already tinted a new pick, because the mode was set first. This call serves
    // the other modes, which tint the thing picked earlier without choosing again.
    markSelected(SelectedColor);
}

void Tile::unselect()
{
    const TileSelectType before = m_selectMode;
    // Cleared before selectThing runs, since that method tints its pick whenever a mode is set.
    // After an any-selection the stack is thus picked again by the stricter filter, but left
    // untinted.
    m_selectMode = TileSelectNone;
    markSelected(Color::white);
    if (before == TileSelectAny)
        selectThing(TileSelectFiltered);
}

ThingPtr Tile::getSelectedThing() const
{
    return m_selectedThing < m_things.size() ? m_things[m_selectedThing] : nullptr;
}

void Tile::markSelected(const Color& color)
{
    if (m_selectedThing >= m_things.size())
        return;
    const ThingPtr& thing = m_things[m_selectedThing];
    // Unmarking an unmarked thing changes nothing; it runs on every removal,
    // and the mark is parsed from a colour text.
    if (color == Color::white && !thing->isMarked())
        return;
    thing->setMarked(color == Color::white ? "white" : "#ffff00");
}

// Each group is tried only if the ones before it gave nothing: creatures, common things from the
// front, bottom and top things from the back. The any mode drops the look and use filters and
// finally takes the last thing; a filtered pick may end with no selection.
void Tile::selectThing(TileSelectType mode)
{
    m_selectedThing = NoSelection;
    const bool any = mode == TileSelectAny;
    const auto pick = [this](size_t i) { m_selectedThing = uint8_t(i); };

    // A creature walking over from elsewhere is no index of this stack.
    if (const int creature = topCreatureIndex(); creature >= 0)
        pick(size_t(creature));

    if (m_selectedThing == NoSelection && hasFlag(TileHasCommonItem)) {
        for (size_t i = 0; i < m_things.size(); ++i) {
            const auto& t = m_things[i];
            if (t->isCommon() && t->canDraw() && (any || !t->isIgnoreLook() || t->isUsable() || t->hasLight())) {
                pick(i);
                break;
            }
        }
    }
    if (m_selectedThing == NoSelection && hasFlag(TileHasBottomItem)) {
        for (size_t i = m_things.size(); i-- > 0;) {
            const auto& t = m_things[i];
            if (t->isOnBottom() && t->canDraw() && (any || (!t->isIgnoreLook() && !t->isFluidContainer()))) {
                pick(i);
                break;
            }
        }
    }
    if (m_selectedThing == NoSelection && hasFlag(TileHasTopItem)) {
        for (size_t i = m_things.size(); i-- > 0;) {
            const auto& t = m_things[i];
            if (t->isOnTop() && t->canDraw() && (any || (!t->isIgnoreLook() && t->hasLensHelp()))) {
                pick(i);
                break;
            }
        }
    }
    if (m_selectedThing == NoSelection && any && !m_things.empty())
        pick(m_things.size() - 1);

    if (m_selectMode != TileSelectNone)
        markSelected(SelectedColor);
}

int Tile::topCreatureIndex() const
{
    if (!hasCreatures())
        return -1;
    int localPlayer = -1;
    for (size_t i = 0; i < m_things.size(); ++i) {
        const auto& thing = m_things[i];
        if (!thing->isCreature())
            continue;
        // Another creature wins at once, while the local player is only remembered: ground,
        // player, monster gives index 2, and without the monster 1.
        if (!thing->isLocalPlayer())
            return int(i);
        if (localPlayer < 0)
            localPlayer = int(i);
    }
    return localPlayer;
}

const std::vector<TilePtr>& Tile::getCoveredNeighbours() const
{
    static const std::vector<TilePtr> none;
    // Callers get a reference to the live list, which updateLargeThingNeighbours clears and
    // refills, so it must not be held across that call.
    return m_coveredNeighbours ? *m_coveredNeighbours : none;
}

void Tile::updateLargeThingNeighbours()
{
    m_drawsOwnCreatures = true;
    if (m_coveredNeighbours)
        m_coveredNeighbours->clear();
    if (!hasFlag(TileCorpseLying))
        return;

    int dx = 0;
    int dy = 0;
    for (const auto& thing : m_things) {
        if (!thing->isLyingCorpse())
            continue;
        dx = std::max(dx, thing->getWidth() - 1);
        dy = std::max(dy, thing->getHeight() - 1);
    }
    // Corpses reach left and up from their square. One of 2 by 2 gives dx and dy of 1 and covers
    // (-1, -1), (-1, 0) and (0, -1). Width and height are maximised separately, so corpses of 2 by
    // 1 and 1 by 2 together cover the same three.
    for (int i = -dx; i <= 0; ++i) {
        for (int j = -dy; j <= 0; ++j) {
            if (i == 0 && j == 0)
                continue;
            const TilePtr& neighbour = g_map.getTile(m_position.translated(i, j));
            if (!neighbour)
                continue;
            neighbour->m_drawsOwnCreatures = false;
            if (!m_coveredNeighbours)
                m_coveredNeighbours = std::make_unique<std::vector<TilePtr>>();
            m_coveredNeighbours->push_back(neighbour);
        }
    }
}
