// Reading "/data/setup" and the font names of config.ini.
#include <algorithm>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "markup/configmanager.h"
#include "markup/qvml.h"
#include "world/gameconfig.h"

namespace {

// The map has 16 floors, 0 to 15.
constexpr int HIGHEST_FLOOR = 15;
// The aware range is four bytes and its right and bottom sides are the
// viewport's plus one.
constexpr int MAX_VIEWPORT_SIDE = 254;

// A value the game layer cannot hold is refused as one that does not convert:
// 256 would wrap a byte to 0, a floor above the top one does not exist.
[[noreturn]] void refuse(const QVMLNode& node, int min, int max)
{
    // The exception leaves every nested readKeys and is caught in loadSetup, so one refused value
    // ends the reading of the whole file.
    throw QVMLException(node, fmt::format("'{}' cannot be '{}': it must be from {} to {}", node.tag(),
                                          node.rawValue(), min, max));
}

// Both bounds are allowed values. The check is made on the int, before the callers narrow it: 300
// for a byte is refused instead of turning into 44.
int readInt(const QVMLNode& node, int min, int max)
{
    const int value = node.value<int>();
    if (value < min || value > max)
        refuse(node, min, max);
    return value;
}

uint8_t readByte(const QVMLNode& node) { return uint8_t(readInt(node, 0, 255)); }
uint16_t readU16(const QVMLNode& node) { return uint16_t(readInt(node, 0, 65535)); }

// A diagonal step lasts a straight one times the factor, in 16 bits: a larger
// factor, a negative one or no number at all could never give a step.
double readStepFactor(const QVMLNode& node)
{
    const double value = node.value<double>();
    // Written as a negated range on purpose: NaN fails both comparisons and is refused, while
    // testing for below 0 or above 65535 would let it through.
    if (!(value >= 0 && value <= 65535))
        refuse(node, 0, 65535);
    return value;
}

Size readViewPort(const QVMLNode& node)
{
    const Size size = node.value<Size>();
    // The smaller side is held to the lower bound and the larger one to the upper, which covers
    // both sides. 8 by 6 passes and 0 by 6 does not; 255 by 6 fails too, as 255 plus one no longer
    // fits a byte.
    if (std::min(size.width(), size.height()) < 1 || std::max(size.width(), size.height()) > MAX_VIEWPORT_SIDE)
        refuse(node, 1, MAX_VIEWPORT_SIDE);
    return size;
}

using Reader = void (*)(GameConfig&, const QVMLNode&);
// One row of a table: a tag and the function that reads its node. The lambdas capture nothing, so
// they convert to plain function pointers and the tables can be constexpr; all they change is the
// GameConfig passed in.
struct Key
{
    std::string_view tag;
    Reader read;
};

// Unknown tags are skipped; a repeated key is read each time, so the last one stays.
void readKeys(GameConfig& c, const QVMLNode& node, std::span<const Key> keys)
{
    // The children are taken in document order, not table order. This matters where a reader's
    // limits depend on values read earlier, as with the map floors.
    for (const QVMLNodePtr& child : node.children())
        for (const Key& key : keys)
            if (child->tag() == key.tag) {
                key.read(c, *child);
                // Ends only the search through the table; the next child is still read.
                break;
            }
}

// Floors stay ordered whatever order the keys come in: the sea floor and the
// underground floor never lie above the top floor.
constexpr Key MAP_KEYS[] = {
    {"viewport", [](GameConfig& c, const QVMLNode& n) { c.setMapViewPort(readViewPort(n)); }},
    {"max-z",
     [](GameConfig& c, const QVMLNode& n) {
         // The lower limit is the higher of the two other floors at this moment. With the defaults
         // 7 and 2, a top floor of 5 is refused; if the setup lowers the sea floor to 4 first, 5
         // is accepted. The sea and underground floors are checked against the top floor in the
         // same way.
         c.setMapMaxZ(uint8_t(readInt(n, std::max(c.getMapSeaFloor(), c.getMapUndergroundFloor()), HIGHEST_FLOOR)));
     }},
    {"sea-floor", [](GameConfig& c, const QVMLNode& n) { c.setMapSeaFloor(uint8_t(readInt(n, 0, c.getMapMaxZ()))); }},
    {"underground-floor",
     [](GameConfig& c, const QVMLNode& n) { c.setMapUndergroundFloor(uint8_t(readInt(n, 0, c.getMapMaxZ()))); }},
    {"aware-underground-floor-range",
     [](GameConfig& c, const QVMLNode& n) { c.setMapAwareUndergroundFloorRange(readByte(n)); }},
    {"extended-view-ui", [](GameConfig& c, const QVMLNode& n) { c.setExtendedViewUI(n.value<bool>()); }},
};

// max-things must be at least 1, while the other two accept 0.
constexpr Key TILE_KEYS[] = {
    {"max-elevation", [](GameConfig& c, const QVMLNode& n) { c.setTileMaxElevation(readByte(n)); }},
    {"max-things", [](GameConfig& c, const QVMLNode& n) { c.setTileMaxThings(uint8_t(readInt(n, 1, 255))); }},
    {"transparent-floor-view-range",
     [](GameConfig& c, const QVMLNode& n) { c.setMapTransparentFloorViewRange(readByte(n)); }},
};

constexpr Key CREATURE_KEYS[] = {
    {"draw-information-by-widget-beta",
     [](GameConfig& c, const QVMLNode& n) { c.setDrawingInformationByWidget(n.value<bool>()); }},
    {"force-new-walking-formula",
     [](GameConfig& c, const QVMLNode& n) { c.setForcingNewWalkingFormula(n.value<bool>()); }},
    {"adjust-creature-information-based-crop-size",
     [](GameConfig& c, const QVMLNode& n) { c.setAdjustCreatureInformationBasedCropSize(n.value<bool>()); }},
    {"use-crop-size-for-ui-draw", [](GameConfig& c, const QVMLNode& n) { c.setUseCropSizeForUIDraw(n.value<bool>()); }},
    {"shield-blink-ticks", [](GameConfig& c, const QVMLNode& n) { c.setShieldBlinkTicks(readU16(n)); }},
    {"volatile-square-duration", [](GameConfig& c, const QVMLNode& n) { c.setVolatileSquareDuration(readU16(n)); }},
    {"diagonal-walk-speed",
     [](GameConfig& c, const QVMLNode& n) { c.setCreatureDiagonalWalkSpeed(readStepFactor(n)); }},
};

// The same tag as in the creature table, but it sets the player's factor; the enclosing block
// decides which one is meant.
constexpr Key PLAYER_KEYS[] = {
    {"diagonal-walk-speed", [](GameConfig& c, const QVMLNode& n) { c.setPlayerDiagonalWalkSpeed(readStepFactor(n)); }},
};

// These all share the 16-bit range: 0 is accepted, and 65536 is refused and not wrapped to 0.
constexpr Key RENDER_KEYS[] = {
    {"invisible-ticks-per-frame", [](GameConfig& c, const QVMLNode& n) { c.setInvisibleTicksPerFrame(readU16(n)); }},
    {"item-ticks-per-frame", [](GameConfig& c, const QVMLNode& n) { c.setItemTicksPerFrame(readU16(n)); }},
    {"effect-ticks-per-frame", [](GameConfig& c, const QVMLNode& n) { c.setEffectTicksPerFrame(readU16(n)); }},
    {"missile-ticks-per-frame", [](GameConfig& c, const QVMLNode& n) { c.setMissileTicksPerFrame(readU16(n)); }},
    {"animated-text-duration", [](GameConfig& c, const QVMLNode& n) { c.setAnimatedTextDuration(readU16(n)); }},
    {"static-duration-per-character",
     [](GameConfig& c, const QVMLNode& n) { c.setStaticDurationPerCharacter(readU16(n)); }},
    {"min-static-text-duration", [](GameConfig& c, const QVMLNode& n) { c.setMinStaticTextDuration(readU16(n)); }},
};

// Block tags call readKeys again with their own table, so a tag counts only inside its block:
// max-z directly under game is skipped as unknown. The tables named here must be declared above
// this one.
constexpr Key GAME_KEYS[] = {
    {"sprite-size", [](GameConfig& c, const QVMLNode& n) { c.setSpriteSize(uint8_t(readInt(n, 1, 255))); }},
    {"map", [](GameConfig& c, const QVMLNode& n) { readKeys(c, n, MAP_KEYS); }},
    {"tile", [](GameConfig& c, const QVMLNode& n) { readKeys(c, n, TILE_KEYS); }},
    {"creature", [](GameConfig& c, const QVMLNode& n) { readKeys(c, n, CREATURE_KEYS); }},
    {"player", [](GameConfig& c, const QVMLNode& n) { readKeys(c, n, PLAYER_KEYS); }},
    {"render", [](GameConfig& c, const QVMLNode& n) { readKeys(c, n, RENDER_KEYS); }},
    {"draw-typing", [](GameConfig& c, const QVMLNode& n) { c.setDrawTyping(n.value<bool>()); }},
    {"typing-icon", [](GameConfig& c, const QVMLNode& n) { c.setTypingIcon(n.value<std::string>()); }},
};

// Only the names are stored here. loadFonts turns them into fonts, so it has to run after
// loadSetup for them to take effect.
constexpr Key FONT_KEYS[] = {
    {"widget", [](GameConfig& c, const QVMLNode& n) { c.setFontName(GameFont::Widget, n.value<std::string>()); }},
    {"static-text",
     [](GameConfig& c, const QVMLNode& n) { c.setFontName(GameFont::StaticText, n.value<std::string>()); }},
    {"animated-text",
     [](GameConfig& c, const QVMLNode& n) { c.setFontName(GameFont::AnimatedText, n.value<std::string>()); }},
    {"creature-text",
     [](GameConfig& c, const QVMLNode& n) { c.setFontName(GameFont::CreatureText, n.value<std::string>()); }},
    {"item-count", [](GameConfig& c, const QVMLNode& n) { c.setFontName(GameFont::ItemCount, n.value<std::string>()); }},
};

// The document's top level; other blocks there are skipped with all they contain.
constexpr Key ROOT_KEYS[] = {
    {"game", [](GameConfig& c, const QVMLNode& n) { readKeys(c, n, GAME_KEYS); }},
    {"font", [](GameConfig& c, const QVMLNode& n) { readKeys(c, n, FONT_KEYS); }},
};

void applyStartupFonts(GameConfig& c)
{
    const PublicConfig::Font& fonts = g_configs.getPublicConfig().font;
    const std::pair<GameFont, const std::string*> names[] = {
        {GameFont::Widget, &fonts.widget},
        {GameFont::StaticText, &fonts.staticText},
        {GameFont::AnimatedText, &fonts.animatedText},
        {GameFont::CreatureText, &fonts.creatureText},
        {GameFont::ItemCount, &fonts.itemCount},
    };
    // An empty name means that config.ini sets none, so the name from the setup or the compiled-in
    // default stays.
    for (const auto& [font, name] : names)
        if (!name->empty())
            c.setFontName(font, *name);
}

} // namespace

void GameConfig::loadSetup()
{
    const std::string path = g_resources.guessFilePath("/data/setup", "qvml");
    try {
        const QVMLDocumentPtr doc = QVMLDocument::parse(path);
        // Values are written straight into this object as they are read. If max-z fails, the keys
        // before it are in force, while later ones, including a font block further down, keep what
        // they had.
        readKeys(*this, *doc, ROOT_KEYS);
    } catch (const std::exception& e) {
        g_logger.error("Failed to read config qvml '{}': {}'", path, e.what());
    }
    // Placed after the catch so that the names of config.ini apply even when the setup is missing
    // or broken, and last so that they win over the setup's.
    applyStartupFonts(*this);
}
