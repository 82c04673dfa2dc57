-- The showcase: a window from showcase.qvui with the styles of styles.qvui,
-- the chime played on a sound channel, and F12 for a screenshot.
-- With "--sample-screenshot=FILE" among the startup options it takes FILE
-- SHOT_DELAY ms into the run and exits once the file is written.
Showcase = {}

local KEY_F12 = 140
local CHIME_CHANNEL = 1
local SHOT_DELAY = 1500
local FONT_DIR = "/usr/share/fonts/truetype/dejavu"

local window = nil
local shots = 0

function Showcase.playChime()
  g_sounds.getChannel(CHIME_CHANNEL):play("/sounds/chime", 0, 1, 1)
end

-- The screenshot goes to the root of the user folder.
function Showcase.screenshot(name)
  shots = shots + 1
  name = name or string.format("showcase-%d.png", shots)
  g_app.doScreenshot(name)
  local dir = g_resources.getWriteDir()
  corelib.log("screenshot " .. dir .. (dir:sub(-1) == "/" and "" or "/") .. name)
end

-- A PNG is whole once it ends with its IEND chunk (and the chunk's CRC).
-- The name is taken from the root: a relative one would be looked for
-- beside this script.
local function isWholePng(name)
  local path = "/" .. name
  if not g_resources.fileExists(path) then return false end
  return g_resources.readFileContents(path):sub(-8, -5) == "IEND"
end

-- The screenshot is written on a worker: exit once it is whole, or after
-- five seconds whatever happened.
function Showcase.exitWhenWritten(name)
  local waited = 0
  local check
  check = g_dispatcher.cycleEvent(function()
    waited = waited + 100
    local whole = isWholePng(name)
    if whole or waited >= 5000 then
      check:cancel()
      corelib.log(whole and "screenshot written, exiting" or "no whole screenshot after 5 s, exiting")
      g_app.exit()
    end
  end, 100)
end

-- Fonts, particles and styles, shared with the login and game windows; once.
local assetsLoaded = false
function Showcase.loadAssets()
  if assetsLoaded then return end
  assetsLoaded = true
  g_resources.addSearchPath(FONT_DIR, true)
  g_fonts.importFontWithSize("/DejaVuSansMono.ttf", 12)
  g_fonts.importFontWithSize("/DejaVuSans-Bold.ttf", 20)
  g_particles.importParticle("/particles/sample")
  g_ui.importStyle("/client/styles")
end

-- F12 takes a screenshot; the root's other key handlers (other modules') stay.
local function onKeyDown(_, keyCode)
  if keyCode == KEY_F12 then
    Showcase.screenshot()
    return true
  end
  return false
end

function Showcase.init()
  Showcase.loadAssets()
  g_window.setTitle("Dornavel showcase")
  window = g_ui.displayUI("/client/showcase")
  if not window then
    corelib.log("showcase: the window could not be made")
    return
  end
  addHandler(g_ui.getRootWidget(), "onKeyDown", onKeyDown)
  Showcase.playChime()

  local shot = corelib.option("sample-screenshot")
  if shot then
    -- Counted from the first pass of the loop: loading takes its own time.
    g_dispatcher.addEvent(function()
      g_dispatcher.scheduleEvent(function()
        Showcase.screenshot(shot)
        -- Where the moving, random part of the picture is.
        corelib.log("particles at " .. recttostring(window:getChildById("fire"):getRect()))
        Showcase.exitWhenWritten(shot)
      end, SHOT_DELAY)
    end)
  end
  corelib.log("showcase shown")
end

function Showcase.terminate()
  removeHandler(g_ui.getRootWidget(), "onKeyDown", onKeyDown)
  if window then
    window:destroy()
    window = nil
  end
end
