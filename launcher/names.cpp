#include "launcher/names.h"

#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names at the top of the client folder whose ".tmp" copies are always removed.
constexpr const char* kTemporaryStems[] = {kClientProgram, kLauncherProgram, "init.lua", "config.ini", "cacert.pem"};

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

bool isReservedPath(const fs::path& relative)
{
    const std::string& s = relative.native();
    const size_t slash = s.find('/');
    const std::string_view first = std::string_view(s).substr(0, slash);
    if (first == kStagingFolder || first == kBackupBesideFolder)
        return true;
    for (const char* name : {"data/update-state.json", "data/autopublish-validation.txt", ".dornavel-update-state.json",
                             kWriteProbe, "DornavelLauncher.new", "DornavelLauncher.bak"})
        if (s == name)
            return true;
    for (const char* stem : kTemporaryStems)
        if (s == std::string(stem) + ".tmp")
            return true;
    // A ".tmp" directly in data or modules is removed whenever its original exists.
    const bool inCleanedFolder = (first == "data" || first == "modules") && slash != std::string::npos
        && s.find('/', slash + 1) == std::string::npos;
    return inCleanedFolder && endsWith(s, ".tmp") && s.size() - slash - 1 > 4;
}

void cleanStrayFiles(const fs::path& clientRoot)
{
    std::error_code ec;
    fs::remove(clientRoot / ".dornavel-update-state.json", ec);
    fs::remove_all(clientRoot / kBackupBesideFolder, ec);
    fs::remove(clientRoot / kWriteProbe, ec);
    for (const char* name : kTemporaryStems)
        fs::remove(clientRoot / (std::string(name) + ".tmp"), ec);
    for (const char* folder : {"data", "modules"}) {
        const fs::path dir = clientRoot / folder;
        if (!fs::is_directory(fs::symlink_status(dir, ec)))
            continue;
        std::vector<fs::path> leftovers;
        for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& entry = it->path();
            if (entry.filename().extension() != ".tmp")
                continue;
            fs::path original = entry;
            original.replace_extension();
            if (fs::exists(fs::symlink_status(original, ec)))
                leftovers.push_back(entry);
        }
        for (const fs::path& entry : leftovers)
            fs::remove(entry, ec);
    }
}
