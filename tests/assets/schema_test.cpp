// The generated asset schemas against their format tables: file names,
// packages, messages, fields, labels, types, order, reserved numbers, enums.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <set>
#include <string>

#include "assets/proto/appearances.pb.h"
#include "assets/proto/sounds.pb.h"
#include "assets/proto/staticdata.pb.h"
#include "schema_tables.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// The table's label column holds words, so the enum is turned into one before the comparison. The
// switch has no default: a value outside the three cases falls through to "?", which then shows up
// as a mismatch in the test.
std::string labelName(const FieldDescriptor* field)
{
    switch (field->label()) {
    case FieldDescriptor::LABEL_OPTIONAL: return "optional";
    case FieldDescriptor::LABEL_REPEATED: return "repeated";
    case FieldDescriptor::LABEL_REQUIRED: return "required";
    }
    return "?";
}

// A message or enum field is named by its short type name, without the package. message_type() and
// enum_type() are null for other kinds of field, so the two tests pick the case.
std::string typeName(const FieldDescriptor* field)
{
    if (field->message_type())
        return field->message_type()->name();
    if (field->enum_type())
        return field->enum_type()->name();
    // Reached for scalars, where it gives the keyword of the .proto language, such as "uint32".
    // For a message or enum field the same call would say just "message" or "enum" and lose which
    // one, hence the checks before it.
    return field->type_name();
}

// The parameter is a pointer to a table at namespace scope, so no table is copied and it outlives
// the test. The body of the test runs once for each pointer passed at the instantiation below.
class Schemas : public testing::TestWithParam<const schema_tables::Schema*>
{};

TEST_P(Schemas, DescriptorMatchesTheFormatTables)
{
    const schema_tables::Schema& want = *GetParam();
    // The pool matches the exact path that the file was registered under when it was generated. A
    // schema compiled with a directory in front of its name would not be found here. The pool owns
    // the descriptor, so nothing is freed.
    const FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(want.file);
    ASSERT_NE(file, nullptr) << want.file << " is not registered under its bare name";
    EXPECT_EQ(file->package(), want.package);
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
    EXPECT_EQ(file->dependency_count(), 0);
    // file->options() hands out a default object when the .proto sets no options, so it cannot
    // show their absence. The copied proto keeps presence, and has_options() can tell.
    google::protobuf::FileDescriptorProto proto;
    file->CopyTo(&proto);
    EXPECT_FALSE(proto.has_options()) << "no file options";

    // The count is asserted, not just expected, because the loop indexes both lists with m: a
    // missing table entry would be read past the end. The same index on both sides also makes
    // declaration order part of the check.
    ASSERT_EQ(file->message_type_count(), int(want.messages.size()));
    for (int m = 0; m < file->message_type_count(); ++m) {
        const Descriptor* message = file->message_type(m);
        const schema_tables::Message& wantMessage = want.messages[m];
        SCOPED_TRACE(wantMessage.name);
        EXPECT_EQ(message->name(), wantMessage.name);
        // Nested types do not appear in the file's own lists. Holding these counts at 0 ensures
        // that the top-level loops see all messages and enums.
        EXPECT_EQ(message->nested_type_count(), 0);
        EXPECT_EQ(message->enum_type_count(), 0);
        EXPECT_EQ(message->oneof_decl_count(), 0);
        EXPECT_EQ(message->extension_range_count(), 0);
        ASSERT_EQ(message->field_count(), int(wantMessage.fields.size()));
        for (int f = 0; f < message->field_count(); ++f) {
            // field(f) follows declaration order, not field numbers, so the table has to list
            // fields in the order of the .proto.
            const FieldDescriptor* field = message->field(f);
            const schema_tables::Field& wantField = wantMessage.fields[f];
            SCOPED_TRACE(wantField.name);
            EXPECT_EQ(field->number(), wantField.number);
            EXPECT_EQ(field->name(), wantField.name);
            EXPECT_EQ(labelName(field), wantField.label);
            EXPECT_EQ(typeName(field), wantField.type);
            // True only for an explicit default in the .proto. Without one an unset enum field
            // reads as the first declared value, which SchemaDefaults below relies on.
            EXPECT_FALSE(field->has_default_value());
            // has_packed() asks whether the option was written at all, is_packed() whether packing
            // is in effect. A field with packed=false would pass the second check and fail this
            // one.
            EXPECT_FALSE(field->options().has_packed());
            EXPECT_FALSE(field->is_packed());
        }
        ASSERT_EQ(message->reserved_range_count(), int(wantMessage.reserved.size()));
        for (int r = 0; r < message->reserved_range_count(); ++r) {
            // Each reserved number is a range of its own.
            EXPECT_EQ(message->reserved_range(r)->start, wantMessage.reserved[r]);
            // The end of a message's reserved range is exclusive: a lone 7 is start 7, end 8. "7
            // to 8" would be one range with end 9, and would fail here or at the count.
            EXPECT_EQ(message->reserved_range(r)->end, wantMessage.reserved[r] + 1);
        }
    }

    ASSERT_EQ(file->enum_type_count(), int(want.enums.size()));
    for (int e = 0; e < file->enum_type_count(); ++e) {
        const EnumDescriptor* enumType = file->enum_type(e);
        const schema_tables::Enum& wantEnum = want.enums[e];
        SCOPED_TRACE(wantEnum.name);
        EXPECT_EQ(enumType->name(), wantEnum.name);
        ASSERT_EQ(enumType->value_count(), int(wantEnum.values.size()));
        // v is a position in the declaration, not the enum number. Position matters in proto2, as
        // the value at 0 is the default.
        for (int v = 0; v < enumType->value_count(); ++v) {
            EXPECT_EQ(enumType->value(v)->name(), wantEnum.values[v].name);
            EXPECT_EQ(enumType->value(v)->number(), wantEnum.values[v].number);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Asset, Schemas,
                         testing::Values(&schema_tables::appearances, &schema_tables::staticdata,
                                         &schema_tables::sounds),
                         [](const auto& info) {
                             // The text before the first dot names the test instance, since a dot
                             // is not allowed in a test name: "sounds.proto" would give "sounds".
                             // With no dot, find() returns npos and the whole name is kept.
                             const std::string file = info.param->file;
                             return file.substr(0, file.find('.'));
                         });

// The catalogue of sound effect kinds, checked from the generated enum itself.
TEST(SoundEffectKinds, RunsOfTheCatalogue)
{
    const EnumDescriptor* kinds = pallirex::protobuf::sounds::ESoundEffectType_descriptor();
    // Asserted because value(334), the last position, is read below. That value has number 10001,
    // so numbers have gaps and cannot be used as positions.
    ASSERT_EQ(kinds->value_count(), 335);
    EXPECT_EQ(kinds->value(0)->number(), 0);
    EXPECT_EQ(kinds->value(0)->name(), "SOUND_EFFECT_TYPE_Silence");
    EXPECT_EQ(kinds->value(334)->number(), 10001);
    EXPECT_EQ(kinds->value(334)->name(), "SOUND_EFFECT_TYPE_GodspellKillAllMonsters");
    // Strictly increasing also means that no number has two names, so each lookup by number below
    // has one possible answer.
    for (int v = 1; v < kinds->value_count(); ++v)
        EXPECT_LT(kinds->value(v - 1)->number(), kinds->value(v)->number()) << "declared in increasing order";

    // The creature kinds: the same 45 stems, barking at 2500.. and dying at 2600..
    const char* const stems[] = {"Amphibic", "AquaticBeast", "AquaticCritter", "AquaticDeepling", "AquaticQuara",
                                 "Bird", "Construct", "Demon", "Dragon", "ElementalEarth", "ElementalEnergy",
                                 "ElementalFire", "ElementalWater", "ExtraDimensionalBeast",
                                 "ExtraDimensionalEnergy", "ExtraDimensionalHorror", "Fey", "Giant", "HumanFemale",
                                 "HumanMale", "HumanoidGoblin", "HumanoidOrc", "Lycanthrope", "MagicalEnergy",
                                 "MagicalHorror", "MammalBear", "MammalCritter", "MammalDog", "MammalElephant",
                                 "MammalFeral", "MammalHorse", "MammalMammoth", "Monster", "Phantom", "Plant",
                                 "ReptileLarge", "ReptileSmall", "Slime", "Undead", "VerminCritter", "VerminInsect",
                                 "VerminRotworm", "HumanSage", "HumanCrone", "Ape"};
    // Ties the list to the loop bound: a stem added or dropped stops the build instead of leaving
    // one unchecked or read past the end.
    static_assert(std::size(stems) == 45);
    // The position of a stem is its offset in both runs: "Amphibic" is 2500 and 2600, "Ape" at
    // position 44 is 2544 and 2644.
    for (int i = 0; i < 45; ++i) {
        const auto* bark = kinds->FindValueByNumber(2500 + i);
        const auto* death = kinds->FindValueByNumber(2600 + i);
        ASSERT_NE(bark, nullptr);
        ASSERT_NE(death, nullptr);
        EXPECT_EQ(bark->name(), std::string("SOUND_EFFECT_TYPE_") + stems[i] + "Bark");
        EXPECT_EQ(death->name(), std::string("SOUND_EFFECT_TYPE_") + stems[i] + "Death");
    }
    // 2500 + 45 and 2600 + 45 must be free, so a 46th kind cannot be added without this test
    // noticing.
    EXPECT_EQ(kinds->FindValueByNumber(2545), nullptr);
    EXPECT_EQ(kinds->FindValueByNumber(2645), nullptr);
}

// Defaults that are not 0: the first declared value of the enum.
TEST(SchemaDefaults, EnumsWhoseFirstValueIsNotZero)
{
    namespace ap = pallirex::protobuf::appearances;
    // A new message has nothing set, so the getter returns the first declared value. Code that
    // reads such a field cannot tell "unset" from that value without its has_ method.
    EXPECT_EQ(ap::SpriteAnimation().loop_type(), ap::ANIMATION_LOOP_TYPE_PINGPONG);
    EXPECT_EQ(ap::AppearanceFlagMarket().category(), ap::ITEM_CATEGORY_ARMORS);
    // Both directions read as SOUTH on an empty hook, so the value of east() means nothing until
    // has_east() is true.
    EXPECT_EQ(ap::AppearanceFlagHook().south(), ap::HOOK_TYPE_SOUTH);
    EXPECT_EQ(ap::AppearanceFlagHook().east(), ap::HOOK_TYPE_SOUTH);
    ap::Appearance appearance;
    EXPECT_FALSE(appearance.has_flags());
    // flags() on an unset field returns a shared default object and sets nothing, so a whole chain
    // of getters can be read without a null check.
    EXPECT_FALSE(appearance.flags().has_market());
    EXPECT_EQ(appearance.flags().market().category(), ap::ITEM_CATEGORY_ARMORS);
}

} // namespace
