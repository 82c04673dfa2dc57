-- Handlers of an event field of g_game, of a class table (Creature,
-- LocalPlayer, ...) or of one object, beside those already there. Only the
-- owner's own field changes. A class table or an object without a field of
-- its own reads its base class's; the table of its own that addHandler makes
-- for it starts with a handler that passes each raise on to the base class's
-- field as it is at that moment, so what is added there or removed from
-- there later reaches the owner too.
--
-- Nothing is kept in this script: what addHandler knows of a table it made
-- (the field it took the place of, and how many handlers it started with) is
-- in that table's metatable, so a reload of this module loses none of it.

-- An object reads through its class table: a value found there is not its own.
local function ownField(owner, event)
  if type(owner) == "table" then
    return rawget(owner, event)
  end
  local value = owner[event]
  local meta = getmetatable(owner)
  if type(meta) == "table" and meta.methods and rawequal(value, meta.methods[event]) then
    return nil
  end
  return value
end

local function setOwnField(owner, event, value)
  if type(owner) == "table" then
    rawset(owner, event, value)
  else
    owner[event] = value
  end
end

-- What the owner reads a field it lacks from: the base class of a class
-- table, the class of an object; nil for g_game and other plain tables.
local function baseOf(owner)
  local meta = getmetatable(owner)
  if type(meta) ~= "table" then
    return nil
  end
  if type(owner) == "table" then
    return type(meta.__index) == "table" and meta.__index or nil
  end
  return meta.methods
end

-- Calls what the base holds for the event now, as the client walks a field:
-- in turn, up to the first handler that returns true.
local function forwardTo(base, event)
  return function(...)
    local inherited = base[event]
    if type(inherited) == "function" then
      return inherited(...) == true or nil
    elseif type(inherited) == "table" then
      for _, handler in pairs(inherited) do
        if type(handler) == "function" and handler(...) == true then
          return true
        end
      end
    end
  end
end

function addHandler(owner, event, handler)
  local own = ownField(owner, event)
  if type(own) ~= "table" then
    local handlers = {}
    local base = baseOf(owner)
    if own ~= nil then
      handlers[1] = own -- it hid the base's field already
    elseif base ~= nil then
      handlers[1] = forwardTo(base, event)
    end
    setmetatable(handlers, { gamelib = { before = own, taken = #handlers } })
    setOwnField(owner, event, handlers)
    own = handlers
  end
  table.insert(own, handler)
end

-- Takes out every entry of the handler; once only what the table started
-- with is left, the field is as it was before addHandler made it.
function removeHandler(owner, event, handler)
  local own = ownField(owner, event)
  if type(own) ~= "table" then
    return
  end
  for i = #own, 1, -1 do
    if rawequal(own[i], handler) then
      table.remove(own, i)
    end
  end
  local meta = getmetatable(own)
  local record = type(meta) == "table" and meta.gamelib
  if record and #own == record.taken then
    setOwnField(owner, event, record.before)
  end
end
