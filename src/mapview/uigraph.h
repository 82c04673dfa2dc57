#pragma once
// Line graphs of integer values over time (frame rates, ping, experience)
// inside the padding rectangle: value labels on the left edge, an optional
// title and, while hovered, a cursor line with one information box per
// graph. Graphs are addressed by 1-based indexes; each keeps at most
// `capacity` values, the newest last. Logic thread; drawSelf records the
// interface pool, and the lines it records carry copies of their points, so
// a later change never reaches a frame already recorded.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "ui/uiwidget.h"

class PlatformWindow;

class UIGraph : public UIWidget
{
public:
    // One line and what its hover shows.
    struct Graph
    {
        std::vector<Point> points; // screen points, rebuilt by the update
        std::deque<int32_t> values;
        Point cursorTop, cursorBottom;
        Rect placedBox;  // the box as the hover placed it, before the overlap rule
        Rect textRect;
        Rect box;        // after the overlap rule
        Rect swatch{0, 0, 10, 10};
        Rect innerMarker{0, 0, 5, 5};
        Rect outerMarker{0, 0, 7, 7};
        std::string infoText;
        std::string infoPrefix = "Value: ";
        Color cursorLineColor = Color::white;
        Color textBackground{0, 0, 0, 100};
        Color lineColor = Color::white;
        int32_t lineWidth = 1;
        int32_t hoveredIndex = -1;
        bool visible = true;
    };

    // Where recorded lines go when the pool is drawn (main thread): the
    // painter unless a test installs a recorder; null restores the painter.
    using LineDrawer = void (*)(const float* vertices, int count, int width, const Color& color);
    static void setLineDrawer(LineDrawer drawer);

    // The label and information text of a value: 1500 is "1.5K", 2.5 million "2.5KK".
    static std::string formatNumber(int32_t value);

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onLayoutUpdate() override;
    void onVisibilityChange(bool visible) override;

    // Appends a graph; the number of graphs.
    size_t createGraph();
    size_t getGraphsCount() const { return m_graphs.size(); }
    void clear();
    // With ignoreSmallValues, a run of values of 2 or less after a small one
    // keeps only every eleventh.
    void addValue(size_t index, int32_t value, bool ignoreSmallValues = false);
    // Below 0 counts as 0; values over it go at each graph's next addValue.
    void setCapacity(int32_t capacity);
    void setTitle(const std::string& title) { m_title = title; }
    void setShowLabels(bool show) { m_showLabels = show; }
    void setShowInfo(bool show) { m_showInfo = show; }
    void setLineWidth(size_t index, int32_t width);
    void setLineColor(size_t index, const Color& color);
    void setInfoText(size_t index, const std::string& prefix);
    void setInfoLineColor(size_t index, const Color& color);
    void setTextBackground(size_t index, const Color& color);
    void setGraphVisible(size_t index, bool visible);

    const std::vector<Graph>& getGraphs() const { return m_graphs; }
    int32_t getCapacity() const { return m_capacity; }
    const std::string& getTitle() const { return m_title; }
    const std::string& getMinLabel() const { return m_minValue; }
    const std::string& getMaxLabel() const { return m_maxValue; }
    const std::string& getAverageLabel() const { return m_avgValue; }
    bool isShowingLabels() const { return m_showLabels; }
    bool isShowingInfo() const { return m_showInfo; }
    bool needsUpdate() const { return m_needsUpdate; }
    // Where the mouse is read: g_window unless a test sets its own (null restores it).
    void setWindow(PlatformWindow* window) { m_window = window; }

private:
    // The graph at a 1-based index, or null after the warning of `operation`.
    Graph* graphAt(size_t index, const char* operation);
    void update();
    void updateHover(Graph& graph, const Rect& padding);
    void placeBoxes(const Rect& padding);
    void drawInfo(const Rect& padding);
    void drawLabels(const Rect& padding);

    std::string m_minValue, m_maxValue, m_avgValue;
    std::string m_title;
    bool m_showLabels = true;
    bool m_showInfo = true;
    bool m_needsUpdate = false;
    bool m_boxChanged = false; // some hover moved a box: the overlap rule runs
    int32_t m_capacity = 100;
    uint64_t m_ignores = 0; // small values skipped in a row, shared by all graphs
    std::vector<Graph> m_graphs;
    PlatformWindow* m_window = nullptr;
};
