// Reuse of flex runs within one layout pass. A parent measures a nested
// container several times (its size task, fit-content measures, the width it
// gets, its final size), and most of those requests find the container and
// its subtree in a state an earlier request of the same pass started from.
// A run depends only on that state, so the earlier run's end state is put
// back instead of laying the subtree out again. The state is taken from the
// container's corner, so a subtree that only moved is found as well, and the
// result moves with it. Subtrees with text, tables, floats or positioned
// boxes read state outside what is compared here and are always laid out.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "ui/htmlhooks.h"
#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace flex {

namespace {

struct Output
{
    UIWidgetPtr widget;
    Rect rect;
    CssLength width, height;
};

// Memory handed out in large blocks and taken back only when the pass ends:
// every miss of a pass keeps its state and its item records, a few kilobytes
// each. A capture writes into the free room of the current block and keeps
// it only on a miss, so a state is never copied.
class PassArena
{
public:
    template<typename T>
    T* copy(const T* from, size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
        const size_t bytes = rounded(count * sizeof(T));
        char* to = reserve(bytes);
        m_used += bytes;
        if (count > 0)
            std::memcpy(to, from, count * sizeof(T));
        return reinterpret_cast<T*>(to);
    }

    // The free room of the current block, at least `minimum` values; nothing
    // else may take memory until the capture is kept or dropped.
    int32_t* open(size_t minimum, size_t& capacity)
    {
        char* at = reserve(rounded(minimum * sizeof(int32_t)));
        capacity = (m_blocks[m_current].size - m_used) / sizeof(int32_t);
        return reinterpret_cast<int32_t*>(at);
    }
    // Moves an open capture of `used` values to room for `needed`.
    int32_t* grow(const int32_t* from, size_t used, size_t needed, size_t& capacity)
    {
        const size_t bytes = rounded(needed * sizeof(int32_t));
        ++m_current;
        m_used = 0;
        char* to = reserve(bytes);
        if (used > 0)
            std::memcpy(to, from, used * sizeof(int32_t));
        capacity = (m_blocks[m_current].size - m_used) / sizeof(int32_t);
        return reinterpret_cast<int32_t*>(to);
    }
    // Keeps the first `count` values of the open capture.
    void keep(size_t count) { m_used += rounded(count * sizeof(int32_t)); }

    // Up to 8 MB stay for the next pass: fresh blocks cost their pages anew
    // each pass, which made a fifth of a large tree's layout.
    void clear()
    {
        size_t kept = 0, n = 0;
        while (n < m_blocks.size() && kept + m_blocks[n].size <= kKept)
            kept += m_blocks[n++].size;
        m_blocks.resize(n);
        m_current = 0;
        m_used = 0;
    }

private:
    static constexpr size_t kBlock = 256 * 1024, kKept = 8 * 1024 * 1024;
    struct Block
    {
        std::unique_ptr<std::max_align_t[]> data;
        size_t size;
    };

    static size_t rounded(size_t bytes) { return (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

    // Room for `bytes` at m_used of the current block, moving on to a later
    // block or a new one when it has none.
    char* reserve(size_t bytes)
    {
        while (m_current < m_blocks.size() && m_used + bytes > m_blocks[m_current].size) {
            ++m_current;
            m_used = 0;
        }
        if (m_current >= m_blocks.size()) {
            const size_t size = rounded(std::max(kBlock, bytes));
            m_blocks.push_back({std::make_unique<std::max_align_t[]>(size / sizeof(std::max_align_t)), size});
            m_current = m_blocks.size() - 1;
            m_used = 0;
        }
        return reinterpret_cast<char*>(m_blocks[m_current].data.get()) + m_used;
    }

    std::vector<Block> m_blocks;
    size_t m_current = 0, m_used = 0;
};

thread_local PassArena t_arena;

struct Entry
{
    const int32_t* values = nullptr; // in the pass arena
    size_t count = 0;
    Point origin;
    std::vector<Output> outputs;
    const FlexItemRecord* items = nullptr; // in the pass arena
    size_t itemCount = 0;
    std::vector<UIWidgetPtr> refreshes; // parents whose refresh the run scheduled
};

constexpr size_t kEntriesPerContainer = 8;

thread_local std::unordered_map<const UIWidget*, std::vector<Entry>> t_entries;
thread_local std::vector<UIWidgetPtr> t_refreshes; // every refresh of the pass, in order
thread_local bool t_enabled = true;
// Emptied lists kept for the next requests: a pass makes thousands.
thread_local std::vector<std::vector<Output>> t_spare;
constexpr size_t kMaxSpare = 1024;
// Room a capture starts with: a few dozen widgets.
constexpr size_t kCaptureRoom = 4096;

void release(std::vector<Output>&& outputs)
{
    outputs.clear();
    if (t_spare.size() < kMaxSpare)
        t_spare.push_back(std::move(outputs));
}

void release(Entry& e)
{
    release(std::move(e.outputs));
}

int32_t bitsOf(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

class Capture
{
public:
    Capture(RunInputs& in, const Point& origin) : m_in(in), m_origin(origin) {}
    ~Capture() { m_in.count = m_size; }

    size_t size() const { return m_size; }
    void put(int32_t v)
    {
        *room(1) = v;
        ++m_size;
    }
    void put(const void* pointer)
    {
        int32_t* p = room(2);
        p = address(pointer, p);
        m_size += 2;
    }

    // False when the widget reads state that is not captured. The run reads
    // only the unit and value of the container's own lengths; its items'
    // size tasks read their whole records. Positions are taken from the
    // container's corner: a run moved with its subtree gives the same result
    // moved as well.
    bool widget(const UIWidget& w, int32_t generation, bool container = false, int level = 1)
    {
        if (w.isDestroyed())
            return false;
        const CssBox& css = w.getCssBox();
        if (!w.getText().empty() || css.floatType != FloatType::None || css.position != PositionType::Static ||
            !w.isInFlow() || (css.display >= DisplayType::Grid && css.display <= DisplayType::TableCaption))
            return false;
        const NodeStyles texts = nodeStyles(w);
        if (texts.text)
            return false;
        ++m_in.widgets;
        m_levels = std::max(m_levels, level);
        // Written unchecked into room made once: requests capture thousands
        // of widgets a pass. The values that differ between requests come
        // first, so most states compared with the request differ early.
        int32_t* p = room(kWidgetValues);
        const Rect& r = w.getRect();
        *p++ = int32_t(uint32_t(r.x()) - uint32_t(m_origin.x));
        *p++ = int32_t(uint32_t(r.y()) - uint32_t(m_origin.y));
        *p++ = r.width();
        *p++ = r.height();
        if (container) {
            // Whether each size follows the content, as the run decides it.
            const bool inlineFlex = css.display == DisplayType::InlineFlex;
            const auto follows = [](const CssLength& l, bool autoFollows) {
                return l.unit == SizeUnit::FitContent || (l.unit == SizeUnit::Auto && autoFollows);
            };
            *p++ = int32_t(follows(css.width, inlineFlex)) | int32_t(follows(css.height, true)) << 1;
        } else {
            p = length(css.width, generation, p);
            p = length(css.height, generation, p);
            // A nested row may fill the width its ancestors give it.
            const bool flexParent = isFlexDisplay(w.getParent()->getDisplay());
            if (isFlexDisplay(css.display) && css.flexContainer.direction <= 1 &&
                (css.flexContainer.wrap != 0 || (css.display == DisplayType::Flex && !flexParent)))
                m_readsContaining = true;
        }
        p = styles(w, texts, p);
        p = address(&w, p);
        *p++ = int32_t(std::min<size_t>(w.children().size(), INT32_MAX));
        m_size = size_t(p - m_in.values);
        const UIWidgetList& children = w.children();
        for (size_t i = 0; i < children.size(); ++i) {
            // The next sibling lies elsewhere in memory: its lines are asked
            // for while this one is read.
            if (i + 1 < children.size() && children[i + 1])
                prefetch(*children[i + 1]);
            if (!children[i] || !widget(*children[i], generation, false, level + 1))
                return false;
        }
        return true;
    }

    // Widget levels of the captured subtree, the container's own included.
    int levels() const { return m_levels; }
    // Whether a nested run may read the width the ancestors give.
    bool readsContaining() const { return m_readsContaining; }

private:
    static constexpr size_t kStyleValues = 25, kWidgetValues = kStyleValues + 13;

    static void prefetch(const UIWidget& w)
    {
        __builtin_prefetch(&w);
        __builtin_prefetch(&w.getRect());
        __builtin_prefetch(&w.getHtmlNode());
        __builtin_prefetch(&w.getMinSize());
        __builtin_prefetch(&w.getCssBox());
        __builtin_prefetch(&w.getCssBox().flexContainer);
        __builtin_prefetch(&w.getText());
    }

    int32_t* room(size_t n)
    {
        if (m_size + n > m_in.capacity)
            m_in.values = t_arena.grow(m_in.values, m_size, std::max(2 * m_in.capacity, m_size + n + 256), m_in.capacity);
        return m_in.values + m_size;
    }

    static int32_t* address(const void* pointer, int32_t* p)
    {
        const uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
        *p++ = int32_t(uint32_t(bits));
        *p++ = int32_t(uint32_t(bits >> 32));
        return p;
    }

    static int32_t bytes(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        return int32_t(a | b << 8 | c << 16 | d << 24);
    }

    static int32_t* length(const CssLength& l, int32_t generation, int32_t* p)
    {
        *p++ = bytes(uint8_t(l.unit), l.stamp == generation, l.changed, 0);
        *p++ = l.value;
        *p++ = l.resolved;
        return p;
    }

    // The style values a run reads of a widget, read afresh on every request:
    // a handler may change them during the pass. Small codes share a value.
    static int32_t* styles(const UIWidget& w, const NodeStyles& texts, int32_t* p)
    {
        const CssBox& css = w.getCssBox();
        const bool onHtml = w.isOnHtml();
        const FlexContainer& fc = css.flexContainer;
        const FlexItem& fi = css.flexItem;
        *p++ = bytes(uint8_t(css.display), fc.direction, fc.wrap, fc.justifyContent);
        *p++ = bytes(fc.alignItems, fc.alignContent, fi.alignSelf, uint8_t(fi.basisUnit));
        *p++ = int32_t(onHtml && texts.autoWidth) | int32_t(onHtml && texts.autoHeight) << 1 |
               int32_t(w.isAutoMarginTop()) << 2 | int32_t(w.isAutoMarginBottom()) << 3 |
               int32_t(w.isAutoMarginLeft()) << 4 | int32_t(w.isAutoMarginRight()) << 5 | int32_t(onHtml) << 6;
        // Stored one by one: neighbouring fields go in wide moves.
        p[0] = fc.rowGap;
        p[1] = fc.columnGap;
        p[2] = fi.order;
        p[3] = bitsOf(fi.grow);
        p[4] = bitsOf(fi.shrink);
        p[5] = bitsOf(fi.basis);
        p[6] = w.getMinSize().width();
        p[7] = w.getMinSize().height();
        p[8] = w.getMaxSize().width();
        p[9] = w.getMaxSize().height();
        p[10] = w.getMarginTop();
        p[11] = w.getMarginRight();
        p[12] = w.getMarginBottom();
        p[13] = w.getMarginLeft();
        p[14] = w.getPaddingTop();
        p[15] = w.getPaddingRight();
        p[16] = w.getPaddingBottom();
        p[17] = w.getPaddingLeft();
        p[18] = w.getBorderTopWidth();
        p[19] = w.getBorderRightWidth();
        p[20] = w.getBorderBottomWidth();
        p[21] = w.getBorderLeftWidth();
        return p + 22;
    }

    RunInputs& m_in;
    Point m_origin;
    size_t m_size = 0;
    int m_levels = 0;
    bool m_readsContaining = false;
};

void collectOutputs(const UIWidgetPtr& w, std::vector<Output>& out)
{
    out.push_back({w, w->getRect(), w->getCssBox().width, w->getCssBox().height});
    for (const auto& child : w->children())
        collectOutputs(child, out);
}

} // namespace

void setRunReuse(bool enabled)
{
    t_enabled = enabled;
    t_entries.clear();
}

bool captureInputs(const UIWidget& c, int depth, float containing, RunInputs& in)
{
    in = {};
    if (!t_enabled)
        return false;
    in.values = t_arena.open(kCaptureRoom, in.capacity);
    in.origin = c.getPosition();
    size_t depthAt;
    bool readsContaining, captured;
    int levels;
    {
        Capture capture(in, in.origin);
        const int32_t generation = htmlLayoutGeneration();
        // What the run reads of the container's surroundings. The depth and
        // the containing width are filled in once the subtree shows whether
        // it reads them. Whether the parent is being laid out reaches only the
        // parent's deferred layout request, which a replay's setRect makes too.
        const UIWidgetPtr& parent = c.getParent();
        capture.put(generation);
        depthAt = capture.size();
        capture.put(0);
        capture.put(0);
        capture.put(parent.get());
        if (parent)
            capture.put(int32_t(parent->getDisplay()) | int32_t(parent->getSavedFlexBox().flexContainer.direction) << 8);
        captured = capture.widget(c, generation, true);
        levels = capture.levels();
        readsContaining = capture.readsContaining();
    }
    if (!captured)
        return false;
    // The nesting limit cuts short only runs that reach it.
    if (depth + levels > kMaxReuseDepth)
        in.values[depthAt] = depth;
    if (readsContaining || readsContainingWidth(c))
        in.values[depthAt + 1] = bitsOf(containing);
    in.usable = true;
    return true;
}

bool replayRun(UIWidget& c, RunInputs& in, std::vector<FlexItemRecord>& lastItems)
{
    if (!in.usable)
        return false;
    const auto found = t_entries.find(&c);
    const auto entry = found == t_entries.end() ? std::vector<Entry>::iterator{}
                       : std::find_if(found->second.begin(), found->second.end(), [&](const Entry& e) {
                             return e.count == in.count && std::memcmp(e.values, in.values, in.count * sizeof(int32_t)) == 0;
                         });
    if (found == t_entries.end() || entry == found->second.end()) {
        // A miss keeps its state in the pass's memory for the record.
        t_arena.keep(in.count);
        in.kept = true;
        return false;
    }
    // As during the run: placed widgets belong to a running container, so
    // setRect neither shifts their content nor asks their parents' layouts.
    // One list for all replays: a handler may start a nested one.
    thread_local std::vector<UIWidget*> t_marked;
    const size_t markedFrom = t_marked.size();
    for (const Output& o : entry->outputs)
        if (o.widget->hasChildren() && !o.widget->isFlexLayoutActive()) {
            o.widget->setFlexLayoutActive(true);
            t_marked.push_back(o.widget.get());
        }
    // Refreshes first: a refresh marks its widget's automatic lengths, and
    // within the subtree the run went on to measure some of them again, which
    // the restored end state holds. Marked after it, they would stay marked.
    for (const UIWidgetPtr& parent : entry->refreshes)
        scheduleRefresh(parent);
    // The container's own lengths are not compared; the run changes them only
    // through the refreshes above.
    const Point delta = in.origin - entry->origin;
    for (const Output& o : entry->outputs) {
        o.widget->setRect(o.rect.translated(delta));
        if (o.widget.get() == &c)
            continue;
        o.widget->cssBox().width = o.width;
        o.widget->cssBox().height = o.height;
    }
    for (size_t i = markedFrom; i < t_marked.size(); ++i)
        t_marked[i]->setFlexLayoutActive(false);
    t_marked.resize(markedFrom);
    lastItems.assign(entry->items, entry->items + entry->itemCount);
    return true;
}

void scheduleRefresh(const UIWidgetPtr& parent)
{
    CssBox& box = parent->cssBox();
    if (isAutoUnit(box.width.unit))
        box.width.changed = true;
    if (isAutoUnit(box.height.unit))
        box.height.changed = true;
    if (!passCovers(*parent) && !htmlRefreshCovers(*parent))
        parent->scheduleHtmlTask(HtmlTask::flexRefresh);
    if (t_enabled)
        t_refreshes.push_back(parent);
}

size_t refreshMark() { return t_refreshes.size(); }

void recordRun(const UIWidgetPtr& c, RunInputs&& in, size_t refreshesFrom, const std::vector<FlexItemRecord>& items)
{
    if (!in.usable || !in.kept)
        return;
    std::vector<Entry>& entries = t_entries[c.get()];
    if (entries.size() >= kEntriesPerContainer) {
        release(entries.front());
        entries.erase(entries.begin());
    }
    Entry& e = entries.emplace_back();
    e.values = in.values;
    e.count = in.count;
    e.origin = in.origin;
    if (!t_spare.empty()) {
        e.outputs = std::move(t_spare.back());
        t_spare.pop_back();
    }
    e.outputs.reserve(in.widgets);
    collectOutputs(c, e.outputs);
    e.items = t_arena.copy(items.data(), items.size());
    e.itemCount = items.size();
    e.refreshes.assign(t_refreshes.begin() + std::ptrdiff_t(std::min(refreshesFrom, t_refreshes.size())), t_refreshes.end());
}

void endPass()
{
    for (auto& [container, entries] : t_entries)
        for (Entry& e : entries)
            release(e);
    t_entries.clear();
    t_refreshes.clear();
    t_arena.clear();
}

} // namespace flex
