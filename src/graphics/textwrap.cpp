// Word wrapping for BitmapFont: breaks after spaces and hyphens, honours soft
// hyphens, zero-width spaces, no-break spaces and word joiners, and keeps the
// caller's colour runs on their characters.
#include <algorithm>

#include "graphics/bitmapfont.h"
#include "graphics/textwrapoptions.h"

int TextWrapOptions::translateWordBreak(std::string_view word)
{
    if (word == "break-all")
        return WORD_BREAK_ALL;
    if (word == "keep-all")
        return WORD_BREAK_KEEP_ALL;
    return WORD_BREAK_NORMAL;
}

// Matching is exact and case-sensitive. An unknown or empty word gives OVERFLOW_NORMAL, whereas an
// options object whose field was never set holds OVERFLOW_BREAK_WORD, so translating an empty
// style word is not the same as leaving the field alone.
int TextWrapOptions::translateOverflowWrap(std::string_view word)
{
    if (word == "break-word")
        return OVERFLOW_BREAK_WORD;
    if (word == "anywhere")
        return OVERFLOW_ANYWHERE;
    return OVERFLOW_NORMAL;
}

int TextWrapOptions::translateHyphens(std::string_view word)
{
    if (word == "none")
        return HYPHENS_NONE;
    if (word == "auto")
        return HYPHENS_AUTO;
    return HYPHENS_MANUAL;
}

namespace {
struct Utf8Char
{
    uint32_t code;
    size_t length;
};

// Invalid or truncated sequences are read one byte at a time.
Utf8Char decodeAt(std::string_view text, size_t i)
{
    // The cast comes first because plain char may be signed: a lone byte 0xA0 would otherwise
    // widen to 0xFFFFFFA0 and no longer compare equal to the no-break space.
    const auto byte = [&](size_t k) { return uint32_t(static_cast<uint8_t>(text[i + k])); };
    const uint32_t lead = byte(0);
    const size_t left = text.size() - i - 1;
    if (lead < 0x80)
        return {lead, 1};
    // Each longer form also needs its remaining bytes present, so a sequence cut off by the end of
    // the text falls through to the one-byte return. C2 A0 gives 2 << 6 | 0x20 = 0xA0 with length
    // 2.
    if ((lead & 0xE0) == 0xC0 && left >= 1)
        return {(lead & 0x1F) << 6 | (byte(1) & 0x3F), 2};
    if ((lead & 0xF0) == 0xE0 && left >= 2)
        return {(lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3};
    if ((lead & 0xF8) == 0xF0 && left >= 3)
        return {(lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F), 4};
    return {lead, 1};
}

bool isCJK(uint32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF);
}

// Greedy one-pass wrapper: characters go to m_out as they come, and m_breakPos remembers the
// latest place where the line could be split. When a character would not fit, the newline is
// inserted back at that place and the text after it becomes the start of the new line. An object
// serves one run, since run moves the output away.
class Wrapper
{
public:
    Wrapper(const BitmapFont& font, int maxWidth, const TextWrapOptions& options, ColorRuns* colors)
        : m_font(font), m_max(maxWidth), m_options(options), m_colors(colors),
          m_spacing(font.getGlyphSpacing().width())
    {
    }

    std::string run(std::string_view text)
    {
        m_out.reserve(text.size() + text.size() / 8 + 4);
        for (size_t i = 0; i < text.size();) {
            const Utf8Char ch = decodeAt(text, i);
            step(text.substr(i, ch.length), ch);
            i += ch.length;
        }
        return std::move(m_out);
    }

private:
    int byteWidth(uint8_t b) const
    {
        const int advance = m_font.getGlyphsAdvance()[b];
        const int width = advance > 0 ? advance : std::max(m_font.getGlyphsSize()[b].width(), 0);
        return width + m_spacing;
    }
    int measured(std::string_view bytes) const { return m_font.calculateTextRectSize(bytes).width(); }
    bool overflows(int w) const { return m_lineWidth + w > m_max; }

    void step(std::string_view bytes, const Utf8Char& ch)
    {
        const auto b = static_cast<uint8_t>(bytes[0]);
        const bool single = ch.length == 1;
        if (single && b == '\n') {
            m_out += '\n';
            resetLine();
        } else if ((ch.code == 0xA0 && m_options.honorNbsp) || (ch.code == 0x2060 && m_options.honorWordJoiner)) {
            // These characters add no break point of their own, while an earlier one stays usable.
            // A single byte is measured from the font's tables, a longer sequence by the font's
            // text measurement.
            const int w = single ? byteWidth(b) : measured(bytes);
            if (overflows(w))
                breakLine(true);
            append(bytes, w);
        } else if ((ch.code == 0x200B && m_options.honorZeroWidthSpace) ||
                   (ch.code == 0xAD && m_options.honorSoftHyphen)) {
            // Neither character reaches the output. A soft hyphen under HYPHENS_NONE still marks a
            // break point, just one that shows no hyphen.
            markBreak(ch.code == 0xAD && m_options.hyphens != TextWrapOptions::HYPHENS_NONE);
            drop(ch.length);
        } else if (single && (b == ' ' || b == '\t')) {
            const int w = byteWidth(' ');
            if (overflows(w)) {
                // The overflowing space begins the next line.
                breakLine(false);
                append(" ", w);
            } else {
                append(" ", w);
                markBreak(false);
            }
        } else if (single && b == '-') {
            const int w = byteWidth(b);
            if (overflows(w))
                breakLine(false);
            append(bytes, w);
            markBreak(false);
        } else {
            const int w = single ? byteWidth(b) : measured(bytes);
            if (overflows(w))
                overflow(ch, b);
            append(bytes, w);
        }
    }

    void overflow(const Utf8Char& ch, uint8_t lead)
    {
        const bool ascii = ch.length == 1 && lead < 0x80;
        const bool anywhere = m_options.overflowWrap == TextWrapOptions::OVERFLOW_ANYWHERE ||
                              m_options.wordBreak == TextWrapOptions::WORD_BREAK_ALL ||
                              (!ascii && !m_options.keepCJK && isCJK(ch.code));
        // A recorded break point wins over every overflow setting; the settings matter only when
        // the line holds none.
        if (m_breakPos >= 0)
            breakLine(false);
        else if (m_options.overflowWrap == TextWrapOptions::OVERFLOW_BREAK_WORD || anywhere)
            breakLine(true);
        else
            newLine();
    }

    void breakLine(bool autoHyphen)
    {
        if (m_breakPos < 0) {
            if (autoHyphen && m_options.hyphens == TextWrapOptions::HYPHENS_AUTO)
                insert(m_out.size(), '-');
            newLine();
            return;
        }
        // The hyphen goes in first and moves at on by one, so the newline lands behind it. Example
        // with glyphs 10 wide, no spacing and m_max 50: "ab cdef" marks position 3 at width 30; e
        // would reach 60, so the newline goes in at 3, m_lineWidth becomes 50 - 30 = 20, and e
        // brings it to 30.
        auto at = size_t(m_breakPos);
        if (m_hyphenAtBreak)
            insert(at++, '-');
        insert(at, '\n');
        m_lineWidth = std::max(0, m_lineWidth - m_breakWidth);
        m_breakPos = -1, m_breakWidth = 0, m_hyphenAtBreak = false;
    }

    void newLine()
    {
        insert(m_out.size(), '\n');
        resetLine();
    }
    void resetLine() { m_lineWidth = 0, m_breakPos = -1, m_breakWidth = 0, m_hyphenAtBreak = false; }
    void markBreak(bool hyphen)
    {
        // Byte index into m_out just after the last character placed, with the line's width up to
        // there. Both stay right because text is only appended until the break is used, and using
        // it or starting a new line clears them.
        m_breakPos = int(m_out.size());
        m_breakWidth = m_lineWidth;
        m_hyphenAtBreak = hyphen;
    }
    void append(std::string_view bytes, int width)
    {
        m_out += bytes;
        m_lineWidth += width;
    }

    // An inserted byte pushes the runs after it one byte on.
    void insert(size_t at, char c)
    {
        m_out.insert(m_out.begin() + std::ptrdiff_t(at), c);
        if (m_colors)
            for (auto& run : *m_colors)
                if (run.first > int(at))
                    ++run.first;
    }
    // A dropped character pulls the runs after it back by its bytes, so they
    // stay on their characters; a run inside it lands on what follows.
    void drop(size_t length)
    {
        if (!m_colors)
            return;
        // Runs are kept in output positions. With 3 bytes in m_out and a 2-byte soft hyphen
        // dropped, a run at 5 moves to 3, one at 4 is held at 3 by the max, and one at 8 moves to
        // 6.
        const int at = int(m_out.size());
        for (auto& run : *m_colors)
            if (run.first > at)
                run.first = std::max(at, run.first - int(length));
    }

    const BitmapFont& m_font;
    const int m_max;
    const TextWrapOptions& m_options;
    ColorRuns* m_colors;
    const int m_spacing;
    std::string m_out;
    int m_lineWidth = 0;
    int m_breakPos = -1;
    int m_breakWidth = 0;
    bool m_hyphenAtBreak = false;
};
} // namespace

std::string BitmapFont::wrapText(std::string_view text, int maxWidth, const TextWrapOptions& options,
                                 ColorRuns* colors) const
{
    // The text comes back unchanged here: soft hyphens and zero-width spaces stay in it and the
    // colour runs are untouched.
    if (maxWidth <= 0 || text.empty())
        return std::string(text);
    return Wrapper(*this, maxWidth, options, colors).run(text);
}
