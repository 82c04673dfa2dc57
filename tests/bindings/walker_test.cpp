// The manifest against the running engine: every listed name registered with
// its listed signature, nothing registered unlisted; and the walk itself
// catches a broken registration.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "bindingtest.h"
#include "assets/thingtype.h"
#include "bindings/bind.h"
#include "lua/luainterface.h"
#include "world/attached/attachedeffect.h"
#include "world/things/thing.h"
#include "world/tiles/tile.h"

namespace {

// The match is by substring over the whole list, so a test names only the problem it caused and
// other entries beside it do no harm. An empty list gives false.
bool mentions(const std::vector<std::string>& problems, std::string_view text)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// Puts one problem on each line for the failure message of an assertion.
std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace

TEST_F(BindingTest, ManifestMatchesTheRegistration)
{
    // A floor under the row count: a manifest of 200 rows or fewer ends the test here, before the
    // result of the walk is judged.
    ASSERT_GT(manifest().size(), 200u);
    const std::vector<std::string> problems = walkManifest(manifest(), m_globalsBefore);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(BindingTest, WalkCatchesABrokenRegistration)
{
    // g_clock.millis rebound with one argument in its own place of the sequence.
    std::vector<bindings::Bound>& bound = bindings::boundList();
    // The place in the list matters as well as the entry, because the walk compares the bindings
    // with the rows in sequence.
    const auto at = std::find_if(bound.begin(), bound.end(),
                                 [](const bindings::Bound& b) { return b.owner == "g_clock" && b.name == "millis"; });
    ASSERT_NE(at, bound.end());
    // An index is kept because tableLambda appends to this same vector. The append may reallocate
    // it and leave the iterator dangling, while the reference to the vector stays valid.
    const size_t index = static_cast<size_t>(at - bound.begin());
    bindings::tableLambda("g_clock", "millis", [](int64_t ms) { return ms; });
    // The new record overwrites the old one and its copy at the tail is dropped, so length and
    // order are as before. The only difference left for the walk to find is one bound argument
    // where the manifest lists none.
    bound[index] = bound.back();
    bound.pop_back();
    // g_clock.seconds never registered; g_clock.extra registered unlisted;
    // a stray global table.
    g_lua.runBuffer("g_clock.seconds = nil; g_clock.extra = function() end; g_stray = {}", "=break");

    const std::vector<std::string> problems = walkManifest(manifest(), m_globalsBefore);
    // All four faults come out of a single walk, so it must go on after the first one it finds.
    EXPECT_TRUE(mentions(problems, "g_clock millis: listed 0 arguments, bound 1")) << joined(problems);
    EXPECT_TRUE(mentions(problems, "g_clock seconds: not registered")) << joined(problems);
    EXPECT_TRUE(mentions(problems, "g_clock.extra registered but not listed")) << joined(problems);
    EXPECT_TRUE(mentions(problems, "global g_stray registered but not listed")) << joined(problems);
}

TEST_F(BindingTest, WalkCatchesAMissingOrMisplacedBinding)
{
    std::vector<bindings::Bound>& bound = bindings::boundList();
    // A result type other than the listed one.
    for (bindings::Bound& b : bound)
        if (b.owner == "g_stats" && b.name == "types")
            b.result = "string";
    // A binding dropped from the sequence shifts everything after it.
    const auto dropped = std::find_if(bound.begin(), bound.end(), [](const bindings::Bound& b) { return b.name == "isMobile"; });
    ASSERT_NE(dropped, bound.end());
    // Erasing closes the gap: the entry after isMobile, isBrowser, moves into its place, and the
    // walk then meets it at the row for isMobile.
    bound.erase(dropped);
    const std::vector<std::string> problems = walkManifest(manifest(), m_globalsBefore);
    EXPECT_TRUE(mentions(problems, "g_platform isMobile: registered in its place is g_platform isBrowser")) << joined(problems);

    // With an empty list there is no entry for any row. The message gives the row's owner and
    // name, here the owner "-" and the name torect.
    bindings::boundList().clear();
    EXPECT_TRUE(mentions(walkManifest(manifest(), m_globalsBefore), "- torect not bound"));
}

TEST_F(BindingTest, PendingRowsAreNotRegistered)
{
    // A row listed ahead of its native side may not be faked.
    std::vector<ManifestRow> rows = manifest();
    // Rows with the owner "-" and class rows are passed over because the fake below is written as
    // a field of the owner's table, and "-" is no Lua name.
    auto pending = std::find_if(rows.begin(), rows.end(),
                                [](const ManifestRow& row) { return row.pending() && row.owner != "-" && !row.isClass(); });
    if (pending == rows.end()) {
        // Every member row is built: list one ahead of its native side.
        rows.push_back({0, "Item", "member", "probeAhead", {}, "-", "-", "-", "pending"});
        // The iterator is taken anew because push_back may have moved the rows. They are a copy,
        // so the added row does not reach the shared manifest.
        pending = rows.end() - 1;
    }
    // For the owner Item and the name probeAhead the chunk reads "Item = Item or {}
    // Item.probeAhead = function() end". An existing owner table is kept, and only the one field
    // is faked.
    g_lua.runBuffer(fmt::format("{0} = {0} or {{}} {0}.{1} = function() end", pending->owner, pending->name), "=fake");
    const std::vector<std::string> problems = walkManifest(rows, m_globalsBefore);
    EXPECT_TRUE(mentions(problems, fmt::format("{} {}: pending but registered", pending->owner, pending->name)))
        << joined(problems);
}

TEST_F(BindingTest, WalkCatchesAClassOfTheWrongBaseOrOneListedAhead)
{
    std::vector<ManifestRow> rows = manifest();
    const auto tile = std::find_if(rows.begin(), rows.end(), [](const ManifestRow& r) { return r.isClass() && r.owner == "Tile"; });
    ASSERT_NE(tile, rows.end());
    // Pins the base before it is altered, so that the problem expected below can come only from
    // the change to the row.
    ASSERT_EQ(tile->base, "AttachableObject");
    // Only the listing is changed, not the engine. The message must therefore name
    // AttachableObject as the real base and Thing as the listed one.
    tile->base = "Thing";
    auto pending = std::find_if(rows.begin(), rows.end(), [](const ManifestRow& r) { return r.isClass() && r.pending(); });
    if (pending == rows.end()) {
        // Every class is built: list one ahead of its native side.
        rows.push_back({0, "ProbeAhead", "class", "-", {}, "-", "-", "LuaObject", "pending"});
        // The push_back above may also invalidate tile, so tile must not be used from here on.
        pending = rows.end() - 1;
    }
    // Makes the class exist in the engine while its row still says pending, which is the state the
    // walk has to report.
    g_lua.registerClass(pending->owner);
    const std::vector<std::string> problems = walkManifest(rows, m_globalsBefore);
    EXPECT_TRUE(mentions(problems, "class Tile has the base AttachableObject, listed Thing")) << joined(problems);
    EXPECT_TRUE(mentions(problems, fmt::format("class {} pending but registered", pending->owner))) << joined(problems);
}

TEST_F(BindingTest, WalkHoldsGameMembersToTheirArityResultAndNilDefault)
{
    // Members bound by this test alone, listed as the game's rows are.
    bindings::member<Thing, &Thing::getLight>("Thing", "probeLight");
    bindings::member<Tile, &Tile::getPosition>("Tile", "probePosition");
    bindings::member<AttachedEffect, &AttachedEffect::getOutfit>("AttachedEffect", "probeOutfit");
    // The probe rows are appended in the order in which the probes were bound above. The walk goes
    // by sequence, so a new probe needs its row at the matching place.
    const std::vector<ManifestRow> listed = [&] {
        std::vector<ManifestRow> rows = manifest();
        const auto add = [&](const char* owner, const char* name, const char* result, const char* nil) {
            rows.push_back({0, owner, "member", name, {}, result, nil, "-", "ok"});
        };
        add("Thing", "probeLight", "Light", "{color=215,intensity=0}");
        add("Tile", "probePosition", "Position", "nil");
        add("AttachedEffect", "probeOutfit", "Outfit", "{type=0,auxType=0,head=0,body=0,legs=0,feet=0}");
        return rows;
    }();
    // An object of an unrelated class, used as a wrong receiver: a member called on it must give
    // its nil default, just as it does on nil.
    g_lua.pushObject(std::make_shared<ThingType>());
    g_lua.setGlobal("aThingType");
    // Without this the walk would report the new global as registered but not listed, as it does
    // for g_stray above.
    m_globalsBefore.insert("aThingType");
    // Offers the same wrong receiver for every class, whatever name is passed in.
    const auto others = [](const std::string&) { return std::vector<std::string>{"aThingType"}; };
    const auto log = [] { return logged(); };
    // The unchanged rows must pass both walks first. Otherwise a problem found in the cases below
    // could have been there without the change.
    EXPECT_TRUE(walkManifest(listed, m_globalsBefore).empty()) << joined(walkManifest(listed, m_globalsBefore));
    // The member walk of the probes alone (the whole list is the members test's).
    const auto probes = [](const std::vector<ManifestRow>& rows) {
        std::vector<ManifestRow> some;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(some),
                     [](const ManifestRow& r) { return r.name.starts_with("probe"); });
        return some;
    };
    EXPECT_TRUE(walkMembers(probes(listed), others, log).empty()) << joined(walkMembers(probes(listed), others, log));

    // Each case spoils one cell of one probe row and names the problem that must follow. The two
    // outfit cases drop feet and add mount, so the default has to match in both directions: a
    // field too few and a field too many are both caught. The lambdas capture nothing, which lets
    // them convert to the plain function pointer.
    struct Change
    {
        const char* name;
        void (*apply)(ManifestRow&);
        const char* problem;
    } const changes[] = {
        {"probeLight", [](ManifestRow& r) { r.nil = "{color=215,intensity=1}"; }, "Thing.probeLight on nil: not the nil default"},
        {"probeLight", [](ManifestRow& r) { r.arguments = {"int"}; }, "Thing probeLight: listed 1 arguments, bound 0"},
        {"probePosition", [](ManifestRow& r) { r.result = "string"; }, "Tile probePosition: listed result string"},
        {"probePosition", [](ManifestRow& r) { r.nil = "{}"; }, "Tile.probePosition on aThingType: not the nil default"},
        {"probeOutfit", [](ManifestRow& r) { r.nil = "{type=0,auxType=0,head=0,body=0,legs=0}"; },
         "AttachedEffect.probeOutfit on nil: not the nil default"},
        {"probeOutfit", [](ManifestRow& r) { r.nil = "{type=0,auxType=0,head=0,body=0,legs=0,feet=0,mount=0}"; },
         "AttachedEffect.probeOutfit on nil: not the nil default"},
    };
    for (const Change& change : changes) {
        // A fresh copy for each case, so that changes do not pile up from one to the next.
        std::vector<ManifestRow> rows = listed;
        for (ManifestRow& row : rows)
            if (row.name == change.name)
                change.apply(row);
        std::vector<std::string> problems = walkManifest(rows, m_globalsBefore);
        const std::vector<std::string> members = walkMembers(probes(rows), others, log);
        // The problems of both walks are put together, so a case need not say which walk finds its
        // fault.
        problems.insert(problems.end(), members.begin(), members.end());
        EXPECT_TRUE(mentions(problems, change.problem)) << change.problem << "\n" << joined(problems);
    }
}

TEST_F(BindingTest, ManifestReaderRejectsMalformedRows)
{
    const std::string path = ::testing::TempDir() + "/bad-manifest.tsv";
    {
        // The inner scope closes the stream, so the text is on disk before the reader opens the
        // file.
        std::ofstream out(path);
        out << "# header comment\nowner\tkind\tname\targuments\tresult\tnil\tbase\tstatus\n";
        // The header names eight columns and this row ends after base, so its status is absent.
        // The reader must throw and not fill in a value.
        out << "g_x\tsingleton\tf\t-\tint\t-\t-\n"; // 7 columns
    }
    EXPECT_THROW(readManifest(path), std::runtime_error);
}
