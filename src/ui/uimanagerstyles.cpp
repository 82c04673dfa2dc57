// The style table, style sheets and widget files ("qvui"), and widget
// creation through the Lua class a style names.
#include <exception>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "base/stdext/string.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr const char* MultipleMainWidgets = "cannot have multiple main widgets in qvui files";

bool isVariable(const QVMLNodePtr& node) { return node->tag().starts_with('&'); }
// Any tag with a '<' in it counts, such as "Button < UIButton". A tag with no '<' and no leading
// '&' is a widget to build.
bool isDeclaration(const QVMLNodePtr& node) { return node->tag().find('<') != std::string::npos; }

// The file name up to its first '.'.
std::string stemOf(const std::string& file) { return file.substr(0, file.find('.')); }

// The one top-level node that is neither a variable nor a declaration.
QVMLNodePtr findMainWidgetNode(const QVMLDocumentPtr& doc)
{
    // Stays null when the document holds only variables and declarations; callers then keep the
    // main widget they already have.
    QVMLNodePtr main;
    for (const QVMLNodePtr& node : doc->children()) {
        if (isVariable(node) || isDeclaration(node))
            continue;
        if (main)
            throw stdext::exception(MultipleMainWidgets);
        main = node;
    }
    return main;
}

// "<stem>.<shortName>.qvui": its declarations are imported, its main widget returned.
QVMLNodePtr loadVariant(UIManager& ui, const std::string& file, const std::string& shortName, std::string_view kind)
{
    const std::string stem = stemOf(file);
    const QVMLDocumentPtr doc = QVMLDocument::parse(g_resources.guessFilePath(stem + "." + shortName, "qvui"));
    // Comes after the parse, so a variant whose parse throws leaves no such line.
    g_logger.info("Found {} style '{}' for '{}'", kind, shortName, stem);
    // The declarations go in before the main widget is looked for, so they stay registered even if
    // that search throws on a second main widget.
    for (const QVMLNodePtr& node : doc->children())
        if (isDeclaration(node))
            ui.importStyleNode(node);
    return findMainWidgetNode(doc);
}

QVMLNodePtr loadDeviceVariant(UIManager& ui, const std::string& file, DeviceType type)
{
    return loadVariant(ui, file, g_platform.getDeviceShortName(type), "device");
}

QVMLNodePtr loadOsVariant(UIManager& ui, const std::string& file, OperatingSystem os)
{
    return loadVariant(ui, file, g_platform.getOsShortName(os), "os");
}

} // namespace

// Registers a style under its exact name and, where that is free, under its lower-case spelling
// too. Storing "Button" also makes "button" an alias of the same node, and storing "BUTTON" later
// moves that alias to the newer style. It is const because getStyle adds entries through it, so
// the tables can change during a lookup.
void UIManager::storeStyle(const std::string& name, const QVMLNodePtr& style) const
{
    m_styles[name] = style;
    // The name now belongs to a style of its own. Left in the alias set, "button" would be
    // overwritten the next time "Button" is stored.
    m_styleAliases.erase(name);
    std::string lower = name;
    stdext::tolower(lower);
    if (lower == name)
        return;
    // An alias never takes the place of a style declared under that very name.
    const auto it = m_styles.find(lower);
    // An entry that is itself an alias may be replaced, so the lower-case name follows the
    // spelling stored last.
    if (it != m_styles.end() && !m_styleAliases.contains(lower))
        return;
    m_styles[lower] = style;
    m_styleAliases.insert(std::move(lower));
}

// Declared styles come first, so one named like a widget class wins over the generated entry
// below. Any other unknown name gives null, which callers must test for.
QVMLNodePtr UIManager::getStyle(const std::string& styleName) const
{
    if (const auto it = m_styles.find(styleName); it != m_styles.end())
        return it->second;
    // Widget class names are bases of their own.
    if (styleName.size() >= 2 && styleName.starts_with("UI")) {
        // The generated style holds nothing but its class, equal to its own name. Storing it makes
        // later lookups return this same node, and styles derived from it inherit "__class" by
        // cloning.
        const QVMLNodePtr style = QVMLNode::create(styleName);
        style->writeChild("__class", styleName);
        storeStyle(styleName, style);
        return style;
    }
    return nullptr;
}

// Returns the name as declared, not as asked for: with only "Button" declared, "button" gives
// "Button". An unknown name gives an empty string.
std::string UIManager::getStyleName(const std::string& styleName) const
{
    const QVMLNodePtr style = getStyle(styleName);
    return style ? style->tag() : std::string();
}

std::string UIManager::getStyleClass(const std::string& styleName) const
{
    const QVMLNodePtr style = getStyle(styleName);
    return style ? style->childValue("__class", "") : std::string();
}

// Turns "Name < Base" into a finished style: a copy of the base with the declaration merged over
// it. The base is resolved here and now, so it has to be registered earlier, and redeclaring it
// later does not change styles already derived from it.
void UIManager::importStyleNode(const QVMLNodePtr& styleNode)
{
    const auto pieces = stdext::split(styleNode->tag(), "<");
    if (pieces.size() != 2)
        throw QVMLException(*styleNode, "not a valid style declaration");
    std::string name = pieces[0];
    std::string base = pieces[1];
    // "Button < UIButton" splits into "Button " and " UIButton"; the spaces must go because styles
    // are looked up by exact name.
    stdext::trim(name);
    stdext::trim(base);

    bool unique = false;
    // A leading '#' marks the style as unique. The mark is written into the declaration so that
    // the merge below carries it into the stored style, where later declarations of the name find
    // it.
    if (name.starts_with('#')) {
        name.erase(0, 1);
        styleNode->setTag(name);
        styleNode->writeChild("__unique", true);
        unique = true;
    }

    // For a new name this adds an entry with a null style, hence the null test below; an existing
    // style is left as it is.
    const auto entry = m_styles.try_emplace(name).first;
    // A style reached through an alias was declared under another spelling, so its unique mark
    // does not protect this name.
    const bool alias = m_styleAliases.contains(name);
    // An ordinary declaration never replaces a unique style: it is dropped without an error.
    // Another '#' declaration does replace it.
    if (!unique && !alias && entry->second && entry->second->childValue("__unique", false))
        return;

    // Looked up before the new style is stored, so redeclaring an existing style with itself as
    // base extends the old one.
    const QVMLNodePtr baseStyle = getStyle(base);
    if (!baseStyle)
        throw stdext::exception("base style '{}', is not defined", base);
    // The merge writes into its target, so it works on a clone; otherwise the base and every later
    // style built from it would pick up these values.
    const QVMLNodePtr style = baseStyle->clone();
    style->merge(styleNode);
    style->setTag(name);
    storeStyle(name, style);
}

// An exception ends the import at that declaration: the styles before it stay registered, the
// variants are not tried and the result is false. Failures in the variants are logged by their own
// calls and do not change the result. They pass false for `withVariants`, which keeps the
// recursion one level deep.
bool UIManager::importStyle(const std::string& file, bool withVariants)
{
    const std::string path = g_resources.guessFilePath(file, "qvui");
    try {
        const QVMLDocumentPtr doc = QVMLDocument::parse(path);
        for (const QVMLNodePtr& node : doc->children())
            if (!isVariable(node) && isDeclaration(node))
                importStyleNode(node);
    } catch (const std::exception& e) {
        g_logger.error("Failed to import UI styles from '{}': {}", path, e.what());
        return false;
    }
    if (withVariants) {
        const std::string stem = stemOf(file);
        if (const std::string device = g_platform.getDeviceShortName(); !device.empty())
            importStyle(device + "." + stem, false);
        if (const std::string os = g_platform.getOsShortName(); !os.empty())
            importStyle(os + "." + stem, false);
    }
    return true;
}

// Errors end here as a log line and a null result. The styles imported up to that point stay
// registered, as they do for a file that has no main widget.
UIWidgetPtr UIManager::loadUI(const std::string& file, const UIWidgetPtr& parent)
{
    try {
        const QVMLDocumentPtr doc = QVMLDocument::parse(g_resources.guessFilePath(file, "qvui"));
        QVMLNodePtr main;
        // Every style of the file is registered before its main widget is built.
        for (const QVMLNodePtr& node : doc->children()) {
            if (isVariable(node))
                continue;
            if (isDeclaration(node)) {
                importStyleNode(node);
            } else {
                if (main)
                    throw stdext::exception(MultipleMainWidgets);
                main = node;
            }
        }
        // A missing variant is the usual case: its failure is not worth a line.
        const Device device = g_platform.getDevice();
        // Each variant has its own try block, so a missing device file does not keep the os file
        // from being read. Variant styles are imported after those of the file itself and before
        // anything is built, so they also reach the file's own main widget.
        try {
            if (QVMLNodePtr variant = loadDeviceVariant(*this, file, device.type))
                main = std::move(variant);
        } catch (const std::exception& e) {
            g_logger.log(Fw::LogTrace, fmt::format("No device ui found for '{}', reason: '{}'", file, e.what()));
        }
        try {
            // Tried last, so an os variant with a main widget wins over the device variant, which
            // wins over the plain file.
            if (QVMLNodePtr variant = loadOsVariant(*this, file, device.os))
                main = std::move(variant);
        } catch (const std::exception& e) {
            g_logger.log(Fw::LogTrace, fmt::format("No os ui found for '{}', reason: '{}'", file, e.what()));
        }
        if (!main) {
            g_logger.debug("Failed to load a widget from '{}'", file);
            return nullptr;
        }
        return createWidgetFromQVML(main, parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load UI from '{}': {}", file, e.what());
        return nullptr;
    }
}

// Unlike loadUI, it looks for no device or os variants.
UIWidgetPtr UIManager::loadUIFromString(const std::string& data, const UIWidgetPtr& parent)
{
    try {
        std::istringstream in(data);
        const QVMLDocumentPtr doc = QVMLDocument::parse(in, "(string)");
        UIWidgetPtr widget;
        bool haveMain = false;
        // The main widget is built where it stands: only the styles above it exist then.
        for (const QVMLNodePtr& node : doc->children()) {
            if (isVariable(node))
                continue;
            if (isDeclaration(node)) {
                importStyleNode(node);
                continue;
            }
            if (haveMain)
                throw stdext::exception(MultipleMainWidgets);
            haveMain = true;
            widget = createWidgetFromQVML(node, parent);
        }
        return widget;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load UI from string: {}", e.what());
        return nullptr;
    }
}

// Without a root widget the parent is null, and the new widget comes back attached to nothing.
UIWidgetPtr UIManager::displayUI(const std::string& file) { return loadUI(file, m_rootWidget); }

// A bare node with the style name as its tag takes the same path as a node from a file, with
// nothing to add to the style.
UIWidgetPtr UIManager::createWidget(const std::string& styleName, const UIWidgetPtr& parent)
{
    try {
        return createWidgetFromQVML(QVMLNode::create(styleName), parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to create widget from style '{}': {}", styleName, e.what());
        return nullptr;
    }
}

// Builds one widget and, by recursion, its children. It reports failure by throwing; the public
// loaders turn that into a log line and null.
UIWidgetPtr UIManager::createWidgetFromQVML(const QVMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    const QVMLNodePtr style = getStyle(widgetNode->tag());
    if (!style)
        throw stdext::exception("'{}' is not a defined style", widgetNode->tag());
    // The clone keeps the registered style intact, since the merge below and the removal of child
    // nodes at the end both change this node.
    const QVMLNodePtr styleNode = style->clone();
    styleNode->merge(widgetNode);

    // Usually inherited: "Button < UIButton" gets "UIButton" from the style getStyle generates for
    // that class.
    const std::string className = styleNode->childValue("__class");
    const UIWidgetPtr widget = g_lua.callGlobalField<UIWidgetPtr>(className, "create");
    if (!widget)
        throw stdext::exception("unable to create widget of type '{}'", className);

    if (parent) {
        // The insert index serves one widget only: it is reset to -1 after use, so the next child
        // is appended again.
        if (const int32_t position = parent->getInsertIndex(); position >= 0) {
            parent->insertChild(position, widget);
            parent->setInsertIndex(-1);
        } else {
            parent->addChild(widget);
        }
    }
    // Runs after the widget has its parent but before any style is applied; a handler that needs
    // styled values or children belongs in "onSetup".
    widget->callLuaField("onCreate");
    widget->setStyleFromNode(styleNode);
    // Child widgets leave the style once they exist; a copy of the list, as it shrinks.
    for (const QVMLNodePtr& child : styleNode->children()) {
        // Nodes marked unique are not built as widgets and stay in the style node.
        if (child->isUnique())
            continue;
        createWidgetFromQVML(child, widget);
        styleNode->removeChild(child);
    }
    // Each child has finished its own "onSetup" by now, so setup runs from the innermost widgets
    // outwards.
    widget->callLuaField("onSetup");
    return widget;
}
