// Plain property setters whose only behaviour is what a change sets off:
// the text flags and values (a new text layout), the CSS values of widgets
// built from HTML (a deferred HTML task) and the flex values (a layout pass).
#include <algorithm>
#include <cmath>
#include <string>

#include "base/stdext/string.h"
#include "graphics/coordsbuffer.h"
#include "lua/luacallfield.h"
#include "ui/uitranslator.h"
#include "ui/textvalues.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Flex numbers closer than this count as equal. storeFloat compares with the stored number, not
// with the last one passed in, so a run of tiny steps still takes effect once their sum reaches
// the threshold.
constexpr float FLEX_EPSILON = 0.000001f;

} // namespace

// ---- text: a change lays the text out again ----

void UIWidget::setTextOffset(const Point& offset)
{
    if (m_text.textOffset == offset)
        return;
    m_text.textOffset = offset;
    layoutText();
}

void UIWidget::setTextWrap(bool textWrap)
{
    if (isTextWrap() == textWrap)
        return;
    setFlag(WidgetProp::textWrap, textWrap);
    layoutText();
}

void UIWidget::setTextAutoResize(bool textAutoResize)
{
    // Both bits are compared at once, because the two flags can also be set apart. With the
    // horizontal one alone on, a call with true finds one bit where two are wanted and goes on,
    // and a call with false finds one where none is wanted.
    const uint64_t both = WidgetProp::textHorizontalAutoResize | WidgetProp::textVerticalAutoResize;
    const uint64_t wanted = textAutoResize ? both : 0;
    if ((m_props & both) == wanted)
        return;
    setFlag(both, textAutoResize);
    layoutText();
}

void UIWidget::setTextHorizontalAutoResize(bool textAutoResize)
{
    if (hasProp(WidgetProp::textHorizontalAutoResize) == textAutoResize)
        return;
    setFlag(WidgetProp::textHorizontalAutoResize, textAutoResize);
    layoutText();
}

void UIWidget::setTextVerticalAutoResize(bool textAutoResize)
{
    if (hasProp(WidgetProp::textVerticalAutoResize) == textAutoResize)
        return;
    setFlag(WidgetProp::textVerticalAutoResize, textAutoResize);
    layoutText();
}

void UIWidget::setFontScale(float scale)
{
    m_text.fontScale = scale;
    // Coordinates already in the buffer belong to the old scale, so they are dropped before the
    // new layout; there may be no buffer yet. Setting the same scale again isn't filtered out: it
    // also clears and lays out.
    if (m_text.coords)
        m_text.coords->clear();
    layoutText();
}

void UIWidget::setTextOverflowLength(uint16_t length)
{
    m_text.overflowLength = length;
    layoutText();
}

void UIWidget::setTextOverflowCharacter(std::string_view character)
{
    m_text.overflowCharacter = character;
    layoutText();
}

// ---- CSS values of widgets built from HTML ----

void UIWidget::setDisplay(DisplayType display)
{
    // The old value is kept because it decides visibility: only a change into or out of None
    // touches it. Block to Flex leaves a widget hidden through setVisible(false) hidden, while
    // None to Block shows it.
    const DisplayType old = m_css.display;
    if (old == display)
        return;
    m_css.display = display;
    if (display == DisplayType::None)
        setVisible(false);
    else if (old == DisplayType::None)
        setVisible(true);
    scheduleHtmlTask(HtmlTask::layoutUpdate);
}

void UIWidget::setConditionIf(bool condition)
{
    if (!condition) {
        m_css.savedDisplay = m_css.display;
        setDisplay(DisplayType::None);
    } else if (m_css.display == DisplayType::None) {
        setDisplay(m_css.savedDisplay);
    }
}

void UIWidget::setPlacement(std::string_view placement)
{
    m_css.placement = Fw::translatePlacement(std::string(placement));
    scheduleHtmlTask(HtmlTask::layoutUpdate);
}

void UIWidget::setCssEdge(std::string_view edge, std::string_view text) { setOffsetFromText(edge, text); }
void UIWidget::setLineHeight(std::string_view text) { setLineHeightFromText(text); }

namespace {

void setPixelEdge(CssEdge& edge, int pixels)
{
    edge.unit = SizeUnit::Pixels;
    edge.value = pixels;
}

} // namespace

void UIWidget::setTop(int pixels)
{
    setPixelEdge(m_css.top, pixels);
    // The offsets are turned into margins by the flexRefresh task, so it is asked for along with
    // the layout update. The edge is already stored when either can run, and equal pixels aren't
    // filtered out.
    scheduleHtmlTask(HtmlTask::flexRefresh);
    scheduleHtmlTask(HtmlTask::layoutUpdate);
    updateLayout();
}

void UIWidget::setBottom(int pixels)
{
    setPixelEdge(m_css.bottom, pixels);
    scheduleHtmlTask(HtmlTask::flexRefresh);
    scheduleHtmlTask(HtmlTask::layoutUpdate);
    updateLayout();
}

void UIWidget::setLeft(int pixels)
{
    setPixelEdge(m_css.left, pixels);
    scheduleHtmlTask(HtmlTask::flexRefresh);
    scheduleHtmlTask(HtmlTask::layoutUpdate);
    updateLayout();
}

void UIWidget::setRight(int pixels)
{
    setPixelEdge(m_css.right, pixels);
    scheduleHtmlTask(HtmlTask::flexRefresh);
    scheduleHtmlTask(HtmlTask::layoutUpdate);
    updateLayout();
}

void UIWidget::setFloat(FloatType floatType) { m_css.floatType = floatType; scheduleHtmlTask(HtmlTask::layoutUpdate); }
void UIWidget::setClear(ClearType clear) { m_css.clear = clear; scheduleHtmlTask(HtmlTask::layoutUpdate); }
void UIWidget::setJustifyItems(uint8_t justify) { m_css.justifyItems = justify; scheduleHtmlTask(HtmlTask::layoutUpdate); }

// Overflow scroll shows one vertical bar beside the widget; the bar is kept
// (hidden) when the overflow changes away and goes with the widget.
void UIWidget::setOverflow(OverflowType overflow)
{
    if (m_css.overflow == overflow)
        return;
    m_css.overflow = overflow;
    const bool scroll = overflow == OverflowType::Scroll;
    // A bar made earlier is shown or hidden and nothing more, so going from Scroll to Hidden and
    // back neither creates a second bar nor repeats the anchors and the destroy callback below. A
    // destroyed bar doesn't count and is replaced.
    if (m_htmlScrollBar && !m_htmlScrollBar->isDestroyed()) {
        m_htmlScrollBar->setVisible(scroll);
        return;
    }
    if (!scroll || !m_parent)
        return;
    const UIWidgetPtr bar = g_ui.createWidget("VerticalScrollBar", nullptr);
    if (!bar)
        return;
    m_htmlScrollBar = bar;
    bar->setDisplay(m_css.display);
    bar->setInFlow(false);
    m_parent->insertChild(m_childIndex + 1, bar);
    callLuaField("setVerticalScrollBar", bar);
    // The anchors name this widget by its id. With top, right and bottom tied and left free, the
    // bar keeps its own width and follows the widget's height.
    bar->addAnchor(Fw::AnchorTop, m_id, Fw::AnchorTop);
    bar->addAnchor(Fw::AnchorRight, m_id, Fw::AnchorRight);
    bar->addAnchor(Fw::AnchorBottom, m_id, Fw::AnchorBottom);
    bar->callLuaField("setStep", 48);
    bar->callLuaField("setPixelsScroll", true);
    // The callback holds a weak pointer so that it doesn't keep the bar alive itself, and so that
    // a bar already gone is noticed when lock() gives null.
    addOnDestroyCallback("htmlScrollBar", [weak = std::weak_ptr<UIWidget>(bar)] {
        const UIWidgetPtr b = weak.lock();
        // A parent being destroyed takes the bar along by itself.
        if (b && !b->isDestroyed() && !(b->getParent() && b->getParent()->isDestroyed()))
            b->destroy();
    });
}

void UIWidget::setPositionType(PositionType position)
{
    // The position is stored before the sizes are applied again, so applySize already meets the
    // new type. Leaving Absolute doesn't go through the loop; the refresh at the end runs for each
    // type.
    m_css.position = position;
    if (position == PositionType::Absolute) {
        // Out of the flow the lengths resolve against other boxes: apply them
        // again. A pixel length keeps its CSS number in `resolved` (its value
        // has the padding added), and one never applied stays as it is.
        for (const bool isWidth : {true, false}) {
            const CssLength& length = isWidth ? m_css.width : m_css.height;
            const bool pixels = length.unit != CssUnit::Auto && length.unit != CssUnit::FitContent &&
                                length.unit != CssUnit::Percent;
            if (!pixels)
                applySize(isWidth, length.unit, length.value);
            else if (length.resolved >= 0)
                applySize(isWidth, length.unit, length.resolved);
        }
    }
    refreshHtmlAutoSize(false);
}

// ---- flex values: a layout pass only when the value changed ----

namespace {

template<typename T>
bool store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

bool storeFloat(float& field, float value)
{
    if (std::fabs(field - value) < FLEX_EPSILON)
        return false;
    field = value;
    return true;
}

} // namespace

// Container values are read by this widget's own layout, item values further down by the parent's,
// hence updateLayout here and updateParentLayout there. Codes are stored unchecked; for the
// direction, parseFlexDirection gives 0 to 3.
void UIWidget::setFlexDirection(uint8_t v) { if (store(m_css.flexContainer.direction, v)) updateLayout(); }
void UIWidget::setFlexWrap(uint8_t v) { if (store(m_css.flexContainer.wrap, v)) updateLayout(); }
void UIWidget::setJustifyContent(uint8_t v) { if (store(m_css.flexContainer.justifyContent, v)) updateLayout(); }
void UIWidget::setAlignItems(uint8_t v) { if (store(m_css.flexContainer.alignItems, v)) updateLayout(); }
void UIWidget::setAlignContent(uint8_t v) { if (store(m_css.flexContainer.alignContent, v)) updateLayout(); }
void UIWidget::setRowGap(int gap) { if (store(m_css.flexContainer.rowGap, std::max(gap, 0))) updateLayout(); }
void UIWidget::setColumnGap(int gap) { if (store(m_css.flexContainer.columnGap, std::max(gap, 0))) updateLayout(); }

void UIWidget::setGap(int rowGap, int columnGap)
{
    // Both stores run before the test: written as one || expression, a changed row gap would skip
    // storing the column gap. One pass covers both.
    const bool row = store(m_css.flexContainer.rowGap, std::max(rowGap, 0));
    const bool column = store(m_css.flexContainer.columnGap, std::max(columnGap, 0));
    if (row || column)
        updateLayout();
}

void UIWidget::setOrder(int order) { if (store(m_css.flexItem.order, order)) updateParentLayout(); }
void UIWidget::setFlexGrow(float grow) { if (storeFloat(m_css.flexItem.grow, std::max(grow, 0.0f))) updateParentLayout(); }
void UIWidget::setFlexShrink(float shrink) { if (storeFloat(m_css.flexItem.shrink, std::max(shrink, 0.0f))) updateParentLayout(); }
void UIWidget::setAlignSelf(uint8_t v) { if (store(m_css.flexItem.alignSelf, v)) updateParentLayout(); }

void UIWidget::setFlexBasis(SizeUnit unit, float value)
{
    // As in setGap, both results are taken first, so that a new unit doesn't keep the number from
    // being stored.
    const bool unitChanged = store(m_css.flexItem.basisUnit, unit);
    const bool valueChanged = storeFloat(m_css.flexItem.basis, value);
    if (unitChanged || valueChanged)
        updateParentLayout();
}

void UIWidget::saveFlexBox()
{
    // Copies the flex-related state as it stands now over the previous snapshot, so just the
    // latest call can be read back. The limits and auto margins come from the widget's own
    // members, the rest from its CSS box; edges, float and overflow aren't part of it.
    FlexBoxSnapshot& s = m_savedFlexBox;
    s.display = m_css.display;
    s.position = m_css.position;
    s.flexContainer = m_css.flexContainer;
    s.flexItem = m_css.flexItem;
    s.width = m_css.width;
    s.height = m_css.height;
    s.minWidth = m_minSize.width();
    s.minHeight = m_minSize.height();
    s.maxWidth = m_maxSize.width();
    s.maxHeight = m_maxSize.height();
    s.autoMarginTop = m_autoMarginTop;
    s.autoMarginBottom = m_autoMarginBottom;
    s.autoMarginLeft = m_autoMarginLeft;
    s.autoMarginRight = m_autoMarginRight;
}
