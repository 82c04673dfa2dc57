// Text edit: the editing model, keys, the clipboard, focus and hover.
#include "ui/uitextedit.h"

#include <algorithm>

#include "base/window/platformwindow.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "graphics/mouse.h"

namespace {
// Shared by all text edits and not owned: an installed window must stay alive until it is replaced
// or reset to null, since the next copy or paste follows this pointer.
PlatformWindow* s_clipboardWindow = nullptr;
PlatformWindow& clipboard() { return s_clipboardWindow ? *s_clipboardWindow : g_window; }
} // namespace

void UITextEdit::setClipboardWindow(PlatformWindow* window) { s_clipboardWindow = window; }

UITextEdit::UITextEdit()
{
    setTextAlign(Fw::AlignTopLeft);
    setFontScale(1.0f);
    m_placeholderFont = g_fonts.getDefaultFont();
    blinkCursor();
}

// Looks the name up on each call. An empty or unknown name ends at the default widget font, while
// the placeholder falls back to the default font instead.
std::shared_ptr<BitmapFont> UITextEdit::font() const
{
    const std::string name = getFont();
    if (!name.empty() && g_fonts.fontExists(name))
        return g_fonts.getFont(name);
    return g_fonts.getDefaultWidgetFont();
}

void UITextEdit::setPlaceholderFont(const std::string& name)
{
    m_placeholderFont = g_fonts.fontExists(name) ? g_fonts.getFont(name) : g_fonts.getDefaultFont();
}

// Restarts the blink period, which begins with its visible part, so the cursor shows at once after
// a move or edit.
void UITextEdit::blinkCursor()
{
    m_cursorBlinkStart = g_clock.millis();
    repaint();
}

// A negative pos means the end of the text and one past the end is cut back to it: with 5 bytes,
// -1 and 9 both give 5. A move without keepColumn also forgets the column kept for vertical moves.
void UITextEdit::setCursorPos(int pos, bool focusCursor, bool keepColumn)
{
    if (pos < 0)
        pos = textLength();
    if (pos == m_cursorPos)
        return;
    m_cursorPos = std::min(pos, textLength());
    if (!keepColumn)
        m_cursorColumn = -1;
    update(focusCursor, false);
}

// Stores the range in ascending order and inside the text, which hasSelection relies on: (6, 2) is
// kept as 2 to 6. Neither the cursor nor m_selectionAnchor moves; callers set those.
void UITextEdit::setSelection(int start, int end)
{
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    if (end < start)
        std::swap(start, end);
    if (end == -1)
        end = textLength();
    m_selectionStart = std::clamp(start, 0, textLength());
    m_selectionEnd = std::clamp(end, 0, textLength());
    set(SelectionDirty, true);
    repaint();
}

std::string UITextEdit::getSelection() const
{
    // Clamped again in case the text has become shorter since the range was stored; substr throws
    // for a start past the end.
    const int start = std::clamp(m_selectionStart, 0, textLength());
    const int end = std::clamp(m_selectionEnd, 0, textLength());
    return end > start ? getText().substr(size_t(start), size_t(end - start)) : std::string();
}

void UITextEdit::setTextHidden(bool hidden)
{
    if (hidden == has(TextHidden))
        return;
    set(TextHidden, hidden);
    layoutText();
}

// The cursor is brought back inside the text first, and the displayed text is rebuilt before
// update lays it out.
void UITextEdit::layoutText()
{
    if (m_cursorPos > textLength())
        m_cursorPos = textLength();
    // Written without the dirty flag: an empty selection draws nothing, and the next non-empty one
    // differs from (0, 0), so setSelection marks it.
    if (has(Selectable))
        m_selectionStart = m_selectionEnd = 0;
    blinkCursor();
    updateDisplayedText();
    update(true, false);
}

void UITextEdit::onTextChange(const std::string& text, const std::string& oldText) { UIWidget::onTextChange(text, oldText); }

// Steps one byte and wraps at both ends: in a 5-byte text, right from 5 goes to 0 and left from 0
// goes to 5.
void UITextEdit::moveCursorHorizontally(bool right)
{
    int pos = m_cursorPos + (right ? 1 : -1);
    if (pos > textLength())
        pos = 0;
    else if (pos < 0)
        pos = textLength();
    m_cursorPos = pos;
    m_cursorColumn = -1;
    blinkCursor();
    update(true, false);
}

// Converts, then inserts at the cursor: in a single-line edit "a\tb\r\n" becomes "a", four spaces,
// "b" and a space, 7 bytes. Text that then breaks the length or character rule is refused whole,
// not shortened.
void UITextEdit::appendText(std::string text)
{
    // Removed first, so the replaced bytes do not count against the maximum length and the cursor
    // stands where the new text goes.
    if (hasSelection())
        del(false);
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\t')
            clean += "    ";
        else if (c == '\n' && !has(Multiline))
            clean += ' ';
        else
            clean += c;
    }
    // Counts bytes after tab expansion: with a limit of 10 and 8 bytes present, a tab adds 4 and
    // is refused. A limit of 0 means none.
    if (clean.empty() || (m_maxLength != 0 && getText().size() + clean.size() > m_maxLength))
        return;
    if (!m_validCharacters.empty() && clean.find_first_not_of(m_validCharacters) != std::string::npos)
        return;
    std::string next = getText();
    next.insert(size_t(m_cursorPos), clean);
    // Moved before setText, so a layout run for the new text finds the cursor already behind the
    // insertion.
    m_cursorPos += int(clean.size());
    setText(next, false);
}

// Applies the length and character rules of appendText to one '\n', and also refuses a break at
// position 0.
void UITextEdit::newLine()
{
    if (!has(Multiline))
        return;
    if (hasSelection())
        deleteSelection();
    if (m_cursorPos == 0 || (m_maxLength != 0 && getText().size() + 1 > m_maxLength))
        return;
    if (!m_validCharacters.empty() && m_validCharacters.find('\n') == std::string::npos)
        return;
    std::string next = getText();
    next.insert(size_t(m_cursorPos), 1, '\n');
    ++m_cursorPos;
    setText(next, false);
}

// Erases one byte: in "abc" with the cursor at 1, right gives "ac" and keeps the cursor, left
// gives "bc" and moves it to 0.
void UITextEdit::removeCharacter(bool right)
{
    std::string next = getText();
    if (next.empty())
        return;
    if (right) {
        if (m_cursorPos < int(next.size()))
            next.erase(size_t(m_cursorPos), 1);
    } else if (m_cursorPos > 0) {
        next.erase(size_t(m_cursorPos - 1), 1);
        --m_cursorPos;
    }
    setText(next, false);
}

// Builds the shortened copy before clearSelection resets the range. The cursor goes to the start
// of the range, a position that exists in both the old and the new text.
void UITextEdit::deleteSelection()
{
    std::string next = getText();
    const int start = std::clamp(m_selectionStart, 0, int(next.size()));
    const int end = std::clamp(m_selectionEnd, start, int(next.size()));
    next.erase(size_t(start), size_t(end - start));
    setCursorPos(start, true);
    clearSelection();
    setText(next, false);
}

void UITextEdit::del(bool right)
{
    if (hasSelection())
        deleteSelection();
    else
        removeCharacter(right);
}

void UITextEdit::paste(const std::string& text)
{
    if (hasSelection())
        del(false);
    appendText(text);
}

std::string UITextEdit::copy()
{
    // A hidden (password) text never goes where every X client can read it.
    if (!hasSelection() || isTextHidden())
        return {};
    std::string text = getSelection();
    clipboard().setClipboardText(text);
    return text;
}

std::string UITextEdit::cut()
{
    if (!hasSelection() || isTextHidden())
        return {};
    // Copied before deleting, since del clears the range that copy reads.
    std::string text = copy();
    del(false);
    return text;
}

// Skips spaces, then the word before them: in "foo bar  " with the cursor at 9, pos goes to 7 and
// then 4, leaving "foo ". Just the space ends a word here, so a line break counts as part of it.
void UITextEdit::deleteWordBefore()
{
    const std::string& text = getText();
    int pos = m_cursorPos;
    while (pos > 0 && text[size_t(pos - 1)] == ' ')
        --pos;
    while (pos > 0 && text[size_t(pos - 1)] != ' ')
        --pos;
    std::string next = text;
    next.erase(size_t(pos), size_t(m_cursorPos - pos));
    m_cursorPos = pos;
    setText(next, false);
}

void UITextEdit::wrapText()
{
    const BitmapFontPtr f = font();
    if (!f)
        return;
    const Rect pad = getPaddingRect();
    // Rect edges are inclusive, hence the + 1: padding from 10 to 109 with a text offset of 4
    // leaves 96.
    const int width = pad.right() - getTextOffset().x - pad.left() + 1;
    setText(f->wrapText(getText(), width, getTextWrapOptions()), false);
}

bool UITextEdit::onKeyText(const std::string& keyText)
{
    if (keyText == "\x7f" || !has(Editable))
        return false;
    appendText(keyText);
    return true;
}

bool UITextEdit::onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    if (UIWidget::onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks))
        return true;
    // Modifiers must match exactly: Ctrl needs both of its bits, and Ctrl together with Shift ends
    // in the default case, unhandled.
    switch (keyboardModifiers) {
        case Fw::KeyboardNoModifier:
            return keyNoModifier(keyCode);
        case Fw::KeyboardShiftModifier:
            return keyShift(keyCode);
        case Fw::KeyboardCtrlModifier | Fw::KeyboardCtrlKeyModifier:
            return keyCtrl(keyCode);
        default:
            return false;
    }
}

bool UITextEdit::keyNoModifier(uint8_t key)
{
    // With ShiftNavigation on, plain Tab and the arrow keys go unhandled here, and Shift with an
    // arrow moves the cursor instead.
    const bool nav = !has(ShiftNavigation);
    const bool deletable = has(Editable) && (hasSelection() || !getText().empty());
    switch (key) {
        case Fw::KeyTab:
            if (!nav)
                return false;
            clearSelection();
            if (const UIWidgetPtr& parent = getParent())
                parent->focusNextChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyBackspace:
        case Fw::KeyDelete:
            if (!deletable)
                return false;
            del(key == Fw::KeyDelete);
            return true;
        case Fw::KeyEnter:
            if (!has(Multiline) || !has(Editable))
                return false;
            newLine();
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd:
            clearSelection();
            if (!m_displayedText.empty())
                setCursorPos(key == Fw::KeyHome ? lineStartPos() : lineEndPos(), true);
            return true;
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (!has(Multiline) || !nav)
                return false;
            clearSelection();
            moveCursorVertically(key == Fw::KeyUp);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            if (!nav)
                return false;
            clearSelection();
            moveCursorHorizontally(key == Fw::KeyRight);
            return true;
        default:
            return false;
    }
}

bool UITextEdit::keyShift(uint8_t key)
{
    // Taken before the cursor moves, to become the anchor if nothing is selected yet. From 4,
    // Shift+Left moves to 3 and stores 3 to 4; the next step keeps 4 as the anchor.
    const int before = m_cursorPos;
    auto selectTo = [&](bool clear) {
        if (clear) {
            clearSelection();
            return;
        }
        if (!hasSelection())
            m_selectionAnchor = before;
        setSelection(m_selectionAnchor, m_cursorPos);
    };
    switch (key) {
        case Fw::KeyTab:
            if (has(ShiftNavigation))
                return false;
            if (const UIWidgetPtr& parent = getParent())
                parent->focusPreviousChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd: {
            if (m_displayedText.empty())
                return true;
            const int pos = key == Fw::KeyHome ? lineStartPos() : lineEndPos();
            if (has(ShiftNavigation))
                clearSelection();
            else {
                if (!hasSelection())
                    m_selectionAnchor = before;
                setSelection(m_selectionAnchor, pos);
            }
            setCursorPos(pos, true);
            return true;
        }
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (!has(Multiline))
                return false;
            moveCursorVertically(key == Fw::KeyUp);
            selectTo(false);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            moveCursorHorizontally(key == Fw::KeyRight);
            selectTo(has(ShiftNavigation));
            return true;
        default:
            return false;
    }
}

// Copy and cut return false without a selection, which leaves the key to other handlers.
bool UITextEdit::keyCtrl(uint8_t key)
{
    switch (key) {
        case Fw::KeyA:
            if (!has(Selectable) || getText().empty())
                return false;
            selectAll();
            return true;
        case 'C':
            if (!has(Selectable) || !hasSelection())
                return false;
            copy();
            return true;
        case 'V':
            if (!has(Editable))
                return false;
            paste(clipboard().getClipboardText());
            return true;
        case 'X':
            if (!has(Editable) || !has(Selectable) || !hasSelection())
                return false;
            cut();
            return true;
        case Fw::KeyBackspace:
            // Reported handled either way, so enclosing widgets do not act on it again.
            if (hasSelection()) {
                deleteSelection();
                return true;
            }
            if (getText().empty())
                return false;
            if (m_cursorPos > 0)
                deleteWordBefore();
            return true;
        default:
            return false;
    }
}

void UITextEdit::onFocusChange(bool focused, Fw::FocusReason reason)
{
    if (focused) {
        if (reason == Fw::KeyboardFocusReason)
            setCursorPos(textLength(), true);
        else
            blinkCursor();
        // Needed even after setCursorPos, which returns without a layout pass when the position is
        // unchanged.
        update(true, false);
    } else if (has(Selectable)) {
        clearSelection();
    }
    UIWidget::onFocusChange(focused, reason);
}

void UITextEdit::onHoverChange(bool hovered)
{
    if (!has(ChangeCursorImage))
        return;
    if (hovered) {
        if (g_mouse.isUsingNativeCursor())
            g_window.setSystemCursor("text");
        else if (!g_mouse.isCursorChanged())
            g_mouse.pushCursor("text");
        else
            g_mouse.popCursor("text");
    } else if (g_mouse.isUsingNativeCursor()) {
        g_window.restoreMouseCursor();
    } else {
        g_mouse.popCursor("text");
    }
}

void UITextEdit::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    update(true, false);
    UIWidget::onGeometryChange(oldRect, newRect);
}
