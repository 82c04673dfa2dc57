// Script loading, short Lua texts, source paths and the Lua-visible
// dofile, dofiles, loadfile and package searcher.
#include <lua.hpp>

#include "base/core/thread.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "lua/luaexception.h"
#include "lua/luainterface.h"

void LuaInterface::loadScript(const std::string& fileName)
{
    std::string path = fileName;
    if (path.empty() || path[0] != '/')
        path = getCurrentSourcePath() + "/" + path;
    path = g_resources.guessFilePath(path, "lua");
    const std::string buffer = g_resources.readFileContents(path);
    loadBuffer(buffer, "@" + path);
}

int LuaInterface::runScript(const std::string& fileName)
{
    loadScript(fileName);
    safeCall(0, 0);
    return 0;
}

void LuaInterface::runBuffer(std::string_view buffer, std::string_view source)
{
    loadBuffer(buffer, source);
    safeCall(0, 0);
}

bool LuaInterface::safeRunScript(const std::string& fileName)
{
    try {
        runScript(fileName);
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error("Failed to load script '{}': {}", fileName, e.what());
        return false;
    }
}

void LuaInterface::loadFunction(std::string_view buffer, std::string_view source)
{
    if (buffer.empty()) {
        pushNil();
        return;
    }
    const std::string code = buffer.starts_with("function")
        ? fmt::format("__func = {}", buffer)
        : fmt::format("__func = function(self)\n{}\nend", buffer);
    loadBuffer(code, source);
    safeCall(0, -1);
    getGlobal("__func");
    pushNil();
    setGlobal("__func");
}

void LuaInterface::evaluateExpression(std::string_view expression, std::string_view source)
{
    if (expression.empty()) {
        pushNil();
        return;
    }
    loadBuffer(fmt::format("__exp = ({})", expression), source);
    safeCall(0, -1);
    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

void LuaInterface::loadFiles(const std::string& directory, bool recursive, const std::string& contextFile)
{
    for (const std::string& name : g_resources.listDirectoryFiles(directory)) {
        const std::string path = directory + "/" + name;
        if (recursive && g_resources.directoryExists(path)) {
            loadFiles(path, true, contextFile);
            continue;
        }
        if (g_resources.isFileType(name, "lua") && (contextFile.empty() || name.find(contextFile) != std::string::npos)) {
            loadScript(path);
            call(0, 0);
        }
    }
}

std::string LuaInterface::getCurrentSourcePath()
{
    if (!L)
        return {};
    const ThreadIndex luaThread = g_luaThreadIndex.load();
    if (luaThread != -1 && currentThreadIndex() != luaThread) {
        g_logger.warning("GetCurrentSourcePath is being called outside the context of the lua call.");
        return {};
    }
    for (int level = 0;; ++level) {
        getStackFunction(level);
        if (isNil()) {
            pop(1);
            return {};
        }
        if (isLuaFunction())
            return functionSourcePath();
        pop(1);
    }
}

void LuaInterface::getStackFunction(int level)
{
    lua_Debug ar;
    if (lua_getstack(L, level, &ar) == 1)
        lua_getinfo(L, "f", &ar);
    else
        pushNil();
}

std::string LuaInterface::functionSourcePath()
{
    lua_Debug ar{};
    lua_getinfo(L, ">Sn", &ar);
    if (!ar.source || ar.source[0] != '@')
        return {};
    std::string path(ar.source + 1);
    if (const size_t slash = path.rfind('/'); slash != std::string::npos)
        path.resize(slash);
    if (const size_t colon = path.rfind(':'); colon != std::string::npos)
        path.resize(colon);
    return path;
}

// ---------------------------------------------------------------------------
// Lua entry points. Each runs as a native call: the calling state is current,
// and a failure becomes a Lua error only after the C++ frames are gone. Each
// fits its frame to its arguments first: a negative index in an empty frame
// would address the frame's own link slot.

namespace {
// Loads the script named by the first argument; a failure becomes the Lua
// error with the loader's message as it is.
void loadArgumentScript()
{
    g_lua.fitStack(1);
    const std::string name = g_lua.popString();
    try {
        g_lua.loadScript(name);
    } catch (const stdext::exception& e) {
        throw LuaInterface::RaisedError{e.what()};
    }
}
} // namespace

int luaScriptLoaderEntry(lua_State* state)
{
    return LuaInterface::nativeEntry(state, [] {
        g_lua.fitStack(1);
        const std::string name = g_lua.popString();
        try {
            g_lua.loadScript(name);
        } catch (const stdext::exception& e) {
            g_lua.pushString(std::string("\n\t") + e.what());
        }
        return 1;
    });
}

int luaDofileEntry(lua_State* state)
{
    return LuaInterface::nativeEntry(state, [] {
        loadArgumentScript();
        // Lua errors of the script travel on unchanged.
        const int base = g_lua.getTop() - 1;
        g_lua.call(0, LUA_MULTRET);
        return g_lua.getTop() - base;
    });
}

int luaDofilesEntry(lua_State* state)
{
    return LuaInterface::nativeEntry(state, [] {
        // Read from the top of the frame; a call without any argument reads
        // the directory as nil.
        if (g_lua.getTop() == 0)
            g_lua.pushNil();
        std::string contextFile;
        bool recursive = false;
        if (g_lua.getTop() > 2)
            contextFile = g_lua.popString();
        if (g_lua.getTop() > 1)
            recursive = g_lua.popBoolean();
        const std::string directory = g_lua.popString();
        try {
            g_lua.loadFiles(directory, recursive, contextFile);
        } catch (const stdext::exception& e) {
            throw LuaInterface::RaisedError{e.what()};
        }
        return 0;
    });
}

int luaLoadfileEntry(lua_State* state)
{
    return LuaInterface::nativeEntry(state, [] {
        loadArgumentScript();
        return 1;
    });
}
