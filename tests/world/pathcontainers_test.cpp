// The containers of the path searches: the position hash, the node tables
// over it, and the open list's order of equal estimates against Python's
// heapq, whose sift rules are the same standard ones.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <type_traits>

#include "python.h"
#include "world/pathfinding/pathsearch.h"
#include "world/pathfinding/pathopenlist.h"

namespace {

// Counts the comparisons the heap makes.
struct CountingGreater
{
    int* count;
    bool operator()(const std::pair<Node*, float>& a, const std::pair<Node*, float>& b) const
    {
        ++*count;
        return a.second > b.second;
    }
};

std::vector<int> order(const PathOpenList<>& list, const std::vector<Node>& nodes)
{
    std::vector<int> ids;
    for (const auto& [node, estimate] : list.entries())
        ids.push_back(int(node - nodes.data()));
    return ids;
}

} // namespace

TEST(PositionHash, RowsWrapInThirtyTwoBitsAndSignExtend)
{
    struct Row
    {
        Position p;
        int64_t hash;
    };
    const Row rows[] = {
        {{0, 0, 0}, 0},
        {{1, 0, 0}, 131072},
        {{0, 1, 0}, 16},
        {{0, 0, 7}, 7},
        {{1, 2, 3}, 131107},
        {{16384, 0, 0}, -2147483648LL},
        {{16383, 8191, 15}, 2147483647LL},
        {{-1, 0, 0}, -131072},
    };
    for (const Row& row : rows)
        EXPECT_EQ(int64_t(PositionHasher()(row.p)), row.hash) << row.p.toString();
}

TEST(PositionHash, TablesUseTheirHashes)
{
    static_assert(std::is_same_v<PathNodeMap::hasher, MixedPositionHasher>);
    static_assert(std::is_same_v<EveryPathNodeMap::hasher, PositionHasher>);
    // An open-addressing table takes its control byte from the low 7 bits and
    // its group from the rest. Over one floor's 64 x 64 squares the plain hash
    // gives a control byte of 8 values; the mixed one must use all 128, and
    // spread the groups.
    std::set<size_t> plainLow, mixedLow, mixedGroups;
    for (int x = 1000; x < 1064; ++x)
        for (int y = 2000; y < 2064; ++y) {
            const Position p(x, y, 7);
            plainLow.insert(PositionHasher()(p) & 0x7F);
            mixedLow.insert(MixedPositionHasher()(p) & 0x7F);
            mixedGroups.insert((MixedPositionHasher()(p) >> 7) & 0xFFF);
        }
    EXPECT_EQ(plainLow.size(), 8u);
    EXPECT_EQ(mixedLow.size(), 128u);
    EXPECT_GT(mixedGroups.size(), 2400u); // 4096 balls in 4096 bins fill about 2589

    PathNodeMap table;
    std::vector<Node> nodes(4096);
    for (int i = 0; i < 4096; ++i) {
        nodes[i].pos = Position(i % 64, i / 64, uint8_t(i % 16));
        table.emplace(nodes[i].pos, i % 3 ? &nodes[i] : nullptr);
    }
    for (int i = 0; i < 4096; ++i) {
        const auto it = table.find(nodes[i].pos);
        ASSERT_NE(it, table.end());
        EXPECT_EQ(it->second, i % 3 ? &nodes[i] : nullptr);
    }
    EXPECT_FALSE(table.contains(Position(0, 0, 1)));
}

TEST(PathOpenList, EqualEstimatesFollowTheSiftRules)
{
    std::vector<Node> nodes(8);
    Node* n = nodes.data();
    PathOpenList<> list;
    // A pair equal to its parent stays below it.
    list.push(n + 0, 1);
    list.push(n + 1, 1);
    list.push(n + 2, 1);
    EXPECT_EQ(order(list, nodes), (std::vector<int>{0, 1, 2}));
    // A smaller one climbs over both of its greater ancestors.
    list.push(n + 3, 0);
    EXPECT_EQ(order(list, nodes), (std::vector<int>{3, 0, 2, 1}));
    // Popping: with equal children the right one moves into the hole.
    PathOpenList<> ties;
    ties.push(n + 0, 0);
    ties.push(n + 1, 5);
    ties.push(n + 2, 5);
    ties.push(n + 3, 9);
    const auto top = ties.pop();
    EXPECT_EQ(top.first, n + 0);
    EXPECT_EQ(order(ties, nodes), (std::vector<int>{2, 1, 3}));
    // With the left child smaller the left one moves up.
    PathOpenList<> left;
    left.push(n + 0, 0);
    left.push(n + 1, 4);
    left.push(n + 2, 5);
    left.push(n + 3, 9);
    left.pop();
    EXPECT_EQ(order(left, nodes), (std::vector<int>{1, 3, 2}));
}

TEST(PathOpenList, EmptyCases)
{
    int comparisons = 0;
    PathOpenList<CountingGreater> list(CountingGreater{&comparisons});
    Node node;
    EXPECT_TRUE(list.empty());
    list.push(&node, 3.5f);
    EXPECT_EQ(comparisons, 0);
    EXPECT_EQ(list.size(), 1u);
    const auto only = list.pop();
    EXPECT_EQ(only.first, &node);
    EXPECT_EQ(only.second, 3.5f);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(comparisons, 0);
}

TEST(PathOpenList, MatchesHeapqOverRandomTies)
{
    // heapq compares the estimates alone; ids only name the pairs.
    const auto lines = pythonLines(R"py(
import heapq, random
class E:
    def __init__(s, id, est): s.id, s.est = id, est
    def __lt__(s, o): return s.est < o.est
rng = random.Random(89)
for run in range(40):
    heap, next_id = [], 0
    for step in range(rng.randrange(1, 120)):
        if heap and rng.random() < 0.4:
            top = heapq.heappop(heap)
            line = "pop %d" % top.id
        else:
            est = rng.choice([0.0, 1.0, 1.5, 2.0]) if run % 2 else rng.randrange(1000) / 8.0
            heapq.heappush(heap, E(next_id, est))
            line = "push %d %r" % (next_id, est)
            next_id += 1
        print(line + " |" + "".join(" %d" % e.id for e in heap))
    print("end")
)py");
    ASSERT_GT(lines.size(), 100u);
    std::vector<Node> nodes(200);
    PathOpenList<> list;
    for (const std::string& line : lines) {
        if (line == "end") {
            list = PathOpenList<>();
            continue;
        }
        std::istringstream in(line);
        std::string op, bar;
        int id = 0;
        in >> op >> id;
        if (op == "push") {
            float estimate = 0;
            in >> estimate;
            list.push(&nodes[id], estimate);
        } else {
            ASSERT_FALSE(list.empty()) << line;
            EXPECT_EQ(list.pop().first - nodes.data(), id) << line;
        }
        in >> bar;
        std::vector<int> expected;
        for (int e; in >> e;)
            expected.push_back(e);
        ASSERT_EQ(order(list, nodes), expected) << line;
    }
}
