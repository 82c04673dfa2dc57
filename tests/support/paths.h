#pragma once
// The source and build folders, found at run time: an object that held them
// would be compiled again in every clone. The build folder is the nearest
// folder above the program that holds CMakeCache.txt, the source folder the
// one that cache names. DV_BINARY_DIR and DV_SOURCE_DIR in the environment
// override both (a program copied out of its build tree).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace dvtest {

namespace paths_detail {

inline std::string fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string();
}

inline std::string findBinaryDir()
{
    if (std::string dir = fromEnvironment("DV_BINARY_DIR"); !dir.empty())
        return dir;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (std::filesystem::path dir = self.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "CMakeCache.txt", ec))
                return dir.string();
            if (dir == dir.root_path())
                break;
        }
    }
    throw std::runtime_error("no CMakeCache.txt above " + self.string() +
                             ": run the program from its build tree or set DV_BINARY_DIR and DV_SOURCE_DIR");
}

inline std::string findSourceDir(const std::string& binaryDir)
{
    if (std::string dir = fromEnvironment("DV_SOURCE_DIR"); !dir.empty())
        return dir;
    std::ifstream cache(binaryDir + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    throw std::runtime_error(binaryDir + "/CMakeCache.txt names no source folder: set DV_SOURCE_DIR");
}

} // namespace paths_detail

// The build folder of this program's tree (build/asan, build/tsan, ...).
inline const std::string& binaryDir()
{
    static const std::string dir = paths_detail::findBinaryDir();
    return dir;
}

// The root of the source tree this program was built from.
inline const std::string& sourceDir()
{
    static const std::string dir = paths_detail::findSourceDir(binaryDir());
    return dir;
}

// A file of the build folder, named relative to it (programs and keys the build makes).
inline std::string inBinaryDir(const std::string& relative)
{
    return binaryDir() + "/" + relative;
}

// A file of the source tree, named relative to its root.
inline std::string inSourceDir(const std::string& relative)
{
    return sourceDir() + "/" + relative;
}

} // namespace dvtest
