-- Start-up script of the Dornavel sample work directory: names the
-- application, picks the user folder and the settings file, then loads the
-- sample's modules.
g_app.setName("Dornavel Sample")
g_app.setCompactName("dornavel")

if not g_resources.setupUserWriteDir(g_app.getCompactName() .. "/") then
  g_logger.warning("init.lua: no user folder, nothing can be saved")
end

g_logger.info(string.format("init.lua: %s %s (%s, %s, built %s)", g_app.getName(), g_app.getVersion(),
  g_app.getOs(), g_app.getBuildArch(), g_app.getBuildDate()))

-- The one settings file of every module, named before they load; the sample
-- keeps nothing of its own there. Written at exit.
g_configs.loadSettings("/settings.qvml")

g_modules.discoverModules()
g_modules.ensureModuleLoaded("corelib")
g_modules.autoLoadModules(9999)
