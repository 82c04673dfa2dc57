-- The game window: "gameMapPanel" follows the player, the status bar shows
-- health and position, the console the talk and text messages (speech also
-- over the speaker's head), and its edit line talks. Return says the chat
-- line, arrow keys walk, a click on the map walks to that square, F12 takes
-- a map screenshot, Escape clears the chat line, Ctrl+L or the "Log out"
-- button logs out. These keys
-- are taken on the root widget, where every key that no focused widget took
-- arrives, so they work whichever widget of any module holds the focus; text
-- typed there goes into the chat line. A focused text edit of another module
-- keeps every key.
GameInterface = {}

local KEY_ESCAPE = 1
local KEY_ENTER = 5
local KEY_L = 76
local KEY_F12 = 140
local CTRL = 1
local MODIFIERS = 7 -- Ctrl, Alt, Shift
local MOUSE_LEFT = 1
local ARROWS = { [14] = 0, [17] = 1, [15] = 2, [16] = 3 } -- up, right, down, left: north, east, south, west
-- Said, whispered and yelled: the talk that stands over the speaker.
local SPOKEN = { [1] = true, [2] = true, [3] = true }
local CONSOLE_LINES = 7
local STATUS_MILLIS = 100

local window = nil
local statusEvent = nil
local lastPosition = nil
local leaving = false
local shots = 0

local function addLine(text)
  corelib.log("chat " .. text)
  if not window then return end
  local console = window:getChildById("console")
  while console:getChildCount() >= CONSOLE_LINES do
    console:getFirstChild():destroy()
  end
  g_ui.createWidget("ChatLine", console):setText(text)
end

local function onTalk(name, level, mode, text, channelId, pos)
  addLine(name ~= "" and (name .. ": " .. text) or text)
  if SPOKEN[mode] and pos and pos.x and pos.x < 65535 then
    local speech = StaticText.create()
    if speech:addMessage(name, mode, text) then
      g_map.addStaticText(speech, pos)
    end
  end
end

local function onTextMessage(mode, text)
  addLine(text)
end

local function updateStatus()
  local player = g_game.getLocalPlayer()
  if not window or not player then return end
  local pos = player:getPosition()
  local where = pos and string.format("%d %d %d", pos.x, pos.y, pos.z) or "-"
  window:getChildById("statusBar"):setText(string.format("%s  Health %d/%d  Position %s", player:getName(),
    player:getHealth(), player:getMaxHealth(), where))
  if pos and where ~= lastPosition then
    lastPosition = where
    corelib.log("position " .. where)
    window:getChildById("minimap"):setCameraPosition(pos)
  end
end

function GameInterface.mapScreenshot()
  shots = shots + 1
  local name = string.format("map-%d.png", shots)
  g_app.doMapScreenshot(name)
  local dir = g_resources.getWriteDir()
  corelib.log("map screenshot " .. dir .. (dir:sub(-1) == "/" and "" or "/") .. name)
end

function GameInterface.logout()
  if not window then return end
  leaving = true
  corelib.log("logging out")
  g_game.safeLogout()
end

local function say()
  local edit = window:getChildById("chatEdit")
  local text = edit:getText()
  if text:match("%S") then
    g_game.talk(text)
  end
  edit:setText("")
end

-- Keys of the game, whichever widget has the focus.
local function gameKey(keyCode, modifiers)
  if not window then return false end
  -- (Ctrl comes with a flag of its own when the Ctrl key itself is held.)
  if bit.band(modifiers, MODIFIERS) == CTRL and keyCode == KEY_L then
    GameInterface.logout()
    return true
  end
  if bit.band(modifiers, MODIFIERS) ~= 0 then return false end
  local direction = ARROWS[keyCode]
  if direction then
    g_game.walk(direction)
    return true
  elseif keyCode == KEY_F12 then
    GameInterface.mapScreenshot()
    return true
  elseif keyCode == KEY_ENTER then
    say()
    return true
  elseif keyCode == KEY_ESCAPE then
    window:getChildById("chatEdit"):setText("")
    return true
  end
  return false
end

-- A left click on a square of the map walks there.
local function walkTo(map, mousePos)
  local player = g_game.getLocalPlayer()
  local pos = map:getPosition(mousePos)
  if not player or not pos then return false end
  local going = player:autoWalk(pos, false)
  corelib.log(string.format("walk to %d %d %d%s", pos.x, pos.y, pos.z, going and "" or ": no way"))
  window:getChildById("chatEdit"):focus()
  return true
end

function GameInterface.isLeaving()
  return leaving
end

function GameInterface.show()
  GameInterface.hide()
  leaving = false
  lastPosition = nil
  window = g_ui.displayUI("/client/gamewindow")
  if not window then
    corelib.log("game: the window could not be made")
    return
  end
  g_window.setTitle("Dornavel sample: " .. g_game.getCharacterName())
  local map = window:getChildById("gameMapPanel")
  local player = g_game.getLocalPlayer()
  if player then map:followCreature(player) end
  map:setDrawNames(true)
  map:setDrawHealthBars(true)
  map.onMouseRelease = function(self, mousePos, button)
    return button == MOUSE_LEFT and walkTo(self, mousePos)
  end
  local edit = window:getChildById("chatEdit")
  edit.onKeyPress = function(_, keyCode, modifiers)
    return gameKey(keyCode, modifiers)
  end
  edit:focus()
  statusEvent = g_dispatcher.cycleEvent(updateStatus, STATUS_MILLIS)
  updateStatus()
  corelib.log("online")
  -- Where the map landed and how many squares it shows, once laid out.
  g_dispatcher.addEvent(function()
    if not window or map:isDestroyed() then return end
    local seen = map:getVisibleDimension()
    corelib.log(string.format("map at %s seeing %d %d", recttostring(map:getRect()), seen.width, seen.height))
    corelib.log("logout button at " .. recttostring(window:getChildById("logoutButton"):getRect()))
    corelib.log("console at " .. recttostring(window:getChildById("console"):getRect()))
    corelib.log("minimap at " .. recttostring(window:getChildById("minimap"):getRect()))
  end)
end

-- Whether the innermost focused widget is a text edit (another module's:
-- the chat line takes its keys before they reach the root). Its keys are
-- its own, also those it leaves.
local function textEditFocused()
  local widget = g_ui.getRootWidget()
  local child = widget:getFocusedChild()
  while child and child:isFocused() do
    widget = child
    child = widget:getFocusedChild()
  end
  return widget.setCursorPos ~= nil
end

-- What reaches the root: no focused widget took it.
local function onRootKeyPress(_, keyCode, modifiers)
  if textEditFocused() then return false end
  return gameKey(keyCode, modifiers)
end

-- Typed text that no focused widget took goes into the chat line, which
-- takes the focus back for the keys after it.
local function onRootKeyText(_, text)
  if not window or textEditFocused() then return false end
  local edit = window:getChildById("chatEdit")
  window:focus()
  edit:focus()
  edit:appendText(text)
  return true
end

function GameInterface.hide()
  if statusEvent then
    statusEvent:cancel()
    statusEvent = nil
  end
  if window and not window:isDestroyed() then window:destroy() end
  window = nil
end

-- Who comes into view and goes, and where the other players walk.
local function kindOf(creature)
  return creature:isPlayer() and "player" or creature:isNpc() and "npc" or creature:isMonster() and "monster" or "creature"
end

local function onAppear(creature)
  if creature:isLocalPlayer() then return end
  local pos = creature:getPosition()
  corelib.log(string.format("appear %s %s %d %d %d", kindOf(creature), creature:getName(), pos.x, pos.y, pos.z))
end

local function onDisappear(creature)
  if creature:isLocalPlayer() then return end
  corelib.log(string.format("disappear %s %s", kindOf(creature), creature:getName()))
end

local function onPositionChange(creature, pos)
  if pos and creature:isPlayer() and not creature:isLocalPlayer() then
    corelib.log(string.format("player %s at %d %d %d", creature:getName(), pos.x, pos.y, pos.z))
  end
end

function GameInterface.init()
  addHandler(g_game, "onTalk", onTalk)
  addHandler(g_game, "onTextMessage", onTextMessage)
  addHandler(Creature, "onAppear", onAppear)
  addHandler(Creature, "onDisappear", onDisappear)
  addHandler(Creature, "onPositionChange", onPositionChange)
  addHandler(g_ui.getRootWidget(), "onKeyPress", onRootKeyPress)
  addHandler(g_ui.getRootWidget(), "onKeyText", onRootKeyText)
end

function GameInterface.terminate()
  removeHandler(g_game, "onTalk", onTalk)
  removeHandler(g_game, "onTextMessage", onTextMessage)
  removeHandler(Creature, "onAppear", onAppear)
  removeHandler(Creature, "onDisappear", onDisappear)
  removeHandler(Creature, "onPositionChange", onPositionChange)
  removeHandler(g_ui.getRootWidget(), "onKeyPress", onRootKeyPress)
  removeHandler(g_ui.getRootWidget(), "onKeyText", onRootKeyText)
  GameInterface.hide()
end
