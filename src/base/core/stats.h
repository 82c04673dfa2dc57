#pragma once
// Timing statistics: named scopes of seven types, totals per name, the list of
// slow calls, and counters of created and destroyed objects.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/clock.h"
#include "base/core/thread.h"
#include "base/stdext/textmap.h"

class UIWidget;

struct StatRecord
{
    uint64_t time = 0; // microseconds
    std::string name;
    std::string extra;
};

// What Stats needs of the widget tree for its widget report; the widget
// toolkit installs one.
class WidgetInspector
{
public:
    virtual ~WidgetInspector() = default;
    virtual UIWidget* root() const = 0;
    virtual std::vector<UIWidget*> children(UIWidget* widget) const = 0;
    virtual std::string id(UIWidget* widget) const = 0;
    virtual std::string source(UIWidget* widget) const = 0;
    virtual long useCount(UIWidget* widget) const = 0;
};

class Stats
{
public:
    static constexpr int Types = 7;
    static constexpr uint64_t SlowMicros = 1000;
    static constexpr std::size_t MaxSlow = 10001;

    enum Counter { WidgetsCreated, WidgetsDestroyed, TexturesCreated, TexturesDestroyed,
                   ThingsCreated, ThingsDestroyed, CreaturesCreated, CreaturesDestroyed, CounterCount };

    void add(int type, StatRecord&& record);
    // The same without a record: a copy of the name is made only for a new
    // name or a slow call.
    void add(int type, std::string_view name, uint64_t micros, std::string_view extra = {});

    int types() const { return Types; }
    std::string get(int type, int limit, bool pretty);
    std::string getSlow(int type, int limit, uint32_t minMillis, bool pretty);
    void clear(int type);
    void clearSlow(int type);
    void clearAll();
    void pause() { m_paused.store(true, std::memory_order_relaxed); }
    void resume() { m_paused.store(false, std::memory_order_relaxed); }
    bool isPaused() const { return m_paused.load(std::memory_order_relaxed); }
    // The dispatchers time each event (type 3) only while that is collected:
    // off until the statistics view reads type 3 or this turns it on. Two
    // clock reads and a lookup an event cost more than a plain queue's whole
    // post and run.
    static constexpr int EventType = 3;
    void setEventTiming(bool on) { m_eventTiming.store(on, std::memory_order_relaxed); }
    bool isTimingEvents() const
    {
        return m_eventTiming.load(std::memory_order_relaxed) && !m_paused.load(std::memory_order_relaxed);
    }
    int64_t getSleepTime() const { return m_sleepTime; }
    void resetSleepTime() { m_sleepTime = 0; }

    void addWidget(UIWidget* widget);
    void removeWidget(UIWidget* widget);
    void addTexture() { count(TexturesCreated); }
    void removeTexture() { count(TexturesDestroyed); }
    void addThing() { count(ThingsCreated); }
    void removeThing() { count(ThingsDestroyed); }
    void addCreature() { count(CreaturesCreated); }
    void removeCreature() { count(CreaturesDestroyed); }
    uint32_t counter(Counter c) const { return m_counters[c].load(std::memory_order_relaxed); }

    void setWidgetInspector(const WidgetInspector* inspector) { m_inspector = inspector; }
    std::string getWidgetsInfo(int limit, bool pretty);

    // Calls and total microseconds of a name (for tests and tools).
    struct Totals { uint32_t calls = 0; uint64_t time = 0; std::string extra; };
    Totals totals(int type, std::string_view name);
    std::size_t slowCount(int type);

private:
    struct TypeRecord
    {
        stdext::text_map<Totals> totals;
        std::pair<const std::string, Totals>* last = nullptr; // the entry added to last
        std::deque<StatRecord> slow;
        uint64_t periodStart = 0;
    };
    static bool validType(int type) { return static_cast<unsigned>(type) < Types; }
    // The totals of a name, made with `extra` when new; under the mutex.
    Totals& entry(TypeRecord& t, std::string_view name, std::string_view extra);
    void count(Counter c) { m_counters[c].fetch_add(1, std::memory_order_relaxed); }

    int64_t m_sleepTime = 0;
    TypeRecord m_types[Types];
    std::set<UIWidget*> m_widgets;
    std::atomic<uint32_t> m_counters[CounterCount]{};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_eventTiming{false};
    // Held for a few instructions per scope; reports copy under it.
    SpinLock m_lock;
    const WidgetInspector* m_inspector = nullptr;
};

extern Stats g_stats;

// A scope's name: a view of text that outlives the scope (a literal, a
// cached name), or an owned text when there is none.
struct StatName
{
    std::string_view stable;
    std::string owned;
};

// Measures from construction to destruction and hands the record to g_stats.
// While statistics are paused a scope reads no clock and records nothing.
class ScopedStat
{
public:
    ScopedStat(int type, std::string_view name, std::string_view extra = {});
    // Takes a name built for the scope without copying it again.
    ScopedStat(int type, std::string&& name);
    ScopedStat(int type, StatName&& name);
    ScopedStat(int type, const char* name) : ScopedStat(type, std::string_view(name)) {}
    ~ScopedStat();
    ScopedStat(const ScopedStat&) = delete;
    ScopedStat& operator=(const ScopedStat&) = delete;

private:
    int m_type;
    bool m_active;
    std::string m_owned;
    std::string_view m_name;
    std::string m_extra;
    Clock::IntervalStart m_start{};
};
