-- The finalizer guard (lua/luafinalizers.h), run once per state before any
-- other of the engine's Lua code, with the failure logger as its argument.
-- Returns the view maker and the function that puts the hiding
-- debug.getmetatable in place.
--
-- The private keys of a view's own metatable: REAL the metatable it shows,
-- ENGINE the engine's __gc that runs after a script's, GC and META what the
-- script wrote as __gc and __metatable, OWNED set when only the userdata of
-- the metatable's owner (the engine, io, the ffi) may carry it. VIEW, in the
-- metatable, is its view.
local logFailure = ...
local type, pcall, next, error = type, pcall, next, error
local rawget, rawset, setmetatable = rawget, rawset, setmetatable
local getmt, setmt = debug.getmetatable, debug.setmetatable
local REAL, VIEW, ENGINE, GC, META, OWNED = {}, {}, {}, {}, {}, {}

-- Called by the collector: nothing here may raise, the owner's __gc
-- (`after`) included.
local function protect(f, after)
    return function(o)
        local ok, e = pcall(f, o)
        if not ok then logFailure(e) end
        if after then
            ok, e = pcall(after, o)
            if not ok then logFailure(e) end
        end
    end
end

local function realOf(t)
    if type(t) ~= 'table' then return nil end
    local m = getmt(t)
    return m and rawget(m, REAL)
end

local function store(m, k, value)
    local r = rawget(m, REAL)
    if k == '__gc' then
        rawset(m, GC, value)
        local engine = rawget(m, ENGINE)
        if value == nil then rawset(r, '__gc', engine) else rawset(r, '__gc', protect(value, engine)) end
    elseif k == '__metatable' then
        rawset(m, META, value)
        if value == nil then value = rawget(r, VIEW) end
        rawset(r, '__metatable', value)
    else
        rawset(r, k, value)
    end
end

local function viewGet(v, k)
    local m = getmt(v)
    if k == '__gc' then
        local f = rawget(m, GC)
        if f ~= nil then return f end
        return rawget(m, ENGINE)
    elseif k == '__metatable' then
        return rawget(m, META)
    end
    return rawget(rawget(m, REAL), k)
end

local function viewSet(v, k, value) store(getmt(v), k, value) end

local function makeView(r, owned)
    local m = {__index = viewGet, __newindex = viewSet, __metatable = false, [REAL] = r, [ENGINE] = rawget(r, '__gc'),
               [OWNED] = owned}
    local v = setmetatable({}, m)
    rawset(r, VIEW, v)
    rawset(r, '__metatable', v)
    return v
end

-- A script's table given to a userdata: the userdata gets a copy, seen
-- through its view from then on.
local function adopt(t)
    local r = {}
    for k, value in next, t do
        if k ~= '__gc' and k ~= '__metatable' then rawset(r, k, value) end
    end
    local m = getmt(makeView(r))
    if rawget(t, '__gc') ~= nil then store(m, '__gc', rawget(t, '__gc')) end
    if rawget(t, '__metatable') ~= nil then store(m, '__metatable', rawget(t, '__metatable')) end
    return r
end

-- A view's own metatable is no script's business either.
local getmetatableBuiltin = getmetatable
function getmetatable(o)
    local m = getmetatableBuiltin(o)
    if m == false and realOf(o) then return nil end
    return m
end

local newproxyBuiltin = newproxy
function newproxy(kind)
    local u = newproxyBuiltin(kind)
    if kind == true then makeView(getmt(u)) end
    return u
end

-- rawset is a local here: the global is set by name.
_G.rawset = function(t, k, value)
    local m = type(t) == 'table' and getmt(t)
    if m and rawget(m, REAL) ~= nil then
        if k == nil then error('table index is nil', 2) end
        store(m, k, value)
        return t
    end
    return rawset(t, k, value)
end

local function isOwned(r)
    local v = r and rawget(r, VIEW)
    return v ~= nil and rawget(getmt(v), OWNED) == true
end

-- The engine reads its userdata's blocks by their metatable, and releases
-- them by its __gc there (io and the ffi theirs alike): another userdata may
-- not take one of those, nor one of theirs lose it.
debug.setmetatable = function(o, mt)
    if type(o) == 'userdata' then
        if isOwned(getmt(o)) then
            error("bad argument #1 to 'setmetatable' (a userdata with the engine's own metatable)", 2)
        end
        if type(mt) == 'table' then
            local r = realOf(mt)
            if isOwned(r) then
                error("bad argument #2 to 'setmetatable' (the engine's own metatable)", 2)
            end
            mt = r or adopt(mt)
        end
    end
    return setmt(o, mt)
end

local function hide()
    debug.getmetatable = function(o)
        local m = getmt(o)
        if m == nil or rawget(m, REAL) ~= nil then return nil end
        local v = rawget(m, VIEW)
        if v ~= nil then return v end
        return m
    end
end

-- A cdata's finalizer lives in the ffi's own table: wrapped as it is given.
-- A metatype's table may not change once given (LuaJIT's rule): the ctype
-- gets a copy whose __gc is wrapped.
local function guardFfi(ffi)
    if type(ffi) ~= 'table' then return ffi end
    -- ffi.C and every ffi.load result share one metatable.
    local namespaces = getmt(ffi.C)
    if namespaces and rawget(namespaces, VIEW) == nil then makeView(namespaces, true) end
    local gc, metatype = ffi.gc, ffi.metatype
    ffi.gc = function(cdata, f)
        if f ~= nil then f = protect(f) end
        return gc(cdata, f)
    end
    ffi.metatype = function(ct, mt)
        local r = realOf(mt)
        if type(mt) == 'table' then
            local copy = {}
            for k, value in next, r or mt do
                if k ~= VIEW then rawset(copy, k, value) end
            end
            if r then rawset(copy, '__metatable', rawget(getmt(mt), META)) end
            local fin = r and rawget(getmt(mt), GC) or rawget(copy, '__gc')
            if fin ~= nil then rawset(copy, '__gc', protect(fin)) end
            mt = copy
        end
        return metatype(ct, mt)
    end
    return ffi
end

local preload = type(package) == 'table' and package.preload
local openFfi = type(preload) == 'table' and preload.ffi
if openFfi then
    preload.ffi = function(...) return guardFfi(openFfi(...)) end
    pcall(require, 'ffi')
end

-- Every file of the io library shares one metatable.
if type(io) == 'table' and io.stdout then
    local r = getmt(io.stdout)
    if r then makeView(r, true) end
end

return makeView, hide
