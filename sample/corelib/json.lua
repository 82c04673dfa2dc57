-- A small JSON reader for the login service's answers: objects become
-- tables with string keys, arrays tables from 1, null the value corelib.null.
-- Malformed text gives nil and the reason, never an error.
corelib.null = setmetatable({}, { __tostring = function() return "null" end })

local MAX_DEPTH = 64
local escapes = { ['"'] = '"', ['\\'] = '\\', ['/'] = '/', b = '\b', f = '\f', n = '\n', r = '\r', t = '\t' }

-- LuaJIT: bit operations through its bit library.
local bor, band, rshift = bit.bor, bit.band, bit.rshift

local function utf8char(code)
  if code < 0x80 then return string.char(code) end
  if code < 0x800 then
    return string.char(bor(0xC0, rshift(code, 6)), bor(0x80, band(code, 0x3F)))
  end
  if code < 0x10000 then
    return string.char(bor(0xE0, rshift(code, 12)), bor(0x80, band(rshift(code, 6), 0x3F)),
      bor(0x80, band(code, 0x3F)))
  end
  return string.char(bor(0xF0, rshift(code, 18)), bor(0x80, band(rshift(code, 12), 0x3F)),
    bor(0x80, band(rshift(code, 6), 0x3F)), bor(0x80, band(code, 0x3F)))
end

local Reader = {}
Reader.__index = Reader

function Reader:fail(what)
  error({ json = string.format("%s at %d", what, self.at) }, 0)
end

function Reader:space()
  self.at = self.text:find("[^ \t\r\n]", self.at) or #self.text + 1
end

function Reader:string()
  local out, at, text = {}, self.at + 1, self.text
  while true do
    local stop = text:find('["\\%c]', at)
    if not stop then self.at = #text + 1; self:fail("unterminated string") end
    out[#out + 1] = text:sub(at, stop - 1)
    local c = text:sub(stop, stop)
    if c == '"' then
      self.at = stop + 1
      return table.concat(out)
    elseif c == '\\' then
      local e = text:sub(stop + 1, stop + 1)
      if e == 'u' then
        local hex = text:match("^%x%x%x%x", stop + 2)
        if not hex then self.at = stop; self:fail("bad \\u escape") end
        local code = tonumber(hex, 16)
        at = stop + 6
        if code >= 0xD800 and code <= 0xDBFF then
          local low = text:match("^\\u(%x%x%x%x)", at)
          low = low and tonumber(low, 16)
          if low and low >= 0xDC00 and low <= 0xDFFF then
            code = 0x10000 + (code - 0xD800) * 1024 + (low - 0xDC00)
            at = at + 6
          else
            code = 0xFFFD
          end
        elseif code >= 0xDC00 and code <= 0xDFFF then
          code = 0xFFFD
        end
        out[#out + 1] = utf8char(code)
      elseif escapes[e] then
        out[#out + 1] = escapes[e]
        at = stop + 2
      else
        self.at = stop; self:fail("bad escape")
      end
    else
      self.at = stop; self:fail("control character in string")
    end
  end
end

-- -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][-+]?[0-9]+)?, the only form JSON has.
function Reader:number()
  local text, at = self.text, self.at
  at = text:find("^-", at) and at + 1 or at
  local int = text:match("^0", at) or text:match("^[1-9]%d*", at)
  if not int then self:fail("bad number") end
  at = at + #int
  if text:find("^%.", at) then
    local fraction = text:match("^%d+", at + 1)
    if not fraction then self.at = at; self:fail("bad number") end
    at = at + 1 + #fraction
  end
  if text:find("^[eE]", at) then
    local exponent = text:match("^[-+]?%d+", at + 1)
    if not exponent then self.at = at; self:fail("bad number") end
    at = at + 1 + #exponent
  end
  local n = tonumber(text:sub(self.at, at - 1))
  self.at = at
  return n
end

function Reader:value(depth)
  if depth > MAX_DEPTH then self:fail("nested too deeply") end
  self:space()
  local c = self.text:sub(self.at, self.at)
  if c == '{' then
    local object = {}
    self.at = self.at + 1
    self:space()
    if self.text:sub(self.at, self.at) == '}' then self.at = self.at + 1; return object end
    while true do
      self:space()
      if self.text:sub(self.at, self.at) ~= '"' then self:fail("expected a key") end
      local key = self:string()
      self:space()
      if self.text:sub(self.at, self.at) ~= ':' then self:fail("expected ':'") end
      self.at = self.at + 1
      object[key] = self:value(depth + 1)
      self:space()
      c = self.text:sub(self.at, self.at)
      self.at = self.at + 1
      if c == '}' then return object end
      if c ~= ',' then self.at = self.at - 1; self:fail("expected ',' or '}'") end
    end
  elseif c == '[' then
    local array = {}
    self.at = self.at + 1
    self:space()
    if self.text:sub(self.at, self.at) == ']' then self.at = self.at + 1; return array end
    while true do
      array[#array + 1] = self:value(depth + 1)
      self:space()
      c = self.text:sub(self.at, self.at)
      self.at = self.at + 1
      if c == ']' then return array end
      if c ~= ',' then self.at = self.at - 1; self:fail("expected ',' or ']'") end
    end
  elseif c == '"' then
    return self:string()
  elseif c == '-' or c:match("%d") then
    return self:number()
  end
  for word, value in pairs({ ["true"] = true, ["false"] = false, ["null"] = corelib.null }) do
    if self.text:sub(self.at, self.at + #word - 1) == word then
      self.at = self.at + #word
      return value
    end
  end
  self:fail(c == "" and "unexpected end" or "unexpected character")
end

-- The value of the whole text, or nil and why it is not JSON.
function corelib.parseJson(text)
  if type(text) ~= "string" then return nil, "not a string" end
  local reader = setmetatable({ text = text, at = 1 }, Reader)
  local ok, result = pcall(function()
    local value = reader:value(1)
    reader:space()
    if reader.at <= #text then reader:fail("text after the value") end
    return value
  end)
  if ok then return result end
  if type(result) == "table" and result.json then return nil, result.json end
  return nil, tostring(result)
end
