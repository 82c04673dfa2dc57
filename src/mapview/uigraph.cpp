/*
 * Plots series of integers as line strips stretched over the widget's padding rectangle, with
 * optional labels and a readout under the mouse. Changes to the values or the geometry only raise
 * m_needsUpdate, and the next draw with a valid area rebuilds the points. While the widget is
 * hovered, the draw also finds the nearest value of each shown graph and moves the readout boxes
 * apart. Callers name graphs by an index that starts at 1; a wrong index is logged and changes
 * nothing.
 */
#include "mapview/uigraph.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "base/log/logger.h"
#include "base/window/platformwindow.h"
#include "graphics/bitmapfont.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "markup/qvml.h"

namespace {

// The smallest 8-bit alpha above zero is 1/255, about 0.0039, so among those only a fully
// transparent background is skipped.
constexpr float MIN_VISIBLE_ALPHA = 0.003f;
constexpr float LABEL_ANGLE = -1.57079633f; // labels read bottom to top
const Color TEXT_COLOR(192, 192, 192, 255);

void painterLine(const float* vertices, int count, int width, const Color& color)
{
    if (!g_painter)
        return;
    g_painter->setColor(color);
    g_painter->drawLine(vertices, count, width);
}

// Shared by all graphs and read when a recorded action runs, so a replacement also serves lines
// recorded before it.
UIGraph::LineDrawer s_lineDrawer = painterLine;

// Records a line strip; the action owns its copy of the points. A point
// names a pixel: the strip runs through the pixels' centres, so its ends
// cover the first and last pixel as a rectangle of the pool covers its own.
void addLine(const std::vector<Point>& points, int width, const Color& color)
{
    // Holds x and y in turn, which is why the count passed on is half the size. Pixel 10 becomes
    // 10.5.
    std::vector<float> vertices;
    vertices.reserve(points.size() * 2);
    for (const Point& p : points) {
        vertices.push_back(float(p.x) + 0.5f);
        vertices.push_back(float(p.y) + 0.5f);
    }
    g_drawPool.getCurrentPool()->addAction([vertices = std::move(vertices), width, color] {
        s_lineDrawer(vertices.data(), int(vertices.size() / 2), width, color);
    });
}

// Truncation toward zero into int, held inside its range.
int toInt(double value) { return int(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))); }

struct Span
{
    int64_t min, max, range;
};

// A graph's lowest value and its range (1 for equal values), 64-bit: the
// difference of two int32 values may exceed 2^31.
Span spanOf(const std::deque<int32_t>& values)
{
    // The values must not be empty, or both iterators would be the end and reading them undefined;
    // the callers check first.
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const int64_t range = int64_t(*hi) - int64_t(*lo);
    return {*lo, *hi, range == 0 ? 1 : range};
}

// Moves text and swatch only up or down. Both are stored apart from the box, so this has to run
// again whenever the box moves.
void centreVertically(UIGraph::Graph& graph, const Rect& box)
{
    graph.textRect.moveVerticalCenter(box.verticalCenter());
    graph.swatch.moveVerticalCenter(box.verticalCenter());
}

} // namespace

// Null brings back the painter's own line drawing.
void UIGraph::setLineDrawer(LineDrawer drawer) { s_lineDrawer = drawer ? drawer : painterLine; }

std::string UIGraph::formatNumber(int32_t value)
{
    // Widened before the sign is turned, because the lowest int32 has no positive counterpart in
    // 32 bits.
    const int64_t m = value < 0 ? -int64_t(value) : int64_t(value);
    const char* sign = value < 0 ? "-" : "";
    if (m < 1000)
        return fmt::format("{}{}", sign, m);
    if (m < 1000000) {
        const double k = double(m) / 1000.0;
        // Whole thousands lose the decimal: 2000 gives "2K" and 1500 gives "1.5K".
        if (k == std::floor(k))
            return fmt::format("{}{}K", sign, int64_t(k));
        return fmt::format("{}{:.1f}K", sign, k);
    }
    const double k = double(m) / 1000000.0;
    // From 100 million on the fraction is cut off, not rounded: 123456789 gives "123KK", while
    // 2500000 gives "2.5KK".
    if (k >= 100.0 || k == std::floor(k))
        return fmt::format("{}{}KK", sign, int64_t(k));
    return fmt::format("{}{:.1f}KK", sign, k);
}

// ---- operations ----

size_t UIGraph::createGraph()
{
    m_graphs.emplace_back();
    // The new size is also the index of the new graph for the other calls: the first one gets 1.
    return m_graphs.size();
}

void UIGraph::clear()
{
    m_graphs.clear();
    m_needsUpdate = true;
}

// Turns the outside index into an element. The setters that use it take null as nothing to do, and
// the pointer must not be kept beyond a clear().
UIGraph::Graph* UIGraph::graphAt(size_t index, const char* operation)
{
    if (index == 0 || index > m_graphs.size()) {
        g_logger.warning("[UIGraph::{} ({})] Graph of index {} out of bounds.", operation, getId(), index);
        return nullptr;
    }
    return &m_graphs[index - 1];
}

void UIGraph::addValue(size_t index, int32_t value, bool ignoreSmallValues)
{
    if (index == 0 || index > m_graphs.size()) {
        g_logger.warning("[UIGraph::addValue ({})] Graph of index {} out of bounds. Use:\n"
                         "    if graph:getGraphsCount() == 0 then\n"
                         "        graph:createGraph()\n"
                         "        graph:setLineWidth(1, 1)\n"
                         "        graph:setLineColor(1, \"#FF0000\")\n"
                         "    end\n"
                         "    graph:addValue(1, value)",
                         getId(), index);
        return;
    }
    Graph& graph = m_graphs[index - 1];
    if (ignoreSmallValues) {
        // Drops a small value that follows a small stored one, at most ten times in a row. If the
        // last stored value is 1 and zeros keep coming, ten are dropped, the eleventh is stored
        // and the count starts again. Negative values count as small too.
        if (!graph.values.empty() && graph.values.back() <= 2 && value <= 2 && ++m_ignores <= 10)
            return;
        m_ignores = 0;
    }
    graph.values.push_back(value);
    // The oldest values go first. With a capacity of 0 even the value just added is removed.
    while (graph.values.size() > size_t(m_capacity))
        graph.values.pop_front();
    m_needsUpdate = true;
}

void UIGraph::setCapacity(int32_t capacity)
{
    // A negative capacity would turn into a huge bound in addValue's cast to size_t. A lower
    // capacity trims a graph only when its next value is stored.
    m_capacity = std::max(capacity, 0);
    m_needsUpdate = true;
}

void UIGraph::setLineWidth(size_t index, int32_t width)
{
    if (Graph* graph = graphAt(index, "setLineWidth")) {
        graph->lineWidth = width;
        m_needsUpdate = true;
    }
}

void UIGraph::setLineColor(size_t index, const Color& color)
{
    // The points do not depend on the colour, so nothing is rebuilt; drawSelf reads it when it
    // records the line.
    if (Graph* graph = graphAt(index, "setLineColor"))
        graph->lineColor = color;
}

void UIGraph::setInfoText(size_t index, const std::string& prefix)
{
    // The prefix is joined to the number when updateHover next builds the text, not here.
    if (Graph* graph = graphAt(index, "setInfoText"))
        graph->infoPrefix = prefix;
}

void UIGraph::setInfoLineColor(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setInfoLineColor"))
        graph->cursorLineColor = color;
}

void UIGraph::setTextBackground(size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setTextBackground"))
        graph->textBackground = color;
}

void UIGraph::setGraphVisible(size_t index, bool visible)
{
    if (Graph* graph = graphAt(index, "setGraphVisible"))
        graph->visible = visible;
}

// ---- virtuals ----

void UIGraph::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "capacity")
            setCapacity(node->value<int>());
        else if (node->tag() == "title")
            setTitle(node->value());
        else if (node->tag() == "show-labels")
            setShowLabels(node->value<bool>());
        else if (node->tag() == "show-info")
            setShowInfo(node->value<bool>());
    }
}

void UIGraph::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    // The points are absolute positions, so moving the widget without resizing it calls for a
    // rebuild as well.
    m_needsUpdate = true;
}

void UIGraph::onLayoutUpdate()
{
    UIWidget::onLayoutUpdate();
    m_needsUpdate = true;
}

void UIGraph::onVisibilityChange(bool visible)
{
    UIWidget::onVisibilityChange(visible);
    // Hiding drops a pending rebuild, since showing the widget again asks for one anyway.
    m_needsUpdate = visible;
}

// ---- update and hover ----

void UIGraph::update()
{
    m_needsUpdate = false;
    if (m_graphs.empty()) {
        m_minValue = "0";
        m_maxValue = "1";
        m_avgValue = "0.5";
        return;
    }
    const Rect padding = getPaddingRect();
    const int64_t left = padding.left(), top = padding.top();
    // right() and bottom() name the last pixel inside, hence the added 1.
    const int64_t width = int64_t(padding.right()) - left + 1, height = int64_t(padding.bottom()) - top + 1;
    bool rebuilt = false;
    Span lastSpan{};
    for (Graph& graph : m_graphs) {
        if (graph.values.empty())
            continue;
        graph.points.clear();
        const Span span = spanOf(graph.values);
        // Five values have four steps between them. A single value would give 0 and is held at 1,
        // which puts its point at the left edge.
        const double steps = double(std::max<size_t>(graph.values.size() - 1, 1));
        for (size_t i = 0; i < graph.values.size(); ++i) {
            // With left 10, width 100 and five values, x runs 10, 35, 60, 85, 110.
            const double x = double(i) * double(width) / steps + double(left);
            // Each graph is stretched over its own span, the lowest value at the bottom and the
            // highest at the top. With top 20, height 50 and values from 0 to 10, a 5 lands at 70
            // - 25 = 45.
            const double y = double(top + height) -
                             double(int64_t(graph.values[i]) - span.min) / double(span.range) * double(height);
            graph.points.emplace_back(toInt(x), toInt(y));
        }
        rebuilt = true;
        // The labels for the lowest and highest value thus come from the last graph that has
        // values, while the average below is the first graph's.
        lastSpan = span;
    }
    m_minValue = rebuilt ? formatNumber(int32_t(lastSpan.min)) : "0";
    m_maxValue = rebuilt ? formatNumber(int32_t(lastSpan.max)) : "1";
    const std::deque<int32_t>& first = m_graphs.front().values;
    if (first.empty()) {
        m_avgValue = "0.5";
    } else {
        // Summed in 64 bits, as a few large values would overflow an int32. The division drops the
        // fraction: 1 and 2 average to 1.
        int64_t sum = 0;
        for (int32_t v : first)
            sum += v;
        m_avgValue = formatNumber(int32_t(sum / int64_t(first.size())));
    }
}

// Finds the value nearest the mouse and lays out the marks and readout for it. The graph must have
// values, as n - 1 would wrap around otherwise; drawInfo sees to that.
void UIGraph::updateHover(Graph& graph, const Rect& padding)
{
    const int64_t left = padding.left(), top = padding.top();
    const int64_t width = int64_t(padding.right()) - left + 1, height = int64_t(padding.bottom()) - top + 1;
    const size_t n = graph.values.size();
    const double step = double(width) / double(std::max<size_t>(n - 1, 1));
    const Point mouse = (m_window ? *m_window : g_window).getMousePosition();
    // Adding a half before truncating picks the nearest value. With a step of 25, a mouse 40
    // pixels from the left gives 2.1 and so index 2, while 37 pixels gives 1.98 and index 1.
    const double at = std::trunc(double(int64_t(mouse.x) - left) / step + 0.5);
    // A mouse left of the first point or right of the last one holds on to that end.
    const int32_t index = int32_t(std::clamp(at, 0.0, double(n - 1)));
    if (index == graph.hoveredIndex)
        return;
    graph.hoveredIndex = index;

    // Same scale as in update(), so the marks sit on the drawn line.
    const double x = double(index) * step + double(left);
    const int32_t value = graph.values[size_t(index)];
    graph.cursorTop = Point(toInt(x), padding.top());
    graph.cursorBottom = Point(toInt(x), padding.bottom());
    graph.infoText = fmt::format("{} {}", graph.infoPrefix, formatNumber(value));

    const Span span = spanOf(graph.values);
    const double y = double(top + height) - double(int64_t(value) - span.min) / double(span.range) * double(height);
    const BitmapFontPtr& font = textValues().font;
    const Size text = font ? font->calculateTextRectSize(graph.infoText) : Size(0, 0);

    const int boxHeight = text.height() + 8;
    Rect box(0, toInt(y - boxHeight * 0.5), text.width() + 24, boxHeight);
    // From the middle on the box opens to the left of the cursor line, before it to the right, 10
    // pixels away either way.
    if (x >= double(padding.left() + (padding.right() - padding.left()) / 2))
        box.moveRight(toInt(x - 10));
    else
        box.moveLeft(toInt(x + 10));
    graph.textRect = Rect(0, 0, text.width(), text.height());
    graph.textRect.moveRight(box.right() - 4);
    // The inset grows with the box's height: a box 22 high puts the swatch 6 pixels in.
    graph.swatch.moveLeft(toInt(box.left() + (box.height() - 1 - 9) * 0.5));
    centreVertically(graph, box);
    graph.innerMarker.moveTopLeft(Point(toInt(x - 3), toInt(y - 3)));
    // Centred on the inner marker, which must already be in place.
    graph.outerMarker.moveCenter(graph.innerMarker.center());
    // Keeps the spot before any shifting. placeBoxes starts from it on each pass, so shifts do not
    // pile up.
    graph.placedBox = box;
    m_boxChanged = true;
}

void UIGraph::placeBoxes(const Rect& padding)
{
    // The boxes placed so far in this pass; the graphs after the current one
    // still hold the empty rectangle, which takes part like any other.
    std::vector<Rect> placed(m_graphs.size());
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        Graph& graph = m_graphs[i];
        Rect box = graph.placedBox;
        centreVertically(graph, box);
        for (size_t j = 0; j < m_graphs.size(); ++j) {
            const Rect& other = placed[j];
            if (j == i || !box.intersects(other))
                continue;
            // Tries the place above the other box first, held inside the padding. With the other's
            // top at 10, the padding's at 0 and a height of 22, the box would start at -13, is
            // held at 0, still overlaps and so goes below instead.
            box.moveBottom(other.top() - 2);
            if (box.top() < padding.top())
                box.moveTop(padding.top());
            if (box.intersects(other)) {
                box.moveTop(other.bottom() + 2);
                if (box.bottom() > padding.bottom())
                    box.moveBottom(padding.bottom());
            }
            centreVertically(graph, box);
        }
        // Stored only now, so that later graphs are tested against the final place of this one.
        placed[i] = box;
        graph.box = box;
    }
}

// ---- drawing ----

void UIGraph::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > MIN_VISIBLE_ALPHA)
        drawBackground(rect);
    drawImage(rect);

    // Without a padding area there is no step between two values: the
    // update waits and nothing is hovered.
    const Rect padding = getPaddingRect();
    const bool placeable = rect.isValid() && padding.isValid();
    if (m_needsUpdate && placeable)
        update();

    if (!m_graphs.empty()) {
        for (const Graph& graph : m_graphs)
            if (graph.visible)
                addLine(graph.points, graph.lineWidth, graph.lineColor);
        if (m_showInfo && placeable && isHovered())
            drawInfo(padding);
        const BitmapFontPtr& font = textValues().font;
        if (font && !m_title.empty())
            font->drawText(m_title, padding, TEXT_COLOR, Fw::AlignTopCenter);
        if (font && m_showLabels)
            drawLabels(padding);
    }

    // Border, icon and text come last and so lie over the graphs and their readouts.
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

void UIGraph::drawInfo(const Rect& padding)
{
    // A graph without values has no point under the cursor, and its marks
    // would sit at the screen's corner.
    auto shown = [](const Graph& graph) { return graph.visible && !graph.values.empty(); };
    // The work is split into several loops: every shown graph needs its new box before placeBoxes
    // compares them, and drawing by kind puts the markers over all cursor lines and the boxes over
    // all markers.
    for (Graph& graph : m_graphs) {
        if (!shown(graph))
            continue;
        updateHover(graph, padding);
        addLine({graph.cursorTop, graph.cursorBottom}, 1, graph.cursorLineColor);
    }
    if (m_boxChanged) {
        placeBoxes(padding);
        m_boxChanged = false;
    }
    for (const Graph& graph : m_graphs) {
        if (!shown(graph))
            continue;
        g_drawPool.addFilledRect(graph.outerMarker, Color::white);
        g_drawPool.addFilledRect(graph.innerMarker, graph.lineColor);
    }
    const BitmapFontPtr& font = textValues().font;
    for (const Graph& graph : m_graphs) {
        if (!shown(graph))
            continue;
        g_drawPool.addFilledRect(graph.box, graph.textBackground);
        g_drawPool.addFilledRect(graph.swatch, graph.lineColor);
        if (font)
            font->drawText(graph.infoText, graph.textRect, TEXT_COLOR, Fw::AlignLeftCenter);
    }
}

void UIGraph::drawLabels(const Rect& padding)
{
    struct Label
    {
        // Refers to the widget's own string, which is enough because the array lives only for this
        // call.
        const std::string& text;
        int y;
    };
    const Label labels[] = {
        {m_maxValue, padding.top()},
        {m_minValue, padding.bottom()},
        {m_avgValue, padding.top() + (padding.bottom() - padding.top()) / 2},
    };
    // A dark halo (corners darker than the sides) under the light text.
    struct Pass
    {
        int dx, dy;
        Color color;
    };
    // Order matters: the eight dark copies, each a pixel off, go first and the light text covers
    // them last.
    static const Pass passes[] = {
        {-1, -1, Color(0, 0, 0, 200)}, {1, -1, Color(0, 0, 0, 200)}, {-1, 1, Color(0, 0, 0, 200)},
        {1, 1, Color(0, 0, 0, 200)},   {0, -1, Color(0, 0, 0, 150)}, {0, 1, Color(0, 0, 0, 150)},
        {-1, 0, Color(0, 0, 0, 150)},  {1, 0, Color(0, 0, 0, 150)},  {0, 0, TEXT_COLOR},
    };
    // Used below without a check: drawSelf calls this only when there is a font.
    const BitmapFontPtr& font = textValues().font;
    DrawPool* pool = g_drawPool.getCurrentPool();
    const int x = padding.left() - 10;
    for (const Label& label : labels) {
        // Saved and restored around each label, so one label's rotation does not carry over to the
        // next or to later drawing.
        pool->pushTransformMatrix();
        pool->rotate(float(x), float(label.y), LABEL_ANGLE);
        Rect area;
        // A rectangle of 100 by 16 pixels around the pivot. After the quarter turn it stands 100
        // tall and 16 wide, centred 10 pixels left of the padding.
        area.setCoords(x - 50, label.y - 8, x + 49, label.y + 7);
        for (const Pass& pass : passes)
            font->drawText(label.text, area.translated(pass.dx, pass.dy), pass.color, Fw::AlignCenter);
        pool->popTransformMatrix();
    }
}
