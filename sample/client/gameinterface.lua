-- The game window: "gameMapPanel" follows the player, the status bar shows
-- health and position, the console the talk and text messages, and its edit
-- line talks. Arrow keys walk, F12 takes a map screenshot, Escape logs out.
GameInterface = {}

local KEY_ESCAPE = 1
local KEY_ENTER = 5
local KEY_F12 = 140
local ARROWS = { [14] = 0, [17] = 1, [15] = 2, [16] = 3 } -- up, right, down, left: north, east, south, west
local CONSOLE_LINES = 10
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

local function onTalk(name, level, mode, text)
  addLine(name ~= "" and (name .. ": " .. text) or text)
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
  end
end

function GameInterface.mapScreenshot()
  shots = shots + 1
  local name = string.format("map-%d.png", shots)
  g_app.doMapScreenshot(name)
  local dir = g_resources.getWriteDir()
  corelib.log("map screenshot " .. dir .. (dir:sub(-1) == "/" and "" or "/") .. name)
end

-- Keys of the game, whichever of its widgets has the focus.
local function gameKey(keyCode)
  local direction = ARROWS[keyCode]
  if direction then
    g_game.walk(direction)
    return true
  elseif keyCode == KEY_F12 then
    GameInterface.mapScreenshot()
    return true
  elseif keyCode == KEY_ESCAPE then
    leaving = true
    g_game.safeLogout()
    return true
  end
  return false
end

local function say()
  local edit = window:getChildById("chatEdit")
  local text = edit:getText()
  if text:match("%S") then
    g_game.talk(text)
  end
  edit:setText("")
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
  local edit = window:getChildById("chatEdit")
  edit.onKeyPress = function(_, keyCode, modifiers)
    if modifiers == 0 and keyCode == KEY_ENTER then
      say()
      return true
    end
    return modifiers == 0 and gameKey(keyCode)
  end
  window.onKeyPress = function(_, keyCode, modifiers)
    return modifiers == 0 and gameKey(keyCode)
  end
  edit:focus()
  statusEvent = g_dispatcher.cycleEvent(updateStatus, STATUS_MILLIS)
  updateStatus()
  corelib.log("online")
end

function GameInterface.hide()
  if statusEvent then
    statusEvent:cancel()
    statusEvent = nil
  end
  if window and not window:isDestroyed() then window:destroy() end
  window = nil
end

function GameInterface.init()
  g_game.onTalk = onTalk
  g_game.onTextMessage = onTextMessage
end

function GameInterface.terminate()
  g_game.onTalk = nil
  g_game.onTextMessage = nil
  GameInterface.hide()
end
