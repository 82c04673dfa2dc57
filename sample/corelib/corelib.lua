-- Helpers shared by the sample's modules.
corelib = {}

-- The value of "--name=value" among the startup options, or nil.
function corelib.option(name)
  local options = " " .. g_app.getStartupOptions() .. " "
  return options:match("%s%-%-" .. name:gsub("%-", "%%-") .. "=(%S+)%s")
end

function corelib.log(text)
  g_logger.info("[sample] " .. text)
end

-- Whether "--name" stands alone among the startup options.
function corelib.hasOption(name)
  local options = " " .. g_app.getStartupOptions() .. " "
  return options:find("%s%-%-" .. name:gsub("%-", "%%-") .. "%s") ~= nil
end
