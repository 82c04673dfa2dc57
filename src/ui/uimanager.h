#pragma once
// The widget manager g_ui: owns the root widget, routes input into the tree,
// keeps the mouse and keyboard owners, the hovered, pressed and dragging
// widgets, the registered styles, and watches destroyed widgets for leaks.
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/stdext/geometry.h"
#include "ui/declarations.h"

struct InputEvent;
class ScheduledEvent;

class UIManager
{
public:
    void init();
    void terminate();
    // The root's size; true when its rectangle changed.
    bool resize(const Size& size);
    const Size getRootSize() const;
    void render(DrawPoolType drawPane);
    void handleInputEvent(const InputEvent& event);

    void updateHoveredWidget(bool now = false);
    void updateHoveredText(bool now = false);
    void onWidgetShown(const UIWidgetPtr& widget);
    void onWidgetHidden(const UIWidgetPtr& widget);
    void onWidgetDestroy(const UIWidgetPtr& widget);

    void setMouseOwner(const UIWidgetPtr& widget) { m_mouseOwner = widget; }
    void setKeyboardOwner(const UIWidgetPtr& widget) { m_keyboardOwner = widget; }
    void resetMouseOwner() { m_mouseOwner = m_rootWidget; }
    void resetKeyboardOwner() { m_keyboardOwner = m_rootWidget; }
    UIWidgetPtr getMouseOwner() const { return m_mouseOwner; }
    UIWidgetPtr getKeyboardOwner() const { return m_keyboardOwner; }
    UIWidgetPtr getHoveredWidget() const { return m_hoveredWidget; }
    UIWidgetPtr getRootWidget() const { return m_rootWidget; }
    UIWidgetPtr getDraggingWidget() const { return m_draggingWidget; }
    UIWidgetPtr getPressedWidget() const { return m_pressedWidget; }
    const std::string& getHoveredText() const { return m_hoveredText; }
    void setDebugBoxesDrawing(bool enabled) { m_drawDebugBoxes = enabled; }
    bool isDrawingDebugBoxes() const { return m_drawDebugBoxes; }
    bool isMouseGrabbed() const { return m_mouseOwner != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardOwner != m_rootWidget; }
    bool isHoverUpdatePending() const { return m_hoverUpdateScheduled; }
    bool isHoveredTextUpdatePending() const { return m_hoveredTextUpdateScheduled; }
    // Whether destroyed widgets are checked for leaks: module live reload by
    // default; tests install their own answer.
    using LeakWatchQuery = bool (*)();
    void setLeakWatchQuery(LeakWatchQuery query) { m_leakWatchQuery = query; }

    // Styles and widget files.
    bool importStyle(const std::string& file, bool withVariants = false);
    void importStyleNode(const QVMLNodePtr& styleNode);
    void clearStyles() { m_styles.clear(); m_styleAliases.clear(); }
    QVMLNodePtr getStyle(const std::string& styleName) const;
    std::string getStyleName(const std::string& styleName) const;
    std::string getStyleClass(const std::string& styleName) const;
    UIWidgetPtr loadUI(const std::string& file, const UIWidgetPtr& parent);
    UIWidgetPtr loadUIFromString(const std::string& data, const UIWidgetPtr& parent);
    UIWidgetPtr displayUI(const std::string& file);
    UIWidgetPtr createWidget(const std::string& styleName, const UIWidgetPtr& parent);
    UIWidgetPtr createWidgetFromQVML(const QVMLNodePtr& widgetNode, const UIWidgetPtr& parent);

private:
    void changePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& mousePos, bool fireClicks);
    void changePressedWidgets(const UIWidgetList& chain, const Point& mousePos, bool fireClicks);
    bool changeDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& mousePos);
    void handleMousePress(const InputEvent& event, UIWidgetList& targets);
    void handleMouseRelease(const InputEvent& event, UIWidgetList& targets);
    void handleMouseMove(const InputEvent& event, UIWidgetList& targets);
    void updateHoveredChain(const Point& point);
    void watchDestroyed(const UIWidgetPtr& widget);
    void runHoverUpdate();
    void runHoveredTextUpdate();
    void requestHoverUpdates(const UIWidgetPtr& widget);
    // Stores a style under its name and, unless that is another style's own name, its lower-case alias.
    void storeStyle(const std::string& name, const QVMLNodePtr& style) const;

    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_mouseOwner;
    UIWidgetPtr m_keyboardOwner;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    UIWidgetList m_hoveredChain;
    UIWidgetList m_pressedChain;
    bool m_hoverUpdateScheduled = false;
    bool m_drawDebugBoxes = false;
    bool m_hoveredTextUpdateScheduled = false;
    // Mutable: the first lookup of a "UI" class name adds its style.
    mutable std::unordered_map<std::string, QVMLNodePtr> m_styles;
    // Names whose entry is only the lower-case alias of another style, which
    // an explicit declaration of that name may replace.
    mutable std::unordered_set<std::string> m_styleAliases;
    std::string m_hoveredText;
    UIWidgetList m_destroyedWidgets;
    std::shared_ptr<ScheduledEvent> m_checkEvent;
    LeakWatchQuery m_leakWatchQuery = nullptr;
};

extern UIManager g_ui;
