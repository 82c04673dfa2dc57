/*
 * Collects timings and object counts and writes them out as text reports. A ScopedStat reads the
 * clock when built and, when destroyed, hands its name and elapsed microseconds to g_stats, which
 * raises the totals of that name and keeps slow calls in a bounded list. Totals and slow lists
 * share one spin lock, so the reports copy what they need under it and do their sorting and
 * formatting afterwards. The object counters are atomics outside that lock. The widget report is
 * built differently: it compares the registered widgets with those the installed inspector can
 * reach from the root.
 */
#include "base/core/stats.h"

#include <algorithm>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "base/core/clock.h"

Stats g_stats;

namespace {
uint64_t nowMicros() { return static_cast<uint64_t>(g_clock.realMicros()); }

// The name cut to 45 characters, then value right-aligned so that it ends at
// character 50.
void appendNameColumn(std::string& out, std::string_view name, uint64_t value)
{
    // The cut keeps the width below from falling under 5: a 10-character name leaves 40 for the
    // number, one of 45 or more leaves 5.
    name = name.substr(0, 45);
    out += name;
    out += fmt::format("{:>{}}", value, 50 - name.size());
}
}

void Stats::add(int type, StatRecord&& record) { add(type, record.name, record.time, record.extra); }

void Stats::add(int type, std::string_view name, uint64_t micros, std::string_view extra)
{
    // Tested before the lock is taken, so a call with a bad type or during a pause costs no
    // locking. A scope that began before the pause and ends in it is dropped here.
    if (!validType(type) || isPaused())
        return;
    std::lock_guard lock(m_lock);
    TypeRecord& t = m_types[type];
    Totals& totals = entry(t, name, extra);
    ++totals.calls;
    totals.time += micros;
    // Strictly greater: a call of exactly 1000 microseconds counts in the totals only, one of 1001
    // is also listed. A full list drops its oldest record, so the front is the oldest and the back
    // the newest.
    if (micros > SlowMicros) {
        if (t.slow.size() >= MaxSlow)
            t.slow.pop_front();
        t.slow.push_back(StatRecord{micros, std::string(name), std::string(extra)});
    }
}

// The extra text is stored only when the name is new; later calls with another extra leave the
// first one in place. The cached pointer leads into the totals map, so whatever empties that map
// must reset it under the same lock.
Stats::Totals& Stats::entry(TypeRecord& t, std::string_view name, std::string_view extra)
{
    // Scopes of one type often repeat a name: the last entry is compared
    // before the name is hashed.
    if (t.last && t.last->first == name)
        return t.last->second;
    auto it = t.totals.find(name);
    if (it == t.totals.end())
        it = t.totals.emplace(std::string(name), Totals{0, 0, std::string(extra)}).first;
    t.last = &*it;
    return it->second;
}

std::string Stats::get(int type, int limit, bool pretty)
{
    if (!validType(type))
        return {};
    // Done ahead of the check for an empty result, so a first read that returns nothing still
    // starts the collecting for later reads.
    if (type == EventType)
        setEventTiming(true);
    // Copied under the lock and written out after it: scopes of other
    // threads wait only for the copy.
    struct Entry
    {
        std::string name;
        uint32_t calls;
        uint64_t time;
    };
    std::vector<Entry> entries;
    uint64_t sum = 0, now = 0, elapsed = 0;
    {
        std::lock_guard lock(m_lock);
        const TypeRecord& t = m_types[type];
        entries.reserve(t.totals.size());
        for (const auto& [name, totals] : t.totals) {
            entries.push_back({name, totals.calls, totals.time});
            sum += totals.time;
        }
        // Read under the same lock as the totals, so no clear() can move periodStart between the
        // copy and this subtraction.
        now = nowMicros();
        elapsed = now - t.periodStart;
    }
    // Both sum and elapsed are divisors below. Totals whose times are all 0 therefore give an
    // empty text too, even when calls were counted.
    if (entries.empty() || sum == 0 || elapsed == 0)
        return {};
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });

    std::string out;
    if (pretty)
        out = fmt::format("Function{:>42}{:>10}{:>10}{:>10}\n", "Calls", "Time (ms)", "Time (%)", "Cpu (%)");
    else
        out = fmt::format("Stats|{}|{}|{}|{}|{}\n", type, limit, now, sum, elapsed);
    int lines = 0;
    for (const Entry& e : entries) {
        if (lines > limit)
            break;
        ++lines;
        if (pretty) {
            appendNameColumn(out, e.name, e.calls);
            // Whole-number division throughout: a time of 1500 with a sum of 6000 and 10000
            // elapsed prints 1 ms, 25 % of the measured time and 15 % of the period.
            out += fmt::format("{:>10}{:>10}{:>10}\n", e.time / 1000, e.time * 100 / sum, e.time * 100 / elapsed);
        } else {
            out += fmt::format("{}|{}|{}\n", e.name, e.calls, e.time);
        }
    }
    return out;
}

std::string Stats::getSlow(int type, int limit, uint32_t minMillis, bool pretty)
{
    if (!validType(type))
        return {};
    if (type == EventType)
        setEventTiming(true);
    // The records to write, newest first, copied under the lock.
    std::vector<StatRecord> records;
    uint64_t now = 0;
    const uint32_t minMicros = minMillis * 1000u;
    // Matches the writing loop below, which stops only once the line count exceeds limit: a limit
    // of 2 gives up to three records, a negative one none. Capping the copy here keeps the lock
    // from being held for records that would not be written.
    const size_t wanted = limit < 0 ? 0 : static_cast<size_t>(limit) + 1;
    {
        std::lock_guard lock(m_lock);
        const TypeRecord& t = m_types[type];
        now = nowMicros();
        for (auto it = t.slow.rbegin(); it != t.slow.rend(); ++it) {
            // Records that are too short are passed over without using up the wanted count, so the
            // search goes on to older ones. A time equal to the minimum is kept.
            if (it->time < minMicros)
                continue;
            if (records.size() >= wanted)
                break;
            records.push_back(*it);
        }
    }
    std::string out;
    if (pretty)
        out = fmt::format("Function{:>42}{:>20}\n", "Time (ms)", "Extra description");
    else
        out = fmt::format("Slow|{}|{}|{}|{}\n", type, limit, minMillis, now);
    int lines = 0;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (lines > limit)
            break;
        ++lines;
        if (pretty) {
            appendNameColumn(out, it->name, it->time / 1000);
            out += fmt::format("{:>20}\n", it->extra);
        } else {
            out += fmt::format("{}|{}|{}\n", it->name, it->time, it->extra);
        }
    }
    return out;
}

void Stats::clear(int type)
{
    if (!validType(type))
        return;
    std::lock_guard lock(m_lock);
    // The period restarts together with the totals, so that the Cpu column relates the new times
    // to the time since this call. The slow list is left as it is.
    m_types[type].periodStart = nowMicros();
    m_types[type].totals.clear();
    m_types[type].last = nullptr;
}

void Stats::clearSlow(int type)
{
    if (!validType(type))
        return;
    std::lock_guard lock(m_lock);
    m_types[type].slow.clear();
}

void Stats::clearAll()
{
    std::lock_guard lock(m_lock);
    for (auto& t : m_types) {
        t.totals.clear();
        t.last = nullptr;
        t.slow.clear();
    }
    m_sleepTime = 0;
}

// Returns a copy made under the lock. It searches with find rather than entry(), so asking for an
// unknown name gives zeros without creating it.
Stats::Totals Stats::totals(int type, std::string_view name)
{
    if (!validType(type))
        return {};
    std::lock_guard lock(m_lock);
    auto it = m_types[type].totals.find(name);
    return it == m_types[type].totals.end() ? Totals{} : it->second;
}

std::size_t Stats::slowCount(int type)
{
    if (!validType(type))
        return 0;
    std::lock_guard lock(m_lock);
    return m_types[type].slow.size();
}

void Stats::addWidget(UIWidget* widget)
{
    // The set stores bare pointers that the report later passes to the inspector, so a widget has
    // to be removed before its memory goes.
    m_widgets.insert(widget);
    count(WidgetsCreated);
}

void Stats::removeWidget(UIWidget* widget)
{
    m_widgets.erase(widget);
    count(WidgetsDestroyed);
}

// Mirrors the tree below the root first, noting each widget it meets as active, then groups the
// registered widgets by source; those not met go into the unused table as well. The limit serves
// twice: as the depth of the printed tree and as the number of rows in each table.
std::string Stats::getWidgetsInfo(int limit, bool pretty)
{
    struct Node
    {
        UIWidget* widget;
        std::size_t descendants = 0;
        std::vector<Node> children;
    };
    std::set<UIWidget*> active;
    std::function<Node(UIWidget*)> mirror = [&](UIWidget* widget) {
        Node node{widget, 0, {}};
        active.insert(widget);
        for (UIWidget* child : m_inspector->children(widget)) {
            node.children.push_back(mirror(child));
            // The child itself plus all below it: a child with 3 descendants adds 4.
            node.descendants += 1 + node.children.back().descendants;
        }
        return node;
    };
    UIWidget* root = m_inspector ? m_inspector->root() : nullptr;
    Node tree{nullptr, 0, {}};
    if (root)
        tree = mirror(root);

    struct Use { uint64_t widgets = 0; long useCount = 0; };
    std::map<std::string, Use> all, unused;
    uint64_t inactive = 0;
    for (UIWidget* widget : m_widgets) {
        // Without an inspector the widgets all share one key and a use count of 0, and since no
        // tree was mirrored, each of them counts as unused.
        const std::string source = m_inspector ? m_inspector->source(widget) : std::string();
        const long uses = m_inspector ? m_inspector->useCount(widget) : 0;
        Use& a = all[source];
        ++a.widgets;
        a.useCount += uses;
        if (!active.contains(widget)) {
            Use& u = unused[source];
            ++u.widgets;
            u.useCount += uses;
            ++inactive;
        }
    }

    // The counters are unsigned, so they are widened to signed before the subtraction: 3 created
    // and 5 destroyed give -2, not a huge number.
    auto live = [this](Counter created, Counter destroyed) {
        return static_cast<int64_t>(counter(created)) - static_cast<int64_t>(counter(destroyed));
    };
    std::string out;
    if (pretty) {
        out += fmt::format("Widgets: {} ({}/{}/{})\n", live(WidgetsCreated, WidgetsDestroyed), counter(WidgetsDestroyed),
                           counter(WidgetsCreated), inactive);
        out += fmt::format("Textures: {} ({}/{})\n", live(TexturesCreated, TexturesDestroyed), counter(TexturesDestroyed),
                           counter(TexturesCreated));
        out += fmt::format("Creatures: {} ({}/{})\n", live(CreaturesCreated, CreaturesDestroyed),
                           counter(CreaturesDestroyed), counter(CreaturesCreated));
        out += fmt::format("Things: {} ({}/{})\n", live(ThingsCreated, ThingsDestroyed), counter(ThingsDestroyed),
                           counter(ThingsCreated));
    } else {
        out += fmt::format("{}|{}|{}|{}\n", live(WidgetsCreated, WidgetsDestroyed), counter(WidgetsDestroyed),
                           counter(WidgetsCreated), inactive);
        out += fmt::format("{}|{}|{}\n", live(TexturesCreated, TexturesDestroyed), counter(TexturesDestroyed),
                           counter(TexturesCreated));
        out += fmt::format("{}|{}|{}\n", live(CreaturesCreated, CreaturesDestroyed), counter(CreaturesDestroyed),
                           counter(CreaturesCreated));
        out += fmt::format("{}|{}|{}\n", live(ThingsCreated, ThingsDestroyed), counter(ThingsDestroyed),
                           counter(ThingsCreated));
    }

    out += "Active widgets (Widget|Childerns)\n";
    std::function<void(const Node&, int)> writeTree = [&](const Node& node, int depth) {
        // A child has fewer descendants than its parent, so stopping at a node with 49 cannot hide
        // a deeper one with 50. The limit bounds the depth: 1 prints the root alone, 0 nothing.
        if (depth >= limit || node.descendants < 50)
            return;
        out += std::string(depth, '-');
        out += fmt::format("{}|{}\n", m_inspector->id(node.widget), node.descendants);
        for (const Node& child : node.children)
            writeTree(child, depth + 1);
    };
    if (root)
        writeTree(tree, 0);

    auto writeSources = [&](const std::map<std::string, Use>& table, uint64_t minimum) {
        // The rows point into the table, which stays unchanged while they are in use. The stable
        // sort leaves sources with equal counts in the map's key order.
        std::vector<std::pair<const std::string*, const Use*>> rows;
        for (const auto& [source, use] : table)
            if (use.widgets > minimum)
                rows.emplace_back(&source, &use);
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second->widgets > b.second->widgets; });
        // A limit of 0 or less still gives one row, if there is any.
        const std::size_t count = std::min<std::size_t>(rows.size(), static_cast<std::size_t>(std::max(limit, 1)));
        for (std::size_t i = 0; i < count; ++i)
            out += fmt::format("{}|{}|{}\n", *rows[i].first, rows[i].second->widgets, rows[i].second->useCount);
    };
    out += pretty ? "\n\nAll Widgets (Source|Widgets|UseCount)\n\n" : "AllWidgets|Source|Widgets|UseCount\n";
    // The minimum is exclusive: a source needs at least 21 widgets to appear here, while the 0 for
    // the unused table lets each source through.
    writeSources(all, 20);
    out += pretty ? "\n\nUnused Widgets (Source|Widgets|UseCount)\n\n" : "UnusedWidgets|Source|Widgets|UseCount\n";
    writeSources(unused, 0);
    return out;
}

// Whether the scope measures is settled once, here: one begun during a pause stays silent even if
// statistics resume before it ends. The name is copied, so the caller's text need not outlive the
// scope.
ScopedStat::ScopedStat(int type, std::string_view name, std::string_view extra)
    : m_type(type), m_active(!g_stats.isPaused())
{
    if (!m_active)
        return;
    m_owned = name;
    m_name = m_owned;
    m_extra = extra;
    // The clock is read last, so copying the texts is not part of the measured time.
    m_start = g_clock.startInterval();
}

ScopedStat::ScopedStat(int type, std::string&& name) : m_type(type), m_active(!g_stats.isPaused())
{
    if (!m_active)
        return;
    m_owned = std::move(name);
    // The view is taken after the move and from the member: short strings keep their characters
    // inside the object, so a view of the parameter would not follow them. As the scope can't be
    // copied, the view stays good until the destructor.
    m_name = m_owned;
    m_start = g_clock.startInterval();
}

ScopedStat::ScopedStat(int type, StatName&& name) : m_type(type), m_active(!g_stats.isPaused())
{
    if (!m_active)
        return;
    // An empty owned text means that the stable view is the name; it is used without a copy and
    // must outlive the scope.
    if (name.owned.empty()) {
        m_name = name.stable;
    } else {
        m_owned = std::move(name.owned);
        m_name = m_owned;
    }
    m_start = g_clock.startInterval();
}

ScopedStat::~ScopedStat()
{
    if (!m_active)
        return;
    // The elapsed time is worked out before add() is entered, so waiting for its lock is not
    // charged to the scope.
    g_stats.add(m_type, m_name, static_cast<uint64_t>(g_clock.elapsedMicros(m_start)), m_extra);
}
