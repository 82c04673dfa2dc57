// The base style keys: Lua fields first, then every key through one lookup
// of its tag. Keys this parser does not own are left to the image and text
// parsers and to Lua, so an unknown tag is never an error here.
#include "ui/uiwidgetbasestyle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/stdext/cast.h"
#include "base/stdext/string.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uianchorlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uihorizontallayout.h"
#include "ui/uitranslator.h"
#include "ui/uiverticallayout.h"
#include "ui/uiwidget.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trimmed(std::string_view text) { return stdext::trimmed(text, stdext::is_space); }

// Trimmed of "C" spaces and lower-cased (ASCII) in one copy.
std::string lowered(std::string_view text)
{
    text = trimmed(text);
    std::string s(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        s[i] = lower(text[i]);
    return s;
}

// Whether text, lower-cased (ASCII), is word; no copy.
bool isLowered(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != word[i])
            return false;
    return true;
}

// A trimmed, lower-cased copy of a short text, kept on the stack, for
// comparing with fixed words. A text longer than every word it is compared
// with reads as empty, which matches none of them either.
class Word
{
public:
    explicit Word(std::string_view text)
    {
        text = trimmed(text);
        if (text.size() > sizeof m_text)
            return;
        for (size_t i = 0; i < text.size(); ++i)
            m_text[i] = lower(text[i]);
        m_size = text.size();
    }
    std::string_view view() const { return {m_text, m_size}; }
    bool operator==(std::string_view word) const { return view() == word; }

private:
    // Left uninitialised: view() covers m_size bytes and no more. The longest words compared, such
    // as table-header-group, have 18 characters; a fixed word of more than 24 could never match,
    // as a text that long isn't copied.
    char m_text[24];
    size_t m_size = 0;
};

bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A whole text that is a plain decimal number: digits, at most one '.', an optional sign.
bool readDecimal(std::string_view s, float& out)
{
    if (s.empty())
        return false;
    bool digit = false, dot = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // A sign counts only as the first character and a dot only once, so "-.5" and "5." pass
        // while "1-2", "1.2.3" and "1e5" are refused.
        const char c = s[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !dot)
            dot = true;
        else if (!((c == '-' || c == '+') && i == 0))
            return false;
    }
    if (!digit)
        return false;
    // std::from_chars takes a leading minus but not a plus. A digit has been seen, so something is
    // left after the sign.
    if (s.front() == '+')
        s.remove_prefix(1);
    // Whole numbers below 2^24 are floats exactly: no reader needed.
    const bool negative = s.front() == '-';
    const std::string_view digits = negative ? s.substr(1) : s;
    // Seven digits reach at most 9999999, below 2^24 = 16777216 and far inside int32_t. "-12"
    // gives v = 12 and then -12; eight digits or a dot go to from_chars.
    if (!dot && digits.size() <= 7) {
        int32_t v = 0;
        for (const char c : digits)
            v = v * 10 + (c - '0');
        out = negative ? -static_cast<float>(v) : static_cast<float>(v);
        return true;
    }
    // A number too large for a float gives an error code and leaves out as it was, and the
    // function then returns false.
    return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc{};
}

// A float outside the int range has no int value (the conversion is
// undefined): it stops at the limits, as the integer cast does.
int saturatedInt(float v)
{
    // The largest int has no exact float; the nearest is 2^31, hence >= here. The lowest, -2^31,
    // is exact, hence the strict < below. An order of 3000000000 becomes 2147483647, and 2.7 is
    // cut to 2.
    if (v >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (v < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int roundedInt(const QVMLNodePtr& node) { return static_cast<int>(stdext::parse_rounded_int(node->rawValue())); }

// The plain forms of the node casts read directly: "#" and 3, 4, 6 or 8 hex
// digits; integers of up to nine digits apart by spaces or tabs; a decimal
// of digits with an inner '.'. Any other text goes to the node's own cast, so
// what a text reads as and how a bad one fails stay the cast's.
bool plainColor(std::string_view s, Color& out)
{
    const size_t n = s.size() - 1;
    if (s.empty() || s[0] != '#' || !(n == 3 || n == 4 || n == 6 || n == 8))
        return false;
    std::array<uint8_t, 8> d{};
    for (size_t i = 0; i < n; ++i) {
        const int v = stdext::hex_digit(s[1 + i]);
        if (v < 0)
            return false;
        d[i] = static_cast<uint8_t>(v);
    }
    const bool shortForm = n <= 4;
    // A short digit d stands for the pair dd, which is d * 17: a is 10 and gives 170, or 0xAA. So
    // "#1af" reads as 17, 170, 255. Long forms join two digits: "1a" is 1 << 4 | 10 = 26.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(shortForm ? d[i] * 17 : d[2 * i] << 4 | d[2 * i + 1]); };
    out.setRGBA(byte(0), byte(1), byte(2), n == 4 || n == 8 ? byte(3) : 0xFF);
    return true;
}

// Reads exactly N integers with blanks only between them. Blanks before the first or after the
// last, a plus sign or a comma make it return false, possibly with part of out filled in, so
// callers use out just on success.
template<size_t N>
bool plainInts(std::string_view s, std::array<int, N>& out)
{
    size_t pos = 0;
    for (size_t k = 0; k < N; ++k) {
        if (k > 0) {
            const size_t start = pos;
            while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
                ++pos;
            if (pos == start)
                return false;
        }
        const bool negative = pos < s.size() && s[pos] == '-';
        if (negative)
            ++pos;
        int v = 0;
        size_t digits = 0;
        for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
            // Nine digits stay below 2^31, so v can't overflow; a tenth leaves the text to the
            // cast.
            if (++digits > 9)
                return false;
            v = v * 10 + (s[pos] - '0');
        }
        if (digits == 0)
            return false;
        out[k] = negative ? -v : v;
    }
    return pos == s.size();
}

// The other colour forms (names, functions) go through the cast once per
// text and are remembered: what a colour text reads as depends on the text
// alone. A text that fails is never remembered, so it fails every time.
Color colorOf(const QVMLNodePtr& node)
{
    const std::string& raw = node->rawValue();
    Color c;
    if (plainColor(raw, c))
        return c;
    struct Memo
    {
        std::string text;
        Color color;
        bool used = false;
    };
    // One memo per thread, so no lock is needed. Each text has a single slot, and two texts that
    // share one replace each other, which costs a new cast but gives no wrong colour, as the whole
    // text is compared.
    thread_local std::array<Memo, 16> memo;
    // front() and back() are undefined on an empty text, so it goes to slot 0. "red" gives 3 * 7 +
    // 114 + 100 = 235, and 235 % 16 is slot 11.
    const size_t slot = raw.empty() ? 0 : (raw.size() * 7 + static_cast<unsigned char>(raw.front()) + static_cast<unsigned char>(raw.back())) % memo.size();
    Memo& m = memo[slot];
    if (m.used && m.text == raw)
        return m.color;
    // The cast runs before the slot is touched, so if it throws, the earlier entry stays whole.
    c = node->value<Color>();
    m.text = raw;
    m.color = c;
    m.used = true;
    return c;
}

Rect rectOf(const QVMLNodePtr& node)
{
    std::array<int, 4> v;
    if (!plainInts(node->rawValue(), v))
        return node->value<Rect>();
    Rect r;
    // The text holds x, y, width and height, while setCoords takes the last column and row, which
    // belong to the rectangle. "10 20 30 40" becomes the corners 10, 20 and 39, 59.
    r.setCoords(v[0], v[1], v[0] + v[2] - 1, v[1] + v[3] - 1);
    return r;
}

Point pointOf(const QVMLNodePtr& node)
{
    std::array<int, 2> v;
    return plainInts(node->rawValue(), v) ? Point(v[0], v[1]) : node->value<Point>();
}

Size sizeOf(const QVMLNodePtr& node)
{
    std::array<int, 2> v;
    return plainInts(node->rawValue(), v) ? Size(v[0], v[1]) : node->value<Size>();
}

float floatOf(const QVMLNodePtr& node)
{
    const std::string& s = node->rawValue();
    // Scans the text once: sign, digits, then a dot that needs digits on both sides. "-12" leaves
    // intStart at 1 and intEnd at 3; ".5", "1." and "+1" aren't plain and go to the cast.
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    const size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    const size_t intEnd = i;
    bool plain = i > intStart;
    if (plain && i < s.size() && s[i] == '.') {
        const size_t fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        plain = i > fracStart;
    }
    if (plain && intEnd == s.size() && intEnd <= intStart + 15) {
        // Whole numbers of up to 15 digits are doubles exactly.
        int64_t v = 0;
        for (size_t k = intStart; k < intEnd; ++k)
            v = v * 10 + (s[k] - '0');
        // The sign is applied to the double rather than the integer, so "-0" stays negative zero.
        return static_cast<float>(intStart == 1 ? -static_cast<double>(v) : static_cast<double>(v));
    }
    double d;
    // d is used only after from_chars has succeeded; text left over after the number, as in
    // "1.5x", skips the reader and goes to the cast.
    if (plain && i == s.size() && std::from_chars(s.data(), s.data() + s.size(), d).ec == std::errc{})
        return static_cast<float>(d);
    return node->value<float>();
}

// Draw orders keep the low byte and stop at the last layer.
uint8_t drawOrder(const QVMLNodePtr& node) { return std::min<uint8_t>(static_cast<uint8_t>(node->value<int>()), 4); }

std::string origin(const QVMLNodePtr& node) { return "@" + node->source() + ": [" + node->tag() + "]"; }

// The node's text as value<std::string>() gives it, viewed in place unless
// it is quoted (then decoded into `held`).
std::string_view textOf(const QVMLNodePtr& node, std::string& held)
{
    const std::string& raw = node->rawValue();
    if (raw.empty() || raw.front() != '"' || raw.back() != '"')
        return raw;
    // The view returned here points into held, elsewhere into the node, so the caller owns held
    // and must keep both alive while it uses the text. That is why the callers declare held
    // themselves just before the call.
    held = QVMLNode::decodeValue(raw);
    return held;
}

std::string loweredValue(const QVMLNodePtr& node)
{
    std::string held;
    return lowered(textOf(node, held));
}

// ---- flex values: stored on the widget's CSS box, the layout that reads them updated on change ----

template<typename T>
void storeContainer(UIWidget& w, T FlexContainer::*field, T value)
{
    // The field is picked through a member pointer, so one function serves the codes and the gaps.
    // The value is stored before updateLayout, and an equal one returns without a pass, so
    // applying a style again costs no layout.
    auto& c = w.cssBox().flexContainer;
    if (c.*field == value)
        return;
    c.*field = value;
    w.updateLayout();
}

void storeGrow(UIWidget& w, float FlexItem::*field, float value)
{
    // Serves grow and shrink alike. A negative factor becomes 0 before the comparison: "-2" on a
    // field that is already 0 changes nothing.
    value = std::max(value, 0.0f);
    auto& item = w.cssBox().flexItem;
    if (std::fabs(item.*field - value) < 1e-6f)
        return;
    item.*field = value;
    w.updateParentLayout();
}

void storeBasis(UIWidget& w, FlexBasis basis)
{
    auto& item = w.cssBox().flexItem;
    // The unit is converted by number, so the FlexBasisUnit values must line up with those of
    // SizeUnit.
    const auto unit = static_cast<SizeUnit>(basis.unit);
    if (item.basisUnit == unit && std::fabs(item.basis - basis.value) < 1e-6f)
        return;
    item.basisUnit = unit;
    item.basis = basis.value;
    w.updateParentLayout();
}

float readGrow(const QVMLNodePtr& node)
{
    float v;
    std::string held;
    return readDecimal(textOf(node, held), v) ? v : node->value<float>();
}

std::vector<std::string> tokens(std::string_view text) { return stdext::split(text, " \t"); }

// The first Max space- or tab-separated words of a text as views of it, and
// how many words it holds in all: the short lists of the box shorthands need
// no vector of copies.
template<size_t Max>
struct Words
{
    std::array<std::string_view, Max> word;
    // count goes on past Max, so a caller can tell that there were too many words, but word holds
    // just the first Max. An index must stay below both. parsePadding uses the excess to refuse
    // the text; parseMargin ignores it.
    size_t count = 0;
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    std::string_view operator[](size_t i) const { return word[i]; }
};

template<size_t Max>
Words<Max> words(std::string_view text)
{
    Words<Max> out;
    const auto apart = [](char c) { return c == ' ' || c == '\t'; };
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && apart(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        size_t end = pos;
        while (end < text.size() && !apart(text[end]))
            ++end;
        // In "10px 20px" the first word spans 0 to 4 and the second 5 to 9. Both are views, valid
        // as long as the text they came from.
        if (out.count < Max)
            out.word[out.count] = text.substr(pos, end - pos);
        ++out.count;
        pos = end;
    }
    return out;
}


// ---- shorthands ----

void parseBorder(UIWidget& w, const QVMLNodePtr& node)
{
    const auto parts = tokens(node->value());
    if (parts.size() == 1) {
        const std::string word = lowered(parts[0]);
        // A lone none or hidden clears the border. Among other words they are skipped as styles,
        // and the text still needs a width and a colour.
        if (word == "none" || word == "hidden") {
            w.setBorderWidth(0);
            w.setBorderColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
            return;
        }
    }
    static const char* const styles[] = {"solid", "dashed", "dotted", "double", "groove", "ridge", "inset", "outset", "hidden", "none"};
    bool hasWidth = false, hasColor = false;
    int width = 0;
    Color color;
    for (const auto& token : parts) {
        if (hasWidth && hasColor)
            break;
        const std::string word = lowered(token);
        if (std::find(std::begin(styles), std::end(styles), word) != std::end(styles))
            continue;
        // Colour is tried before width, because the width test accepts any word with a digit in it
        // and would take "#112233" as a number.
        if (!hasColor && stdext::cast(token, color)) {
            hasColor = true;
            continue;
        }
        if (hasWidth)
            continue;
        if (word == "thin" || word == "medium" || word == "thick") {
            width = word == "thin" ? 1 : word == "medium" ? 2 : 3;
            hasWidth = true;
        } else if (word.find_first_of("0123456789") != std::string::npos) {
            width = static_cast<int>(stdext::parse_rounded_int(word));
            hasWidth = true;
        }
    }
    // Nothing has been set up to here, so "1px solid" throws and leaves the widget's border as it
    // was, while "1px solid red" sets width 1 and red.
    if (!hasWidth || !hasColor)
        throw QVMLException(*node, "border param must include width and color");
    w.setBorderWidth(width);
    w.setBorderColor(color);
}

bool isAuto(std::string_view text) { return isLowered(trimmed(text), "auto"); }

void applyMargin(UIWidget& w, std::string_view token, int (UIWidget::*get)() const, void (UIWidget::*set)(int),
                 void (UIWidget::*setAuto)(bool))
{
    if (isAuto(token)) {
        // The mark lays the parent out; the 0 stored before it does not, so
        // an auto side costs one pass like any other side.
        if ((w.*get)() != 0) {
            const UIWidgetPtr& parent = w.getParent();
            const UILayoutPtr layout = parent ? parent->getLayout() : nullptr;
            if (layout)
                layout->disableUpdates();
            (w.*set)(0);
            // Updates are switched on again before the auto mark is set, since that mark must
            // bring the one layout pass. Each disableUpdates needs its enableUpdates, or the
            // parent's layout would stay switched off.
            if (layout)
                layout->enableUpdates();
        }
        (w.*setAuto)(true);
    } else {
        (w.*set)(static_cast<int>(stdext::parse_rounded_int(token)));
    }
}

void parseMargin(UIWidget& w, std::string_view text)
{
    const auto t = words<4>(text);
    if (t.empty())
        return;
    const std::string_view top = t[0];
    // The words follow the CSS order top, right, bottom, left; a missing bottom falls back to top
    // and a missing left to right. "1 2 3" gives top 1, right 2, bottom 3, left 2; words after the
    // fourth are ignored.
    const std::string_view right = t.size() > 1 ? t[1] : t[0];
    const std::string_view bottom = t.size() > 2 ? t[2] : t[0];
    const std::string_view left = t.size() > 3 ? t[3] : right;
    applyMargin(w, top, &UIWidget::getMarginTop, &UIWidget::setMarginTop, &UIWidget::setAutoMarginTop);
    applyMargin(w, bottom, &UIWidget::getMarginBottom, &UIWidget::setMarginBottom, &UIWidget::setAutoMarginBottom);
    applyMargin(w, right, &UIWidget::getMarginRight, &UIWidget::setMarginRight, &UIWidget::setAutoMarginRight);
    applyMargin(w, left, &UIWidget::getMarginLeft, &UIWidget::setMarginLeft, &UIWidget::setAutoMarginLeft);
}

void parsePadding(UIWidget& w, std::string_view text)
{
    const auto t = words<4>(text);
    // More than four words leave the padding untouched, and this test also keeps the loop below
    // inside v.
    if (t.empty() || t.size() > 4)
        return;
    std::array<int, 4> v{};
    for (size_t i = 0; i < t.size(); ++i)
        v[i] = static_cast<int>(stdext::parse_rounded_int(t[i]));
    const int top = v[0];
    const int right = t.size() > 1 ? v[1] : v[0];
    const int bottom = t.size() > 2 ? v[2] : v[0];
    const int left = t.size() > 3 ? v[3] : right;
    w.setPaddingTop(top);
    w.setPaddingRight(right);
    w.setPaddingBottom(bottom);
    w.setPaddingLeft(left);
}

void parseFlexFlow(UIWidget& w, const std::string& text)
{
    // Words can come in either order. One that is left out keeps its current value, an unknown one
    // is skipped, and with two of a kind the last wins.
    for (const auto& token : tokens(lowered(text))) {
        if (token == "row" || token == "row-reverse" || token == "column" || token == "column-reverse")
            storeContainer(w, &FlexContainer::direction, parseFlexDirection(token));
        else if (token == "wrap" || token == "nowrap" || token == "wrap-reverse")
            storeContainer(w, &FlexContainer::wrap, parseFlexWrap(token));
    }
}

// ---- keys with more than one step ----

void parseDisplay(UIWidget& w, const QVMLNodePtr& node)
{
    // A few words: a scan that compares lengths first beats hashing.
    static constexpr std::string_view words[] = {
        "none", "block", "inline", "inline-block", "flex", "inline-flex", "grid", "inline-grid", "table",
        "table-row-group", "table-header-group", "table-footer-group", "table-row", "table-cell",
        "table-column-group", "table-column", "table-caption", "list-item", "run-in", "contents", "initial",
        "inherit"};
    std::string held;
    const std::string_view text = textOf(node, held);
    const Word word(text);
    const auto it = std::find(std::begin(words), std::end(words), word.view());
    if (it == std::end(words))
        throw QVMLException(*node, fmt::format("Invalid display value '{}'", text));
    // The position in the list is the enum value, so the words must stay in the order of
    // DisplayType: "flex" is at index 4 and becomes the value 4.
    w.setDisplay(static_cast<DisplayType>(it - std::begin(words)));
}

template<typename Length>
void parseCssLength(Length& edge, const QVMLNodePtr& node)
{
    // Fills the edge in place and starts nothing else; setTop and its siblings also schedule tasks
    // and a layout pass. The text is lower-cased first, so "10PX" matches the px suffix.
    std::string text = loweredValue(node);
    SizeUnit unit = SizeUnit::Pixels;
    size_t suffix = 0;
    if (text == "auto")
        unit = SizeUnit::Auto;
    else if (text == "fit-content")
        unit = SizeUnit::FitContent;
    else if (endsWith(text, "px"))
        suffix = 2;
    else if (endsWith(text, "em"))
        unit = SizeUnit::Em, suffix = 2;
    else if (endsWith(text, "%"))
        unit = SizeUnit::Percent, suffix = 1;
    // The unit is cut off before the number is read: "50%" has suffix 1, so "50" is read and 50 is
    // stored with Percent. A number without a unit counts as pixels.
    text.resize(text.size() - suffix);
    edge.unit = unit;
    edge.value = static_cast<int32_t>(stdext::parse_rounded_int(text));
}

void parseOverflow(UIWidget& w, const QVMLNodePtr& node)
{
    std::string held;
    const Word word(textOf(node, held));
    const auto o = word == "hidden" ? OverflowType::Hidden
        : word == "scroll"          ? OverflowType::Scroll
        : word == "auto"            ? OverflowType::Auto
        : word == "clip"            ? OverflowType::Clip
                                    : OverflowType::Visible;
    w.setOverflow(o);
    w.setClipping(o == OverflowType::Hidden || o == OverflowType::Scroll || o == OverflowType::Clip);
}

void parsePosition(UIWidget& w, const QVMLNodePtr& node)
{
    std::string held;
    const Word word(textOf(node, held));
    const PositionType position = word == "absolute" ? PositionType::Absolute
        : word == "relative"                         ? PositionType::Relative
                                                     : PositionType::Static;
    w.setPositionType(position);
    // Its offsets become margins in the size task, whatever its lengths are.
    if (position == PositionType::Absolute)
        w.scheduleHtmlTask(HtmlTask::flexRefresh);
}

void parseFloat(UIWidget& w, const QVMLNodePtr& node)
{
    std::string held;
    const Word word(textOf(node, held));
    w.setFloat(word == "left"       ? FloatType::Left
               : word == "right"        ? FloatType::Right
               : word == "inline-start" ? FloatType::InlineStart
               : word == "inline-end"   ? FloatType::InlineEnd
                                        : FloatType::None);
}

void parseClear(UIWidget& w, const QVMLNodePtr& node)
{
    std::string held;
    const Word word(textOf(node, held));
    w.setClear(word == "left"         ? ClearType::Left
               : word == "right"        ? ClearType::Right
               : word == "both"         ? ClearType::Both
               : word == "inline-start" ? ClearType::InlineStart
               : word == "inline-end"   ? ClearType::InlineEnd
                                        : ClearType::None);
}

void parseJustifyItems(UIWidget& w, const QVMLNodePtr& node)
{
    const std::string word = node->value();
    // Zero stands for every word not listed, such as stretch. The comparison is exact: unlike for
    // float and clear, the text isn't trimmed or lower-cased.
    uint8_t code = 0;
    if (word == "center")
        code = 1;
    else if (word == "left" || word == "flex-start" || word == "start" || word == "inline-start")
        code = 2;
    else if (word == "right" || word == "flex-end" || word == "end" || word == "inline-end")
        code = 3;
    w.setJustifyItems(code);
}

void parseLayout(UIWidget& w, const QVMLNodePtr& node)
{
    std::string type = node->value();
    if (type.empty())
        type = node->childValue("type", "");
    // Without a type the current layout is kept, and children in the node restyle it. An unknown
    // type throws before setLayout, so the old layout stays in place.
    if (!type.empty()) {
        UILayoutPtr layout;
        const UIWidgetPtr self = w.selfCast();
        if (type == "horizontalBox")
            layout = std::make_shared<UIHorizontalLayout>(self);
        else if (type == "verticalBox")
            layout = std::make_shared<UIVerticalLayout>(self);
        else if (type == "grid")
            layout = std::make_shared<UIGridLayout>(self);
        else if (type == "anchor")
            layout = std::make_shared<UIAnchorLayout>(self);
        else
            throw QVMLException(*node, "cannot determine layout type");
        w.setLayout(layout);
    }
    // Comes after setLayout so that the children are applied to the new layout when one was just
    // created.
    if (node->size() > 0 && w.getLayout())
        w.getLayout()->applyStyle(node);
}

void parseAnchor(UIWidget& w, const QVMLNodePtr& node, std::string_view what)
{
    const UIWidgetPtr& parent = w.getParent();
    if (!parent) {
        if (w.isFirstOnStyle())
            throw QVMLException(*node, "cannot create anchor, there is no parent widget!");
        return;
    }
    const UILayoutPtr& layout = parent->getLayout();
    if (!layout || !layout->isUIAnchorLayout())
        throw QVMLException(*node, "cannot create anchor, the parent widget doesn't use anchor layout!");
    const std::string value = node->value();
    // what is the tag without its "anchors." prefix. For fill and centerIn the value names the
    // target as a whole, with no edge after a dot.
    if (what == "fill") {
        w.fill(value);
        return;
    }
    if (what == "centerIn") {
        w.centerIn(value);
        return;
    }
    const auto edge = static_cast<Fw::AnchorEdge>(Fw::translateAnchorEdge(std::string(what)));
    if (value == "none") {
        w.removeAnchor(edge);
        return;
    }
    // The value is a target and an edge: "header.bottom" under anchors.top ties this widget's top
    // to the bottom of header. One part or three, as with a dot in the id, are refused.
    const auto parts = stdext::split(value, ".");
    if (parts.size() != 2)
        throw QVMLException(*node, "invalid anchor description");
    const auto hooked = static_cast<Fw::AnchorEdge>(Fw::translateAnchorEdge(parts[1]));
    if (edge == Fw::AnchorNone)
        throw QVMLException(*node, "invalid anchor edge");
    if (hooked == Fw::AnchorNone)
        throw QVMLException(*node, "invalid anchor target edge");
    w.addAnchor(edge, parts[0], hooked);
}

void parseEvents(UIWidget& w, const QVMLNodePtr& node)
{
    // Listeners are just added here: an event left out of a later style isn't removed, and unknown
    // words are skipped.
    for (const auto& word : tokens(node->value())) {
        if (word == "text-click")
            w.setEventListener(Fw::EventTextClick);
        else if (word == "text-hover")
            w.setEventListener(Fw::EventTextHover);
    }
}

// ---- the key table ----

using KeyFn = void (*)(UIWidget&, const QVMLNodePtr&);

struct KeyRow
{
    // A view, not a copy: the tag must outlive the table, as string literals do.
    std::string_view tag;
    KeyFn apply;
};

// Rows found through a hash whose seed is picked at start-up so that no two
// tags share a slot: a lookup is one hash of at most 16 bytes, one slot and
// one compare, whatever the table holds.
class KeyTable
{
public:
    explicit KeyTable(std::initializer_list<KeyRow> rows)
    {
        // An index must fit a uint8_t, and 0xFF marks a free slot, which leaves room for at most
        // 254 rows.
        if (rows.size() >= Empty)
            throw std::logic_error("style key table too large");
        for (const KeyRow& row : rows)
            m_rows.push_back({row, words(row.tag)});
        // Tries seed after seed until place() finds no clash, up to 65536. Two rows with the same
        // tag clash under each seed, so a duplicate ends in this error when the table is first
        // built; so would tags over 16 bytes that differ only between the first and last eight.
        for (m_seed = 1; !place(); ++m_seed)
            if (m_seed == 1u << 16)
                throw std::logic_error("style key table: tags that no seed separates");
    }

    KeyFn find(std::string_view tag) const
    {
        // A lookup hashes the tag, reads one slot and then compares, because an unknown tag can
        // land on a taken slot as well. Null means that no row owns the tag.
        const TagBytes w = words(tag);
        const uint8_t i = m_slots[slot(w, m_seed)];
        if (i == Empty)
            return nullptr;
        const Row& row = m_rows[i];
        // The two words cover the first and last eight bytes; only longer
        // tags compare their middle.
        if (row.words.head != w.head || row.words.tail != w.tail || row.words.size != w.size)
            return nullptr;
        // background-draw-order has 21 bytes, so the two words cover 8 at each end and the 5
        // between them, from index 8, are compared here.
        if (w.size > 16 && std::memcmp(row.key.tag.data() + 8, tag.data() + 8, w.size - 16) != 0)
            return nullptr;
        return row.key.apply;
    }

private:
    static constexpr unsigned Bits = 12;
    static constexpr uint8_t Empty = 0xFF;

    struct TagBytes
    {
        uint64_t head, tail;
        size_t size;
    };
    struct Row
    {
        KeyRow key;
        TagBytes words;
    };

    template<typename T>
    static uint64_t load(const char* p)
    {
        T v;
        // memcpy reads from any address, aligned or not. The result is widened to 64 bits, which
        // the shift by 32 in words() depends on.
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Fixed-size loads that together hold every byte of a text of up to 16
    // bytes, so equal words and sizes mean equal texts there.
    static TagBytes words(std::string_view s)
    {
        const char* p = s.data();
        const size_t n = s.size();
        // From 8 to 15 bytes the two loads overlap: "min-width" gives "min-widt" and "in-width".
        if (n >= 8)
            return {load<uint64_t>(p), load<uint64_t>(p + n - 8), n};
        if (n >= 4)
            return {load<uint32_t>(p) | load<uint32_t>(p + n - 4) << 32, 0, n};
        // First, middle and last byte cover one to three bytes: "pos" gives p, o, s and "on" gives
        // o, n, n. The size keeps apart texts whose bytes repeat.
        if (n > 0) {
            const auto byte = [p](size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
            return {byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16, 0, n};
        }
        return {0, 0, 0};
    }
    static uint32_t slot(const TagBytes& w, uint64_t seed)
    {
        uint64_t h = (w.head * 0x9E3779B97F4A7C15ull) ^ (w.tail * 0xC2B2AE3D27D4EB4Full) ^ (w.size + seed * 0x165667B19E3779F9ull);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        // The top 12 bits are taken, since a multiplication carries the influence of low bits
        // upward; the result is between 0 and 4095.
        return static_cast<uint32_t>(h >> (64 - Bits));
    }

    bool place()
    {
        // A failed attempt leaves slots filled under the earlier seed, so each one starts from an
        // empty table.
        m_slots.fill(Empty);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            uint8_t& s = m_slots[slot(m_rows[i].words, m_seed)];
            if (s != Empty)
                return false;
            s = static_cast<uint8_t>(i);
        }
        return true;
    }

    std::vector<Row> m_rows;
    std::array<uint8_t, size_t(1) << Bits> m_slots{};
    uint64_t m_seed = 0;
};

// Flex keys are read only by the layout of widgets built from HTML. A widget
// is bound to its node after its class style is applied, so the check waits
// for the next pass of the dispatcher.
void noteFlexKey(UIWidget& w, const QVMLNodePtr& node)
{
    static std::atomic<bool> said{false};
    if (w.isOnHtml() || said.load(std::memory_order_relaxed))
        return;
    // The event holds a weak pointer and its own copy of the tag, as widget and node can be gone
    // by the time it runs. Until the warning has been given, each flex key on a widget not bound
    // to HTML queues one.
    g_dispatcher.addEvent([widget = w.weak_from_this(), tag = node->tag()] {
        const auto held = std::static_pointer_cast<UIWidget>(widget.lock());
        // exchange() comes last so that the flag is raised only by a widget that gets the warning;
        // it returns the old value, so of several queued events just one logs.
        if (!held || held->isDestroyed() || held->isOnHtml() || said.exchange(true))
            return;
        g_logger.warning("Flex key '{}' on widget '{}' has no effect: flex keys act only on widgets built from HTML "
                         "(said once)",
                         tag, held->getId());
    });
}

// The body sees the widget as w and the node as n. The preprocessor splits arguments at commas
// outside parentheses, and braces don't protect them, so a body may hold commas only inside
// parentheses.
#define KEY(tag, body) KeyRow{tag, [](UIWidget& w, const QVMLNodePtr& n) { body; }}
#define FLEX_KEY(tag, body) KEY(tag, noteFlexKey(w, n); body)

const KeyTable& keyTable()
{
    // Built on the first call, seed search included, and shared afterwards; C++ makes the
    // initialisation of a local static run once even with several threads.
    static const KeyTable table{{
        KEY("background-draw-order", w.setBackgroundDrawOrder(drawOrder(n))),
        KEY("border-draw-order", w.setBorderDrawOrder(drawOrder(n))),
        KEY("icon-draw-order", w.setIconDrawOrder(drawOrder(n))),
        KEY("image-draw-order", w.setImageDrawOrder(drawOrder(n))),
        KEY("text-draw-order", w.setTextDrawOrder(drawOrder(n))),
        KEY("color", w.setColor(colorOf(n))),
        KEY("shader", w.setShader(n->value())),
        KEY("x", w.move(n->value<int>(), w.getY())),
        KEY("y", w.move(w.getX(), n->value<int>())),
        KEY("pos", w.setPosition(pointOf(n))),
        KEY("width", w.setSizeFromText(true, n->value())),
        KEY("height", w.setSizeFromText(false, n->value())),
        KEY("min-width", w.setMinWidth(roundedInt(n))),
        KEY("max-width", w.setMaxWidth(roundedInt(n))),
        KEY("min-height", w.setMinHeight(roundedInt(n))),
        KEY("max-height", w.setMaxHeight(roundedInt(n))),
        KEY("rect", w.setRect(rectOf(n))),
        KEY("background", w.setBackgroundColor(colorOf(n))),
        KEY("background-color", w.setBackgroundColor(colorOf(n))),
        KEY("background-offset-x", w.setBackgroundOffsetX(n->value<int>())),
        KEY("background-offset-y", w.setBackgroundOffsetY(n->value<int>())),
        KEY("background-offset", w.setBackgroundOffset(pointOf(n))),
        KEY("background-width", w.setBackgroundWidth(n->value<int>())),
        KEY("background-height", w.setBackgroundHeight(n->value<int>())),
        KEY("background-size", w.setBackgroundSize(sizeOf(n))),
        KEY("background-rect", w.setBackgroundRect(rectOf(n))),
        KEY("icon", w.setIcon(stdext::resolve_relative_path(n->value(), n->source()))),
        KEY("icon-source", w.setIcon(stdext::resolve_relative_path(n->value(), n->source()))),
        KEY("icon-color", w.setIconColor(colorOf(n))),
        KEY("icon-offset-x", w.setIconOffsetX(n->value<int>())),
        KEY("icon-offset-y", w.setIconOffsetY(n->value<int>())),
        KEY("icon-offset", w.setIconOffset(pointOf(n))),
        KEY("icon-width", w.setIconWidth(n->value<int>())),
        KEY("icon-height", w.setIconHeight(n->value<int>())),
        KEY("icon-size", w.setIconSize(sizeOf(n))),
        KEY("icon-rect", w.setIconRect(rectOf(n))),
        KEY("icon-clip", w.setIconClip(rectOf(n))),
        KEY("icon-align", w.setIconAlign(Fw::translateAlignment(n->value()))),
        KEY("opacity", w.setOpacity(floatOf(n))),
        KEY("rotation", w.setRotation(floatOf(n))),
        KEY("enabled", w.setEnabled(n->value<bool>())),
        KEY("visible", w.setVisible(n->value<bool>())),
        KEY("visibility", w.setVisible(n->value() == "visible")),
        KEY("checked", w.setChecked(n->value<bool>())),
        KEY("draggable", w.setDraggable(n->value<bool>())),
        KEY("on", w.setOn(n->value<bool>())),
        KEY("focusable", w.setFocusable(n->value<bool>())),
        KEY("auto-focus", w.setAutoFocusPolicy(static_cast<Fw::AutoFocusPolicy>(Fw::translateAutoFocusPolicy(n->value())))),
        KEY("phantom", w.setPhantom(n->value<bool>())),
        KEY("pointer-events", w.setPhantom(n->value() == "none")),
        KEY("size", w.setSize(sizeOf(n))),
        KEY("fixed-size", w.setFixedSize(n->value<bool>())),
        KEY("min-size", w.setMinSize(sizeOf(n))),
        KEY("max-size", w.setMaxSize(sizeOf(n))),
        KEY("clipping", w.setClipping(n->value<bool>())),
        KEY("border", parseBorder(w, n)),
        KEY("border-width", w.setBorderWidth(roundedInt(n))),
        KEY("border-width-top", w.setBorderWidthTop(roundedInt(n))),
        KEY("border-top-width", w.setBorderWidthTop(roundedInt(n))),
        KEY("border-width-right", w.setBorderWidthRight(roundedInt(n))),
        KEY("border-right-width", w.setBorderWidthRight(roundedInt(n))),
        KEY("border-width-bottom", w.setBorderWidthBottom(roundedInt(n))),
        KEY("border-bottom-width", w.setBorderWidthBottom(roundedInt(n))),
        KEY("border-width-left", w.setBorderWidthLeft(roundedInt(n))),
        KEY("border-left-width", w.setBorderWidthLeft(roundedInt(n))),
        KEY("border-color", w.setBorderColor(colorOf(n))),
        KEY("border-color-top", w.setBorderColorTop(colorOf(n))),
        KEY("border-color-right", w.setBorderColorRight(colorOf(n))),
        KEY("border-color-bottom", w.setBorderColorBottom(colorOf(n))),
        KEY("border-color-left", w.setBorderColorLeft(colorOf(n))),
        KEY("top", parseCssLength(w.cssBox().top, n)),
        KEY("bottom", parseCssLength(w.cssBox().bottom, n)),
        KEY("left", parseCssLength(w.cssBox().left, n)),
        KEY("right", parseCssLength(w.cssBox().right, n)),
        KEY("display", parseDisplay(w, n)),
        FLEX_KEY("flex-direction", std::string held; storeContainer(w, &FlexContainer::direction, parseFlexDirection(textOf(n, held)))),
        FLEX_KEY("flex-wrap", std::string held; storeContainer(w, &FlexContainer::wrap, parseFlexWrap(textOf(n, held)))),
        FLEX_KEY("flex-flow", parseFlexFlow(w, n->value())),
        FLEX_KEY("justify-content", std::string held; storeContainer(w, &FlexContainer::justifyContent, parseJustifyContent(textOf(n, held)))),
        FLEX_KEY("align-items", std::string held; storeContainer(w, &FlexContainer::alignItems, parseAlignItems(textOf(n, held)))),
        FLEX_KEY("align-content", storeContainer(w, &FlexContainer::alignContent, parseAlignContent(n->value()))),
        FLEX_KEY("gap", {
            std::string held;
            // "row column", as CSS writes two gaps; read whole, the digits of
            // both would run together ("10px 20px" gave 1020).
            const std::string_view text = textOf(n, held);
            const auto t = words<2>(text);
            const std::string_view rowText = t.size() == 2 ? t[0] : text;
            const std::string_view columnText = t.size() == 2 ? t[1] : text;
            const int32_t row = std::max(parseGapLength(rowText), 0);
            const int32_t column = std::max(parseGapLength(columnText), 0);
            auto& c = w.cssBox().flexContainer;
            if (c.rowGap != row || c.columnGap != column) {
                // Both gaps are stored before the one updateLayout, so "10px 20px" gives row 10
                // and column 20 in a single pass; going through storeContainer twice could cost
                // two.
                c.rowGap = row;
                c.columnGap = column;
                w.updateLayout();
            }
        }),
        FLEX_KEY("row-gap", storeContainer(w, &FlexContainer::rowGap, std::max(parseGapLength(n->value()), 0))),
        FLEX_KEY("column-gap", storeContainer(w, &FlexContainer::columnGap, std::max(parseGapLength(n->value()), 0))),
        FLEX_KEY("flex", std::string held; parseFlexShorthand(w, textOf(n, held))),
        FLEX_KEY("flex-grow", storeGrow(w, &FlexItem::grow, readGrow(n))),
        FLEX_KEY("flex-shrink", storeGrow(w, &FlexItem::shrink, readGrow(n))),
        FLEX_KEY("flex-basis", storeBasis(w, parseFlexBasis(n->value()))),
        FLEX_KEY("order", {
            float v;
            std::string held;
            const int order = readDecimal(textOf(n, held), v) ? saturatedInt(v) : n->value<int>();
            if (w.getCssBox().flexItem.order != order) {
                w.cssBox().flexItem.order = order;
                w.updateParentLayout();
            }
        }),
        FLEX_KEY("align-self", {
            const uint8_t code = parseAlignSelf(n->value());
            if (w.getCssBox().flexItem.alignSelf != code) {
                w.cssBox().flexItem.alignSelf = code;
                w.updateParentLayout();
            }
        }),
        KEY("overflow", parseOverflow(w, n)),
        KEY("position", parsePosition(w, n)),
        KEY("float", parseFloat(w, n)),
        KEY("clear", parseClear(w, n)),
        KEY("justify-items", parseJustifyItems(w, n)),
        KEY("line-height", parseCssLength(w.cssBox().lineHeight, n)),
        KEY("margin-top", std::string held; applyMargin(w, textOf(n, held), &UIWidget::getMarginTop, &UIWidget::setMarginTop, &UIWidget::setAutoMarginTop)),
        KEY("margin-right", std::string held; applyMargin(w, textOf(n, held), &UIWidget::getMarginRight, &UIWidget::setMarginRight, &UIWidget::setAutoMarginRight)),
        KEY("margin-bottom", std::string held; applyMargin(w, textOf(n, held), &UIWidget::getMarginBottom, &UIWidget::setMarginBottom, &UIWidget::setAutoMarginBottom)),
        KEY("margin-left", std::string held; applyMargin(w, textOf(n, held), &UIWidget::getMarginLeft, &UIWidget::setMarginLeft, &UIWidget::setAutoMarginLeft)),
        KEY("margin", std::string held; parseMargin(w, textOf(n, held))),
        KEY("padding-top", w.setPaddingTop(roundedInt(n))),
        KEY("padding-right", w.setPaddingRight(roundedInt(n))),
        KEY("padding-bottom", w.setPaddingBottom(roundedInt(n))),
        KEY("padding-left", w.setPaddingLeft(roundedInt(n))),
        KEY("padding", std::string held; parsePadding(w, textOf(n, held))),
        KEY("layout", parseLayout(w, n)),
        KEY("events", parseEvents(w, n)),
    }};
    return table;
}
#undef FLEX_KEY
#undef KEY

} // namespace

// Codes: 0 row, 1 row-reverse, 2 column, 3 column-reverse. A word it doesn't know also gives 0, so
// a caller that must tell the two apart tests first, as parseFlexFlow does.
uint8_t parseFlexDirection(std::string_view text)
{
    const Word w(text);
    return w == "row-reverse" ? 1 : w == "column" ? 2 : w == "column-reverse" ? 3 : 0;
}

uint8_t parseFlexWrap(std::string_view text)
{
    const Word w(text);
    return w == "wrap" ? 1 : w == "wrap-reverse" ? 2 : 0;
}

uint8_t parseJustifyContent(std::string_view text)
{
    const Word w(text);
    if (w == "flex-end" || w == "end" || w == "right")
        return 1;
    return w == "center" ? 2 : w == "space-between" ? 3 : w == "space-around" ? 4 : w == "space-evenly" ? 5 : 0;
}

uint8_t parseAlignItems(std::string_view text)
{
    const Word w(text);
    if (w == "flex-start" || w == "start" || w == "top")
        return 1;
    if (w == "flex-end" || w == "end" || w == "bottom")
        return 2;
    return w == "center" ? 3 : w == "baseline" ? 4 : 0;
}

// Codes up to center match those of parseAlignItems, but 4 means baseline there and space-between
// here, so the two sets can't be swapped.
uint8_t parseAlignContent(std::string_view text)
{
    const Word w(text);
    if (w == "flex-start" || w == "start" || w == "top")
        return 1;
    if (w == "flex-end" || w == "end" || w == "bottom")
        return 2;
    return w == "center" ? 3 : w == "space-between" ? 4 : w == "space-around" ? 5 : w == "space-evenly" ? 6 : 0;
}

uint8_t parseAlignSelf(std::string_view text)
{
    const Word w(text);
    // The codes are those of parseAlignItems plus one, which frees 0 for auto: center is 3 there
    // and 4 here. stretch and unknown words give 1.
    if (w == "auto")
        return 0;
    if (w == "flex-start" || w == "start" || w == "top")
        return 2;
    if (w == "flex-end" || w == "end" || w == "bottom")
        return 3;
    return w == "center" ? 4 : w == "baseline" ? 5 : 1;
}

FlexBasis parseFlexBasis(std::string_view text)
{
    const std::string w = lowered(text);
    float v;
    if (w == "content")
        return {FlexBasisUnit::Content, 0.0f};
    if (endsWith(w, "%") && readDecimal(std::string_view(w).substr(0, w.size() - 1), v))
        return {FlexBasisUnit::Percent, v};
    if (endsWith(w, "px") && readDecimal(std::string_view(w).substr(0, w.size() - 2), v))
        return {FlexBasisUnit::Pixels, v};
    if (readDecimal(w, v))
        return {FlexBasisUnit::Pixels, v};
    // The default basis covers auto and texts that can't be read, "10em" among them; no error is
    // raised.
    return {};
}

int parseGapLength(std::string_view text)
{
    text = trimmed(text);
    if (isLowered(text, "normal"))
        return 0;
    if (endsWith(text, "px"))
        text.remove_suffix(2);
    return static_cast<int>(stdext::parse_rounded_int(text));
}

void parseFlexShorthand(UIWidget& widget, std::string_view text)
{
    // Only the first three words are read.
    const auto t = words<3>(text);
    if (t.empty())
        return;
    // Values for parts that are not given: "2" ends as grow 2, shrink 1 and a basis of 0 pixels.
    float grow = 0.0f, shrink = 1.0f;
    FlexBasis basis{FlexBasisUnit::Pixels, 0.0f};
    // single stays empty when there are several words, so auto in "1 1 auto" isn't taken as the
    // whole shorthand but reaches parseFlexBasis.
    const Word single(t.size() == 1 ? t[0] : std::string_view());
    if (single == "auto" || single == "none") {
        grow = shrink = single == "auto" ? 1.0f : 0.0f;
        basis = {};
    } else {
        size_t i = 0;
        float v;
        // Each number that reads moves i on; the first word left over is the basis. "1 30px" gives
        // grow 1, keeps shrink 1 and sets a basis of 30 pixels; in "1 1 0" the last 0 is a basis
        // of 0 pixels.
        if (i < t.size() && readDecimal(t[i], v))
            grow = v, ++i;
        if (i < t.size() && readDecimal(t[i], v))
            shrink = v, ++i;
        if (i < t.size())
            basis = parseFlexBasis(t[i]);
    }
    // Each store compares on its own, so a shorthand that changes all three parts asks the parent
    // for a layout three times, and one that changes nothing asks for none.
    storeGrow(widget, &FlexItem::grow, grow);
    storeGrow(widget, &FlexItem::shrink, shrink);
    storeBasis(widget, basis);
}

void UIWidget::parseBaseStyle(const QVMLNodePtr& styleNode)
{
    // allChildren: no copy of the list; null children are skipped here.
    const QVMLNodeList& children = styleNode->allChildren();
    for (const QVMLNodePtr& node : children) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag.starts_with('@')) {
            // An '@' field is set once, at the first styling, so a later style doesn't overwrite
            // it; '&' fields are evaluated again each time.
            if (!isFirstOnStyle())
                continue;
            // The function is left on the Lua stack, where luaSetField takes it from, so the two
            // calls belong together. substr(1) drops the mark from the field name.
            g_lua.loadFunction(node->value(), origin(node));
            luaSetField(std::string_view(tag).substr(1));
        } else if (tag.starts_with('&')) {
            std::string value = node->value();
            stdext::trim(value);
            // In Lua '#' is the length operator, so a colour such as "#ff0000" can't be evaluated
            // and is handed over as a string.
            if (value.starts_with('#'))
                g_lua.pushString(value);
            else
                g_lua.evaluateExpression(value, origin(node));
            luaSetField(std::string_view(tag).substr(1));
        }
    }

    // The second pass meets the '@' and '&' keys again; no row has such a tag, so find() returns
    // null for them. Keys act in document order, so a margin-left after margin overrides that
    // side.
    const auto& table = keyTable();
    for (const QVMLNodePtr& node : children) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (isOnHtml()) {
            // A widget built from HTML takes its size from the document.
            if (tag == "size")
                return;
            if (tag == "inherit-text") {
                if (node->value<bool>() && !inheritHtmlText())
                    return;
                continue;
            }
        }
        // The part after the prefix names an edge or an action, so these tags don't go through the
        // table; 8 is the length of "anchors.".
        if (tag.starts_with("anchors.")) {
            parseAnchor(*this, node, std::string_view(tag).substr(8));
            continue;
        }
        if (const KeyFn apply = table.find(tag))
            apply(*this, node);
    }
}
