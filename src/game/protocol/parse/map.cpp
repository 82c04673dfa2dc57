// The map messages: full and floor descriptions, the four map moves, the tile
// updates, creature moves, floor changes and the aware range. Tiles carry no
// coordinates: both sides walk the area in the same order, column by column
// and floor by floor, with runs of empty tiles carried across floors.
#include <algorithm>

#include "assets/drawprobe.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"

namespace {
// With this feature the map moves and floor changes carry their start position; without it they
// start from the map's central position.
constexpr uint8_t FeatureMapMovePosition = 31;
constexpr uint8_t FeatureTileAddStackPos = 124;

// The fixed floor offsets of the floor changes: the floors that come into
// view are drawn shifted by these, whatever the configured floors are.
constexpr int UpSurfaceOffset = 8;
constexpr int UpUndergroundOffset = 3;
constexpr int DownUndergroundOffset = -3;

// A rectangle of tiles on one floor: x and y are its top left corner, width and height count
// tiles.
struct Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The aware area around a centre; the sums are 8-bit on the wire.
Area awareArea(const Position& centre)
{
    // The centre tile adds the 1: left 8 and right 9 give a width of 18. Because of the 8-bit cast
    // a sum of 256 becomes 0, which makes the tile loops run zero times.
    const AwareRange& range = g_map.getAwareRange();
    return {centre.x - range.left, centre.y - range.top, uint8_t(range.left + range.right + 1),
            uint8_t(range.top + range.bottom + 1)};
}

// The connection's player, or the game's before a connection set one.
LocalPlayerPtr playerOf(const LocalPlayerPtr& own)
{
    return own ? own : g_game.getLocalPlayer();
}

void postMapKnown()
{
    // Queued on the dispatcher, whereas onTeleport is raised directly by the handlers.
    g_dispatcher.addEvent([] { gameevents::raise("onMapKnown"); });
}

void postMapDescription()
{
    g_dispatcher.addEvent([] { gameevents::raise("onMapDescription"); });
}
} // namespace

// Reads one floor's tiles and returns the run of empty tiles still open at its end. The caller
// passes that value to the next floor, since a run may cross the border; dropping it would make
// the next floor read tile data where none was sent. The offset shifts x and y equally, to match
// how floors above and below the centre are drawn.
int ProtocolGame::setFloorDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height,
                                      int offset, int skip)
{
    for (int nx = 0; nx < width; ++nx) {
        for (int ny = 0; ny < height; ++ny) {
            const Position position(x + nx + offset, y + ny + offset, uint8_t(z));
            if (skip == 0) {
                // The result is the number of following tiles that have no data. After a 3, the
                // next three tiles are cleaned without reading and the fourth is read again.
                skip = setTileDescription(msg, position);
            } else {
                g_map.cleanTile(position);
                --skip;
            }
        }
    }
    return skip;
}

// Walks the floors in the order they are sent, which depends on whether the centre is above or
// below ground, and carries one skip count through them.
void ProtocolGame::setMapDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height)
{
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    int skip = 0;
    if (z <= seaFloor) {
        // Above ground the floors go from the sea floor to 0. With a sea floor of 7 and z at 5,
        // floor 7 gets offset -2, floor 5 gets 0 and floor 0 gets 5.
        for (int f = seaFloor; f >= 0; --f)
            skip = setFloorDescription(msg, x, y, f, width, height, z - f, skip);
        return;
    }
    // A centre beyond the top floor keeps no floor at all.
    const int last = std::min<int>(g_gameConfig.getMapMaxZ(), z + range);
    // Underground the order is reversed, from the highest visible floor downwards. With a range of
    // 2 and z at 10, floors 8 to 12 are read with offsets 2 to -2, unless the map's last floor
    // ends the loop sooner.
    for (int f = z - range; f <= last; ++f)
        skip = setFloorDescription(msg, x, y, f, width, height, z - f, skip);
}

void ProtocolGame::parseMapDescription(const InputMessagePtr& msg)
{
    setMapUpdateStage("FULLMAP");
    const Position centre = getPosition(msg);
    const LocalPlayerPtr player = playerOf(m_localPlayer);
    // Copied before the player may be moved below, because onTeleport reports it as the old
    // position.
    const Position old = player ? player->getPosition() : Position();
    // The first description places the player before its tiles are read; later ones leave the
    // position alone here.
    if (!m_mapKnown && player)
        player->setPosition(centre);
    const Area area = awareArea(centre);
    setMapDescription(msg, area.x, area.y, centre.z, area.width, area.height);
    g_map.setCentralPosition(centre);
    g_map.setDescriptionReady(true);
    // onMapKnown is posted once, on the first description, while onMapDescription follows for each
    // one.
    if (!m_mapKnown) {
        postMapKnown();
        m_mapKnown = true;
    }
    postMapDescription();
    gameevents::raise("onTeleport", player, centre, old);
}

// Describes a single floor around a centre. The floor equal to the centre's own has the effects of
// a full description: it moves the central position and raises the events. Other floors just fill
// in tiles.
void ProtocolGame::parseFloorDescription(const InputMessagePtr& msg)
{
    const Position centre = getPosition(msg);
    const uint8_t floor = msg->getU8();
    const LocalPlayerPtr player = playerOf(m_localPlayer);
    const Position old = player ? player->getPosition() : Position();
    const bool central = floor == centre.z;
    if (central && !m_mapKnown && player)
        player->setPosition(centre);
    const Area area = awareArea(centre);
    // No floor follows in this message, so the skip count starts at 0 and the returned rest is not
    // needed.
    setFloorDescription(msg, area.x, area.y, floor, area.width, area.height, centre.z - floor, 0);
    if (central) {
        g_map.setCentralPosition(centre);
        if (!m_mapKnown) {
            postMapKnown();
            m_mapKnown = true;
        }
        postMapDescription();
        gameevents::raise("onTeleport", player, centre, old);
    }
    g_map.setDescriptionReady(true);
}

// Reads the strip that comes into view after one step: a row one tile high for north and south, a
// column one tile wide for east and west. The strip covers the visible floors, as
// setMapDescription chooses them.
void ProtocolGame::parseMapMove(const InputMessagePtr& msg, int dx, int dy)
{
    setMapUpdateStage("MOVE");
    const Position from = g_game.getFeature(FeatureMapMovePosition) ? getPosition(msg) : g_map.getCentralPosition();
    const AwareRange& range = g_map.getAwareRange();
    const int width = uint8_t(range.left + range.right + 1);
    const int height = uint8_t(range.top + range.bottom + 1);
    // The strip lies just outside the old area. From y 100 with a top range of 6 the old area
    // began at 94, so a step north reads row 93.
    if (dy < 0)
        setMapDescription(msg, from.x - range.left, from.y - 1 - range.top, from.z, width, 1);
    else if (dx > 0)
        setMapDescription(msg, from.x + range.right + 1, from.y - range.top, from.z, 1, height);
    else if (dy > 0)
        setMapDescription(msg, from.x - range.left, from.y + 1 + range.bottom, from.z, width, 1);
    else
        setMapDescription(msg, from.x - 1 - range.left, from.y - range.top, from.z, 1, height);
    // The centre moves by one tile after the strip is read. When the message carries no position,
    // the next move builds on this value, so a missed update would shift later strips.
    g_map.setCentralPosition(Position(from.x + dx, from.y + dy, from.z));
}

void ProtocolGame::parseMapMoveNorth(const InputMessagePtr& msg) { parseMapMove(msg, 0, -1); }
void ProtocolGame::parseMapMoveEast(const InputMessagePtr& msg) { parseMapMove(msg, 1, 0); }
void ProtocolGame::parseMapMoveSouth(const InputMessagePtr& msg) { parseMapMove(msg, 0, 1); }
void ProtocolGame::parseMapMoveWest(const InputMessagePtr& msg) { parseMapMove(msg, -1, 0); }

void ProtocolGame::parseUpdateTile(const InputMessagePtr& msg)
{
    setMapUpdateStage("UPDATE");
    const Position position = getPosition(msg);
    // One tile is described, so the returned count of empty tiles has nothing to apply to.
    setTileDescription(msg, position);
}

void ProtocolGame::parseTileAddThing(const InputMessagePtr& msg)
{
    setMapUpdateStage("ADDTHING");
    const Position position = getPosition(msg);
    // Without the feature the message has no stack position and -1 is handed to the map instead.
    const int stackPos = g_game.getFeature(FeatureTileAddStackPos) ? msg->getU8() : -1;
    const ThingPtr thing = getThing(msg);
    g_map.addThing(thing, position, int16_t(stackPos));
}

void ProtocolGame::parseTileTransformThing(const InputMessagePtr& msg)
{
    setMapUpdateStage("TRANSFORM");
    const ThingPtr old = getMappedThing(msg);
    // The new thing is read before the old one is checked: its bytes are in the message even when
    // the old one is not found, and leaving them would misplace the next read.
    const ThingPtr thing = getThing(msg);
    if (!old) {
        g_logger.traceError("ProtocolGame::parseTileTransformThing: no thing");
        return;
    }
    // Saved before the removal so that the new thing goes to the same tile and stack position.
    const Position position = old->getPosition();
    const int stackPos = old->getStackPos();
    if (!g_map.removeThing(old)) {
        g_logger.traceError("ProtocolGame::parseTileTransformThing: unable to remove thing");
        return;
    }
    g_map.addThing(thing, position, int16_t(stackPos));
}

void ProtocolGame::parseTileRemoveThing(const InputMessagePtr& msg)
{
    setMapUpdateStage("REMOVE");
    const ThingPtr thing = getMappedThing(msg);
    if (!thing) {
        g_logger.traceError("ProtocolGame::parseTileRemoveThing: no thing");
        return;
    }
    if (!g_map.removeThing(thing))
        g_logger.traceError("ProtocolGame::parseTileRemoveThing: unable to remove thing");
}

void ProtocolGame::parseCreatureMove(const InputMessagePtr& msg)
{
    const ThingPtr thing = getMappedThing(msg);
    // Read before any check, so a creature that is not found still leaves the message fully
    // consumed.
    const Position destination = getPosition(msg);
    if (!thing || !thing->isCreature()) {
        g_logger.traceError("ProtocolGame::parseCreatureMove: no creature found to move");
        return;
    }
    if (!g_map.removeThing(thing)) {
        g_logger.traceError("ProtocolGame::parseCreatureMove: unable to remove creature");
        return;
    }
    const CreaturePtr creature = std::static_pointer_cast<Creature>(thing);
    // Must be set before addThing puts the creature on its new tile, so that this appearance is
    // the one the flag applies to.
    creature->setWalkOnNextAppear(true);
    g_map.addThing(creature, destination, -1);
}

void ProtocolGame::parseFloorChangeUp(const InputMessagePtr& msg)
{
    const Position base = g_game.getFeature(FeatureMapMovePosition) ? getPosition(msg) : g_map.getCentralPosition();
    const int z = int(base.z) - 1;
    // Leaving the floors would wrap the floor byte; nothing is read then.
    if (z < 0 || z > g_gameConfig.getMapMaxZ())
        throw stdext::exception("ProtocolGame::parseFloorChangeUp: floor {} out of range", z);
    // The area is taken around the old centre; the shift between floors comes from the offsets
    // passed below.
    const Area area = awareArea(base);
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    // Arriving at the sea floor brings in the floors above it. With a sea floor of 7 and a range
    // of 2, floor 8 already showed floors 6 and 7, so floors 5 to 0 are read, with offsets 3 to 8.
    // Higher up nothing is read, since floors 0 to 7 are known by then.
    if (z == seaFloor) {
        int skip = 0;
        for (int f = seaFloor - range; f >= 0; --f)
            skip = setFloorDescription(msg, area.x, area.y, f, area.width, area.height, UpSurfaceOffset - f, skip);
    } else if (z > seaFloor) {
        // Still underground, one new floor appears: moving from 10 to 9 with a range of 2 reads
        // floor 7.
        setFloorDescription(msg, area.x, area.y, z - range, area.width, area.height, UpUndergroundOffset, 0);
    }
    // Going up moves the centre one tile right and down to keep the view aligned; going down does
    // the reverse. The event's old position has the unshifted x and y but already the new floor.
    const Position centre(base.x + 1, base.y + 1, uint8_t(z));
    g_map.setCentralPosition(centre);
    gameevents::raise("onTeleport", playerOf(m_localPlayer), centre, Position(base.x, base.y, uint8_t(z)));
}

void ProtocolGame::parseFloorChangeDown(const InputMessagePtr& msg)
{
    const Position base = g_game.getFeature(FeatureMapMovePosition) ? getPosition(msg) : g_map.getCentralPosition();
    const int z = int(base.z) + 1;
    const int maxZ = g_gameConfig.getMapMaxZ();
    if (z > maxZ)
        throw stdext::exception("ProtocolGame::parseFloorChangeDown: floor {} out of range", z);
    const Area area = awareArea(base);
    const int underground = g_gameConfig.getMapUndergroundFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    // Entering the first underground floor reads it and the floors below within range. With that
    // floor at 8 and a range of 2, floors 8, 9 and 10 get offsets -1, -2 and -3.
    if (z == underground) {
        int skip = 0;
        for (int f = z, offset = -1; f <= z + range; ++f, --offset)
            skip = setFloorDescription(msg, area.x, area.y, f, area.width, area.height, offset, skip);
    } else if (z > underground && z < maxZ - 1) {
        // Deeper down just the lowest visible floor is new. With a last floor of 15 and a range of
        // 2, arriving at 13 reads floor 15, while arriving at 14 reads nothing because no floor 16
        // exists.
        setFloorDescription(msg, area.x, area.y, z + range, area.width, area.height, DownUndergroundOffset, 0);
    }
    const Position centre(base.x - 1, base.y - 1, uint8_t(z));
    g_map.setCentralPosition(centre);
    gameevents::raise("onTeleport", playerOf(m_localPlayer), centre, Position(base.x, base.y, uint8_t(z)));
}

void ProtocolGame::parseChangeMapAwareRange(const InputMessagePtr& msg)
{
    const uint8_t width = msg->getU8();
    const uint8_t height = msg->getU8();
    // A zero side would wrap its left or top half to 255.
    if (width == 0 || height == 0) {
        g_logger.traceError("ProtocolGame::parseChangeMapAwareRange: invalid size {}x{}", width, height);
        return;
    }
    AwareRange range;
    // An even side has no middle tile, so the extra one goes right or down: width 18 gives left 8
    // and right 9, width 17 gives 8 and 8. In both cases left + right + 1 is the width again.
    range.left = uint8_t(width % 2 == 0 ? width / 2 - 1 : width / 2);
    range.top = uint8_t(height % 2 == 0 ? height / 2 - 1 : height / 2);
    range.right = uint8_t(width / 2);
    range.bottom = uint8_t(height / 2);
    g_map.setAwareRange(range);
    gameevents::raise("onMapChangeAwareRange", int(width), int(height));
}
