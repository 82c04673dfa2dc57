-- The sample client: the login window of the demo world (entergame.lua),
-- or with "--sample-showcase" the engine showcase (showcase.lua). With
-- "--sample-exit-after=N" among the startup options it exits by itself after
-- N frame-rate reports; "--sample-max-fps=N" sets the frame-rate cap
-- (default 60, 0 for none), which holds once the game lifts its target rate.
-- The reports are logged ("fps N") with "--sample-log-fps" or an exit count.
Client = {}

local DEFAULT_MAX_FPS = 60

local reports = 0
local exitAfter = nil
local logFps = false

local function onRun()
  corelib.log("running")
end

local function onFps(fps)
  reports = reports + 1
  if logFps then corelib.log(string.format("fps %d", fps)) end
  if exitAfter and reports >= exitAfter then
    g_app.exit()
  end
end

local function onTerminate()
  corelib.log(string.format("terminating after %d reports", reports))
end

function Client.init()
  g_app.setMaxFps(tonumber(corelib.option("sample-max-fps")) or DEFAULT_MAX_FPS)
  GameInterface.init()
  if corelib.option("sample-showcase") or corelib.hasOption("sample-showcase") then
    Showcase.init()
  else
    Showcase.loadAssets()
    EnterGame.init()
  end
  exitAfter = tonumber(corelib.option("sample-exit-after"))
  logFps = exitAfter ~= nil or corelib.hasOption("sample-log-fps")
  addHandler(g_app, "onRun", onRun)
  addHandler(g_app, "onFps", onFps)
  addHandler(g_app, "onTerminate", onTerminate)
end

-- Only what init added goes: the other modules' handlers stay.
function Client.terminate()
  EnterGame.terminate()
  GameInterface.terminate()
  Showcase.terminate()
  removeHandler(g_app, "onRun", onRun)
  removeHandler(g_app, "onFps", onFps)
  -- onTerminate has been heard by now; the modules unload after it.
  removeHandler(g_app, "onTerminate", onTerminate)
end
