// The Lua form of a markup node tree: the modules stand above the Lua
// engine, so the cast lives beside the nodes it converts.
#include <cstdlib>

#include <lua.hpp>

#include "base/stdext/exception.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "markup/qvml.h"

namespace {
inline lua_State* state() { return g_lua.getLuaState(); }

// A relative index seen after one more value was pushed.
inline int below(int index) { return index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index; }
} // namespace

namespace {

bool tableToNode(int index, const QVMLNodePtr& node, int depth)
{
    lua_State* L = state();
    if (!lua_istable(L, index))
        return false;
    // Deeper than any document we write: a table that contains itself ends here.
    if (depth > Conv<QVMLNodePtr>::MAX_DEPTH || !lua_checkstack(L, 4))
        return false;
    const int table = below(index);
    lua_pushnil(L);
    while (lua_next(L, table)) {
        std::string name;
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            // A copy: converting the walk's own key would derail the walk.
            lua_pushvalue(L, -2);
            luaconv::getString(-1, name);
            lua_pop(L, 1);
        }
        if (lua_istable(L, -1)) {
            const QVMLNodePtr child = QVMLNode::create();
            child->setUnique(true);
            if (!tableToNode(-1, child, depth + 1)) {
                lua_pop(L, 2);
                return false;
            }
            if (name.empty())
                child->setUnique(false);
            else
                child->setTag(name);
            node->addChild(child);
        } else {
            std::string text;
            if (lua_isboolean(L, -1))
                text = lua_toboolean(L, -1) ? "true" : "false";
            else
                luaconv::getString(-1, text);
            if (name.empty())
                node->writeItem(text);
            else
                node->writeChild(name, text);
        }
        lua_pop(L, 1);
    }
    return true;
}

bool isIntegerText(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c == '-' && i == 0)))
            return false;
    }
    return true;
}

bool isNumberText(std::string_view text)
{
    int dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (++dots > 1 || i == 0 || i + 1 == text.size())
                return false;
        } else if (!((c >= '0' && c <= '9') || (c == '-' && i == 0)))
            return false;
    }
    return true;
}

void pushNodeValue(const std::string& text)
{
    lua_State* L = state();
    if (text == "true" || text == "false")
        lua_pushboolean(L, text == "true");
    else if (isIntegerText(text))
        lua_pushnumber(L, static_cast<lua_Number>(std::atol(text.c_str())));
    else if (isNumberText(text))
        lua_pushnumber(L, std::atof(text.c_str()));
    else
        lua_pushlstring(L, text.data(), text.size());
}

void pushChild(const QVMLNode& node, int depth)
{
    lua_State* L = state();
    if (depth > Conv<QVMLNodePtr>::MAX_DEPTH || !lua_checkstack(L, 4))
        throw stdext::exception("node tree too deep to convert");
    const std::string value = node.value<std::string>();
    if (!value.empty()) {
        pushNodeValue(value);
        return;
    }
    const QVMLNodeList children = node.children();
    if (children.empty()) {
        lua_pushnil(L);
        return;
    }
    lua_newtable(L);
    int counter = 1;
    bool stored = false;
    for (const QVMLNodePtr& child : children) {
        pushChild(*child, depth + 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        if (child->isUnique()) {
            lua_pushlstring(L, child->tag().data(), child->tag().size());
            lua_insert(L, -2);
            lua_rawset(L, -3);
        } else
            lua_rawseti(L, -2, ++counter);
        stored = true;
    }
    if (!stored) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

} // namespace

bool Conv<QVMLNodePtr>::get(int index, QVMLNodePtr& out)
{
    out = QVMLNode::create();
    out->setUnique(true);
    if (!tableToNode(index, out, 0)) {
        // The output holds a new empty node after a failure.
        out = QVMLNode::create();
        out->setUnique(true);
        return false;
    }
    return true;
}

int Conv<QVMLNodePtr>::push(const QVMLNodePtr& node)
{
    lua_State* L = state();
    if (!node) {
        lua_pushnil(L);
        return 1;
    }
    luaconv::checkStack(4);
    lua_newtable(L);
    int counter = 1;
    for (const QVMLNodePtr& child : node->children()) {
        pushChild(*child, 1);
        if (child->isUnique() && !child->tag().empty())
            lua_setfield(L, -2, child->tag().c_str());
        else
            lua_rawseti(L, -2, ++counter);
    }
    return 1;
}
