/*
 * Turns key, mouse and clipboard input into changes of the widget text and draws the result from a
 * cached layout. Editing methods build a new string, move the cursor to fit it and hand the string
 * to setText; layoutText then clamps the cursor, rebuilds the displayed text and runs update.
 * Drawing, hit testing and selection share the displayed text, the glyph rectangles and two index
 * maps between text and display, so these have to change together. A selection change just sets a
 * dirty flag, and the next draw rebuilds the highlight.
 */
#pragma once
// An editable text field: cursor, selection, hidden and multiline editing,
// the window clipboard, its own glyph layout with scrolling, drawing and
// mouse selection. Positions are byte indices into the widget text.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/uiwidget.h"

// Forward declarations are enough, as this header holds these types by pointer, reference or
// shared_ptr.
class PlatformWindow;
class BitmapFont;
struct AtlasRegion;

class UITextEdit : public UIWidget
{
public:
    // Independent bits of m_editFlags, read with has and changed with set. The plain setters below
    // flip a bit without a layout or repaint; setTextHidden also runs layoutText, because the
    // displayed text depends on it.
    enum EditFlag : uint32_t {
        TextHidden = 0x1, ShiftNavigation = 0x2, Multiline = 0x4, CursorInView = 0x8, CursorVisible = 0x10,
        Editable = 0x20, ChangeCursorImage = 0x40, LayoutEnabled = 0x80, AutoScroll = 0x100, Selectable = 0x200,
        SelectionDirty = 0x400,
    };
    using GlyphCoord = std::pair<Rect, Rect>; // destination, source

    UITextEdit();
    static std::shared_ptr<UITextEdit> create() { return std::make_shared<UITextEdit>(); }
    // The window whose clipboard copy and paste use; g_window when null.
    static void setClipboardWindow(PlatformWindow* window);

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onFocusChange(bool focused, Fw::FocusReason reason) override;
    void onHoverChange(bool hovered) override;
    bool onKeyText(const std::string& keyText) override;
    bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks) override;
    bool onMousePress(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseRelease(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;
    bool onDoubleClick(const Point& mousePos) override;
    void layoutText() override;
    bool isTextEditor() override { return true; }
    void onTextChange(const std::string& text, const std::string& oldText) override;
    virtual void onTextAreaUpdate(const Point& offset, const Size& visibleSize, const Size& totalSize);

    // ---- editing ----
    void setCursorPos(int pos, bool focusCursor = true) { setCursorPos(pos, focusCursor, false); }
    int getCursorPos() const { return m_cursorPos; }
    void setSelection(int start, int end);
    int getSelectionStart() const { return m_selectionStart; }
    int getSelectionEnd() const { return m_selectionEnd; }
    // Relies on setSelection storing the smaller position first. Equal ends, at whatever position,
    // mean no selection.
    bool hasSelection() const { return m_selectionEnd - m_selectionStart > 0; }
    // Leaves the cursor and the anchor where they are.
    void selectAll() { setSelection(0, textLength()); }
    void clearSelection() { setSelection(0, 0); }
    std::string getSelection() const;
    std::string getDisplayedText() const { return m_displayedText; }
    void moveCursorHorizontally(bool right);
    void moveCursorVertically(bool up);
    void appendText(std::string text);
    void removeCharacter(bool right);
    void del(bool right);
    void paste(const std::string& text);
    std::string copy();
    std::string cut();
    void wrapText();
    void blinkCursor();
    int getTextPos(const Point& pos) const;

    // ---- flags and values ----
    void setTextHidden(bool hidden);
    bool isTextHidden() const { return has(TextHidden); }
    void setCursorVisible(bool v) { set(CursorVisible, v); }
    bool isCursorVisible() const { return has(CursorVisible); }
    void setChangeCursorImage(bool v) { set(ChangeCursorImage, v); }
    bool isChangingCursorImage() const { return has(ChangeCursorImage); }
    void setShiftNavigation(bool v) { set(ShiftNavigation, v); }
    bool isShiftNavigation() const { return has(ShiftNavigation); }
    void setMultiline(bool v) { set(Multiline, v); }
    bool isMultiline() const { return has(Multiline); }
    void setEditable(bool v) { set(Editable, v); }
    bool isEditable() const { return has(Editable); }
    void setSelectable(bool v) { set(Selectable, v); }
    bool isSelectable() const { return has(Selectable); }
    void setAutoScroll(bool v) { set(AutoScroll, v); }
    void setSelectionColor(const Color& c) { m_selectionColor = c; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    void setSelectionBackgroundColor(const Color& c) { m_selectionBackgroundColor = c; }
    const Color& getSelectionBackgroundColor() const { return m_selectionBackgroundColor; }
    // In bytes, 0 for no limit. Checked when text is typed, pasted or broken into lines; text
    // already present is not cut.
    void setMaxLength(uint32_t length) { m_maxLength = length; }
    uint32_t getMaxLength() const { return m_maxLength; }
    // The set of bytes that input may contain; empty allows everything. Tabs are tested as spaces,
    // and newLine needs '\n' in the set.
    void setValidCharacters(const std::string& chars) { m_validCharacters = chars; }
    void setTextVirtualOffset(const Point& offset);
    const Point& getTextVirtualOffset() const { return m_textVirtualOffset; }
    const Size& getTextVirtualSize() const { return m_textVirtualSize; }
    const Size& getTextTotalSize() const { return m_textTotalSize; }
    void setPlaceholder(const std::string& text) { m_placeholder = text; }
    void setPlaceholderColor(const Color& c) { m_placeholderColor = c; }
    void setPlaceholderAlign(uint32_t align) { m_placeholderAlign = align; }
    void setPlaceholderFont(const std::string& name);
    uint32_t getEditFlags() const { return m_editFlags; }
    const std::vector<GlyphCoord>& getGlyphCoords() const { return m_glyphCoords; }
    const std::vector<int>& getTextToDisplay() const { return m_textToDisplay; }
    const std::vector<int>& getDisplayToText() const { return m_displayToText; }
    const Rect& getDrawArea() const { return m_drawArea; }

    // The layout pass.
    void update(bool focusCursor = false, bool disableAreaUpdate = false);

private:
    struct Line
    {
        // start and end are indices into the displayed text. Glyph loops stop before end, while
        // the cursor may stand on it. top and bottom both belong to the line.
        int start, end, top, bottom, left, right;
        bool hasGlyphs;
    };
    bool has(uint32_t f) const { return (m_editFlags & f) != 0; }
    void set(uint32_t f, bool on) { m_editFlags = on ? (m_editFlags | f) : (m_editFlags & ~f); }
    // Signed, so that positions can be compared with it after stepping below 0.
    int textLength() const { return int(getText().size()); }
    std::shared_ptr<BitmapFont> font() const;
    // No default arguments here, so a call with two arguments picks the public overload, which
    // passes keepColumn as false.
    void setCursorPos(int pos, bool focusCursor, bool keepColumn);
    void updateDisplayedText();
    void mapWrapped(const std::string& src);
    Point controlBytePosition(const BitmapFont& f, int i) const;
    void placeGlyphs(const BitmapFont& f, int n, int dx, int dy, const Rect& pad);
    void deleteSelection();
    void newLine();
    void deleteWordBefore();
    int lineStartPos() const;
    int lineEndPos() const;
    int displayedCursor() const;
    // Must return at least one line: drawCursor reads back() and getTextPos reads front() and
    // back() without a test.
    std::vector<Line> screenLines(bool forCursor) const;
    bool keyNoModifier(uint8_t key);
    bool keyShift(uint8_t key);
    bool keyCtrl(uint8_t key);
    void buildSelection(int n);
    void drawCursor(int n);

    std::string m_validCharacters;
    uint32_t m_maxLength = 0;
    Rect m_drawArea;
    Point m_textVirtualOffset;
    Point m_laidOutOffset; // the offset of the previous layout pass
    Size m_textVirtualSize{-1, -1};
    Size m_textTotalSize{-1, -1};
    int64_t m_cursorBlinkStart = 0;
    // Sets the bits from CursorInView up to SelectionDirty; TextHidden, ShiftNavigation and
    // Multiline start off.
    uint32_t m_editFlags = 0x7F8;
    // The anchor is the end that stays put while a selection is extended, so it may be the larger
    // one: anchor 5 with the cursor at 2 gives start 2 and end 5.
    int m_selectionAnchor = 0, m_selectionStart = 0, m_selectionEnd = 0;
    int m_cursorPos = 0;
    // -1 while no column is remembered.
    int m_cursorColumn = -1;
    // The first is indexed by text position, including the one after the last byte, so it needs
    // textLength() + 1 entries for buildSelection. The second is indexed by display position and
    // must not be empty while text is displayed.
    std::vector<int> m_textToDisplay, m_displayToText;
    Color m_selectionColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color m_selectionBackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    // m_glyphCoords runs parallel to m_displayedText; a glyph with nothing to draw has an invalid
    // rectangle. m_selectedGlyphs is the highlight's copy, refilled by buildSelection.
    std::vector<GlyphCoord> m_glyphCoords, m_selectedGlyphs;
    std::vector<Rect> m_selectionRects;
    std::vector<Point> m_glyphPositions;
    ColorRuns m_drawColoredRuns;
    std::string m_displayedText;
    std::string m_placeholder;
    Color m_placeholderColor{160, 160, 160, 255};
    uint32_t m_placeholderAlign = Fw::AlignLeftCenter;
    std::shared_ptr<BitmapFont> m_placeholderFont;
    // Not owned; drawSelf just compares it to notice that the font's region has changed.
    const AtlasRegion* m_fontAtlasRegion = nullptr;
};
