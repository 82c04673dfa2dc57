/*
 * Holds the Lua bindings against a tab-separated manifest and collects mismatches as text, so an
 * empty result means agreement and one run can show many problems. readManifest makes the rows.
 * walkManifest passes them through three checks: what the rows promise is looked up in the live
 * Lua state, functions and globals without a row are searched for, and the rows are compared with
 * the binder's own list position by position. walkMembers then calls the bound members on nil and
 * on other unsuitable objects. Both walks use the state of g_lua, so the bindings must be
 * registered before they run.
 */
#include "manifestwalk.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <lua.hpp>

#include "bindings/bind.h"
#include "lua/luainterface.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // getline yields no part after a final separator, so the empty last column is added here:
    // "a,b," gives "a", "b" and "". An empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The value of _G[owner][name] (or _G[name] for "-") pushed; its Lua type returned.
int pushEntry(lua_State* L, const std::string& owner, const std::string& name)
{
    // Each path leaves exactly one value on the stack, so a caller pops one whatever the result.
    if (owner == "-") {
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
        return lua_type(L, -1);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, owner.c_str());
    // The owner's value itself stays as the one pushed, and LUA_TNONE tells this apart from a
    // table that lacks the name.
    if (!lua_istable(L, -1))
        return LUA_TNONE;
    lua_getfield(L, -1, name.c_str()); // through the base tables for classes
    lua_remove(L, -2);
    return lua_type(L, -1);
}

// True only if the owner's table holds the name itself. lua_rawget bypasses metatables, so a name
// inherited from a base class does not count.
bool hasRaw(lua_State* L, const std::string& owner, const std::string& name)
{
    lua_getfield(L, LUA_GLOBALSINDEX, owner.c_str());
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name.c_str());
        lua_pushstring(L, name.c_str());
        lua_rawget(L, -3);
        found = !lua_isnil(L, -1);
        // Drops the looked-up value and the raw one; the owner is popped below, on both paths.
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return found;
}

// The spelling has to match the manifest's kind column, because checkSignatures compares the two
// as text.
std::string kindName(bindings::Kind kind)
{
    switch (kind) {
    case bindings::Kind::Global: return "global";
    case bindings::Kind::Singleton: return "singleton";
    case bindings::Kind::Member: return "member";
    case bindings::Kind::Static: return "static";
    case bindings::Kind::Raw: return "raw";
    }
    return "?";
}

// The binder leaves the owner of a global function empty where the manifest writes "-".
std::string ownerOf(const bindings::Bound& b) { return b.owner.empty() ? "-" : std::string(b.owner); }

// Looks up each row in the Lua state. A class row is checked for its tables, its base and its
// inherited names, other rows for a function; pending rows must not be registered yet. Each branch
// pops what it pushed, so the stack does not grow with the manifest.
void checkPresence(lua_State* L, const std::vector<ManifestRow>& rows, std::vector<std::string>& problems)
{
    for (const ManifestRow& row : rows) {
        const std::string where = fmt::format("line {}: {} {}", row.line, row.owner, row.name);
        if (row.isClass() && row.pending()) {
            lua_getfield(L, LUA_GLOBALSINDEX, row.owner.c_str());
            if (!lua_isnil(L, -1))
                problems.push_back(fmt::format("line {}: class {} pending but registered", row.line, row.owner));
            lua_pop(L, 1);
            continue;
        }
        if (row.isClass()) {
            lua_getfield(L, LUA_GLOBALSINDEX, row.owner.c_str());
            // A missing class table is passed over here, since the loop over the suffixes reports
            // it.
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "__baseName");
                const char* base = lua_tostring(L, -1);
                // lua_tostring returns null when __baseName is absent, which must be tested before
                // the comparison with a std::string.
                if (!base || row.base != base)
                    problems.push_back(fmt::format("line {}: class {} has the base {}, listed {}", row.line, row.owner,
                                                   base ? base : "none", row.base));
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            // A registered class has three global tables: for UIWidget these are UIWidget,
            // UIWidget_fieldmethods and UIWidget_mt.
            for (const char* suffix : {"", "_fieldmethods", "_mt"}) {
                lua_getfield(L, LUA_GLOBALSINDEX, (row.owner + suffix).c_str());
                if (!lua_istable(L, -1))
                    problems.push_back(fmt::format("line {}: class table {}{} missing", row.line, row.owner, suffix));
                lua_pop(L, 1);
            }
            // The base's names, LuaObject's included, are reached through the
            // class, but for those the class binds again (they hide the base's).
            const auto hidden = [&](const std::string& name) {
                return std::any_of(rows.begin(), rows.end(), [&](const ManifestRow& r) {
                    return r.owner == row.owner && r.isMember() && r.name == name;
                });
            };
            for (const ManifestRow& baseRow : rows)
                if (baseRow.owner == row.base && baseRow.isMember() && !hidden(baseRow.name)) {
                    pushEntry(L, row.base, baseRow.name);
                    pushEntry(L, row.owner, baseRow.name);
                    // The derived class must reach the very same function as its base. The nil
                    // test is needed because two missing entries would also compare as equal.
                    if (lua_isnil(L, -1) || !lua_rawequal(L, -1, -2))
                        problems.push_back(fmt::format("line {}: {}.{} not reached from {}", row.line, row.base,
                                                       baseRow.name, row.owner));
                    lua_pop(L, 2);
                }
            if (pushEntry(L, row.owner, "getClassName") != LUA_TFUNCTION)
                problems.push_back(fmt::format("line {}: {} does not reach LuaObject", row.line, row.owner));
            lua_pop(L, 1);
            continue;
        }
        if (row.pending()) {
            // The raw lookup matters here: a pending name that the class merely inherits is no
            // error.
            if (row.owner != "-" && hasRaw(L, row.owner, row.name))
                problems.push_back(where + ": pending but registered");
            continue;
        }
        const int type = pushEntry(L, row.owner, row.name);
        lua_pop(L, 1);
        if (type != LUA_TFUNCTION)
            problems.push_back(where + ": not registered");
    }
}

// Every function of a listed table or class is listed; every new global is
// a listed function, table or class.
void checkNothingExtra(lua_State* L, const std::vector<ManifestRow>& rows, const std::set<std::string>& before,
                       std::vector<std::string>& problems)
{
    std::map<std::string, std::set<std::string>> listed;
    std::set<std::string> allowedGlobals;
    for (const ManifestRow& row : rows) {
        if (row.isClass()) {
            if (row.pending())
                continue;
            // Pending classes were skipped above, so if one is registered its tables show up as
            // unlisted globals.
            for (const char* suffix : {"", "_fieldmethods", "_mt"})
                allowedGlobals.insert(row.owner + suffix);
            // Creates an empty set on purpose: a class with no function rows is still walked, and
            // whatever it holds is reported.
            listed[row.owner];
        } else if (row.owner == "-") {
            allowedGlobals.insert(row.name);
        } else {
            allowedGlobals.insert(row.owner);
            listed[row.owner].insert(row.name);
        }
    }
    for (const auto& [owner, names] : listed) {
        lua_getfield(L, LUA_GLOBALSINDEX, owner.c_str());
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            // lua_next does not consult metatables, so inherited functions are not seen. The value
            // is popped at once, while the key stays on the stack for the next step.
            while (lua_next(L, -2)) {
                const bool function = lua_isfunction(L, -1);
                lua_pop(L, 1);
                // The type test must come first: lua_tostring turns a number key into a string in
                // place, which would confuse the following lua_next.
                if (lua_type(L, -1) == LUA_TSTRING && function && !names.contains(lua_tostring(L, -1)))
                    problems.push_back(fmt::format("{}.{} registered but not listed", owner, lua_tostring(L, -1)));
            }
        }
        lua_pop(L, 1);
    }
    // Globals present in the snapshot are exempt, so it has to be taken before the bindings are
    // registered.
    for (const std::string& name : globalNames())
        if (!before.contains(name) && !allowedGlobals.contains(name))
            problems.push_back(fmt::format("global {} registered but not listed", name));
}

// The binder's own record: same names in the same order, same argument
// count, same Lua result type.
void checkSignatures(const std::vector<ManifestRow>& rows, std::vector<std::string>& problems)
{
    // Pointers into rows, valid because rows is not changed here. Classes and pending rows have no
    // entry in the binder's list and would shift the comparison.
    std::vector<const ManifestRow*> listed;
    for (const ManifestRow& row : rows)
        if (!row.isClass() && !row.pending())
            listed.push_back(&row);
    const std::vector<bindings::Bound>& bound = bindings::boundList();
    // Only the common length is compared pairwise; what is left over in either list is reported by
    // the two loops at the end.
    const size_t n = std::min(listed.size(), bound.size());
    for (size_t i = 0; i < n; ++i) {
        const ManifestRow& row = *listed[i];
        const bindings::Bound& b = bound[i];
        const std::string where = fmt::format("line {}: {} {}", row.line, row.owner, row.name);
        if (row.owner != ownerOf(b) || row.name != b.name) {
            problems.push_back(fmt::format("{}: registered in its place is {} {}", where, ownerOf(b), b.name));
            return; // the rest would only repeat the shift
        }
        if (row.kind != kindName(b.kind))
            problems.push_back(fmt::format("{}: listed {}, bound {}", where, row.kind, kindName(b.kind)));
        // The binder records -1 as the arity of a raw function, so the arguments listed for one
        // are not counted.
        const int arity = row.kind == "raw" ? -1 : static_cast<int>(row.arguments.size());
        if (arity != b.arity)
            problems.push_back(fmt::format("{}: listed {} arguments, bound {}", where, arity, b.arity));
        const std::string type = luaTypeOf(row.result, rows);
        // A result bound as "any" is compatible with whatever the manifest lists.
        if (b.result != "any" && type != b.result)
            problems.push_back(fmt::format("{}: listed result {} ({}), bound {}", where, row.result, type, b.result));
    }
    for (size_t i = n; i < listed.size(); ++i)
        problems.push_back(fmt::format("line {}: {} {} not bound", listed[i]->line, listed[i]->owner, listed[i]->name));
    for (size_t i = n; i < bound.size(); ++i)
        problems.push_back(fmt::format("{} {} bound but not listed", ownerOf(bound[i]), bound[i].name));
}

} // namespace

// Reads the rows in file order, which checkSignatures relies on. Line numbers start at 1 and
// include blank and comment lines, so they match the file. An unreadable file or a wrong column
// count throws.
std::vector<ManifestRow> readManifest(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<ManifestRow> rows;
    std::string text;
    bool header = true;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#')
            continue;
        const std::vector<std::string> f = split(text, '\t');
        if (f.size() != 8)
            throw std::runtime_error(fmt::format("{}:{}: {} columns, 8 expected", path, line, f.size()));
        // The first line that is neither blank nor a comment holds the column titles. It is
        // dropped, but only after its column count was checked.
        if (std::exchange(header, false))
            continue;
        // Events are raised, not bound: events_manifest_test holds them
        // against the sources.
        if (f[1] == "event")
            continue;
        ManifestRow row{line, f[0], f[1], f[2], {}, f[4], f[5], f[6], f[7]};
        // "-" means no arguments and leaves the list empty; "int,string" gives two.
        if (f[3] != "-")
            row.arguments = split(f[3], ',');
        rows.push_back(std::move(row));
    }
    return rows;
}

// Maps a type as the manifest writes it to the result type the binder records. Whatever matches no
// case falls through to "table", which suits lists, points and other structures. A new enumeration
// or number type therefore has to be added to numbers, or it is expected as a table.
std::string luaTypeOf(const std::string& t, const std::vector<ManifestRow>& rows)
{
    static const std::set<std::string> numbers = {"int", "int8", "int16", "int64", "uint8", "uint16", "uint32", "uint64",
                                                  "double", "float", "Fw::LogLevel", "DeviceType", "OperatingSystem",
                                                  "Fw::FocusReason", "Fw::AutoFocusPolicy", "Fw::AnchorEdge", "DisplayType",
                                                  // the game's enumerations
                                                  "ThingCategory", "ThingAttr", "Plx::Direction",
                                                  "Plx::ChaseModes", "Plx::FightModes", "Plx::PVPModes",
                                                  "Plx::OperatingSystem_t", "Plx::FloorViewMode",
                                                  "Plx::AntialiasingMode", "DrawPoolType"};
    // Objects of classes registered by a later area.
    static const std::set<std::string> objects = {"UILayout", "UIAnchorLayout"};
    if (t == "-")
        return "none";
    if (t == "bool")
        return "boolean";
    if (t == "string")
        return "string";
    if (numbers.contains(t))
        return "number";
    if (t.starts_with("tuple of "))
        return "tuple";
    if (objects.contains(t))
        return "userdata";
    // Pending class rows count too, since a function may return an object of a class that is not
    // registered yet.
    for (const ManifestRow& row : rows)
        if (row.isClass() && row.owner == t)
            return "userdata";
    return "table";
}

// Suited to a snapshot before registration and to the comparison after it. Keys that are not
// strings are left out, and the stack ends as it began.
std::set<std::string> globalNames()
{
    lua_State* L = g_lua.getLuaState();
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING)
            names.insert(lua_tostring(L, -1));
    }
    return names;
}

// The set must be the result of globalNames from before the bindings were registered; otherwise
// new globals are taken for old ones.
std::vector<std::string> walkManifest(const std::vector<ManifestRow>& rows, const std::set<std::string>& globalsBefore)
{
    lua_State* L = g_lua.getLuaState();
    const int top = lua_gettop(L);
    std::vector<std::string> problems;
    checkPresence(L, rows, problems);
    checkNothingExtra(L, rows, globalsBefore, problems);
    checkSignatures(rows, problems);
    // Restores the caller's stack height, whatever the checks left behind.
    lua_settop(L, top);
    return problems;
}

namespace {

// Must match the binder's warning word for word, because walkMembers counts its occurrences in the
// log.
constexpr std::string_view SKIPPED = "member function call skipped because the passed object is nil";

// Returns Lua source for a value of the type. A type without a sample becomes nil, so the call
// still has the right number of arguments.
std::string sampleArgument(const std::string& type)
{
    static const std::map<std::string, std::string> samples = {
        {"string", "'a'"}, {"bool", "true"}, {"int", "1"}, {"list of string", "{'a'}"}, {"QVMLNode", "{a = 'b'}"},
        {"list of UIWidget", "{}"}, {"TPoint<int>", "{x = 1, y = 1}"}, {"TSize<int>", "{width = 1, height = 1}"},
        {"TRect<int>", "{x = 1, y = 1, width = 1, height = 1}"}, {"Color", "'#ffffff'"},
        // the game's types
        {"int8", "1"}, {"int16", "1"}, {"uint8", "1"}, {"uint16", "1"}, {"uint32", "1"}, {"uint64", "1"}, {"float", "1"},
        {"ThingCategory", "0"}, {"ThingAttr", "0"}, {"Plx::Direction", "1"}, {"Position", "{x = 100, y = 100, z = 7}"},
        {"Light", "{color = 215, intensity = 1}"}, {"Outfit", "{type = 128}"}};
    const auto it = samples.find(type);
    return it == samples.end() ? "nil" : it->second;
}

// Lua code true when the results (n of them, the first v) are the default.
std::string defaultCheck(const std::string& nil)
{
    // Exact texts are tested before the general brace case, because "{}" and "{default}" also
    // begin with a brace. A literal such as "{x = 0}" becomes "same(v, {x = 0})", and any text not
    // handled here means that the call returns nothing.
    if (nil == "false") return "v == false";
    if (nil == "0") return "v == 0";
    if (nil == "''") return "v == ''";
    if (nil == "{}") return "type(v) == 'table' and next(v) == nil";
    if (nil == "{default}") return "type(v) == 'table' and next(v) ~= nil"; // a point, size, rect or colour
    if (nil == "nil") return "v == nil";
    if (nil.starts_with("{"))
        return "same(v, " + nil + ")"; // a literal table, key by key
    return "n == 0";
}

// Lua compares tables by identity, so this compares them by content. The first loop checks the
// keys of a, the second finds keys that only b has.
constexpr std::string_view SAME = "local function same(a, b) "
                                  "if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end "
                                  "for k, x in pairs(a) do if not same(x, b[k]) then return false end end "
                                  "for k in pairs(b) do if a[k] == nil then return false end end return true end ";

} // namespace

// Calls each bound member with nil, and with the objects othersFor names for its owner, in place
// of the object. Such a call must return the default listed in the row and log one warning. log
// has to return the whole log so far, as the new part is cut out by length.
std::vector<std::string> walkMembers(const std::vector<ManifestRow>& rows,
                                     const std::function<std::vector<std::string>(const std::string&)>& othersFor,
                                     const std::function<std::string()>& log)
{
    std::vector<std::string> problems;
    for (const ManifestRow& row : rows) {
        if (!row.isMember() || row.pending())
            continue;
        std::string args;
        for (const std::string& type : row.arguments)
            args += ", " + sampleArgument(type);
        // Surplus arguments must not disturb the call. With int and string listed, the call on nil
        // reads Owner.name(nil, 1, 'a', 'surplus', 2, {}).
        args += ", 'surplus', 2, {}";
        std::vector<std::string> objects = othersFor(row.owner);
        objects.insert(objects.begin(), "nil");
        for (const std::string& object : objects) {
            const std::string where = fmt::format("line {}: {}.{} on {}", row.line, row.owner, row.name, object);
            const size_t logBefore = log().size();
            // f runs twice, once to count its results and once to keep the first, since a single
            // assignment cannot tell no result from nil. Braces inside the inserted texts are
            // harmless: fmt does not scan arguments for placeholders.
            const std::string code = fmt::format(
                "(function() {5} local function f() return {0}.{1}({2}{3}) end "
                "local n = select('#', f()) local v = f() return {4} end)()",
                row.owner, row.name, object, args, defaultCheck(row.nil), SAME);
            std::string result;
            try {
                // tostring is pushed first so that it lies below the chunk. The first safeCall
                // replaces the chunk by its result, the second passes that result to tostring.
                g_lua.getGlobal("tostring");
                g_lua.loadBuffer("return " + code, "=member");
                g_lua.safeCall(0, 1);
                g_lua.safeCall(1, 1);
                result = g_lua.popString();
            } catch (const std::exception& e) {
                // The error text takes the place of the result, so a call that raises is reported
                // like a wrong default and the walk goes on.
                result = e.what();
            }
            if (result != "true")
                problems.push_back(fmt::format("{}: not the nil default {} ({})", where, row.nil, result));
            const std::string logged = log().substr(logBefore);
            size_t warnings = 0;
            for (size_t at = logged.find(SKIPPED); at != std::string::npos; at = logged.find(SKIPPED, at + 1))
                ++warnings;
            // One warning for each of the two runs of f: fewer means a call was not skipped, more
            // means it warned repeatedly.
            if (warnings != 2)
                problems.push_back(fmt::format("{}: {} warnings for two calls", where, warnings));
        }
    }
    return problems;
}
