// Asset files on the wire: bytes written by hand from the encoding rules, and
// the same messages through `protoc --encode` / `--decode`.
#include <gtest/gtest.h>

#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/unknown_field_set.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "assets/proto/appearances.pb.h"
#include "assets/proto/sounds.pb.h"
#include "assets/proto/staticdata.pb.h"
#include "support/support.h"
#include "support/paths.h"

namespace ap = pallirex::protobuf::appearances;
namespace sd = pallirex::protobuf::staticdata;
namespace snd = pallirex::protobuf::sounds;

namespace {

// Encoding by hand: varints, tags, length-delimited records.
std::string varint(uint64_t value)
{
    std::string out;
    // The body runs before the test, so 0 still gives one byte, 0x00, rather than an empty string.
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        // The lowest seven bits go out first, with 0x80 set while higher bits remain: 300 gives
        // 0x2C and a rest of 2, so the bytes are AC 02.
        out.push_back(char(value ? byte | 0x80 : byte));
    } while (value);
    return out;
}
// Field 5 with wire type 0 gives 40, a single byte; from field 16 on the shifted number needs a
// second one, so field 66 starts with 90 04.
std::string tag(int field, int wireType) { return varint(uint64_t(field) << 3 | unsigned(wireType)); }
// The cast extends the sign, so a negative value takes ten bytes: 64 bits in groups of seven.
std::string number(int field, int64_t value) { return tag(field, 0) + varint(uint64_t(value)); }
// The length counts the body alone, without its own tag and length, so nested messages are built
// from the inside out by nesting calls.
std::string bytes(int field, const std::string& body) { return tag(field, 2) + varint(body.size()) + body; }

// Parses the way the asset loaders do: a whole file through an input stream.
template<typename M>
bool parseStream(M& message, const std::string& data)
{
    std::istringstream in(data);
    // The adapter only points at the string stream, which is therefore declared first and outlives
    // it.
    google::protobuf::io::IstreamInputStream stream(&in);
    return message.ParseFromZeroCopyStream(&stream);
}

// The varint values of one unknown field number, in order.
std::vector<uint64_t> unknownVarints(const google::protobuf::UnknownFieldSet& set, int field)
{
    // Entries with the same number but another wire type are skipped, and a number that does not
    // occur gives an empty vector, so comparing the result also checks the count.
    std::vector<uint64_t> out;
    for (int i = 0; i < set.field_count(); ++i)
        if (set.field(i).number() == field && set.field(i).type() == google::protobuf::UnknownField::TYPE_VARINT)
            out.push_back(set.field(i).varint());
    return out;
}

TEST(AssetWire, LoopTypeMinusOneIsTenBytesAndPresent)
{
    const std::string wire = number(4, -1);
    ASSERT_EQ(wire.size(), 11u); // the tag and ten bytes
    ap::SpriteAnimation present;
    ASSERT_TRUE(parseStream(present, wire));
    EXPECT_TRUE(present.has_loop_type());
    EXPECT_EQ(present.loop_type(), ap::ANIMATION_LOOP_TYPE_PINGPONG);
    EXPECT_EQ(present.SerializeAsString(), wire);

    // Without the field the getter returns the default, which is -1 as well, so only
    // has_loop_type() tells an explicit ping-pong from a missing value.
    ap::SpriteAnimation absent;
    ASSERT_TRUE(parseStream(absent, ""));
    EXPECT_FALSE(absent.has_loop_type());
    EXPECT_EQ(absent.loop_type(), -1);
}

TEST(AssetWire, SpriteIdsPackedAndUnpackedMixInFileOrder)
{
    // Three records of field 5: a lone 7, a packed run whose body is the four bytes 08 AC 02 09,
    // and a lone 10. Both forms append to the same list.
    const std::string wire = number(5, 7) + bytes(5, varint(8) + varint(300) + varint(9)) + number(5, 10);
    ap::SpriteInfo info;
    ASSERT_TRUE(parseStream(info, wire));
    ASSERT_EQ(info.sprite_id_size(), 5);
    const uint32_t want[] = {7, 8, 300, 9, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(info.sprite_id(i), want[i]);
    // Written back one record per element, never packed.
    std::string unpacked;
    for (uint32_t id : want)
        unpacked += number(5, id);
    EXPECT_EQ(info.SerializeAsString(), unpacked);
}

TEST(AssetWire, ReservedFlagNumberIsKeptAsUnknown)
{
    // Field 66 comes before 13 here, so the bytes written back below differ from the input in
    // order, though nothing is lost.
    const std::string wire = number(2, 1) + number(66, 5) + number(13, 0);
    ap::AppearanceFlags flags;
    ASSERT_TRUE(parseStream(flags, wire));
    EXPECT_TRUE(flags.has_clip());
    EXPECT_TRUE(flags.clip());
    EXPECT_TRUE(flags.has_unpass()); // present with false
    EXPECT_FALSE(flags.unpass());
    EXPECT_FALSE(flags.has_top());
    EXPECT_EQ(unknownVarints(flags.GetReflection()->GetUnknownFields(flags), 66), std::vector<uint64_t>{5});
    // Known fields by number, then the kept unknown one.
    EXPECT_EQ(flags.SerializeAsString(), number(2, 1) + number(13, 0) + number(66, 5));
}

TEST(AssetWire, OutOfRangeEnumsStayAbsentAndAreKept)
{
    struct Case
    {
        const char* what;
        int64_t category;
    } const categories[] = {{"no category 0", 0}, {"past the last", 32}};
    // The enum defines neither 0 nor 32. Field 2 behind them shows that parsing carries on after
    // such a value.
    for (const Case& c : categories) {
        SCOPED_TRACE(c.what);
        ap::AppearanceFlagMarket market;
        ASSERT_TRUE(parseStream(market, number(1, c.category) + number(2, 3031)));
        EXPECT_FALSE(market.has_category());
        // The getter falls back to the default, which is a real category, so code that skips
        // has_category() would take an unknown value for armor.
        EXPECT_EQ(market.category(), ap::ITEM_CATEGORY_ARMORS);
        EXPECT_EQ(market.trade_as_object_id(), 3031u);
        EXPECT_EQ(unknownVarints(market.GetReflection()->GetUnknownFields(market), 1),
                  std::vector<uint64_t>{uint64_t(c.category)});
    }

    ap::AppearanceFlags flags;
    // In a repeated enum the unknown value drops out of the list and later ones move up: 1, 6, 10
    // leaves 1 at index 0 and 10 at index 1, with 6 kept aside.
    ASSERT_TRUE(parseStream(flags, number(62, 1) + number(62, 6) + number(62, 10)));
    ASSERT_EQ(flags.restrict_to_vocation_size(), 2);
    EXPECT_EQ(flags.restrict_to_vocation(0), ap::PLAYER_PROFESSION_KNIGHT);
    EXPECT_EQ(flags.restrict_to_vocation(1), ap::PLAYER_PROFESSION_PROMOTED);
    EXPECT_EQ(unknownVarints(flags.GetReflection()->GetUnknownFields(flags), 62), std::vector<uint64_t>{6});

    snd::MusicTemplate music;
    ASSERT_TRUE(parseStream(music, number(1, 2) + number(3, 4)));
    EXPECT_FALSE(music.has_music_type());
    EXPECT_EQ(music.music_type(), snd::MUSIC_TYPE_UNKNOWN);
    EXPECT_EQ(unknownVarints(music.GetReflection()->GetUnknownFields(music), 3), std::vector<uint64_t>{4});
    // Unknown fields are written after the known ones; here that is also the input order, so the
    // bytes come back unchanged.
    EXPECT_EQ(music.SerializeAsString(), number(1, 2) + number(3, 4));
}

TEST(AssetWire, NamesAreBytesNotCheckedText)
{
    // The explicit length takes in the literal's closing zero after 13 other bytes, so the name
    // also has to survive an embedded NUL.
    const std::string name("\xff\xfe not text \xc3", 14);
    ap::Appearance appearance;
    ASSERT_TRUE(parseStream(appearance, number(1, 100) + bytes(4, name)));
    EXPECT_EQ(appearance.name(), name);
    sd::Creature creature;
    ASSERT_TRUE(parseStream(creature, bytes(2, name)));
    EXPECT_EQ(creature.name(), name);
}

TEST(AssetWire, SingularSubMessageTwiceIsMerged)
{
    // The first outfit sets looktype and addons, the second addons and an item.
    const std::string first = number(1, 128) + number(3, 1);
    const std::string second = number(3, 3) + number(4, 2148);
    sd::Creature creature;
    // Field 3 occurs twice. Merging keeps looktype 128, which only the first record sets, lets the
    // later addons 3 replace 1, and adds item 2148; replacing the whole message would lose the
    // looktype.
    ASSERT_TRUE(parseStream(creature, number(1, 5) + bytes(3, first) + bytes(3, second) + number(4, 0)));
    EXPECT_EQ(creature.outfit().looktype(), 128);
    EXPECT_EQ(creature.outfit().lookaddons(), 3);
    EXPECT_EQ(creature.outfit().lookitem(), 2148);
    EXPECT_FALSE(creature.outfit().has_colors());
    EXPECT_TRUE(creature.has_category()); // present with 0
    EXPECT_EQ(creature.category(), 0u);
}

TEST(AssetWire, MalformedFilesFailAsAWhole)
{
    ap::Appearance appearance;
    // Nested three deep: four innermost bytes, six with the next tag and length, eight as the
    // record, and ten once wrapped in field 1.
    const std::string record = bytes(2, bytes(3, number(1, 1) + number(2, 2)));
    ap::Appearances whole;
    // The undamaged record has to parse first; otherwise the failures below could come from the
    // record itself.
    ASSERT_TRUE(parseStream(whole, bytes(1, record)));
    // The cut leaves three of the eight announced bytes, and the false length promises 200 where
    // eight follow. A varint may take ten bytes at most, and 0 is no legal field number.
    struct Case
    {
        const char* what;
        std::string data;
    } const cases[] = {
        {"cut inside a record", bytes(1, record).substr(0, 5)},
        {"a length past the end", tag(1, 2) + varint(200) + record},
        {"a varint of eleven bytes", tag(1, 0) + std::string(10, '\xff') + '\x01'},
        {"a varint cut at the end", tag(1, 0) + "\xff\xff"},
        {"field number 0", number(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ap::Appearances appearances;
        EXPECT_FALSE(parseStream(appearances, c.data));
    }
}

TEST(AssetWire, EmptyFilesAreEmptyCatalogues)
{
    sd::Staticdata data;
    // Parsing also fails when a required field is missing, so success on no bytes shows that the
    // top level has none.
    ASSERT_TRUE(parseStream(data, ""));
    // Sizes are never negative, so a sum of 0 means that each list is empty.
    EXPECT_EQ(data.monsters_size() + data.achievements_size() + data.houses_size() + data.bosses_size() +
                  data.quests_size(),
              0);
    snd::Sounds sounds;
    ASSERT_TRUE(parseStream(sounds, ""));
    EXPECT_EQ(sounds.sound_size(), 0);
}

TEST(AssetWire, FloatsSurviveBitForBit)
{
    // Comparing as floats would not do: negative zero equals zero and a NaN differs even from
    // itself, so the check is made on the bytes.
    const uint32_t negativeZero = 0x80000000u, quietNan = 0x7FC00001u;
    // Wire type 5 is four bytes, lowest first. The cast copies them in host order, which agrees on
    // a little-endian machine.
    std::string body = tag(1, 5) + std::string(reinterpret_cast<const char*>(&negativeZero), 4) + tag(2, 5) +
                       std::string(reinterpret_cast<const char*>(&quietNan), 4);
    snd::MinMaxFloat range;
    ASSERT_TRUE(parseStream(range, body));
    EXPECT_EQ(range.SerializeAsString(), body);
}

// ---- through protoc

struct ProtocCase
{
    // Becomes the end of the test's name, so it must be unique and free of spaces and punctuation.
    const char* name;
    // Also selects the message class in the test body, where anything but the first two names is
    // parsed as Sounds.
    const char* schema; // make-assets.py's name
    const char* text;   // canonical text format, as protoc --decode prints it
};

// Each text is both the encoder's input and the expected decoder output, so a new entry has to
// match the printed form to the last space. Fields set to false or 0 are listed because their
// presence must survive too.
const ProtocCase protocCases[] = {
    {"Appearances", "appearances",
     "object {\n"
     "  id: 100\n"
     "  frame_group {\n"
     "    fixed_frame_group: FIXED_FRAME_GROUP_OBJECT_INITIAL\n"
     "    sprite_info {\n"
     "      pattern_width: 1\n"
     "      pattern_height: 1\n"
     "      pattern_depth: 1\n"
     "      layers: 1\n"
     "      sprite_id: 3\n"
     "      sprite_id: 4\n"
     "      animation {\n"
     "        loop_type: ANIMATION_LOOP_TYPE_PINGPONG\n"
     "        sprite_phase {\n"
     "          duration_min: 100\n"
     "          duration_max: 200\n"
     "        }\n"
     "      }\n"
     "      bounding_square: 32\n"
     "    }\n"
     "  }\n"
     "  flags {\n"
     "    clip: false\n"
     "    market {\n"
     "      category: ITEM_CATEGORY_SOULCORES\n"
     "      restrict_to_profession: PLAYER_PROFESSION_PROMOTED\n"
     "    }\n"
     "    restrict_to_vocation: PLAYER_PROFESSION_DRUID\n"
     "    weapon_type: WEAPON_TYPE_THROW\n"
     "    hook_east: true\n"
     "  }\n"
     "  name: \"stone\"\n"
     "}\n"
     "outfit {\n"
     "  id: 1\n"
     "}\n"},
    {"Staticdata", "staticdata",
     "monsters {\n"
     "  raceId: 7\n"
     "  name: \"marsh toad\"\n"
     "  outfit {\n"
     "    looktype: -1\n"
     "    colors {\n"
     "      head: 1\n"
     "      feet: 4\n"
     "    }\n"
     "  }\n"
     "  category: 0\n"
     "}\n"
     "houses {\n"
     "  id: 2\n"
     "  position {\n"
     "    x: 1000\n"
     "    y: 1001\n"
     "    z: 7\n"
     "  }\n"
     "  SQMs: 40\n"
     "  isGuildHall: true\n"
     "  isShop: false\n"
     "}\n"},
    {"Sounds", "sounds",
     "sound {\n"
     "  id: 1\n"
     "  filename: \"a.ogg\"\n"
     "  is_stream: false\n"
     "}\n"
     "numeric_sound_effect {\n"
     "  id: 2\n"
     "  numeric_sound_type: NUMERIC_SOUND_TYPE_SPELL_GENERIC\n"
     "  random_pitch {\n"
     "    max_value: 1.5\n"
     "  }\n"
     "  random_sound_effect {\n"
     "    random_sound_id: 1\n"
     "    random_sound_id: 3\n"
     "  }\n"
     "}\n"
     "music_template {\n"
     "  id: 3\n"
     "  music_type: MUSIC_TYPE_MUSIC_TITLE\n"
     "}\n"},
};

// Needs no members: GetParam() comes from the base, and each ProtocCase gets its own instance.
class ThroughProtoc : public testing::TestWithParam<ProtocCase>
{};

std::string generator() { return dvtest::sourceDir() + "/tools/make-assets.py"; }

// Every file the generator writes decodes to its description; what we parse
// and write again is byte for byte what protoc wrote.
TEST_P(ThroughProtoc, GeneratorProtocAndOurCodeAgree)
{
    const ProtocCase& c = GetParam();
    dvtest::TempDir dir("assets");
    const std::string file = (dir / "out.dat").string();
    dvtest::RunOptions withText;
    withText.input = c.text;
    const auto encoded = dvtest::runProgram({"python3", generator(), "encode", c.schema, file, "-"}, withText);
    ASSERT_TRUE(encoded.ok()) << encoded.err;
    const std::string wire = dvtest::readFile(file);
    // An empty message also serializes to nothing, so empty output would let the byte comparison
    // below pass without testing anything.
    ASSERT_FALSE(wire.empty());

    const auto decoded = dvtest::runProgram({"python3", generator(), "decode", c.schema, file});
    ASSERT_TRUE(decoded.ok()) << decoded.err;
    EXPECT_EQ(decoded.out, c.text);

    std::string ours;
    // The std::string makes this a comparison of text; two const char* would compare addresses.
    // The last branch takes every other name, so a further schema needs a branch of its own.
    if (std::string(c.schema) == "appearances") {
        ap::Appearances m;
        ASSERT_TRUE(parseStream(m, wire));
        ours = m.SerializeAsString();
    } else if (std::string(c.schema) == "staticdata") {
        sd::Staticdata m;
        ASSERT_TRUE(parseStream(m, wire));
        ours = m.SerializeAsString();
    } else {
        snd::Sounds m;
        ASSERT_TRUE(parseStream(m, wire));
        ours = m.SerializeAsString();
    }
    // Stricter than equal content: field order, varint lengths and the unpacked form of repeated
    // numbers have to agree as well.
    EXPECT_EQ(ours, wire);

    // And protoc reads our bytes back to the same text.
    dvtest::writeFile(dir / "ours.dat", ours);
    // Runs even when the comparison above failed, and then shows whether the content differs or
    // just its encoding.
    const auto back = dvtest::runProgram({"python3", generator(), "decode", c.schema, (dir / "ours.dat").string()});
    ASSERT_TRUE(back.ok()) << back.err;
    EXPECT_EQ(back.out, c.text);
}

// The lambda replaces the default numbering, giving names such as
// Asset/ThroughProtoc.GeneratorProtocAndOurCodeAgree/Appearances.
INSTANTIATE_TEST_SUITE_P(Asset, ThroughProtoc, testing::ValuesIn(protocCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssetGenerator, RefusesAnUnknownSchemaAndBadText)
{
    dvtest::TempDir dir("assets");
    dvtest::RunOptions withText;
    withText.input = "object { id: 1 }\n";
    EXPECT_FALSE(dvtest::runProgram({"python3", generator(), "encode", "maps", (dir / "x").string()}, withText).ok());
    withText.input = "object { no_such_field: 1 }\n";
    const auto bad = dvtest::runProgram({"python3", generator(), "encode", "appearances", (dir / "y").string()}, withText);
    EXPECT_FALSE(bad.ok());
    // A refused text must not leave an output file behind that a later step could take for a
    // finished one.
    EXPECT_FALSE(std::filesystem::exists(dir / "y"));
}

} // namespace
