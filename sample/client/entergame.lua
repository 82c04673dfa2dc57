-- The way into the demo world: the login window (the HTTP login of
-- "--sample-login=PORT" on this machine), then the character list, then
-- g_game.loginWorld. LoginHttp answers through EnterGame.loginSuccess and
-- EnterGame.loginFailed; the game's refusals and a lost connection bring the
-- login window back with their text.
EnterGame = {}

local KEY_ENTER = 5
local KEY_ESCAPE = 1
local KEY_TAB = 2
local KEY_UP = 14
local KEY_DOWN = 15
local KEYBOARD_FOCUS = 1 -- the focus reason of a key
local LOGIN_HOST = "127.0.0.1"
local ACCOUNT = "demo@dornavel.test"
local PASSWORD = "sample"
-- The demo world's client: version, features and the public half of its RSA key.
local CLIENT_VERSION = 1100
local FEATURES = { 1, 2, 3, 24, 35, 63 }
local RSA_N = "120881226726685813592750685358333644803793775068435864048598735119702870209306946670724110706889300545" ..
  "270966731176687776559473587084199465744591727643236963431800140539634062629100464435277685590996230574959364847" ..
  "341862091110278616814228197293819753962060109828450186457413091408299636759993074267146016108727"
local RSA_E = "65537"

local loginWindow = nil
local listWindow = nil
local http = nil
local requestId = 0
local account, password = ACCOUNT, PASSWORD
local worlds, characters = {}, {}
local entering = false

local function destroy(window)
  if window and not window:isDestroyed() then window:destroy() end
  return nil
end

local function setStatus(window, text)
  if window and not window:isDestroyed() then
    window:getChildById("status"):setText(text)
  end
end

-- The game's settings and pictures for the demo world; once.
local prepared = false
local function prepareGame()
  if prepared then return true end
  -- The engine's compiled-in range ends below the demo world's version.
  g_gameConfig.setLastSupportedVersion(CLIENT_VERSION)
  g_game.setClientVersion(CLIENT_VERSION)
  g_game.setProtocolVersion(CLIENT_VERSION)
  for _, feature in ipairs(FEATURES) do
    g_game.enableFeature(feature)
  end
  g_crypt.rsaSetPublicKey(RSA_N, RSA_E)
  -- The game's fonts as config.ini's [font] names them.
  g_gameConfig.loadFonts()
  if not g_things.loadDat("/things/sample") or not g_sprites.loadSpr("/things/sample") then
    corelib.log("the game's pictures could not be loaded")
    return false
  end
  prepared = true
  return true
end

function EnterGame.show(text)
  listWindow = destroy(listWindow)
  if not loginWindow or loginWindow:isDestroyed() then
    loginWindow = g_ui.displayUI("/client/entergame")
    if not loginWindow then
      corelib.log("login: the window could not be made")
      return
    end
    loginWindow:getChildById("account"):setText(account)
    loginWindow:getChildById("password"):setText(password)
    -- Return presses the focused button ("Log in" when an edit has the
    -- focus); Tab goes round the edits and buttons.
    loginWindow.onKeyDown = function(window, keyCode)
      local focused = window:getFocusedChild()
      if keyCode == KEY_ENTER then
        if focused and focused:getId() == "showcaseButton" then
          EnterGame.openShowcase()
        else
          EnterGame.doLogin()
        end
        return true
      end
      return false
    end
    -- The edits move on themselves; what reaches the window came from a button.
    loginWindow.onKeyPress = function(window, keyCode, modifiers)
      if keyCode == KEY_TAB and modifiers == 0 then
        window:focusNextChild(KEYBOARD_FOCUS, true)
        return true
      end
      return false
    end
  end
  g_window.setTitle("Dornavel sample")
  loginWindow:show()
  loginWindow:raise()
  loginWindow:focus()
  local edit = loginWindow:getChildById("password")
  edit:focus()
  edit:setCursorPos(-1, false) -- at the end, where typing goes on
  setStatus(loginWindow, text or "")
  if text and text ~= "" then
    corelib.log("login window: " .. text)
  else
    corelib.log("login window shown")
  end
end

function EnterGame.hide()
  loginWindow = destroy(loginWindow)
  listWindow = destroy(listWindow)
end

function EnterGame.openShowcase()
  EnterGame.hide()
  Showcase.init()
end

function EnterGame.doLogin()
  if not loginWindow or loginWindow:isDestroyed() then return end
  account = loginWindow:getChildById("account"):getText()
  password = loginWindow:getChildById("password"):getText()
  local port = tonumber(corelib.option("sample-login"))
  if not port or port < 1 or port > 65535 then
    corelib.log("no login service given")
    setStatus(loginWindow, "No login service: ./run.sh starts the demo world and gives its port.")
    return
  end
  if not prepareGame() then
    setStatus(loginWindow, "The game's pictures could not be loaded.")
    return
  end
  http = http or LoginHttp.create()
  requestId = requestId + 1
  setStatus(loginWindow, "Logging in...")
  http:httpLogin(LOGIN_HOST, "/login", port, account, password, requestId, true, "")
end

local function decodeList(text, what)
  local value, why = corelib.parseJson(text)
  if type(value) ~= "table" then
    corelib.log(string.format("the login service's %s are not readable: %s", what, why or "not a list"))
    return {}
  end
  return value
end

function EnterGame.loginSuccess(id, session, worldsJson, charactersJson)
  if id ~= requestId or not loginWindow then return end
  worlds = decodeList(worldsJson, "worlds")
  characters = {}
  for _, c in ipairs(decodeList(charactersJson, "characters")) do
    if type(c) == "table" and type(c.name) == "string" then
      characters[#characters + 1] = c
    end
  end
  corelib.log(string.format("characters %d", #characters))
  EnterGame.showCharacters()
end

function EnterGame.loginFailed(id, text, code)
  if id ~= requestId then return end
  corelib.log(string.format("login refused (%d): %s", code or 0, text or ""))
  setStatus(loginWindow, text or "The login failed.")
end

local function worldOf(character)
  for _, w in ipairs(worlds) do
    if type(w) == "table" and w.id == character.worldid then return w end
  end
  return nil
end

function EnterGame.enter(character)
  if entering then return end
  local world = worldOf(character)
  local port = world and tonumber(world.externalport)
  if not world or type(world.externaladdress) ~= "string" or not port or port % 1 ~= 0 or port < 1 or port > 65535 then
    corelib.log("no world for " .. character.name)
    setStatus(listWindow, "The character's world is not in the login answer.")
    return
  end
  entering = true
  setStatus(listWindow, "Entering the world as " .. character.name .. "...")
  corelib.log("entering as " .. character.name)
  local ok, problem = pcall(g_game.loginWorld, account, password, tostring(world.name), world.externaladdress,
    port, character.name, "", "", "")
  if not ok then
    entering = false
    EnterGame.show(tostring(problem))
  end
end

function EnterGame.showCharacters()
  loginWindow = destroy(loginWindow)
  listWindow = destroy(listWindow)
  listWindow = g_ui.displayUI("/client/characterlist")
  if not listWindow then return end
  local list = listWindow:getChildById("characters")
  for _, character in ipairs(characters) do
    local entry = g_ui.createWidget("CharacterEntry", list)
    entry:setText(string.format("%s (level %s %s)", character.name, tostring(character.level or "?"),
      tostring(character.vocation or "")))
    entry.onDoubleClick = function()
      EnterGame.enter(character)
      return true
    end
    entry.character = character
  end
  listWindow.onKeyDown = function(_, keyCode)
    if keyCode == KEY_ENTER then
      local focused = list:getFocusedChild()
      if focused and focused.character then EnterGame.enter(focused.character) end
      return true
    elseif keyCode == KEY_ESCAPE then
      EnterGame.show()
      return true
    elseif keyCode == KEY_UP or keyCode == KEY_DOWN then
      local focused = list:getFocusedChild()
      if keyCode == KEY_UP then list:focusPreviousChild(KEYBOARD_FOCUS, false) else list:focusNextChild(KEYBOARD_FOCUS, false) end
      local now = list:getFocusedChild()
      if now and now ~= focused then
        corelib.log(string.format("character chosen %s at %s", now.character.name, recttostring(now:getRect())))
      end
      return true
    end
    return false
  end
  listWindow:focus()
  local first = list:getFirstChild()
  if first then list:focusChild(first, KEYBOARD_FOCUS) end
  -- One line however long the list: where it stands, once the layout has
  -- placed it. An entry's place is logged as it is chosen.
  g_dispatcher.addEvent(function()
    if not listWindow or listWindow:isDestroyed() then return end
    corelib.log(string.format("character list at %s", recttostring(list:getRect())))
  end)
end

-- What the game says: its start, refusals and end.
local function onGameStart()
  entering = false
  EnterGame.hide()
  GameInterface.show()
end

local function onLoginError(text)
  entering = false
  GameInterface.hide()
  EnterGame.show(text)
end

local lostText = nil
local function onConnectionError(text)
  lostText = text
  if entering then
    entering = false
    EnterGame.show("The connection failed: " .. text)
  end
end

local function onGameEnd()
  entering = false
  local text = lostText and ("The connection was lost: " .. lostText) or "The connection to the game world was lost."
  lostText = nil
  if GameInterface.isLeaving() then text = nil end
  GameInterface.hide()
  EnterGame.show(text)
end

-- A window that fits the screen, larger than the 600 x 480 it starts at,
-- in the middle of it.
local function fitWindow()
  local screen = g_window.getDisplaySize()
  if not screen or screen.width <= 0 then return end
  local width = math.max(600, math.min(1024, screen.width - 64))
  local height = math.max(480, math.min(768, screen.height - 96))
  g_window.resize({ width = width, height = height })
  g_window.move({ x = math.max(0, math.floor((screen.width - width) / 2)),
                  y = math.max(0, math.floor((screen.height - height) / 2)) })
end

-- Loaded while online (a reload of this module in game), the game goes on
-- in its window.
function EnterGame.init()
  fitWindow()
  addHandler(g_game, "onGameStart", onGameStart)
  addHandler(g_game, "onLoginError", onLoginError)
  addHandler(g_game, "onConnectionError", onConnectionError)
  addHandler(g_game, "onGameEnd", onGameEnd)
  if g_game.isOnline() then
    GameInterface.show()
  else
    EnterGame.show()
  end
end

function EnterGame.terminate()
  removeHandler(g_game, "onGameStart", onGameStart)
  removeHandler(g_game, "onLoginError", onLoginError)
  removeHandler(g_game, "onConnectionError", onConnectionError)
  removeHandler(g_game, "onGameEnd", onGameEnd)
  EnterGame.hide()
end
