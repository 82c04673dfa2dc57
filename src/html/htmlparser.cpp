/*
 * Builds an HtmlNode tree from HTML text in a single forward pass. HtmlTreeBuilder::run looks at
 * the byte at m_pos and hands over to the routine for text, comments, declarations, end tags or
 * start tags; each of them must move m_pos forward, or the loop would not end. The open elements
 * form a stack whose top receives new nodes and whose bottom is the root. Nodes enter the tree
 * through append, which also registers them with the root, except script and style elements found
 * below the top level: these wait in m_asides until run attaches them at the end.
 */
#include "html/htmlparser.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isTagNameByte(char c)
{
    return isAlnum(c) || c == '-' || c == ':' || c == '_';
}

// Beyond letters and digits this admits the punctuation of template attributes such as "*for". The
// '\0' test is needed because strchr also finds the terminator of its own string, so a NUL byte
// would otherwise count as a name byte.
bool isAttributeNameByte(char c)
{
    return isAlnum(c) || (c != '\0' && std::strchr("#()*-.:@[]_", c) != nullptr);
}

// Changes the ASCII capitals alone, so the bytes of multi-byte UTF-8 characters pass through
// untouched and no locale is involved.
void lowerAscii(std::string& s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

template<size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& set)
{
    return std::find(set.begin(), set.end(), name) != set.end();
}

// These have no content: startTag appends them without opening them, so what follows becomes a
// sibling rather than a child.
constexpr std::array<std::string_view, 13> kVoidElements{"area", "base", "br", "col", "embed", "hr", "img",
                                                         "input", "link", "meta", "source", "track", "wbr"};
constexpr std::array<std::string_view, 29> kParagraphClosers{
    "address", "article", "aside", "blockquote", "div", "dl", "fieldset", "footer", "form", "h1",
    "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "main", "nav",
    "ol", "p", "pre", "section", "table", "ul", "figure", "figcaption", "menu"};
// Text directly inside one of these goes into the element's own m_text instead of a child Text
// node, and "{{" has no meaning there.
constexpr std::array<std::string_view, 5> kTextElements{"script", "style", "title", "textarea", "option"};

// Tells whether an open element ends when a start tag named tag arrives. With "li" open, another
// "li" ends it, while "ul" does not, so a nested list stays inside its item.
bool impliedClose(std::string_view open, std::string_view tag)
{
    if (open == "p")
        return isOneOf(tag, kParagraphClosers);
    if (open == "li")
        return tag == "li";
    if (open == "dt" || open == "dd")
        return tag == "dt" || tag == "dd";
    if (open == "tr")
        return tag == "tr" || tag == "tbody" || tag == "thead" || tag == "tfoot";
    if (open == "th" || open == "td")
        return tag == "th" || tag == "td";
    if (open == "option")
        return tag == "option" || tag == "optgroup";
    if (open == "optgroup")
        return tag == "optgroup";
    return false;
}

// Picks the length by range and spreads the bits over the bytes, six to each continuation byte.
// 0x20AC takes the third branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC. The caller
// passes nothing above 0x10FFFF, so four bytes suffice.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp <= 0x7F) {
        out += static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The value of "#..." as a signed 32-bit conversion; 0 when it fails.
int64_t numericReference(std::string_view name)
{
    // "#x41" skips two characters and reads "41" in base 16, giving 65; "#65" skips one and reads
    // base 10.
    const bool hex = name.size() >= 2 && (name[1] == 'x' || name[1] == 'X');
    // strtoll needs a terminated string, which a view into the text does not provide.
    const std::string digits(name.substr(hex ? 2 : 1));
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), &end, hex ? 16 : 10);
    if (end == digits.c_str() || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return 0;
    return value;
}

} // namespace

// Copies the stretches between references unchanged and decodes in one pass: output is not scanned
// again, so "&amp;lt;" becomes "&lt;" and not "<". Unknown names and numbers out of range stay as
// they were written.
std::string decodeHtmlEntities(std::string_view text)
{
    std::string out;
    // Every decoded reference is longer than the bytes it yields, so the input's size is enough
    // room.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const size_t semi = text.find(';', amp + 1);
        // With no ';' left, no later reference can be complete either, so the rest is copied as it
        // is.
        if (semi == std::string_view::npos) {
            out.append(text.substr(amp));
            break;
        }
        const std::string_view name = text.substr(amp + 1, semi - amp - 1);
        char named = 0;
        if (name == "amp")
            named = '&';
        else if (name == "lt")
            named = '<';
        else if (name == "gt")
            named = '>';
        else if (name == "quot")
            named = '"';
        else if (name == "apos")
            named = '\'';
        if (named) {
            out += named;
            i = semi + 1;
            continue;
        }
        if (!name.empty() && name[0] == '#') {
            const int64_t value = numericReference(name);
            if (value >= 1 && value <= 0x10FFFF) {
                appendUtf8(out, static_cast<uint32_t>(value));
                i = semi + 1;
                continue;
            }
        }
        // Just the '&' is emitted and scanning resumes right behind it, so a reference inside the
        // rejected name is still found: "&x&lt;" gives "&x<".
        out += '&';
        i = amp + 1;
    }
    return out;
}

// Each round of the loop reads one attribute and hands its decoded value to the node. An attribute
// without '=' gets an empty value, and one cut off by the end of the text is kept with what was
// read.
void readHtmlAttributes(HtmlNode& node, std::string_view text, size_t& pos)
{
    const size_t n = text.size();
    while (pos < n) {
        while (pos < n && isSpace(text[pos]))
            ++pos;
        // A '/' ends the tag just when '>' follows directly; elsewhere it is skipped like other
        // bytes that cannot start a name.
        if (pos >= n || text[pos] == '>' || (text[pos] == '/' && pos + 1 < n && text[pos + 1] == '>'))
            return;
        const size_t nameStart = pos;
        while (pos < n && isAttributeNameByte(text[pos]))
            ++pos;
        // Stepping over a byte that cannot start a name keeps the loop moving; without it pos
        // would stay put for good.
        if (pos == nameStart) {
            ++pos;
            continue;
        }
        std::string name(text.substr(nameStart, pos - nameStart));
        lowerAscii(name);
        while (pos < n && isSpace(text[pos]))
            ++pos;
        std::string_view raw;
        if (pos < n && text[pos] == '=') {
            ++pos;
            while (pos < n && isSpace(text[pos]))
                ++pos;
            if (pos < n && (text[pos] == '"' || text[pos] == '\'')) {
                const char quote = text[pos++];
                // A missing closing quote makes find return npos, which min turns into n: the
                // value then runs to the end of the text.
                const size_t end = std::min(text.find(quote, pos), n);
                raw = text.substr(pos, end - pos);
                pos = end < n ? end + 1 : n;
            } else {
                const size_t start = pos;
                while (pos < n && !isSpace(text[pos]) && text[pos] != '>' && text[pos] != '/')
                    ++pos;
                raw = text.substr(start, pos - start);
            }
        }
        std::string value = decodeHtmlEntities(raw);
        // The class list is split here, after decoding, so that it is complete when startTag
        // appends and registers the node. The whole value is stored as an attribute as well.
        if (name == "class") {
            auto& classes = node.classes();
            size_t i = 0;
            while (i < value.size()) {
                while (i < value.size() && isSpace(value[i]))
                    ++i;
                const size_t start = i;
                while (i < value.size() && !isSpace(value[i]))
                    ++i;
                if (i > start)
                    classes.emplace_back(value, start, i - start);
            }
        }
        node.setAttribute(name, value);
    }
}

// Pops from the top while the new tag ends the element there. For "optgroup" over root, select,
// optgroup, option it pops option, then optgroup, and stops at select. The root stays, and one tag
// closes at most 32 elements.
void closeImpliedElements(std::string_view tag, std::vector<HtmlNode*>& stack)
{
    for (int examined = 0; stack.size() > 1 && examined < 32; ++examined) {
        const HtmlNode* current = stack.back();
        if (current->getType() != HtmlNode::Element || !impliedClose(current->getTag(), tag))
            return;
        stack.pop_back();
    }
}

// Holds the state of one parse. The stack keeps raw pointers because the tree under m_root owns
// the open nodes; m_text is a view, so the caller's text must outlive the builder.
class HtmlTreeBuilder
{
public:
    explicit HtmlTreeBuilder(std::string_view text) : m_text(text), m_root(std::make_shared<HtmlNode>(HtmlNode::Element, "root"))
    {
        m_open.reserve(64);
        m_open.push_back(m_root.get());
        m_asides.reserve(10);
    }

    HtmlNodePtr run();

private:
    HtmlNode* current() const { return m_open.back(); }
    void append(HtmlNode* parent, HtmlNodePtr node);
    void appendPlainText(std::string_view text);
    void comment(size_t start, size_t skip, std::string_view closer, int32_t type);
    void endTag();
    void startTag();
    void textRun();
    std::string tagName(size_t& pos) const;

    std::string_view m_text;
    size_t m_pos = 0;
    HtmlNodePtr m_root;
    std::vector<HtmlNode*> m_open;
    HtmlNodeList m_asides;
};

// Registration comes before the push because the push moves the pointer out of node.
void HtmlTreeBuilder::append(HtmlNode* parent, HtmlNodePtr node)
{
    node->m_parent = parent->weak_from_this();
    m_root->registerNode(node);
    parent->m_children.push_back(std::move(node));
}

// Extends a preceding plain Text node rather than adding a second one: at the top level "a</b>c"
// gives a single node "ac". Expression nodes are not extended, as their text is code and not
// content.
void HtmlTreeBuilder::appendPlainText(std::string_view text)
{
    HtmlNode* parent = current();
    if (!parent->m_children.empty()) {
        HtmlNode& last = *parent->m_children.back();
        if (last.m_type == HtmlNode::Text && !last.m_expression) {
            last.m_text.append(text);
            return;
        }
    }
    auto node = std::make_shared<HtmlNode>(HtmlNode::Text, std::string());
    node->m_text.assign(text);
    append(parent, std::move(node));
}

std::string HtmlTreeBuilder::tagName(size_t& pos) const
{
    const size_t start = pos;
    while (pos < m_text.size() && isTagNameByte(m_text[pos]))
        ++pos;
    std::string name(m_text.substr(start, pos - start));
    lowerAscii(name);
    return name;
}

// Stores what lies between the opener, skip bytes long, and the closer. Without a closer the node
// takes the rest of the text and the parse ends there.
void HtmlTreeBuilder::comment(size_t start, size_t skip, std::string_view closer, int32_t type)
{
    const size_t from = start + skip;
    const size_t end = m_text.find(closer, from);
    auto node = std::make_shared<HtmlNode>(static_cast<HtmlNode::Type>(type), std::string());
    node->m_text.assign(m_text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    append(current(), std::move(node));
    m_pos = end == std::string_view::npos ? m_text.size() : end + closer.size();
}

void HtmlTreeBuilder::endTag()
{
    m_pos += 2;
    const std::string name = tagName(m_pos);
    const size_t gt = m_text.find('>', m_pos);
    m_pos = gt == std::string_view::npos ? m_text.size() : gt + 1;
    // Elements left open inside the one being closed go with it: "</div>" over div, b pops b and
    // then div. The size test keeps the root on the stack, so current() is valid at all times
    // during the parse.
    while (m_open.size() > 1) {
        const bool match = m_open.back()->m_tag == name;
        m_open.pop_back();
        if (match)
            break;
    }
}

void HtmlTreeBuilder::startTag()
{
    ++m_pos;
    std::string name = tagName(m_pos);
    // This must run before the node is appended, so that a second "li" becomes the sibling of the
    // first and not its child.
    closeImpliedElements(name, m_open);
    auto node = std::make_shared<HtmlNode>(HtmlNode::Element, std::move(name));
    while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
        ++m_pos;
    readHtmlAttributes(*node, m_text, m_pos);
    bool selfClosing = false;
    if (m_pos < m_text.size() && m_text[m_pos] == '/') {
        selfClosing = true;
        ++m_pos;
    }
    if (m_pos < m_text.size() && m_text[m_pos] == '>')
        ++m_pos;

    // The reference stays valid after node is moved away, because the element itself does not
    // move; its new owner keeps it alive.
    const std::string& tag = node->m_tag;
    if (selfClosing || isOneOf(tag, kVoidElements)) {
        append(current(), std::move(node));
    } else if (tag == "script" || tag == "style") {
        // Script and style content is taken verbatim up to the closer, with no decoding of
        // entities and no tags recognised in it. Without a closer it takes the rest of the text.
        const std::string closer = "</" + tag + ">";
        const size_t end = m_text.find(closer, m_pos);
        node->m_text.assign(m_text.substr(m_pos, end == std::string_view::npos ? std::string_view::npos : end - m_pos));
        m_pos = end == std::string_view::npos ? m_text.size() : end + closer.size();
        if (current() == m_root.get())
            append(m_root.get(), std::move(node));
        else
            m_asides.push_back(std::move(node));
    } else {
        // The raw pointer is taken first, since append leaves node empty.
        HtmlNode* raw = node.get();
        append(current(), std::move(node));
        if (m_open.size() < kMaxOpenHtmlElements)
            m_open.push_back(raw);
    }
}

void HtmlTreeBuilder::textRun()
{
    const size_t end = std::min(m_text.find('<', m_pos), m_text.size());
    // Decoding comes before the search for braces, so "{{a &lt; b}}" stores the expression "a <
    // b"; a bare '<' would have ended the run.
    const std::string decoded = decodeHtmlEntities(m_text.substr(m_pos, end - m_pos));
    m_pos = end;
    HtmlNode* parent = current();
    if (isOneOf(std::string_view(parent->m_tag), kTextElements)) {
        parent->m_text += decoded;
        return;
    }
    // White space alone does not start a node, it can just extend plain text before it. In "a
    // {{x}} {{y}}" the blank between the two expressions is dropped, while the one after "a"
    // stays.
    const auto plain = [&](std::string_view segment) {
        if (segment.empty())
            return;
        if (std::all_of(segment.begin(), segment.end(), isSpace)) {
            HtmlNode* last = parent->m_children.empty() ? nullptr : parent->m_children.back().get();
            if (last && last->m_type == HtmlNode::Text && !last->m_expression)
                last->m_text.append(segment);
            return;
        }
        appendPlainText(segment);
    };
    const std::string_view run(decoded);
    size_t i = 0;
    while (i < run.size()) {
        const size_t open = run.find("{{", i);
        if (open == std::string_view::npos) {
            plain(run.substr(i));
            return;
        }
        plain(run.substr(i, open - i));
        const size_t close = run.find("}}", open + 2);
        // Braces that are not closed within this run remain ordinary text, the "{{" included.
        if (close == std::string_view::npos) {
            plain(run.substr(open));
            return;
        }
        std::string_view expr = run.substr(open + 2, close - open - 2);
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
        // and be trimmed as blanks.
        while (!expr.empty() && static_cast<unsigned char>(expr.front()) <= 0x20)
            expr.remove_prefix(1);
        while (!expr.empty() && static_cast<unsigned char>(expr.back()) <= 0x20)
            expr.remove_suffix(1);
        if (!expr.empty()) {
            auto node = std::make_shared<HtmlNode>(HtmlNode::Text, std::string());
            node->m_text.assign(expr);
            node->m_expression = true;
            append(parent, std::move(node));
        }
        i = close + 2;
    }
}

// "<!--" has to be tested before the general "<!", which would end a comment at its first '>'.
HtmlNodePtr HtmlTreeBuilder::run()
{
    const size_t n = m_text.size();
    while (m_pos < n) {
        if (m_text[m_pos] != '<')
            textRun();
        else if (m_text.compare(m_pos, 4, "<!--") == 0)
            comment(m_pos, 4, "-->", HtmlNode::Comment);
        else if (n - m_pos >= 3 && m_text[m_pos + 1] == '!')
            comment(m_pos, 2, ">", HtmlNode::Declaration);
        else if (m_pos + 1 < n && m_text[m_pos + 1] == '/')
            endTag();
        else
            startTag();
    }
    m_open.clear();
    // Hoisted script and style elements lead the top level, in document order.
    if (!m_asides.empty()) {
        auto& top = m_root->m_children;
        top.insert(top.begin(), m_asides.begin(), m_asides.end());
        // Asides had no parent until now, so the parent link and the registration that append does
        // for other nodes are made up for here.
        for (const auto& node : m_asides) {
            node->m_parent = m_root;
            m_root->registerNode(node);
        }
    }
    // m_root is a member, so a plain return would copy the pointer. The move leaves the builder
    // without a root: run works once per builder.
    return std::move(m_root);
}

HtmlNodePtr parseHtml(std::string_view text)
{
    return HtmlTreeBuilder(text).run();
}
