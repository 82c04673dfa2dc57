/*
 * Turns a record name into a path under "records", refusing names that are not a single path
 * component.
 */
#include "net/recordname.h"

#include "base/log/logger.h"

std::optional<std::filesystem::path> recordPath(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        // The logged name stops at its first NUL.
        g_logger.error("Invalid packet record name '{}': it must be a plain file name",
                       std::string(name.substr(0, name.find('\0'))));
        return std::nullopt;
    }
    return std::filesystem::path("records") / std::string(name);
}
