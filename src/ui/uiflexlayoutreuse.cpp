// Reuse of flex runs within one layout pass. A parent measures a nested
// container several times (its size task, fit-content measures, the width it
// gets, its final size), and most of those requests find the container and
// its subtree in a state an earlier request of the same pass started from.
// A run depends only on that state, so the earlier run's end state is put
// back instead of laying the subtree out again. Subtrees with text, tables,
// floats or positioned boxes read state outside what is compared here and
// are always laid out.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "html/htmllayout.h"
#include "html/htmlnode.h"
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

struct Entry
{
    RunInputs inputs;
    std::vector<Output> outputs;
    std::vector<FlexItemRecord> items;
    std::vector<UIWidgetPtr> refreshes; // parents whose refresh the run scheduled
};

constexpr size_t kEntriesPerContainer = 8;

thread_local std::unordered_map<const UIWidget*, std::vector<Entry>> t_entries;
thread_local std::vector<UIWidgetPtr> t_refreshes; // every refresh of the pass, in order
thread_local bool t_enabled = true;
// Emptied lists kept for the next requests: a pass makes thousands.
thread_local std::vector<std::vector<Output>> t_spare;
thread_local std::vector<std::vector<int64_t>> t_spareValues;
constexpr size_t kMaxSpare = 1024;
// Compared states take about 45 values a widget: fewer and smaller ones are
// kept, so a pass over a large tree leaves no large lists behind.
constexpr size_t kMaxSpareValues = 64, kMaxSpareValuesCapacity = 1 << 16;

void release(std::vector<Output>&& outputs)
{
    outputs.clear();
    if (t_spare.size() < kMaxSpare)
        t_spare.push_back(std::move(outputs));
}

void release(std::vector<int64_t>&& values)
{
    values.clear();
    if (t_spareValues.size() < kMaxSpareValues && values.capacity() <= kMaxSpareValuesCapacity)
        t_spareValues.push_back(std::move(values));
}

void release(Entry& e)
{
    release(std::move(e.outputs));
    release(std::move(e.inputs.values));
}

int64_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool isAutoText(const std::string& text) { return text.empty() || text == "auto"; }

// By node, open addressing: asked for every widget of every compared state.
// An entry holds while the node's revision is the one read; a node at a freed
// node's address starts without styles or with a new revision.
struct CachedStyles
{
    const HtmlNode* node = nullptr;
    uint64_t revision = 0;
    NodeStyles texts;
};
constexpr size_t kStyleSlots = 1 << 13; // a power of two
constexpr size_t kMaxCachedStyles = kStyleSlots / 2;
thread_local std::vector<CachedStyles> t_styles;
thread_local size_t t_cachedStyles = 0;

CachedStyles& styleSlot(const HtmlNode* node)
{
    if (t_styles.empty())
        t_styles.resize(kStyleSlots);
    size_t i = size_t((uintptr_t(node) >> 4) * 0x9e3779b97f4a7c15ull >> 51) & (kStyleSlots - 1);
    while (t_styles[i].node && t_styles[i].node != node)
        i = (i + 1) & (kStyleSlots - 1);
    return t_styles[i];
}

class Capture
{
public:
    explicit Capture(RunInputs& in) : m_in(in) {}

    void put(int64_t v) { m_in.values.push_back(v); }
    void put(const CssLength& l, int32_t generation)
    {
        put(int64_t(l.unit));
        put(l.value);
        put(l.resolved);
        put(l.stamp == generation);
        put(l.changed);
    }

    // False when the widget reads state that is not captured. The run reads
    // only the unit and value of the container's own lengths; its items'
    // size tasks read their whole records.
    bool widget(const UIWidget& w, int32_t generation, bool container = false)
    {
        if (w.isDestroyed() || !styles(w))
            return false;
        ++m_in.widgets;
        put(reinterpret_cast<intptr_t>(&w));
        const Rect& r = w.getRect();
        for (int v : {r.x(), r.y(), r.width(), r.height()})
            put(v);
        const CssBox& css = w.getCssBox();
        if (container) {
            // Whether each size follows the content, as the run decides it.
            const bool inlineFlex = css.display == DisplayType::InlineFlex;
            const auto follows = [](const CssLength& l, bool autoFollows) {
                return l.unit == SizeUnit::FitContent || (l.unit == SizeUnit::Auto && autoFollows);
            };
            put(follows(css.width, inlineFlex));
            put(follows(css.height, true));
        } else {
            put(css.width, generation);
            put(css.height, generation);
        }
        put(int64_t(w.children().size()));
        for (const auto& child : w.children())
            if (!child || !widget(*child, generation))
                return false;
        return true;
    }

private:
    // The style values a run reads of a widget, read afresh on every request:
    // a handler may change them during the pass. False when the widget reads
    // more than is compared here (text, tables, floats, positioned boxes).
    bool styles(const UIWidget& w)
    {
        const CssBox& css = w.getCssBox();
        if (!w.getText().empty() || css.floatType != FloatType::None || css.position != PositionType::Static ||
            !w.isInFlow() || (css.display >= DisplayType::Grid && css.display <= DisplayType::TableCaption))
            return false;
        const bool onHtml = w.isOnHtml();
        const NodeStyles texts = nodeStyles(w);
        if (texts.text)
            return false;
        put(int64_t(css.display));
        put(onHtml && texts.autoWidth);
        put(onHtml && texts.autoHeight);
        const FlexContainer& fc = css.flexContainer;
        for (int64_t v : {int64_t(fc.direction), int64_t(fc.wrap), int64_t(fc.justifyContent), int64_t(fc.alignItems),
                          int64_t(fc.alignContent), int64_t(fc.rowGap), int64_t(fc.columnGap)})
            put(v);
        const FlexItem& fi = css.flexItem;
        for (int64_t v : {int64_t(fi.order), bitsOf(fi.grow), bitsOf(fi.shrink), int64_t(fi.basisUnit), bitsOf(fi.basis),
                          int64_t(fi.alignSelf)})
            put(v);
        for (int v : {w.getMinSize().width(), w.getMinSize().height(), w.getMaxSize().width(), w.getMaxSize().height(),
                      w.getMarginTop(), w.getMarginRight(), w.getMarginBottom(), w.getMarginLeft(), w.getPaddingTop(),
                      w.getPaddingRight(), w.getPaddingBottom(), w.getPaddingLeft(), w.getBorderTopWidth(),
                      w.getBorderRightWidth(), w.getBorderBottomWidth(), w.getBorderLeftWidth()})
            put(v);
        put(int64_t(w.isAutoMarginTop()) | int64_t(w.isAutoMarginBottom()) << 1 | int64_t(w.isAutoMarginLeft()) << 2 |
            int64_t(w.isAutoMarginRight()) << 3 | int64_t(w.isOnHtml()) << 4);
        return true;
    }

    RunInputs& m_in;
};

void collectOutputs(const UIWidgetPtr& w, std::vector<Output>& out)
{
    out.push_back({w, w->getRect(), w->getCssBox().width, w->getCssBox().height});
    for (const auto& child : w->children())
        collectOutputs(child, out);
}

} // namespace

NodeStyles nodeStyles(const UIWidget& w)
{
    const HtmlNode* node = w.getHtmlNode().get();
    if (!node)
        return {};
    const bool textNode = node->getType() == HtmlNode::Text;
    const uint64_t revision = node->getStyleRevision();
    if (revision == 0) // never written: no style texts
        return {textNode, true, true};
    CachedStyles* slot = &styleSlot(node);
    if (slot->node != node || slot->revision != revision) {
        if (!slot->node && ++t_cachedStyles > kMaxCachedStyles) {
            std::fill(t_styles.begin(), t_styles.end(), CachedStyles{});
            t_cachedStyles = 1;
            slot = &styleSlot(node);
        }
        *slot = {node, revision,
                 {node->getStyle("inherit-text") == "true", isAutoText(node->getStyle("width")),
                  isAutoText(node->getStyle("height"))}};
    }
    NodeStyles texts = slot->texts;
    texts.text = texts.text || textNode;
    return texts;
}

} // namespace flex

// The flex runs fill the cache; a miss reads the one style text alone, so a
// tree without flex containers pays no more than without the cache.
bool isHtmlTextBox(const UIWidget& w)
{
    const HtmlNode* node = w.getHtmlNode().get();
    if (!node)
        return false;
    if (node->getType() == HtmlNode::Text)
        return true;
    const uint64_t revision = node->getStyleRevision();
    if (revision == 0) // never written: no style texts
        return false;
    if (!flex::t_styles.empty())
        if (const flex::CachedStyles& slot = flex::styleSlot(node); slot.node == node && slot.revision == revision)
            return slot.texts.text;
    return node->getStyle("inherit-text") == "true";
}

namespace flex {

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
    if (!t_spareValues.empty()) {
        in.values = std::move(t_spareValues.back());
        t_spareValues.pop_back();
    }
    Capture capture(in);
    const int32_t generation = htmlLayoutGeneration();
    // What the run reads of the container's surroundings.
    const UIWidgetPtr& parent = c.getParent();
    capture.put(generation);
    capture.put(depth); // the nesting limit cuts deep runs short
    capture.put(bitsOf(containing));
    capture.put(reinterpret_cast<intptr_t>(parent.get()));
    if (parent) {
        capture.put(int64_t(parent->getDisplay()));
        capture.put(parent->getSavedFlexBox().flexContainer.direction);
        capture.put(parent->isFlexLayoutActive());
    }
    if (!capture.widget(c, generation, true))
        return false;
    in.usable = true;
    return true;
}

bool replayRun(UIWidget& c, RunInputs& in, std::vector<FlexItemRecord>& lastItems)
{
    const auto found = t_entries.find(&c);
    if (!in.usable || found == t_entries.end())
        return false;
    const auto entry = std::find_if(found->second.begin(), found->second.end(),
                                    [&](const Entry& e) { return e.inputs.values == in.values; });
    if (entry == found->second.end())
        return false;
    release(std::move(in.values));
    // As during the run: placed widgets belong to a running container, so
    // setRect neither shifts their content nor asks their parents' layouts.
    std::vector<UIWidget*> marked;
    for (const Output& o : entry->outputs)
        if (o.widget->hasChildren() && !o.widget->isFlexLayoutActive()) {
            o.widget->setFlexLayoutActive(true);
            marked.push_back(o.widget.get());
        }
    // Refreshes first: a refresh marks its widget's automatic lengths, and
    // within the subtree the run went on to measure some of them again, which
    // the restored end state holds. Marked after it, they would stay marked.
    for (const UIWidgetPtr& parent : entry->refreshes)
        scheduleRefresh(parent);
    // The container's own lengths are not compared; the run changes them only
    // through the refreshes above.
    for (const Output& o : entry->outputs) {
        o.widget->setRect(o.rect);
        if (o.widget.get() == &c)
            continue;
        o.widget->cssBox().width = o.width;
        o.widget->cssBox().height = o.height;
    }
    for (UIWidget* w : marked)
        w->setFlexLayoutActive(false);
    lastItems = entry->items;
    return true;
}

void scheduleRefresh(const UIWidgetPtr& parent)
{
    CssBox& box = parent->cssBox();
    if (isAutoUnit(box.width.unit))
        box.width.changed = true;
    if (isAutoUnit(box.height.unit))
        box.height.changed = true;
    parent->scheduleHtmlTask(HtmlTask::flexRefresh);
    if (t_enabled)
        t_refreshes.push_back(parent);
}

size_t refreshMark() { return t_refreshes.size(); }

void recordRun(const UIWidgetPtr& c, RunInputs&& in, size_t refreshesFrom, const std::vector<FlexItemRecord>& items)
{
    if (!in.usable)
        return;
    std::vector<Entry>& entries = t_entries[c.get()];
    if (entries.size() >= kEntriesPerContainer) {
        release(entries.front());
        entries.erase(entries.begin());
    }
    Entry& e = entries.emplace_back();
    e.inputs = std::move(in);
    if (!t_spare.empty()) {
        e.outputs = std::move(t_spare.back());
        t_spare.pop_back();
    }
    e.outputs.reserve(e.inputs.widgets);
    collectOutputs(c, e.outputs);
    e.items = items;
    e.refreshes.assign(t_refreshes.begin() + std::ptrdiff_t(std::min(refreshesFrom, t_refreshes.size())), t_refreshes.end());
}

void endPass()
{
    for (auto& [container, entries] : t_entries)
        for (Entry& e : entries)
            release(e);
    t_entries.clear();
    t_refreshes.clear();
}

} // namespace flex
