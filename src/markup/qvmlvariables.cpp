// The variable pass: `&name: value` defines, a value `$name` uses.
#include <optional>
#include <unordered_set>

#include "base/log/logger.h"
#include "markup/qvmlparser.h"

namespace {

using Scope = std::unordered_map<std::string, std::string>;

std::string_view trimUnquote(std::string_view s)
{
    s = trimQVML(s);
    if (s.size() >= 2 && ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
        s = s.substr(1, s.size() - 2);
    return s;
}

// The name after '$' (and one '&'), trimmed.
std::string_view referenceTarget(std::string_view s)
{
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '&')
        s.remove_prefix(1);
    return trimQVML(s);
}

// The name a value refers to; nothing when it is not a reference.
std::optional<std::string_view> referenceName(std::string_view value)
{
    value = trimQVML(value);
    if (value.empty() || value.front() != '$')
        return std::nullopt;
    const std::string_view name = referenceTarget(value);
    if (name.empty())
        return std::nullopt;
    return name;
}

std::optional<std::string> resolve(std::string_view first, const Scope& scope)
{
    if (!scope.contains(std::string(first))) {
        g_logger.error("Undefined QVML variable: {}", first);
        return std::nullopt;
    }
    // Each step of a chain names the next variable; `seen` stops cycles.
    std::unordered_set<std::string> seen;
    std::string name(first);
    for (;;) {
        if (name.empty()) {
            g_logger.error("Undefined QVML variable: {}", name);
            return std::nullopt;
        }
        if (!seen.insert(name).second) {
            g_logger.error("Circular QVML variable reference: {}", name);
            return std::nullopt;
        }
        const auto it = scope.find(name);
        if (it == scope.end()) {
            g_logger.error("Undefined QVML variable: {}", name);
            return std::nullopt;
        }
        const std::string_view value = trimUnquote(it->second);
        if (value.empty() || value.front() != '$')
            return std::string(value);
        name = std::string(referenceTarget(value));
    }
}

struct Pass
{
    const std::unordered_set<const QVMLNode*>& literalTags;

    bool isDefinition(const QVMLNode& node) const
    {
        return !node.tag().empty() && node.tag().front() == '&' && !literalTags.contains(&node);
    }

    // Definitions are unique: one written without a value ("&x") is made so
    // here, and then follows the rule the parser applies to unique nodes (a
    // later one of the same name replaces an earlier one), so that the tree
    // reads back from its own text unchanged.
    void makeDefinitionsUnique(QVMLNode& node)
    {
        bool changed = false;
        for (const QVMLNodePtr& child : node.allChildren())
            changed |= !child->isNull() && isDefinition(*child) && !child->isUnique();
        if (!changed)
            return;
        const QVMLNodeList children = node.allChildren();
        node.clearChildren();
        for (const QVMLNodePtr& child : children) {
            if (!child->isNull() && isDefinition(*child))
                child->setUnique(true);
            node.addChild(child);
        }
    }

    void run(QVMLNode& node, const Scope& inherited, QVMLDocument* doc)
    {
        std::optional<Scope> own;
        makeDefinitionsUnique(node);
        for (const QVMLNodePtr& child : node.allChildren()) {
            if (child->isNull() || !isDefinition(*child))
                continue;
            const std::string name(trimQVML(std::string_view(child->tag()).substr(1)));
            if (name.empty()) {
                g_logger.error("Malformed QVML variable: {}", child->tag());
                continue;
            }
            std::string text(trimUnquote(child->rawValue()));
            bool resolved = true;
            if (const auto ref = referenceName(text)) {
                if (auto value = resolve(*ref, own ? *own : inherited))
                    text = std::move(*value);
                else
                    resolved = false;
            }
            if (!own)
                own = inherited;
            (*own)[name] = text;
            if (resolved && doc) {
                if (doc->globalVariables().contains(name))
                    g_logger.warning("Overriding global QVML variable: {}", name);
                doc->setGlobalVariable(name, text);
            }
        }
        const Scope& scope = own ? *own : inherited;
        for (const QVMLNodePtr& child : node.allChildren()) {
            if (child->isNull())
                continue;
            if (!isDefinition(*child)) {
                if (const auto ref = referenceName(child->rawValue())) {
                    if (const auto value = resolve(*ref, scope))
                        child->setRawValue(std::string(trimUnquote(*value)));
                }
            }
            run(*child, scope, nullptr);
        }
    }
};

} // namespace

void resolveQVMLVariables(QVMLDocument& doc, const std::unordered_set<const QVMLNode*>& literalTags)
{
    Pass pass{literalTags};
    pass.run(doc, Scope(), &doc);
}
