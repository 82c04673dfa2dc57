// Selector queries: candidates from the root indexes, matched right to left.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "html/htmlnode.h"
#include "html/htmlselector.h"

namespace {

// Functional pseudo-classes nested deeper than this match nothing.
constexpr int kMaxNesting = 8;

// An open-addressing set of (node, compound) pairs for the failure memo. The
// storage is kept per thread and emptied by bumping an epoch, so a query
// neither allocates nor clears memory for it.
class PairSet
{
public:
    using Key = std::pair<const HtmlNode*, const CompoundSelector*>;
    // Empties the set in constant time: slots stamped with an earlier epoch count as free, and the
    // storage keeps its size for the next query.
    void reset()
    {
        if (++m_epoch == 0) { // wrapped: old stamps could read as current
            std::fill(m_slots.begin(), m_slots.end(), Slot{});
            m_epoch = 1;
        }
        m_size = 0;
    }
    // Linear probing that ends at the first slot not stamped with the current epoch. That is
    // enough because single entries are never removed, so a key's probe path has no gaps. The loop
    // terminates because insert keeps at least half of the slots free.
    bool contains(const Key& key) const
    {
        if (m_slots.empty())
            return false;
        for (size_t i = slot(key);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& s = m_slots[i];
            if (s.epoch != m_epoch)
                return false;
            if (s.key == key)
                return true;
        }
    }
    void insert(const Key& key)
    {
        // Keeps the table at most half full, counting the key about to be added. An empty table
        // grows at once, since 2 > 0; with 1024 slots, the insert that finds 512 entries already
        // present grows it, since 1026 > 1024.
        if ((m_size + 1) * 2 > m_slots.size())
            grow();
        for (size_t i = slot(key);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& s = m_slots[i];
            if (s.epoch != m_epoch) {
                s = Slot{key, m_epoch};
                ++m_size;
                return;
            }
            if (s.key == key)
                return;
        }
    }

private:
    // Epoch 0 marks a slot that was never written. m_epoch starts at 1 and reset skips 0 after a
    // wrap, so a default slot is never taken for a current one.
    struct Slot
    {
        Key key{nullptr, nullptr};
        uint32_t epoch = 0;
    };
    // The mask works as a modulo only because the slot count is a power of two. Node addresses are
    // aligned and their low bits barely differ, so the bits are mixed before the mask keeps just
    // the low ones.
    size_t slot(const Key& key) const
    {
        uint64_t h = reinterpret_cast<uintptr_t>(key.first) ^ (reinterpret_cast<uintptr_t>(key.second) * 0x9E3779B97F4A7C15ull);
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull; // splitmix64 finaliser
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 31)) & (m_slots.size() - 1);
    }
    // Starts at 1024 slots and doubles from there, which keeps the count a power of two. Fresh
    // slots carry epoch 0, so the epoch can restart at 1. Only current entries are inserted again,
    // and they fill at most a quarter of the doubled table, so these inserts cannot trigger
    // another grow.
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        const uint32_t epoch = m_epoch;
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        m_epoch = 1;
        m_size = 0;
        for (const Slot& s : old)
            if (s.epoch == epoch)
                insert(s.key);
    }

    std::vector<Slot> m_slots;
    uint32_t m_epoch = 1;
    size_t m_size = 0;
};

// State of one query: the node that :scope refers to, the nesting depth and the memos of failed
// matches. In a ParsedSelector the rightmost compound has index 0 and depth counts leftwards, so
// for "ul > li" depth 0 is li and depth 1 is ul.
class Query
{
public:
    // The memos belong to the thread, not to this object, so they must be emptied here: results
    // for another scope, or for addresses that have since been reused, must not leak in. Building
    // a second Query on the same thread would also empty the memos of one still in use.
    explicit Query(HtmlNode* scope) : m_scope(scope), m_failed(failedMemo()), m_failedUp(failedUpMemo())
    {
        m_failed.reset();
        m_failedUp.reset();
    }

    bool matchesSelector(HtmlNode* node, const ParsedSelector& selector, size_t depth);
    HtmlNodeList candidates(const HtmlNodePtr& queryNode, const ParsedSelector& selector) const;
    HtmlNodeList candidatesIn(const HtmlNodePtr& queryNode, const HtmlNodePtr& subtree, const ParsedSelector& selector) const;

private:
    bool matchesChain(HtmlNode* node, const ParsedSelector& selector, size_t depth);
    bool selfOrAncestorMatches(HtmlNodePtr node, const ParsedSelector& selector, size_t depth);
    bool matchesCompound(HtmlNode* node, const CompoundSelector& compound);
    bool matchesPseudoClass(HtmlNode* node, const std::string& text);
    bool matchesList(HtmlNode* node, std::string_view list);
    bool hasDescendant(HtmlNode* node, std::string_view selectorText);

    // Parsed lists stay alive for the whole query: the failure memo keys on their addresses.
    ParsedSelectorPtr keep(ParsedSelectorPtr parsed)
    {
        // The map is keyed by address, so keeping the same parsed selector again adds nothing.
        m_kept.emplace(parsed.get(), parsed);
        return parsed;
    }

    HtmlNode* m_scope;
    // Functional pseudo-classes currently being evaluated; compared with kMaxNesting.
    int m_nesting = 0;
    std::unordered_map<const ParsedSelector*, ParsedSelectorPtr> m_kept;
    // A failed (node, compound) pair fails again: chains cost at most nodes x compounds.
    static PairSet& failedMemo()
    {
        thread_local PairSet set;
        return set;
    }
    static PairSet& failedUpMemo()
    {
        thread_local PairSet set;
        return set;
    }
    PairSet& m_failed;
    PairSet& m_failedUp;
    // Scratch stack of selfOrAncestorMatches, kept as a member so that its storage is reused
    // between walks.
    std::vector<const HtmlNode*> m_visited;
};

// These pseudo-class names let a compound match text nodes as well as elements.
bool isMarker(const std::string& text)
{
    return text == "node-all" || text == "all-node" || text == "nodes";
}

bool hasMarker(const CompoundSelector& compound)
{
    return std::any_of(compound.pseudoClasses.begin(), compound.pseudoClasses.end(), isMarker);
}

bool anyTag(const std::string& tag)
{
    return tag.empty() || tag == "*";
}

// Returns the argument between the opening and the final parenthesis. For "not(.a)" and "not(" the
// sizes are 7 and 4, so it takes 2 characters from offset 4, ".a". "not()" gives an empty view,
// not nullopt. The view points into text, which must outlive it.
std::optional<std::string_view> functional(const std::string& text, std::string_view opening)
{
    if (text.size() > opening.size() && text.starts_with(opening) && text.back() == ')')
        return std::string_view(text).substr(opening.size(), text.size() - opening.size() - 1);
    return std::nullopt;
}

// Element siblings of node: the count, node's 1-based position and, when
// sameTag, only those with node's tag.
std::pair<int64_t, int64_t> siblingCount(HtmlNode* node, const HtmlNodePtr& parent, bool sameTag)
{
    // Position stays 0 when node itself is not counted among the children; callers can tell this
    // from a real position, which starts at 1.
    int64_t count = 0, position = 0;
    for (const auto& child : parent->getChildren()) {
        if (child->getType() != HtmlNode::Element || (sameTag && child->getTag() != node->getTag()))
            continue;
        ++count;
        if (child.get() == node)
            position = count;
    }
    return {count, position};
}

bool isAriaTrue(const HtmlNode* node, const char* name)
{
    const std::string v = node->getAttribute(name);
    return v == "true" || v == "1";
}

// A node counts as within itself, so the query node passes too.
bool withinQuery(const HtmlNodePtr& node, const HtmlNode* queryNode)
{
    for (HtmlNodePtr up = node; up; up = up->getParent())
        if (up.get() == queryNode)
            return true;
    return false;
}

// The parser's root (copies keep its tag): its indexes hold the whole tree.
bool isDocumentRoot(const HtmlNode& root)
{
    return root.getTag() == "root";
}

// queryNode first; then the most recently added node, whose children are added first to last.
HtmlNodeList walk(const HtmlNodePtr& top, bool withText)
{
    HtmlNodeList out;
    std::vector<HtmlNodePtr> stack{top};
    while (!stack.empty()) {
        HtmlNodePtr node = std::move(stack.back());
        stack.pop_back();
        // The children must be read before node is moved into the result below. For a top with
        // children a and b, where a holds a1, the order is top, b, a, a1. Nodes of other types are
        // left out, but their children are still visited.
        for (const auto& child : node->getChildren())
            stack.push_back(child);
        if (node->getType() == HtmlNode::Element || (withText && node->getType() == HtmlNode::Text))
            out.push_back(std::move(node));
    }
    return out;
}

// Picks a superset of the matches from the rightmost compound alone; matchesSelector then tests
// each candidate in full. The selector must not be empty, because front() is read unchecked.
HtmlNodeList Query::candidates(const HtmlNodePtr& queryNode, const ParsedSelector& selector) const
{
    const CompoundSelector& r = selector.front();
    if (hasMarker(r))
        return walk(queryNode, true);
    const HtmlNodePtr root = queryNode->getRoot();
    if (!r.id.empty()) {
        HtmlNodePtr node = root->getElementById(r.id);
        // The index covers the whole tree, so a hit outside the query node's subtree has to be
        // dropped.
        if (node && node->getType() == HtmlNode::Element && withinQuery(node, queryNode.get()))
            return {node};
        return {};
    }
    // Filters an index result down to elements under the query node and, if asked, to those with
    // the compound's tag.
    const auto inQuery = [&](HtmlNodeList list, bool checkTag) {
        std::erase_if(list, [&](const HtmlNodePtr& n) {
            return n->getType() != HtmlNode::Element || !withinQuery(n, queryNode.get()) ||
                   (checkTag && !anyTag(r.tag) && n->getTag() != r.tag);
        });
        return list;
    };
    if (!r.classes.empty()) {
        // The tag is left unchecked in this first pass, so an empty list means that the class has
        // no indexed element here, not that the tag differs. For "p.a" with only div.a elements
        // indexed, the list is not empty and the result is empty without a walk.
        HtmlNodeList list = inQuery(root->getElementsByClassName(r.classes.front()), false);
        // A parsed document indexes every element that joins it, so there a
        // class without indexed elements matches nothing; a detached subtree
        // has no index of its own and is walked.
        if (!list.empty() || isDocumentRoot(*root))
            return inQuery(std::move(list), true);
    }
    if (!anyTag(r.tag)) {
        // An empty index result proves nothing for a subtree that is not indexed, so that case
        // falls through to the walk.
        HtmlNodeList list = inQuery(root->getElementsByTagName(r.tag), false);
        if (!list.empty())
            return list;
    }
    return walk(queryNode, false);
}

// The candidates of a whole query that lie in subtree, in walk order. A
// subtree is indexed in one walk when it joins the tree, but a node that joins
// it later is at the indexes' end, so the whole query's order can differ.
HtmlNodeList Query::candidatesIn(const HtmlNodePtr& queryNode, const HtmlNodePtr& subtree, const ParsedSelector& selector) const
{
    // Class and tag are not used to narrow the walk here; matchesSelector rejects the elements
    // that differ.
    const CompoundSelector& r = selector.front();
    if (hasMarker(r))
        return walk(subtree, true);
    if (!r.id.empty()) {
        HtmlNodePtr node = queryNode->getRoot()->getElementById(r.id);
        if (node && node->getType() == HtmlNode::Element && withinQuery(node, subtree.get()) &&
            withinQuery(node, queryNode.get()))
            return {node};
        return {};
    }
    return walk(subtree, false);
}

// Memoised test of the compounds from depth leftwards, with node standing for the one at depth. A
// null node fails, which lets the Child case pass a missing parent straight in.
bool Query::matchesSelector(HtmlNode* node, const ParsedSelector& selector, size_t depth)
{
    if (!node || depth >= selector.size())
        return false;
    // The address of the compound identifies both the selector and the depth, so the pair needs no
    // separate depth.
    const auto key = std::make_pair(static_cast<const HtmlNode*>(node), &selector[depth]);
    if (m_failed.contains(key))
        return false;
    const bool matched = matchesChain(node, selector, depth);
    if (!matched)
        m_failed.insert(key);
    return matched;
}

bool Query::selfOrAncestorMatches(HtmlNodePtr node, const ParsedSelector& selector, size_t depth)
{
    // When no node from X upward matches, none from X's parent upward does
    // either: remembering X ends later walks there.
    const CompoundSelector* compound = &selector[depth];
    const size_t mark = m_visited.size(); // shared scratch: nested walks stack above the mark
    for (; node; node = node->getParent()) {
        // Nothing from here upward matches, so the nodes visited below this one have failed as
        // well and are recorded after the loop.
        if (m_failedUp.contains({node.get(), compound}))
            break;
        if (matchesSelector(node.get(), selector, depth)) {
            // The visited nodes are dropped without being recorded: they failed themselves, but
            // they do have a matching ancestor.
            m_visited.resize(mark);
            return true;
        }
        m_visited.push_back(node.get());
    }
    // If li elements share the ancestors ul, div and body, the first failed walk records all three
    // and the next li stops at ul. Indexes are used because nested walks may reallocate the
    // vector.
    for (size_t i = mark; i < m_visited.size(); ++i)
        m_failedUp.insert({m_visited[i], compound});
    m_visited.resize(mark);
    return false;
}

// Tests node against its own compound, then follows that compound's combinator to find a node for
// the next compound to the left. Descendant and sibling steps try further nodes when one fails, so
// a near ancestor that breaks the rest of the chain does not end the search.
bool Query::matchesChain(HtmlNode* node, const ParsedSelector& selector, size_t depth)
{
    const CompoundSelector& compound = selector[depth];
    if (!matchesCompound(node, compound))
        return false;
    if (depth + 1 == selector.size())
        return true;
    const HtmlNodePtr parent = node->getParent();
    switch (compound.combinator) {
    case CompoundSelector::Descendant:
        return selfOrAncestorMatches(parent, selector, depth + 1);
    case CompoundSelector::Child:
        return matchesSelector(parent.get(), selector, depth + 1);
    default:
        break;
    }
    if (!parent)
        return false;
    const auto& siblings = parent->getChildren();
    const auto self = std::find_if(siblings.begin(), siblings.end(), [node](const HtmlNodePtr& n) { return n.get() == node; });
    // A reverse iterator made from self refers to the child just before it, so the walk goes
    // backwards from the nearest sibling. For "h1 + p" with children h1, text, p, the text is
    // skipped and h1 is tested.
    for (auto it = std::make_reverse_iterator(self); it != siblings.rend(); ++it) {
        if ((*it)->getType() != HtmlNode::Element)
            continue;
        if (matchesSelector(it->get(), selector, depth + 1))
            return true;
        // Only the nearest preceding element may satisfy this combinator; the general sibling case
        // goes on to earlier ones.
        if (compound.combinator == CompoundSelector::NextSibling)
            return false;
    }
    return false;
}

// Tests one node against one compound without looking at combinators. Tag, id, classes and
// attributes come first because pseudo-classes may have to scan siblings or a whole subtree.
bool Query::matchesCompound(HtmlNode* node, const CompoundSelector& compound)
{
    if (node->getType() == HtmlNode::Text)
        return hasMarker(compound) && anyTag(compound.tag) && compound.id.empty() && compound.classes.empty() &&
               compound.attributes.empty();
    if (node->getType() != HtmlNode::Element)
        return false;
    if (!anyTag(compound.tag) && node->getTag() != compound.tag)
        return false;
    if (!compound.id.empty() && node->getAttribute("id") != compound.id)
        return false;
    const auto& classes = node->getClasses();
    for (const auto& name : compound.classes)
        if (std::find(classes.begin(), classes.end(), name) == classes.end())
            return false;
    for (const auto& a : compound.attributes) {
        // Presence asks only whether the attribute exists; the other operators compare its value.
        if (a.op == AttributeSelector::Presence ? !node->hasAttribute(a.name)
                                                : !matchesAttributeValue(node->getAttribute(a.name), a.op, a.value))
            return false;
    }
    for (const auto& text : compound.pseudoClasses)
        if (!matchesPseudoClass(node, text))
            return false;
    return true;
}

// Some piece's rightmost compound matches; combinators inside are ignored.
bool Query::matchesList(HtmlNode* node, std::string_view list)
{
    for (const auto& piece : splitSelectorList(list)) {
        const ParsedSelectorPtr parsed = keep(parseSelector(piece));
        // Pieces that parse to nothing are skipped, so a list made up only of such pieces matches
        // no node, and not( around it is true.
        if (!parsed->empty() && matchesCompound(node, parsed->front()))
            return true;
    }
    return false;
}

bool Query::hasDescendant(HtmlNode* node, std::string_view selectorText)
{
    const ParsedSelectorPtr parsed = keep(parseSelector(selectorText));
    if (parsed->empty())
        return false;
    // The stack starts with the children, so node never counts as its own descendant. Raw pointers
    // suffice because the tree holds the nodes while it is being read.
    std::vector<HtmlNode*> stack;
    for (const auto& child : node->getChildren())
        stack.push_back(child.get());
    while (!stack.empty()) {
        HtmlNode* d = stack.back();
        stack.pop_back();
        if (d->getType() == HtmlNode::Element && matchesSelector(d, *parsed, 0))
            return true;
        for (const auto& child : d->getChildren())
            stack.push_back(child.get());
    }
    return false;
}

bool Query::matchesPseudoClass(HtmlNode* node, const std::string& text)
{
    if (isMarker(text))
        return true;
    // There is no interaction state to consult, so these never match.
    if (text == "hover" || text == "focus" || text == "active" || text == "focus-visible" || text == "focus-within")
        return false;
    if (text == "disabled")
        return node->hasAttribute("disabled") || isAriaTrue(node, "aria-disabled");
    if (text == "enabled")
        return !node->hasAttribute("disabled") && !isAriaTrue(node, "aria-disabled");
    if (text == "checked")
        return isAriaTrue(node, "aria-checked") || node->hasAttribute("checked");
    const HtmlNodePtr parent = node->getParent();
    if (text == "root")
        return !parent;
    if (text == "scope")
        return node == m_scope;
    const bool structural = text == "first-child" || text == "last-child" || text == "only-child" ||
                            text == "only-of-type" || text == "first-of-type" || text == "last-of-type";
    if (structural) {
        if (!parent)
            return false;
        // "only-of-type" counts just the siblings with node's tag and then reaches the count == 1
        // test; "only-child" reaches the same test with all element siblings counted.
        const bool ofType = text.ends_with("of-type");
        const auto [count, position] = siblingCount(node, parent, ofType);
        if (text.starts_with("first"))
            return position == 1;
        // The second condition rejects the case where node was not counted, in which count and
        // position could both be 0.
        if (text.starts_with("last"))
            return position == count && position > 0;
        return count == 1;
    }
    // Children that are neither elements nor text are ignored, as is text with an empty string.
    // Text made of blanks still counts as content.
    if (text == "empty") {
        for (const auto& child : node->getChildren())
            if (child->getType() == HtmlNode::Element || (child->getType() == HtmlNode::Text && !child->getText().empty()))
                return false;
        return true;
    }
    if (auto e = functional(text, "nth-child("))
        return matchesNth(parent ? node->elementPosition() : 1, *e);
    if (auto e = functional(text, "nth-last-child(")) {
        // Counts from the end: the fourth of five element siblings gets 5 - 4 + 1 = 2. Without a
        // parent, 0 - 0 + 1 gives 1, so a lone node is treated as the first and the last.
        const auto [count, position] = parent ? siblingCount(node, parent, false) : std::pair<int64_t, int64_t>{0, 0};
        return matchesNth(count - position + 1, *e);
    }
    if (auto e = functional(text, "nth-of-type("))
        return matchesNth(parent ? node->typePosition() : 1, *e);
    if (auto e = functional(text, "nth-last-of-type(")) {
        const auto [count, position] = parent ? siblingCount(node, parent, true) : std::pair<int64_t, int64_t>{0, 0};
        return matchesNth(count - position + 1, *e);
    }
    // Runs a functional pseudo-class one level deeper. The limit is checked outside test, so at
    // the limit not( gives false as well, instead of negating a failed inner match to true.
    const auto nested = [&](auto&& test) {
        if (m_nesting >= kMaxNesting)
            return false;
        ++m_nesting;
        const bool result = test();
        --m_nesting;
        return result;
    };
    if (auto l = functional(text, "not("))
        return nested([&] { return !matchesList(node, *l); });
    if (auto l = functional(text, "is("))
        return nested([&] { return matchesList(node, *l); });
    if (auto l = functional(text, "where("))
        return nested([&] { return matchesList(node, *l); });
    if (auto s = functional(text, "has("))
        return nested([&] { return hasDescendant(node, *s); });
    // Text that no branch above recognises does not restrict the match.
    return true;
}

// Runs the pieces in order; stops at the first match when first is set.
// With a subtree, only the matches inside it are looked for.
HtmlNodeList run(HtmlNode& self, std::string_view selectorList, bool first, const HtmlNodePtr& subtree = nullptr)
{
    HtmlNodeList out;
    const std::vector<std::string> pieces = splitSelectorList(selectorList);
    if (pieces.empty())
        return out;
    // shared_from_this requires the node to be owned by a shared_ptr already.
    const HtmlNodePtr queryNode = self.shared_from_this();
    Query query(queryNode.get());
    // An element matched by several pieces is returned once, at its place under the first of them.
    // For "p, .a" a p with class a appears among the p results, and the remaining .a elements
    // follow.
    std::unordered_set<const HtmlNode*> seen;
    for (const auto& piece : pieces) {
        const ParsedSelectorPtr parsed = parseSelector(piece);
        if (parsed->empty())
            continue;
        const HtmlNodeList candidates =
            subtree ? query.candidatesIn(queryNode, subtree, *parsed) : query.candidates(queryNode, *parsed);
        for (const auto& candidate : candidates) {
            // The walk and the indexes can yield the query node itself, which is never a result.
            // The cheap checks come before the full match.
            if (candidate == queryNode || seen.count(candidate.get()) || !query.matchesSelector(candidate.get(), *parsed, 0))
                continue;
            seen.insert(candidate.get());
            out.push_back(candidate);
            if (first)
                return out;
        }
    }
    return out;
}

} // namespace

HtmlNodeList HtmlNode::querySelectorAll(std::string_view selectorList)
{
    return run(*this, selectorList, false);
}

HtmlNodePtr HtmlNode::querySelector(std::string_view selectorList)
{
    HtmlNodeList found = run(*this, selectorList, true);
    return found.empty() ? nullptr : found.front();
}

// The subtree limits which nodes can be returned, not what they are matched against: ".a .b" still
// finds a .b inside subtree whose .a ancestor lies above it, and :scope still means scope. A null
// subtree, or one outside scope, gives an empty list.
HtmlNodeList querySelectorAllWithin(HtmlNode& scope, std::string_view selectorList, const HtmlNodePtr& subtree)
{
    if (!subtree || !withinQuery(subtree, &scope))
        return {};
    return run(scope, selectorList, false, subtree);
}
