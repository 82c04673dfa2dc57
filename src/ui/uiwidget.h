#pragma once
// The element of the user interface. Widgets form a tree: each holds its
// children in drawing order (the last is on top), knows its parent, indexes
// its children by id, owns at most one layout that places them, and keeps a
// property flag word and a state mask from which styles are chosen.
// Everything runs on the logic thread; work that must wait for the end of a
// burst of changes is deferred through g_dispatcher, each task holding the
// widget, and guarded by a pending bit so at most one of a kind is queued.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/clock.h"
#include "base/core/luaobject.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "base/window/inputevent.h"
#include "ui/cssvalues.h"
#include "ui/declarations.h"
#include "ui/flowneighbors.h"
#include "ui/imagevalues.h"
#include "ui/textvalues.h"
#include "ui/uiconst.h"

class UIWidget : public LuaObject
{
public:
    UIWidget();
    ~UIWidget() override;

    // ---- virtual slots, in their fixed order ----
    virtual void drawSelf(DrawPoolType drawPane);
    virtual void draw(const Rect& visibleRect, DrawPoolType drawPane);
    virtual void drawChildren(const Rect& visibleRect, DrawPoolType drawPane);
    virtual void setShader(std::string_view name);
    virtual bool hasShader() { return m_shaderProgram != nullptr; }
    virtual void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode);
    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onLayoutUpdate();
    virtual void onFocusChange(bool focused, Fw::FocusReason reason);
    virtual void onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild, Fw::FocusReason reason);
    virtual void onHoverChange(bool hovered);
    virtual void onVisibilityChange(bool visible);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(UIWidgetPtr droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(UIWidgetPtr draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(uint8_t keyCode, int keyboardModifiers);
    virtual bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    virtual bool onKeyUp(uint8_t keyCode, int keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseRelease(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);
    virtual void onTextHoverChange(const std::string& text, bool hovered);
    virtual void layoutText();
    virtual bool isTextEditor() { return false; }
    virtual void onTextChange(const std::string& text, const std::string& oldText);
    virtual void onFontChange(const std::string& font);
    virtual void applyCustomStyle(const QVMLNodePtr& styleNode);

    // ---- identity and flags (widget class) ----
    void setId(const std::string& id);
    const std::string& getId() const { return m_id; }
    const std::string& getSource() const { return m_source; }
    const std::string& getHtmlId() const { return m_htmlId; }
    uint32_t getHtmlDocumentId() const { return m_htmlDocumentId; }
    bool isDestroyed() const { return hasProp(WidgetProp::destroyedFlag); }
    void setFlag(uint64_t mask, bool on) { m_props = on ? (m_props | mask) : (m_props & ~mask); }
    bool hasProp(uint64_t mask) const { return (m_props & mask) != 0; }
    bool isFirstOnStyle() const { return hasProp(WidgetProp::firstOnStyle); }
    UIWidgetPtr selfCast() { return sharedFromThis<UIWidget>(); }

    // ---- geometry and layout requests ----
    bool setRect(const Rect& rect);
    const Rect& getRect() const { return m_rect; }
    void move(int x, int y);
    void setX(int x) { move(x, m_rect.top()); }
    void setY(int y) { move(m_rect.left(), y); }
    void setPosition(const Point& pos) { move(pos.x, pos.y); }
    void resize(int width, int height) { setRect(Rect(m_rect.topLeft(), Size(width, height))); }
    void setSize(const Size& size) { resize(size.width(), size.height()); }
    void setWidth(std::string_view cssLength);
    void setHeight(std::string_view cssLength);
    void setPixelWidth(int width);
    void setPixelHeight(int height);
    void bindRectToParent();
    void setMinWidth(int minWidth);
    void setMaxWidth(int maxWidth);
    void setMinHeight(int minHeight);
    void setMaxHeight(int maxHeight);
    void setMinSize(const Size& minSize);
    void setMaxSize(const Size& maxSize);
    void updateLayout();
    void updateParentLayout();
    void disableUpdateTemporarily();
    void refreshParentFlexLayout();
    Rect getPaddingRect() const;
    Rect getMarginRect() const;
    Rect getChildrenRect() const;
    bool containsPoint(const Point& p) const { return m_rect.contains(p); }
    bool containsPaddingPoint(const Point& p) const { return getPaddingRect().contains(p); }
    bool containsMarginPoint(const Point& p) const { return getMarginRect().contains(p); }
    bool intersects(const Rect& r) const { return m_rect.intersects(r); }
    bool intersectsMargin(const Rect& r) const { return getMarginRect().intersects(r); }
    bool intersectsPadding(const Rect& r) const { return getPaddingRect().intersects(r); }
    Point getCenter() const;
    bool isClipping() const;

    // ---- states, focus and input ----
    void setEnabled(bool enabled);
    void setDisabled(bool disabled) { setEnabled(!disabled); }
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void hideChildren();
    void showChildren();
    void setOn(bool on) { setState(Fw::OnState, on); }
    void setChecked(bool checked);
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    bool isExplicitlyEnabled() const { return hasProp(WidgetProp::enabledFlag); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    bool isExplicitlyVisible() const { return hasProp(WidgetProp::visibleFlag); }
    bool isEffectivelyVisible() const { return !isHidden() || m_css.display != DisplayType::None; }
    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    bool isHovered(bool includeChildren = false) const;
    bool isChildHovered() const { return getHoveredChild() != nullptr; }
    UIWidgetPtr getHoveredChild() const;
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isChecked() const { return hasState(Fw::CheckedState); }
    bool isOn() const { return hasState(Fw::OnState); }
    bool isFirst() const { return hasState(Fw::FirstState); }
    bool isMiddle() const { return hasState(Fw::MiddleState); }
    bool isLast() const { return hasState(Fw::LastState); }
    bool isAlternate() const { return hasState(Fw::AlternateState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    bool hasState(int32_t state) const { return state != Fw::InvalidState && (m_states & state) != 0; }
    uint32_t getStates() const { return m_states; }
    bool setState(int32_t state, bool on);
    void updateState(int32_t state, bool value = false);
    void updateStates();
    void updateChildrenIndexStates();

    void focusChild(const UIWidgetPtr& child, Fw::FocusReason reason);
    void focusNextChild(Fw::FocusReason reason, bool rotate = false);
    void focusPreviousChild(Fw::FocusReason reason, bool rotate = false);
    void focus();
    void focusWithAncestors();
    const UIWidgetPtr& getFocusedChild() const { return m_focusedChild; }
    void setFocusable(bool focusable);
    bool isFocusable() const { return hasProp(WidgetProp::focusableFlag); }
    void setLastFocusReason(Fw::FocusReason reason) { m_lastFocusReason = reason; }
    Fw::FocusReason getLastFocusReason() const { return m_lastFocusReason; }
    void setAutoFocusPolicy(Fw::AutoFocusPolicy policy) { m_autoFocusPolicy = policy; }
    Fw::AutoFocusPolicy getAutoFocusPolicy() const { return m_autoFocusPolicy; }

    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();

    void setPhantom(bool phantom) { setFlag(WidgetProp::phantom, phantom); }
    bool isPhantom() const { return hasProp(WidgetProp::phantom); }
    void setDraggable(bool draggable) { setFlag(WidgetProp::draggable, draggable); }
    bool isDraggable() const { return hasProp(WidgetProp::draggable); }
    void setAutoRepeatDelay(int ms) { m_autoRepeatDelay = static_cast<uint16_t>(ms); }
    int getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    const Point& getLastClickPosition() const { return m_lastClickPosition; }
    void setEventListener(uint8_t mask);
    void removeEventListener(uint8_t mask);
    bool hasEventListener(uint8_t mask) const { return (m_eventListeners & mask) != 0; }

    bool routeKeyText(const std::string& keyText);
    bool routeKeyDown(uint8_t keyCode, int keyboardModifiers);
    bool routeKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    bool routeKeyUp(uint8_t keyCode, int keyboardModifiers);
    bool collectMouseTargets(const Point& mousePos, UIWidgetList& targets, bool mustContain);
    bool collectMouseMoveTargets(const Point& mousePos, const Point& mouseMoved, UIWidgetList& targets);

    // ---- drawing ----
    void repaint();
    // The parts drawSelf records, each given the widget rectangle on the screen.
    void drawBackground(const Rect& screenRect);
    void drawBorder(const Rect& screenRect);
    void drawIcon(const Rect& screenRect);
    void drawImage(const Rect& screenRect);
    // The next drawImage rebuilds the cached image geometry.
    void invalidateImageCache();

    // ---- property accessors: margins, paddings, limits, look ----
    int getX() const { return m_rect.x(); }
    int getY() const { return m_rect.y(); }
    Point getPosition() const { return m_rect.topLeft(); }
    int getWidth() const { return m_rect.width(); }
    int getHeight() const { return m_rect.height(); }
    Size getSize() const { return m_rect.size(); }
    int getMinWidth() const { return m_minSize.width(); }
    int getMaxWidth() const { return m_maxSize.width(); }
    int getMinHeight() const { return m_minSize.height(); }
    int getMaxHeight() const { return m_maxSize.height(); }
    const Size& getMinSize() const { return m_minSize; }
    const Size& getMaxSize() const { return m_maxSize; }
    void setVirtualOffset(const Point& offset);
    const Point& getVirtualOffset() const { return m_virtualOffset; }
    void setFixedSize(bool fixed);
    bool isFixedSize() const { return hasProp(WidgetProp::fixedSize); }
    void setClipping(bool clipping) { setFlag(WidgetProp::clipping, clipping); }

    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    int getMarginTop() const { return m_marginTop; }
    int getMarginRight() const { return m_marginRight; }
    int getMarginBottom() const { return m_marginBottom; }
    int getMarginLeft() const { return m_marginLeft; }
    void setAutoMarginTop(bool on);
    void setAutoMarginBottom(bool on);
    void setAutoMarginLeft(bool on);
    void setAutoMarginRight(bool on);
    bool isAutoMarginTop() const { return m_autoMarginTop; }
    bool isAutoMarginBottom() const { return m_autoMarginBottom; }
    bool isAutoMarginLeft() const { return m_autoMarginLeft; }
    bool isAutoMarginRight() const { return m_autoMarginRight; }
    void setPaddingTop(int padding);
    void setPaddingRight(int padding);
    void setPaddingBottom(int padding);
    void setPaddingLeft(int padding);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);
    int getPaddingTop() const { return m_paddingTop; }
    int getPaddingRight() const { return m_paddingRight; }
    int getPaddingBottom() const { return m_paddingBottom; }
    int getPaddingLeft() const { return m_paddingLeft; }

    void setOpacity(float opacity);
    float getOpacity() const { return m_opacity; }
    void setRotation(float degrees);
    void rotate(float degrees) { setRotation(degrees); }
    float getRotation() const { return m_rotation; }
    void setColor(const Color& color);
    const Color& getColor() const { return m_color; }
    void setBackgroundColor(const Color& color);
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    void setBackgroundOffsetX(int x);
    void setBackgroundOffsetY(int y);
    void setBackgroundOffset(const Point& pos);
    void setBackgroundWidth(int width);
    void setBackgroundHeight(int height);
    void setBackgroundSize(const Size& size);
    void setBackgroundRect(const Rect& rect);
    const Rect& getBackgroundRect() const { return m_backgroundRect; }
    void setIcon(const std::string& iconFile);
    void setIconColor(const Color& color);
    void setIconOffsetX(int x);
    void setIconOffsetY(int y);
    void setIconOffset(const Point& pos);
    void setIconWidth(int width);
    void setIconHeight(int height);
    void setIconSize(const Size& size);
    void setIconRect(const Rect& rect);
    void setIconClip(const Rect& rect);
    void setIconAlign(uint32_t align);
    const Color& getIconColor() const { return m_iconColor; }
    const Rect& getIconRect() const { return m_iconRect; }
    const Rect& getIconClip() const { return m_iconClip; }
    const Point& getIconOffset() const { return m_image.iconOffset; }
    uint32_t getIconAlign() const { return m_iconAlign; }
    void setBorderWidth(int width);
    void setBorderWidthTop(int width);
    void setBorderWidthRight(int width);
    void setBorderWidthBottom(int width);
    void setBorderWidthLeft(int width);
    int getBorderTopWidth() const { return m_borderTopWidth; }
    int getBorderRightWidth() const { return m_borderRightWidth; }
    int getBorderBottomWidth() const { return m_borderBottomWidth; }
    int getBorderLeftWidth() const { return m_borderLeftWidth; }
    void setBorderColor(const Color& color);
    void setBorderColorTop(const Color& color);
    void setBorderColorRight(const Color& color);
    void setBorderColorBottom(const Color& color);
    void setBorderColorLeft(const Color& color);
    const Color& getBorderTopColor() const { return m_borderTopColor; }
    const Color& getBorderRightColor() const { return m_borderRightColor; }
    const Color& getBorderBottomColor() const { return m_borderBottomColor; }
    const Color& getBorderLeftColor() const { return m_borderLeftColor; }
    void setBackgroundDrawOrder(uint8_t order);
    void setImageDrawOrder(uint8_t order);
    void setIconDrawOrder(uint8_t order);
    void setBorderDrawOrder(uint8_t order);
    void setTextDrawOrder(uint8_t order);
    uint8_t getBackgroundDrawOrder() const { return m_backgroundDrawOrder; }
    uint8_t getImageDrawOrder() const { return m_imageDrawOrder; }
    uint8_t getIconDrawOrder() const { return m_iconDrawOrder; }
    uint8_t getBorderDrawOrder() const { return m_borderDrawOrder; }
    uint8_t getTextDrawOrder() const { return m_textDrawOrder; }

    // ---- CSS values of widgets built from HTML ----
    void setDisplay(DisplayType display);
    DisplayType getDisplay() const { return m_css.display; }
    void setConditionIf(bool condition);
    void setPlacement(std::string_view placement);
    uint32_t getPlacement() const { return m_css.placement; }
    void setTop(int pixels);
    void setBottom(int pixels);
    void setLeft(int pixels);
    void setRight(int pixels);
    void setCssEdge(std::string_view edge, std::string_view text);
    void setLineHeight(std::string_view text);
    void setFloat(FloatType floatType);
    FloatType getFloat() const { return m_css.floatType; }
    void setClear(ClearType clear);
    void setJustifyItems(uint8_t justify);
    uint8_t getJustifyItems() const { return m_css.justifyItems; }
    void setOverflow(OverflowType overflow);
    OverflowType getOverflow() const { return m_css.overflow; }
    void setPositionType(PositionType position);
    PositionType getPositionType() const { return m_css.position; }
    const CssBox& getCssBox() const { return m_css; }
    CssBox& cssBox() { return m_css; }
    void setSizeFromText(bool width, std::string_view text);
    bool isInFlow() const { return m_flow; }
    void setInFlow(bool flow) { m_flow = flow; }
    bool isFlexLayoutActive() const { return m_flexLayoutActive; }
    void setFlexLayoutActive(bool active) { m_flexLayoutActive = active; }
    void setFlexDirection(uint8_t v);
    void setFlexWrap(uint8_t v);
    void setJustifyContent(uint8_t v);
    void setAlignItems(uint8_t v);
    void setAlignContent(uint8_t v);
    void setRowGap(int gap);
    void setColumnGap(int gap);
    void setGap(int rowGap, int columnGap);
    void setOrder(int order);
    void setFlexGrow(float grow);
    void setFlexShrink(float shrink);
    void setFlexBasis(SizeUnit unit, float value);
    void setAlignSelf(uint8_t v);
    void saveFlexBox();
    const FlexBoxSnapshot& getSavedFlexBox() const { return m_savedFlexBox; }

    // ---- lookups and HTML tree queries ----
    UIWidgetPtr getChildById(const std::string& id) const;
    UIWidgetPtr recursiveGetChildById(const std::string& id) const;
    UIWidgetPtr backwardsGetWidgetById(const std::string& id) const;
    UIWidgetPtr getChildByIndex(int index) const;
    UIWidgetPtr getFirstChild() const { return getChildByIndex(1); }
    UIWidgetPtr getLastChild() const { return getChildByIndex(-1); }
    UIWidgetPtr getChildAfter(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& relativeChild) const;
    UIWidgetPtr getNextWidget() const;
    UIWidgetPtr getPrevWidget() const;
    UIWidgetPtr getChildByPos(const Point& childPos) const;
    UIWidgetPtr getNearestChild(const Point& point) const;
    UIWidgetPtr recursiveGetChildByPos(const Point& childPos, bool wantsPhantom) const;
    UIWidgetList recursiveGetChildrenByPos(const Point& childPos) const;
    UIWidgetList recursiveGetChildrenByMarginPos(const Point& childPos) const;
    UIWidgetPtr getChildByState(int32_t state) const;
    UIWidgetPtr recursiveGetChildByState(int32_t state, bool wantsPhantom) const;
    UIWidgetList recursiveGetChildrenByState(int32_t state) const;
    UIWidgetPtr getChildByStyleName(const std::string& styleName) const;
    UIWidgetList recursiveGetChildrenByStyleName(const std::string& styleName) const;
    UIWidgetList recursiveGetChildren() const;
    // querySelector, querySelectorAll and append: src/html.
    UIWidgetPtr querySelector(const std::string& selector);
    UIWidgetList querySelectorAll(const std::string& selector);
    UIWidgetPtr insert(int32_t index, const std::string& html);
    UIWidgetPtr append(const std::string& html);
    UIWidgetPtr prepend(const std::string& html);
    UIWidgetPtr html(const std::string& html);
    size_t remove(const std::string& selector);
    static bool isBlockLevel(DisplayType display);
    static FlowNeighbors findFlowNeighbors(const UIWidgetPtr& widget, FloatType requestedSide);

    // ---- children, locking and destruction ----
    void addChild(const UIWidgetPtr& child);
    void insertChild(int32_t index, const UIWidgetPtr& child);
    void removeChild(const UIWidgetPtr& child);
    void removeChildByIndex(int32_t index);
    void removeChildren();
    void destroyChildren();
    void moveChildToIndex(const UIWidgetPtr& child, int32_t index);
    void lowerChild(const UIWidgetPtr& child);
    void raiseChild(const UIWidgetPtr& child);
    void lower();
    void raise();
    void reorderChildren(const std::vector<UIWidgetPtr>& children);
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    bool isChildLocked(const UIWidgetPtr& child) const;
    void setParent(const UIWidgetPtr& parent);
    const UIWidgetPtr& getParent() const { return m_parent; }
    UIWidgetPtr getRootParent();
    void setLayout(const UILayoutPtr& layout);
    const UILayoutPtr& getLayout() const { return m_layout; }
    bool hasChild(const UIWidgetPtr& child) const;
    bool hasChildren() const { return !m_children.empty(); }
    size_t getChildCount() const { return m_children.size(); }
    UIWidgetList getChildren() const { return m_children; }
    const UIWidgetList& children() const { return m_children; }
    UIWidgetList getReverseChildren() const { return {m_children.rbegin(), m_children.rend()}; }
    int getChildIndex(const UIWidgetPtr& child) const;
    int getIndex() const { return m_childIndex; }
    int32_t getInsertIndex() const { return m_insertIndex; }
    void setInsertIndex(int32_t index) { m_insertIndex = index; }

    void addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void centerIn(const std::string& hookedWidgetId);
    void fill(const std::string& hookedWidgetId);
    void breakAnchors();
    std::vector<Fw::AnchorEdge> getAnchors();
    Fw::AnchorEdge getAnchorType(Fw::AnchorEdge anchoredEdge);
    bool hasAnchoredLayout() const { return getAnchoredLayout() != nullptr; }
    UIAnchorLayoutPtr getAnchoredLayout() const;
    bool isAnchoredInParent() const;
    std::vector<UIAnchorPtr> getAnchorsInParent() const;
    void clearAnchorsInParent();

    void destroy();
    void finishDestroy();
    void addOnDestroyCallback(const std::string& name, std::function<void()> callback);
    void removeOnDestroyCallback(const std::string& name);

    // ---- style application ----
    void applyStyle(const QVMLNodePtr& styleNode);
    void setStyle(const std::string& styleName);
    void setStyleFromNode(const QVMLNodePtr& styleNode);
    void mergeStyle(const QVMLNodePtr& styleNode);
    const QVMLNodePtr& getStyle() const { return m_style; }
    std::string getStyleName() const;
    void updateStyle();
    void parseBaseStyle(const QVMLNodePtr& styleNode);
    void parseImageStyle(const QVMLNodePtr& styleNode);
    void parseTextStyle(const QVMLNodePtr& styleNode);

    // ---- image ----
    void setImageSource(const std::string& source, bool base64 = false);
    const std::string& getImageSource() const { return m_image.source; }
    void setImageClip(const Rect& clip);
    const Rect& getImageClip() const { return m_image.clip; }
    void setImageOffsetX(int x);
    void setImageOffsetY(int y);
    void setImageOffset(const Point& pos);
    void setImageWidth(int width);
    void setImageHeight(int height);
    void setImageSize(const Size& size);
    void setImageRect(const Rect& rect);
    const Rect& getImageRect() const { return m_image.rect; }
    void setImageColor(const Color& color);
    const Color& getImageColor() const { return m_image.color; }
    void setImageFixedRatio(bool fixedRatio);
    bool isImageFixedRatio() const { return hasProp(WidgetProp::imageFixedRatio); }
    void setImageRepeated(bool repeated);
    void setImageSmooth(bool smooth) { setFlag(WidgetProp::imageSmooth, smooth); }
    bool isImageSmooth() const { return hasProp(WidgetProp::imageSmooth); }
    void setImageAutoResize(bool autoResize) { setFlag(WidgetProp::imageAutoResize, autoResize); }
    bool isImageAutoResize() const { return hasProp(WidgetProp::imageAutoResize); }
    void setImageIndividualAnimation(bool on) { setFlag(WidgetProp::imageIndividualAnimation, on); }
    bool isImageIndividualAnimation() const { return hasProp(WidgetProp::imageIndividualAnimation); }
    void setImageBorderTop(int border);
    void setImageBorderRight(int border);
    void setImageBorderBottom(int border);
    void setImageBorderLeft(int border);
    void setImageBorder(int border);
    int getImageBorderTop() const { return m_image.borderTop; }
    int getImageBorderRight() const { return m_image.borderRight; }
    int getImageBorderBottom() const { return m_image.borderBottom; }
    int getImageBorderLeft() const { return m_image.borderLeft; }
    int getImageTextureWidth() const;
    int getImageTextureHeight() const;

    // ---- text, fonts, coloured text ----
    void setText(std::string_view text, bool dontFireLuaEvent = false);
    void clearText() { setText("", false); }
    const std::string& getText() const { return m_text.text; }
    const std::string& getDrawText() const { return m_text.drawnText; }
    void setTextAlign(uint32_t align);
    uint32_t getTextAlign() const { return m_text.textAlign; }
    void setTextOffset(const Point& offset);
    const Point& getTextOffset() const { return m_text.textOffset; }
    void setTextWrap(bool textWrap);
    bool isTextWrap() const { return hasProp(WidgetProp::textWrap); }
    void setTextAutoResize(bool textAutoResize);
    void setTextHorizontalAutoResize(bool textAutoResize);
    void setTextVerticalAutoResize(bool textAutoResize);
    void setTextOverflowLength(uint16_t length);
    void setTextOverflowCharacter(std::string_view character);
    const Size& getTextSize() const { return m_text.textSize; }
    void resizeToText();
    void setFont(const std::string& fontName);
    std::string getFont() const;
    void setTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor);
    void setStroke(int width, const Color& color);
    void setFontScale(float scale);
    void setColoredText(std::string_view coloredText, bool dontFireLuaEvent = false);
    std::string getTextByPos(const Point& pos) const;
    void drawText(const Rect& screenRect);
    void updateTextEventRects();
    // A text node of an HTML widget wraps with its parent's options.
    const TextWrapOptions& getTextWrapOptions() const;

    // ---- HTML binding ----
    bool isOnHtml() const { return m_htmlNode != nullptr; }
    const HtmlNodePtr& getHtmlNode() const { return m_htmlNode; }
    void setHtmlNode(const HtmlNodePtr& node) { m_htmlNode = node; }
    void setHtmlId(const std::string& id) { m_htmlId = id; }
    void setHtmlDocumentId(uint32_t id) { m_htmlDocumentId = id; }
    // ---- the HTML node (defined in src/html) ----
    // A new HTML id, and the element's id as widget id when it is its own in the document.
    void assignHtmlId();
    bool isHtmlTextNode() const;
    // The node's style value; empty when none or off HTML.
    std::string getHtmlStyle(std::string_view property) const;
    // Records a width or height text among the node's styles.
    void setHtmlSizeStyle(bool width, const std::string& text);
    // The child's node joins or leaves this widget's node; both are on HTML.
    void appendChildNode(const UIWidgetPtr& child);
    void insertChildNode(const UIWidgetPtr& child, size_t pos);
    void removeChildNode(const UIWidgetPtr& child);
    // The nodes of children that hang on this widget's node leave it, in one pass.
    void detachChildNodes(const UIWidgetList& children);
    // The node leaves its tree and the widget.
    void releaseHtmlNode();
    // ---- end of the HTML node ----
    // Flags the widget for the placement or size task of the next HTML layout batch.
    void scheduleHtmlTask(uint32_t flag);
    void refreshHtmlAutoSize(bool updateChildren);
    // Only the children before index stay known to wait for their placement:
    // called where a child's task runs or the child list changes from index on.
    void forgetScheduledChildrenFrom(size_t index)
    {
        if (index < m_htmlScheduledChildren)
            m_htmlScheduledChildren = index;
    }
    // Siblings looked at by refreshHtmlAutoSize over the whole run (for tests).
    static uint64_t htmlSiblingChecks();
    void applySize(bool isWidth, CssUnit unit, int32_t value);
    void setLineHeightFromText(std::string_view text);
    void setOffsetFromText(std::string_view edge, std::string_view text);
    // The placement task: the widget's anchors from its CSS flow.
    void placeHtmlWidget();
    // The node's style value, else the nearest table ancestor's; empty when none.
    std::string findInheritedStyle(std::string_view name) const;
    // The size task of the HTML layout batch (also run by the flex layout for its items).
    void updateHtmlSize();
    // Adds the in-flow children's extent to the two values; resolves the
    // widget's own pending automatic sizes from it.
    void measureHtmlContent(int& maxWidth, int& totalHeight);
    // The content width and height (max(0, what measureHtmlContent gives from 0)),
    // measured on each call; the flex layout's automatic item sizes.
    struct HtmlContentSize
    {
        std::function<int()> width, height;
    };
    HtmlContentSize htmlContentSize();
    // Percentages and stretched widths from an available size (-1: none), down the tree.
    void applyHtmlPercentSizes(int availableWidth, int availableHeight);
    // The parent, or for an absolute widget its nearest positioned ancestor (null: none).
    UIWidgetPtr getContainingBlock() const;
    // Sizes the columns, cells, rows, groups and captions of a table (display table only).
    void layoutHtmlTable();
    // A table cell's x inside its row: where its first grid column starts (-1: none).
    int32_t getHtmlCellOffset() const { return m_htmlCellOffset; }
    void setHtmlCellOffset(int32_t x)
    {
        if (x == m_htmlCellOffset)
            return;
        m_htmlCellOffset = x;
        updateParentLayout();
    }

protected:
    // For widgets that lay out their own glyphs (the text edit): they fill
    // drawnText, glyphRects and the coloured runs, then build the event rects.
    UITextValues& textValues() { return m_text; }
    const UITextValues& textValues() const { return m_text; }
    void parseTextEvents();
    void buildTextEventRects();

private:
    void buildImageCoords(const Rect& screenRect);
    void initText();
    // Drops what was built to draw the text (the wrapped copy, glyph
    // positions, colour runs, coordinates) and keeps the text itself: a
    // destroyed widget is not drawn again, and Lua's collector, which frees
    // it, does not see these bytes.
    void releaseText();
    void fontChanged(const std::string& font);
    std::string cutOverflow() const;
    Size textContentSize(const Size& measured, bool scaled) const;
    void autoResizeToText(const Size& measured, bool scaled);
    void applyHtmlWhiteSpace();
    void measureHtmlText();
    // The "inherit-text" style key; false when a Lua hook destroyed the widget (src/html).
    bool inheritHtmlText();
    // Sets a width or height from the HTML sizing and records it as resolved.
    void setResolvedHtmlWidth(int64_t width);
    void setResolvedHtmlHeight(int64_t height);
    // A pixel length of a widget on HTML holds its padding: a later padding
    // change applies the length again, so declaration order does not matter.
    void reapplyHtmlPixelSize(bool isWidth);
    void updateHtmlTextSize();
    Size naturalHtmlTextSize();
    void updateHtmlFlexItemSize(bool width);
    bool positionHtmlAbsolute(); // false: no containing block
    void buildTextCoords(const Rect& screenRect);
    void recordSource();
    // The parent-side Lua field that names a child by its id; nothing
    // without a Lua state.
    void setChildField(const std::string& key, const UIWidgetPtr& child);
    void clearChildField(const std::string& key);
    bool hasChildField(const std::string& key);
    void notifyGeometryChange(const Rect& oldRect);
    static void runGeometryChange(LuaObject& widget); // the deferred call of setRect
    void shiftDescendants(const Point& delta);
    bool computeState(int32_t state) const;
    void setLockedEnabled(const UIWidgetPtr& lockedChild);
    void renumberChildren(size_t from, size_t to);
    void eraseIdEntry(const UIWidgetPtr& child);
    void syncHtmlOrder(bool scheduleChildren); // src/html
    bool isAncestorOrSelf(const UIWidget* widget) const;
    template<typename Route>
    bool routeToFocusedChild(Route&& route);
    void collectChildrenByPos(const Point& pos, bool useMargin, UIWidgetList& out) const;

    // What a layout pass reads and writes comes first, so that a pass over
    // thousands of widgets touches a few cache lines of each; the rest keeps
    // the declaration order of the class, and later parts read all of them
    // by these names.
    // The hover search reads only the child list and the rectangle of most
    // widgets, so these two sit together.
    UIWidgetList m_children;
    Rect m_rect;
    uint64_t m_props = 0;
    uint32_t m_states = Fw::DefaultState;
    int32_t m_childIndex = -1; // 1-based; 16 bits wrapped past 32,767 children
    UIWidgetPtr m_parent;
    UILayoutPtr m_layout;
    Rect m_notifiedRect; // the rectangle before the pending geometry notification
    HtmlNodePtr m_htmlNode;
    Size m_minSize{-1, -1};
    Size m_maxSize{-1, -1};
    int32_t m_marginTop = 0, m_marginRight = 0, m_marginBottom = 0, m_marginLeft = 0;
    bool m_flexLayoutActive = false;
    CssBox m_css;
    // Read on the widgets that own children.
    Point m_virtualOffset;
    int32_t m_paddingTop = 0, m_paddingRight = 0, m_paddingBottom = 0, m_paddingLeft = 0;
    std::string m_id;
    std::string m_htmlId;
    uint32_t m_htmlDocumentId = 0;
    size_t m_htmlScheduledChildren = 0; // leading children known to have their placement pending
    QVMLNodePtr m_style;
    QVMLNodePtr m_stateStyle; // the node the last updateStyle applied
    std::string m_source;
    uint8_t m_eventListeners = Fw::EventNone;
    FlexBoxSnapshot m_savedFlexBox;
    bool m_flow = true;
    int32_t m_htmlCellOffset = -1;
    UIWidgetList m_lockedChildren;
    UIWidgetPtr m_focusedChild;
    std::unordered_map<std::string, UIWidgetPtr> m_childrenById;
    std::unordered_map<std::string, std::function<void()>> m_onDestroyCallbacks;
    int32_t m_insertIndex = -1;
    Stopwatch m_clickTimer;
    Fw::FocusReason m_lastFocusReason = Fw::ActiveFocusReason;
    Fw::AutoFocusPolicy m_autoFocusPolicy = Fw::AutoFocusLast;
    PainterShaderProgramPtr m_shaderProgram;
    uint32_t m_shaderRequest = 0; // bumped by setShader: only the latest lookup stores
    uint8_t m_backgroundDrawOrder = 0, m_imageDrawOrder = 0, m_iconDrawOrder = 0, m_borderDrawOrder = 0;
    TexturePtr m_iconTexture;
    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    Color m_backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    Rect m_backgroundRect;
    Color m_iconColor{1.0f, 1.0f, 1.0f, 1.0f};
    Rect m_iconRect;
    Rect m_iconClip;
    uint32_t m_iconAlign = Fw::AlignNone;
    Color m_borderTopColor, m_borderRightColor, m_borderBottomColor, m_borderLeftColor;
    int32_t m_borderTopWidth = 0, m_borderRightWidth = 0, m_borderBottomWidth = 0, m_borderLeftWidth = 0;
    bool m_autoMarginTop = false, m_autoMarginBottom = false, m_autoMarginLeft = false, m_autoMarginRight = false;
    float m_opacity = 1.0f;
    float m_rotation = 0.0f;
    uint16_t m_autoRepeatDelay = 500;
    Point m_lastClickPosition;
    uint8_t m_textDrawOrder = 0;
    UIImageValues m_image;
    UITextValues m_text;
    UIWidgetPtr m_htmlScrollBar; // made by overflow scroll, destroyed with this widget
};
