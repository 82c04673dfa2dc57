// g_map, g_minimap and g_satelliteMap in Lua over the world's own map: tiles
// found, made and listed per floor, the two results of a path search, the
// tables keyed by positions and by their texts, conversions that refuse,
// minimap pictures, and the satellite chunk index of a folder.
#include <filesystem>
#include <sstream>

#include "graphics/png.h"
#include "support/command.h"
#include "support/files.h"
#include "world/creatures/creature.h"
#include "worldbindings.h"
#include "support/paths.h"

using namespace worldbindings;

namespace {

class MapSingletons : public WorldBindingTest
{
protected:
    // A folder of the test under the resources' root.
    std::filesystem::path folder(const std::string& name)
    {
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path);
        return path;
    }
    dvtest::TempDir dir{"mapsingletons"};
};

} // namespace

TEST_F(MapSingletons, TilesFoundMadeAndListedPerFloor)
{
    const char* const cases[] = {
        "g_map.getTile({x = 100, y = 100, z = 7}) == nil",
        "g_map.createTile({x = 65535, y = 65535, z = 255}) == nil",
        "g_map.getCentralPosition() == nil",
        "next(g_map.getTiles(-1)) == nil",
    };
    for (const char* c : cases)
        expectTrue(c);
    run("made = g_map.createTile({x = 100, y = 100, z = 7}) g_map.createTile({x = 50, y = 60, z = 6}) "
        "g_map.createTile({x = 0, y = 0, z = 0})");
    expectTrue("g_map.getTile({x = 100, y = 100, z = 7}) == made and made:getPosition().x == 100");
    // With a colon the table itself is the position: no fields, (0, 0, 0).
    expectTrue("g_map:getTile() ~= nil and g_map:getTile():getPosition().z == 0 and g_map:getTile():getPosition().x == 0");
    expectCastError("g_map.getTile()");
    expectTrue("#g_map.getTiles(-1) == 3 and #g_map.getTiles(255) == 3");
    expectTrue("#g_map.getTiles(7) == 1 and g_map.getTiles(7)[1] == made and #g_map.getTiles(6) == 1");
    expectTrue("#g_map.getTiles(263) == 1"); // one byte: floor 7

    run("g_map.cleanTile({x = 50, y = 60, z = 6})");
    expectTrue("g_map.getTile({x = 50, y = 60, z = 6}) == nil and #g_map.getTiles(-1) == 2");
    // A centre drops what lies outside the area known around it.
    run("g_map.setCentralPosition({x = 100, y = 100, z = 7})");
    expectTrue("g_map.getCentralPosition().x == 100 and g_map.getCentralPosition().z == 7");
    expectTrue("#g_map.getTiles(-1) == 1 and g_map.getTiles(-1)[1] == made");
    run("g_map.setWidth(300) g_map.setHeight(200)");
    expectTrue("g_map.getSize().width == 300 and g_map.getSize().height == 200");
}

TEST_F(MapSingletons, ThingsSpectatorsAndTheirConversions)
{
    run("g_map.setCentralPosition({x = 100, y = 100, z = 7})");
    const TilePtr tile = tileWith(Position(100, 100, 7), {Ground});
    const auto monster = std::make_shared<Monster>();
    monster->setId(77);
    tile->addThing(monster, -1);
    g_map.addCreature(monster);
    setGlobal("t", tile);
    const ItemPtr plain = item(Plain);
    setGlobal("i", plain);
    expectTrue("g_map.removeThing(t) == false and t:getThingCount() == 2");
    run("g_map.addThing(nil, {x = 100, y = 100, z = 7}, -1) g_map.addThing(i, {x = 100, y = 100, z = 7}, -1)");
    expectTrue("t:getThingCount() == 3 and g_map.getThing({x = 100, y = 100, z = 7}, 2) == i");
    // A creature's colour goes to the item on top of its tile.
    setGlobal("m", monster);
    run("g_map.colorizeThing(m, 'red')");
    EXPECT_EQ(plain->getColor().rgba(), Color::red.rgba());
    run("g_map.removeThingColor(i) g_map.colorizeThing(nil, 'blue')");
    EXPECT_EQ(plain->getColor().rgba(), Color::white.rgba());
    expectTrue("g_map.removeThing(i) == true and t:getThingCount() == 2 and g_map.removeThing(i) == false");
    run("g_map.addThing(i, {x = 100, y = 100, z = 7}, -1)");
    expectTrue("g_map.removeThingByPos({x = 100, y = 100, z = 7}, 9) == false and t:getThingCount() == 3");
    expectTrue("g_map.removeThingByPos({x = 100, y = 100, z = 7}, t:getThingStackPos(i)) == true and t:getThingCount() == 2");
    expectTrue("g_map.getCreatureById(77) ~= nil and g_map.getCreatureById(77):isMonster()");
    expectTrue("#g_map.getSpectators({x = 101, y = 100, z = 7}) == 1 and #g_map.getSpectators({x = 101, y = 100, z = 7}, false) == 1");
    expectTrue("#g_map.getSpectatorsInRange({x = 103, y = 100, z = 7}, false, 2, 2) == 0");
    // Left reaches the monster three squares west; right alone does not.
    expectTrue("#g_map.getSpectatorsInRangeEx({x = 103, y = 100, z = 7}, false, 3, 0, 0, 0) == 1 "
               "and #g_map.getSpectatorsInRangeEx({x = 103, y = 100, z = 7}, false, 0, 3, 0, 0) == 0");
    expectCastError("g_map.getSpectators('x', false)");
    expectCastError("g_map.isLookPossible(5)");
    expectCastError("g_map.getSpectatorsInRange({x = 100, y = 100, z = 7}, false, {}, 1)");
    expectTrue("g_map.isLookPossible({x = 100, y = 100, z = 7}) and not g_map.isLookPossible({x = 1, y = 1, z = 7})");
    // A third position is dropped: the wall between the first two still counts.
    tileWith(Position(101, 100, 7), {Ground, Wall});
    tileWith(Position(102, 100, 7), {Ground});
    expectTrue("not g_map.isSightClear({x = 100, y = 100, z = 7}, {x = 102, y = 100, z = 7}, {x = 100, y = 100, z = 7}) "
               "and g_map.isSightClear({x = 100, y = 100, z = 7}, {x = 100, y = 101, z = 7}, {x = 102, y = 100, z = 7})");
    run("g_map.removeCreatureById(77)");
    expectTrue("g_map.getCreatureById(77) == nil");
}

TEST_F(MapSingletons, FindPathGivesTheDirectionsAndTheResult)
{
    // Five by three squares with a wall across the middle column but for
    // its bottom square.
    for (int y = 100; y <= 102; ++y)
        for (int x = 100; x <= 104; ++x)
            tileWith(Position(x, y, 7), x == 102 && y < 102 ? std::initializer_list<uint16_t>{Ground, Wall}
                                                            : std::initializer_list<uint16_t>{Ground});
    run("g_map.setCentralPosition({x = 102, y = 101, z = 7}) "
        "from = {x = 100, y = 100, z = 7} to = {x = 104, y = 100, z = 7}");
    expectTrue("select('#', g_map.findPath(from, to, 1000, 0)) == 2");
    expectTrue("select(2, g_map.findPath(from, to, 1000, 0)) == 0");
    // One value kept: the directions, which walk round the wall to the goal.
    run("path = g_map.findPath(from, to, 1000, 0)");
    expectTrue("type(path) == 'table' and #path > 4");
    expectTrue("(function() "
               "local step = {[0] = {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}} "
               "local x, y = from.x, from.y "
               "for _, d in ipairs(path) do x, y = x + step[d][1], y + step[d][2] "
               "if g_map.getTile({x = x, y = y, z = 7}) == nil or not g_map.getTile({x = x, y = y, z = 7}):isWalkable() then "
               "return false end end return x == to.x and y == to.y end)()");
    expectTrue("select(2, g_map.findPath(from, {x = 104, y = 100, z = 6}, 1000, 0)) == 2");
    expectTrue("select('#', g_map.findPath(from, from, 1000, 0)) == 2 and select(2, g_map.findPath(from, from, 1000, 0)) == 1");

    // Every path within three steps, by the text of each position.
    expectCastError("g_map.findEveryPath(from, 3, nil)");
    run("every = g_map.findEveryPath(from, 1, {})");
    expectTrue("every['101,100,7'] ~= nil and #every['101,100,7'] == 4 and every['101,100,7'][2] == 1 "
               "and every['101,100,7'][4] == '100,100,7' and every['103,100,7'] == nil");
    // The options reach the search: the wall is crossed only when told so.
    expectTrue("g_map.findEveryPath(from, 3, {})['102,100,7'] == nil and g_map.findEveryPath(from, 3, "
               "{ignoreNonWalkable = '1', ignoreNonPathable = '1'})['102,100,7'] ~= nil");
}

TEST_F(MapSingletons, ItemsByIdAreKeyedByPositionTables)
{
    tileWith(Position(100, 100, 7), {Ground, Plain});
    tileWith(Position(105, 103, 7), {Ground, Plain, Plain});
    tileWith(Position(110, 100, 7), {Ground, Other});
    run("found = g_map.findItemsById(102, 10)");
    expectTrue("found[{x = 100, y = 100, z = 7}] == nil"); // a fresh table is another key
    expectTrue("(function() local n, ok = 0, true for pos, it in pairs(found) do n = n + 1 "
               "ok = ok and it:getId() == 102 and g_map.getTile(pos):getThingStackPos(it) >= 0 end "
               "return ok and n == 2 end)()");
    expectTrue("(function() local n = 0 for _ in pairs(g_map.findItemsById(102, 1)) do n = n + 1 end return n == 1 end)()");
    expectTrue("next(g_map.findItemsById(104, 10)) == nil");
}

TEST_F(MapSingletons, MinimapPicturesAndTheirArguments)
{
    // A red picture of 2 x 1 pixels.
    const uint8_t pixels[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    std::ostringstream png;
    encodePNG(png, 2, 1, pixels);
    dvtest::writeFile(worldbindings::thingsFile().dir / "red.png", png.str());

    expectCastError("g_minimap.loadImage('/red.png')");
    expectTrue("g_minimap.loadImage('/red.png', {x = 100, y = 100, z = 7}) == true");
    expectTrue("g_minimap.loadImage('/red.png', {x = 200, y = 100, z = 7}, 1.0) == true");
    expectTrue("g_minimap.loadImage('/red.png', {x = 300, y = 100, z = 7}, 0.2) == true");
    expectTrue("g_map.getMinimapColor({x = 100, y = 100, z = 7}) == g_map.getMinimapColor({x = 200, y = 100, z = 7})");
    expectTrue("g_map.getMinimapColor({x = 101, y = 100, z = 7}) == g_map.getMinimapColor({x = 201, y = 100, z = 7})");
    expectTrue("g_map.getMinimapColor({x = 300, y = 100, z = 7}) ~= g_map.getMinimapColor({x = 200, y = 100, z = 7})");
    expectTrue("g_minimap.loadImage('/missing.png', {x = 0, y = 0, z = 7}) == false");

    const std::filesystem::path out = dir / "saved.png";
    expectTrue("select('#', g_minimap.saveImage('" + out.string() + "', nil)) == 0");
    expectCastError("g_minimap.saveImage('" + out.string() + "', true)");
    run("g_minimap.saveImage('" + out.string() + "', {x = 0, y = 0, width = 10, height = 10})");
    EXPECT_FALSE(std::filesystem::exists(out));
    // Cleaned: the square is a never-seen one again.
    const char* same = "g_map.getMinimapColor({x = 100, y = 100, z = 7}) == g_map.getMinimapColor({x = 900, y = 900, z = 7})";
    EXPECT_EQ(eval(same), "false");
    run("g_minimap.clean()");
    EXPECT_EQ(eval(same), "true");

    // A QVMM file of tests/world/qvmm.py: square (101, 100, 7) seen with
    // colour 180; written back by saveQvmm, the same script reads it.
    const std::string script = dvtest::sourceDir() + "/tests/world/qvmm.py";
    dvtest::RunOptions recipe;
    recipe.input = R"({"seen.qvmm": {"records": [{"x": 64, "y": 64, "z": 7, "tiles": [[2341, 1, 180, 100]]}]}})";
    const auto written = dvtest::runProgram({"/usr/bin/python3", script, "write", dir.string()}, recipe);
    ASSERT_TRUE(written.ok()) << written.err;
    ASSERT_TRUE(g_resources.setWriteDir(dir.string()));
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
    expectTrue("g_minimap.loadQvmm('/missing.qvmm') == false");
    expectTrue("g_minimap.loadQvmm('/seen.qvmm') == true and g_map.getMinimapColor({x = 101, y = 100, z = 7}) == 180");
    run("g_minimap.saveQvmm('/again.qvmm')");
    const auto read = dvtest::runProgram({"/usr/bin/python3", script, "read", (dir / "again.qvmm").string()});
    ASSERT_TRUE(read.ok()) << read.err;
    EXPECT_NE(read.out.find(R"("x": 64, "y": 64, "z": 7)"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("[[2341, 1, 180, 100]]"), std::string::npos) << read.out;
}

TEST_F(MapSingletons, SatelliteChunksOfAFolder)
{
    const std::filesystem::path chunks = folder("made");
    const auto made = dvtest::runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tests/world/chunks.py", chunks.string()});
    ASSERT_TRUE(made.ok()) << made.err;
    const std::filesystem::path sat = folder("sat");
    for (const char* name : {"satellite-16-1000-1000-0.bmp.lzma", "satellite-16-1000-1000-7.bmp.lzma",
                             "minimap-64-0-0-9.bmp.lzma"})
        std::filesystem::copy_file(chunks / "im24.chunk", sat / name);
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));

    expectTrue("g_satelliteMap.hasChunksForView(8) == false and g_satelliteMap.hasChunksForFloor(0) == false");
    // Without floors: from 0 to 0.
    expectTrue("g_satelliteMap.loadFloors('/sat') == 1");
    expectTrue("g_satelliteMap.hasChunksForFloor(0) and not g_satelliteMap.hasChunksForFloor(7)");
    expectTrue("g_satelliteMap.hasChunksForView()"); // floor 0
    expectTrue("g_satelliteMap.loadDirectory('/sat') == 3");
    expectTrue("g_satelliteMap.hasChunksForFloor(7) and g_satelliteMap.hasMinimapChunksForFloor(9)");
    expectTrue("g_satelliteMap.hasChunksForView(5) and not g_satelliteMap.hasChunksForView(8)");
    run("g_satelliteMap.clear()");
    expectTrue("not g_satelliteMap.hasChunksForFloor(0) and not g_satelliteMap.hasChunksForView(0)");
}
