// Style values shared among nodes: copies name one string, and a write
// through one copy never shows through another.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "html/css.h"
#include "html/flatmap.h"
#include "html/sharedstring.h"
#include "html/stylecascade.h"
#include "cascade_widgets.h"

namespace {

// A table of operations on a few handles, drawn at random, against plain
// strings: after each, every handle reads what its string holds. A count
// that misses a copy frees a string still named, which ASan reports.
TEST(SharedString, HandlesBehaveLikeStrings)
{
    constexpr size_t kSlots = 5;
    std::array<SharedString, kSlots> shared;
    std::array<std::string, kSlots> plain;
    std::mt19937 rng(54);
    size_t a = 0, b = 0;
    std::string text;
    using Op = std::function<void()>;
    const std::pair<const char*, Op> ops[] = {
        {"copy", [&] { shared[b] = shared[a], plain[b] = plain[a]; }},
        {"copy-construct", [&] { shared[b] = SharedString(shared[a]), plain[b] = plain[a]; }},
        {"move", [&] { shared[b] = std::move(shared[a]), plain[b] = std::exchange(plain[a], a == b ? plain[a] : ""); }},
        {"assign text", [&] { shared[b] = text, plain[b] = text; }},
        {"assign empty", [&] { shared[b] = {}, plain[b].clear(); }},
        {"self", [&] { shared[a] = shared[a]; }},
        {"swap", [&] { shared[a].swap(shared[b]), std::swap(plain[a], plain[b]); }},
    };
    for (int step = 0; step < 5000; ++step) {
        a = rng() % kSlots;
        b = rng() % kSlots;
        text = (rng() % 4 ? "v" : "") + std::to_string(rng() % 20) + (rng() % 3 ? "" : " past the short-string room");
        const size_t op = rng() % std::size(ops);
        ops[op].second();
        for (size_t i = 0; i < kSlots; ++i) {
            ASSERT_EQ(shared[i], plain[i]) << ops[op].first << " at step " << step << ", slot " << i;
            ASSERT_EQ(shared[i].empty(), plain[i].empty());
            ASSERT_EQ(shared[i].str().size(), plain[i].size());
        }
    }
}

TEST(SharedString, ReadsAsAString)
{
    const SharedString red("red"), none;
    const std::string& view = red;
    EXPECT_EQ(view, "red");
    EXPECT_EQ(none.str(), "");
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(SharedString("").empty()); // holds nothing
    EXPECT_EQ("a " + red + " b", "a red b");
    EXPECT_EQ(std::string("x") + red, "xred");
    EXPECT_EQ(red + "!", "red!");
    EXPECT_TRUE(red == SharedString(std::string("red"))); // equal text, another string
    EXPECT_FALSE(red.sharesWith(SharedString("red")));
    EXPECT_NE(red, none);
    const SharedString copy = red;
    EXPECT_TRUE(copy.sharesWith(red));
    EXPECT_EQ(&copy.str(), &red.str());
}

// Shared names as map keys: found by any kind of string, in bytewise order.
TEST(SharedString, KeysOrderAndFindLikeStrings)
{
    static const char* const names[] = {"", "a", "a-b", "ab", "B", "b", "\xC3\xA9", "\x7F", "\x80x", "color",
                                        "background-color", "z"};
    std::mt19937 rng(55);
    FlatMap<SharedString, int, 2> shared;
    std::map<std::string, int> plain;
    for (int step = 0; step < 3000; ++step) {
        const std::string name = names[rng() % std::size(names)];
        const int value = static_cast<int>(rng() % 100);
        switch (rng() % 4) {
        case 0:
            shared[SharedString(name)] = value, plain[name] = value;
            break;
        case 1:
            EXPECT_EQ(shared.erase(name), plain.erase(name));
            break;
        case 2:
            EXPECT_EQ(shared.contains(std::string_view(name)), plain.contains(name));
            EXPECT_EQ(shared.contains(name.c_str()), plain.contains(name));
            break;
        default:
            EXPECT_EQ(shared.try_emplace(name, value).second, plain.try_emplace(name, value).second);
        }
        ASSERT_TRUE(std::equal(shared.begin(), shared.end(), plain.begin(), plain.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
            << "step " << step;
    }
}

// Copies handed out in bulk: across several paid batches, with the source
// copied, moved and dropped while its copies live on. A count paid and never
// given back leaks the string (LeakSanitizer), one too few frees it early (ASan).
TEST(SharedString, CopiesInBulkKeepTheirCounts)
{
    std::mt19937 rng(56);
    for (int round = 0; round < 20; ++round) {
        const std::string text = "value " + std::to_string(round) + " past the short-string room";
        std::vector<SharedString> copies;
        {
            SharedStringCopies source{SharedString(text)};
            SharedStringCopies other = source; // starts with nothing paid
            const size_t count = rng() % 1500;
            for (size_t i = 0; i < count; ++i) {
                copies.push_back((i % 3 ? source : other).copy());
                if (rng() % 5 == 0) // some die at once
                    copies.pop_back();
                if (i == count / 2)
                    source = SharedStringCopies(std::move(other)), other = source;
            }
            EXPECT_TRUE(SharedStringCopies().copy().empty());
        }
        std::shuffle(copies.begin(), copies.end(), rng);
        while (!copies.empty()) {
            ASSERT_EQ(copies.back(), text);
            copies.pop_back();
        }
    }
}

// Copies on other threads: the count is atomic.
TEST(SharedString, CopiesOnManyThreads)
{
    const SharedString value("a value past the short-string room");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            std::vector<SharedString> held;
            for (int i = 0; i < 20000; ++i) {
                held.push_back(value);
                if (held.size() > 16)
                    held.clear();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(value, "a value past the short-string room");
}

class SharedStyles : public WithLua
{
};

// One rule's value and one ancestor's HTML id land on many nodes as one string
// each; writing an entry of one node, or of a copy of the tree, leaves the others.
TEST_F(SharedStyles, NodesShareValuesAndKeepTheirOwnWrites)
{
    BoundDocument doc("<div id=d><p id=p>t</p><p id=q></p></div>");
    applyStyleSheet(doc.root, css::parse("div { color: red } p { width: 10px }"));
    HtmlStyleEntry& p = doc.byId("p")->styleGroups().at("styles").at("width");
    const HtmlStyleEntry& q = doc.byId("q")->getStyleGroups().at("styles").at("width");
    const HtmlStyleEntry& pColor = doc.byId("p")->getStyleGroups().at("styles").at("color");
    const HtmlStyleEntry& qColor = doc.byId("q")->getStyleGroups().at("styles").at("color");
    EXPECT_TRUE(p.value.sharesWith(q.value));
    EXPECT_TRUE(pColor.value.sharesWith(qColor.value));
    EXPECT_TRUE(pColor.source.sharesWith(qColor.source));
    EXPECT_EQ(pColor.source, doc.htmlId("d"));
    EXPECT_TRUE(doc.byId("p")->getInheritedStyles().at("styles").at("color").sharesWith(pColor.value));
    const auto& pStyles = doc.byId("p")->getStyleGroups().at("styles");
    const auto& qStyles = doc.byId("q")->getStyleGroups().at("styles");
    EXPECT_TRUE(pStyles.find("width")->first.sharesWith(qStyles.find("width")->first)); // the names too

    const HtmlNodePtr copy = doc.byId("d")->clone();
    HtmlStyleEntry& copied = copy->getElementById("q")->styleGroups().at("styles").at("width");
    EXPECT_TRUE(copied.value.sharesWith(q.value));
    copied.value = "30px";
    p.value = "20px";
    p.source = "elsewhere";
    EXPECT_EQ(q.value, "10px");
    EXPECT_EQ(qColor.source, doc.htmlId("d"));
    EXPECT_EQ(doc.byId("p")->getStyleGroups().at("styles").at("width").value, "20px");
    EXPECT_EQ(copied.value, "30px");

    // A value outlives the maps that shared it.
    const HtmlStyleEntry kept = qColor;
    for (const HtmlNodePtr& node : doc.elements) {
        node->styleGroups().clear();
        node->inheritedStyles().clear();
    }
    EXPECT_EQ(kept.value, "red");
    EXPECT_EQ(kept.source, doc.htmlId("d"));
}

} // namespace
