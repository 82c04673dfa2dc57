// libFuzzer target for modules whose scripts and hooks damage what the
// module manager relies on: package and package.loaded, the traceback,
// strict globals, finalizers that raise (of proxies and cdata, under a
// collector that runs whole cycles), and loads, unloads and reloads of
// modules, their own included, from inside their loads and unloads.
// Input: three modules (client, corelib, gamelib), each described by two
// bytes and a script: flags (1 sandboxed, 2 the script is the load hook
// instead, 4 an unload hook runs it too, 8 not reloadable; bits 4-5 a
// dependency: 1-3 the module of that number, else none) and a length; the
// script is that many bytes (at most 15), each a piece of Lua from the table
// below (low four bits) aimed at the module of its high bits % 3. Then
// operations, a byte each: low three bits 0 load, 1 unload, 2 reload (of the
// module of the high bits % 3), 3 a whole collection, 4 reload all, 5 unload
// all.
// Properties: the process goes on through every operation (no Lua panic, no
// unbounded recursion), each leaves the Lua stack empty and no module
// current, and a module counted loaded has its package.loaded entry while
// package.loaded is still a table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"
#include "markup/modulemanager.h"

namespace fs = std::filesystem;

namespace {

const char* const Names[] = {"client", "corelib", "gamelib"};

// %s is the aimed module's name.
const char* const Pieces[] = {
    "ran = (ran or 0) + 1",
    "error('broken')",
    "package.loaded = nil",
    "package = 5",
    "setmetatable(_G, {__index = function(_, k) error('undeclared ' .. tostring(k)) end})",
    "local p = newproxy(true) getmetatable(p).__gc = function() error('finalizer') end",
    "collectgarbage('setpause', 0) collectgarbage('setstepmul', 1000000)",
    "rawset(_G, 'kept', newproxy(true)) getmetatable(kept).__gc = function() error('kept finalizer') end",
    "rawset(_G, 'kept', nil)",
    "ask('reload', '%s')",
    "ask('load', '%s')",
    "ask('unload', '%s')",
    "debug.traceback = function() error('no traceback') end",
    "collectgarbage('collect')",
    "collectgarbage('stop')",
    "do local ffi = require('ffi') ffi.gc(ffi.new('int[1]'), function() error('cdata finalizer') end) end",
};

fs::path g_folder;

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "broken property: %s\n", what);
        std::abort();
    }
}

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// ask(what, name): a module's own call of load, unload or reload.
int ask(LuaInterface* lua)
{
    if (lua->getTop() < 2)
        return 0;
    const std::string what = lua->toString(1);
    const ModulePtr module = g_modules.getModule(lua->toString(2));
    lua->clearStack();
    if (!module)
        return 0;
    if (what == "load")
        module->load();
    else if (what == "unload")
        module->unload();
    else
        module->reload();
    return 0;
}

// Whether package.loaded[name] is set, read raw; true when package.loaded is
// no table (the entry is skipped then).
bool hasLoadedEntry(const std::string& name)
{
    g_lua.getRef(g_lua.getGlobalEnvironment());
    for (const char* key : {"package", "loaded"}) {
        if (!g_lua.isTable())
            break;
        g_lua.pushString(key);
        g_lua.rawGet(-2);
        g_lua.remove(-2);
    }
    if (!g_lua.isTable()) {
        g_lua.pop();
        return true;
    }
    g_lua.pushString(name);
    g_lua.rawGet(-2);
    const bool present = !g_lua.isNil();
    g_lua.pop(2);
    return present;
}

void checkAfter()
{
    check(g_lua.getTop() == 0, "an operation left values on the Lua stack");
    check(g_modules.getCurrentModule() == nullptr, "a module is still current");
    for (const char* name : Names)
        if (const ModulePtr module = g_modules.getModule(name); module && module->isLoaded())
            check(hasLoadedEntry(name), "a loaded module without its package.loaded entry");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    std::string pattern = (fs::temp_directory_path() / "dvmodulesfuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    g_logger.setLevel(Fw::LogFatal);
    g_resources.init((*argv)[0]);
    if (!g_resources.addSearchPath(g_folder.string()))
        std::abort();
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    for (const char* name : Names) {
        if (at + 2 > size)
            return 0;
        const int flags = data[at];
        const size_t length = std::min<size_t>(data[at + 1] & 15, size - at - 2);
        at += 2;
        std::string script;
        for (size_t i = 0; i < length; ++i, ++at) {
            char piece[256];
            snprintf(piece, sizeof(piece), Pieces[data[at] & 15], Names[(data[at] >> 4) % 3]);
            script += std::string(piece) + "\n";
        }
        std::string keys = "Module\n  name: " + std::string(name) + "\n";
        if (flags & 1)
            keys += "  sandboxed: true\n";
        if (flags & 8)
            keys += "  reloadable: false\n";
        if (const int dependency = (flags >> 4) & 3; dependency != 0)
            keys += "  dependencies: [" + std::string(Names[dependency - 1]) + "]\n";
        // A hook's text is one line of the description.
        std::string line = script;
        for (char& c : line)
            if (c == '\n')
                c = ' ';
        if (flags & 2)
            keys += "  @onLoad: " + line + "\n";
        else
            keys += "  scripts: [s]\n";
        if (flags & 4)
            keys += "  @onUnload: " + line + "\n";
        write(g_folder / name / (std::string(name) + ".qvmod"), keys);
        write(g_folder / name / "s.lua", script);
    }

    g_lua.init();
    g_lua.bindGlobalFunction("ask", ask);
    g_modules.discoverModules();
    for (; at < size; ++at) {
        const ModulePtr module = g_modules.getModule(Names[(data[at] >> 3) % 3]);
        if (!module) // its description did not parse
            continue;
        switch (data[at] & 7) {
        case 0: module->load(); break;
        case 1: module->unload(); break;
        case 2: module->reload(); break;
        case 3: g_lua.collectGarbage(); break;
        case 4: g_modules.reloadModules(); break;
        case 5: g_modules.unloadModules(); break;
        default: break;
        }
        checkAfter();
    }
    g_modules.unloadModules();
    checkAfter();
    g_modules.clear();
    g_lua.terminate();
    g_dispatcher.poll();
    return 0;
}
