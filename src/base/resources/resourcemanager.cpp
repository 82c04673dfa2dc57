/*
 * Serves the program's files through PhysicsFS's virtual tree of mounted folders and packages.
 * init comes first; then a work directory is mounted, a write directory chosen and packages added
 * in front, with m_searchPaths recording what addSearchPath mounted. Whole-file reads resolve
 * their name with resolvePath and ask the download hook before the tree, while the work-directory
 * readers and getDirectoryFiles go straight to the disk. Hooks kept under m_hooksMutex are copied
 * out and called once it is released.
 */
#include "base/resources/resourcemanager.h"
#include "base/resources/updatesignature.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

#include <physfs.h>

#include "base/log/filestream.h"
#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "base/stdext/exception.h"
#include "base/stdext/string.h"

ResourceManager g_resources;

namespace {

std::string physfsErrorText()
{
    // Reading the last error code also clears it, so the text must be taken once, right after the
    // failing call.
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "";
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Joins a disk folder and a relative name with exactly one '/'.
std::string joinPath(std::string_view dir, std::string_view name)
{
    std::string out(dir);
    if (!out.empty() && out.back() != '/' && !name.empty())
        out += '/';
    out += name;
    return out;
}

} // namespace

std::string ResourceManager::physfsError() const { return physfsErrorText(); }

void ResourceManager::init(const char* argv0)
{
    PHYSFS_init(argv0);
    // PhysicsFS ignores symbolic links unless told otherwise, so linked files and folders would
    // seem missing.
    PHYSFS_permitSymbolicLinks(1);
    m_updateKey = updatesignature::builtInKey();

    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        // /proc not mounted: fall back on the name the program was started by.
        exe = std::filesystem::absolute(argv0 ? argv0 : "");
    }
    m_binaryPath = exe;
}

void ResourceManager::terminate()
{
    // Also reached on paths that never initialised the library (an early
    // fatal exit, a second teardown): PhysicsFS itself crashes on that.
    if (PHYSFS_isInit())
        PHYSFS_deinit();
    // Deinitialising drops the mounts, so the records of them go too; a later init then starts
    // empty.
    m_workDir.clear();
    m_writeDir.clear();
    m_searchPaths.clear();
}

void ResourceManager::setAppNames(AppNames names)
{
    std::lock_guard lock(m_hooksMutex);
    m_appNames = std::move(names);
}

std::pair<std::string, std::string> ResourceManager::appNames()
{
    AppNames names;
    {
        std::lock_guard lock(m_hooksMutex);
        names = m_appNames;
    }
    // The provider runs on a copy with the lock released, so it may itself call setAppNames. The
    // pair is organization first, compact name second; getUserDir and discoverWorkDir rely on that
    // order.
    if (names)
        return names();
    return {"zelb", "pallirex"};
}

std::string ResourceManager::getBaseDir()
{
    const char* dir = PHYSFS_getBaseDir();
    return dir ? dir : "";
}

bool ResourceManager::discoverWorkDir(const std::string& existentFile)
{
    const std::string baseDir = getBaseDir();
    // In order of preference. The pieces are added to baseDir without a '/', since PhysicsFS ends
    // that folder with one.
    const std::string candidates[] = {
        Platform::getCurrentDir(),
        baseDir,
        baseDir + "/game_data/",
        baseDir + "../",
        baseDir + "../share/" + appNames().second + "/",
    };
    for (const std::string& dir : candidates) {
        if (!PHYSFS_mount(dir.c_str(), nullptr, 0))
            continue;
        // PHYSFS_exists asks the whole search path, not just this candidate: if an earlier mount
        // already held the file, the first folder that mounts would be taken. So this belongs
        // before other mounts.
        if (PHYSFS_exists(existentFile.c_str())) {
            g_logger.debug("Found work dir at '{}'", dir);
            m_workDir = dir;
            return true;
        }
        PHYSFS_unmount(dir.c_str());
    }
    return false;
}

bool ResourceManager::setupUserWriteDir(const std::string& appWriteDirName)
{
    // A custom folder replaces the default one. It is created through std::filesystem, as
    // PhysicsFS can make folders only below its write directory.
    if (!m_customUserDir.empty()) {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::absolute(m_customUserDir, ec);
        if (ec) {
            g_logger.error("Unable to resolve user directory '{}': {}", m_customUserDir, ec.message());
            return false;
        }
        const std::string generic = dir.generic_string();
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            g_logger.error("Unable to create user directory '{}': {}", generic, ec.message());
            return false;
        }
        return setWriteDir(generic);
    }

    const std::string userDir = getUserDir();
    const std::string writeDir = userDir + appWriteDirName;
    // PhysicsFS accepts only an existing folder, so this succeeds when the folder has been made
    // before. setWriteDir is still called, to record the folder and mount it for reading.
    if (PHYSFS_setWriteDir(writeDir.c_str()))
        return setWriteDir(writeDir);
    // Otherwise the user folder becomes the write directory for a moment, so that the missing one
    // can be made inside it.
    if (PHYSFS_setWriteDir(userDir.c_str()) && PHYSFS_mkdir(appWriteDirName.c_str()))
        return setWriteDir(writeDir);
    g_logger.error("Unable to create write directory '{}': {}", writeDir, physfsError());
    return false;
}

std::string ResourceManager::getUserDir()
{
    // The names are asked for once, so a setAppNames after the first call no longer changes the
    // folder. PHYSFS_getPrefDir may create the folder; when it fails the text stays empty and
    // isn't tried again.
    std::call_once(m_userDirOnce, [this] {
        const auto [organization, compactName] = appNames();
        const char* dir = PHYSFS_getPrefDir(organization.c_str(), compactName.c_str());
        if (dir)
            m_userDir = dir;
    });
    return m_userDir;
}

bool ResourceManager::setWriteDir(const std::string& writeDir, bool)
{
    if (!PHYSFS_setWriteDir(writeDir.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", writeDir, physfsError());
        return false;
    }
    // The work directory keeps its own place in the search path: it is
    // neither unmounted when it stops being the write directory nor moved to
    // the back when it becomes one.
    if (!m_writeDir.empty()) {
        if (m_writeDir == m_workDir) {
            auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), m_writeDir);
            if (it != m_searchPaths.end())
                m_searchPaths.erase(it);
        } else {
            removeSearchPath(m_writeDir);
        }
    }
    m_writeDir = writeDir;
    // Mounted at the back, so files in earlier mounts hide those of the same name here. A failed
    // mount is logged but the call still succeeds, as writing works without it.
    if (writeDir != m_workDir && !addSearchPath(writeDir, false))
        g_logger.error("Unable to add write '{}' directory to search path", writeDir);
    return true;
}

bool ResourceManager::addSearchPath(const std::string& path, bool pushFront)
{
    std::string mounted = path;
    // The path is first tried as it stands, then behind each recorded entry, joined without a '/':
    // entry "/opt/g/" and path "mods" try "/opt/g/mods".
    if (!PHYSFS_mount(path.c_str(), nullptr, pushFront ? 0 : 1)) {
        bool found = false;
        for (const std::string& entry : m_searchPaths) {
            const std::string joined = entry + path;
            if (PHYSFS_mount(joined.c_str(), nullptr, pushFront ? 0 : 1)) {
                mounted = joined;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    // What is recorded is the text that mounted, because removeSearchPath looks for it by exact
    // match; a path found behind an entry must be removed by its joined form.
    if (pushFront)
        m_searchPaths.push_front(mounted);
    else
        m_searchPaths.push_back(mounted);
    return true;
}

bool ResourceManager::removeSearchPath(const std::string& path)
{
    // PhysicsFS refuses while a file from this path is open; the record then stays, matching the
    // mount.
    if (!PHYSFS_unmount(path.c_str()))
        return false;
    auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), path);
    if (it != m_searchPaths.end())
        m_searchPaths.erase(it);
    return true;
}

void ResourceManager::searchAndAddPackages(const std::string& packagesDir, const std::string& packageExt)
{
    // Each package is mounted by its real disk path: the search-path entry
    // that holds that very file, then the file's virtual path.
    std::string folder = resolvePath(packagesDir);
    if (folder.back() != '/')
        folder += '/';
    const std::vector<std::string> files = listDirectoryFiles(packagesDir, false, false, false);
    // The sorted list is walked backwards and each package put in front, so the first name ends up
    // first: with a, b and c, files in a hide those in b and c.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (!endsWith(*it, packageExt))
            continue;
        const std::string virtualPath = folder + *it;
        const std::string realDir = getRealDir(virtualPath);
        // For "/mods/a.pkg" held by "/opt/g" this gives "/opt/g/mods/a.pkg"; substr(1) drops the
        // leading '/'.
        const std::string package = realDir.empty() ? *it : joinPath(realDir, virtualPath.substr(1));
        if (!addSearchPath(package, true))
            g_logger.error("Unable to read package '{}': {}", package, physfsError());
    }
}

std::deque<std::string> ResourceManager::getSearchPaths() const { return m_searchPaths; }

bool ResourceManager::fileExists(const std::string& fileName)
{
    // Names in the downloads folder are answered by the two hooks alone; a find by either one is
    // enough.
    if (startsWith(fileName, DOWNLOADS_FOLDER)) {
        const std::string_view name = std::string_view(fileName).substr(DOWNLOADS_FOLDER.size() - 1);
        return findSpooledDownload(name) || findDownloadedFile(name);
    }
    return PHYSFS_exists(resolvePath(fileName).c_str()) && !directoryExists(fileName);
}

bool ResourceManager::directoryExists(const std::string& directoryName)
{
    if (directoryName == "/downloads")
        return true;
    PHYSFS_Stat stat{};
    if (!PHYSFS_stat(resolvePath(directoryName).c_str(), &stat))
        return false;
    return stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

// Returns null only when the file can't be opened, leaving the PhysicsFS error for the caller to
// read; failures after that throw. The path must be resolved already.
std::optional<std::string> ResourceManager::readWhole(const std::string& path)
{
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        return std::nullopt;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0 || length > MAX_FILE_SIZE) {
        PHYSFS_close(file);
        throw stdext::exception("unable to read file '{}': {}", path,
                                length < 0 ? "unknown length" : "file is 2 GiB or larger");
    }
    std::string buffer(static_cast<size_t>(length), '\0');
    const PHYSFS_sint64 got = PHYSFS_readBytes(file, buffer.data(), static_cast<PHYSFS_uint64>(length));
    if (got != length) {
        // Taken before the close, which could replace the error.
        const std::string reason = got < 0 ? physfsError() : "short read";
        PHYSFS_close(file);
        throw stdext::exception("unable to read file '{}': {}", path, reason);
    }
    PHYSFS_close(file);
    return buffer;
}

std::string ResourceManager::readFileContents(const std::string& fileName)
{
    const std::string fullPath = resolvePath(fileName);
    // The download hook comes first; when it has no such file the read goes on to the tree.
    if (startsWith(fullPath, DOWNLOADS_FOLDER)) {
        if (auto download = findDownloadedFile(std::string_view(fullPath).substr(DOWNLOADS_FOLDER.size() - 1)))
            return *download;
    }
    std::optional<std::string> contents = readWhole(fullPath);
    if (!contents)
        throw stdext::exception("unable to open file '{}': {}", fullPath, physfsError());
    return std::move(*contents);
}

void ResourceManager::readFileStream(const std::string& fileName, std::iostream& out)
{
    const std::string buffer = readFileContents(fileName);
    if (buffer.empty()) {
        // An empty file leaves the stream at its end, so the first read stops at once.
        out.clear(std::ios::eofbit);
        return;
    }
    // Old error flags would make the write fail, so they are cleared first; the seek then lets the
    // caller read from the start.
    out.clear(std::ios::goodbit);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.seekg(0, std::ios::beg);
}

std::filesystem::path ResourceManager::workDirRelativePath(std::string_view path)
{
    // Folds '.' and '..' by text alone, without looking at the disk: "a/../b" becomes "b", while
    // "a/../../b" becomes "../b" and is refused below. An empty result means refused, which the
    // callers test for.
    const std::filesystem::path normal = std::filesystem::path(normalizePath(path)).lexically_normal();
    if (normal.has_root_name() || normal.has_root_directory())
        return {};
    const std::string generic = normal.generic_string();
    if (generic.empty() || generic == "." || generic == ".." || startsWith(generic, "../"))
        return {};
    // A drive letter ("C:") is not a root on this system, but such a path
    // never names a file of the work directory either.
    const std::string first = generic.substr(0, generic.find('/'));
    if (first.size() == 2 && first[1] == ':' && std::isalpha(static_cast<unsigned char>(first[0])))
        return {};
    return normal;
}

bool ResourceManager::fileExistsInWorkDir(const std::string& fileName)
{
    const std::filesystem::path relative = workDirRelativePath(fileName);
    if (relative.empty())
        return false;
    std::error_code ec;
    // Looks on the disk under m_workDir, so a file inside a mounted package isn't found. With the
    // error code, a failed lookup gives false instead of an exception.
    return std::filesystem::is_regular_file(std::filesystem::path(m_workDir) / relative, ec);
}

std::string ResourceManager::readFileContentsFromWorkDir(const std::string& fileName)
{
    const std::filesystem::path relative = workDirRelativePath(fileName);
    if (relative.empty())
        throw stdext::exception("invalid workdir file path '{}'", fileName);
    const std::filesystem::path full = std::filesystem::path(m_workDir) / relative;
    std::ifstream in(full, std::ios::binary);
    if (!in)
        throw stdext::exception("unable to open workdir file '{}'", full.string());
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || length > MAX_FILE_SIZE)
        throw stdext::exception("unable to read workdir file '{}'", full.string());
    in.seekg(0, std::ios::beg);
    std::string buffer(static_cast<size_t>(length), '\0');
    in.read(buffer.data(), length);
    // Catches a file that shrank between the measuring and the read.
    if (in.gcount() != length)
        throw stdext::exception("unable to read workdir file '{}'", full.string());
    return buffer;
}

bool ResourceManager::makeDirectories(const std::string& path)
{
    std::string partial;
    // Goes down one level at a time: "a/b/c" checks or makes "a", then "a/b", then "a/b/c".
    // Folders made before a failure stay.
    for (const std::string& component : stdext::split(path, "/")) {
        if (component == ".")
            continue;
        if (!partial.empty())
            partial += '/';
        partial += component;
        PHYSFS_Stat stat{};
        if (!PHYSFS_stat(partial.c_str(), &stat)) {
            if (!PHYSFS_mkdir(partial.c_str())) {
                g_logger.error("Unable to create directory '{}': {}", partial, physfsError());
                return false;
            }
        } else if (stat.filetype != PHYSFS_FILETYPE_DIRECTORY) {
            g_logger.error("Unable to create directory '{}': path is a file", partial);
            return false;
        }
    }
    return true;
}

bool ResourceManager::writeFileContents(const std::string& fileName, const std::string& data)
{
    // The size is narrowed to 32 bits below; without this check 4294967297 bytes would be written
    // as 1.
    if (data.size() > UINT32_MAX) {
        g_logger.error("Unable to write file '{}': data is too large", fileName);
        return false;
    }
    return writeFileContents(fileName, data.data(), static_cast<uint32_t>(data.size()), false);
}

bool ResourceManager::writeFileContents(const std::string& fileName, const char* data, uint32_t size,
                                        bool createDirectories)
{
    // The name counts from the write directory's root; resolvePath isn't used, so no script folder
    // is put in front.
    const std::string path = normalizePath(fileName);
    if (createDirectories) {
        const std::string parent = std::filesystem::path(path).parent_path().generic_string();
        if (!parent.empty() && !makeDirectories(parent))
            return false;
    }
    PHYSFS_File* file = PHYSFS_openWrite(path.c_str());
    if (!file) {
        g_logger.error("{}", physfsError());
        return false;
    }
    const PHYSFS_sint64 written = PHYSFS_writeBytes(file, data, size);
    if (written != static_cast<PHYSFS_sint64>(size)) {
        g_logger.error("Unable to write file '{}': {}", path, written < 0 ? physfsError() : "short write");
        PHYSFS_close(file);
        return false;
    }
    // Closing flushes the last buffered bytes: a full disk may show only here.
    if (!PHYSFS_close(file)) {
        g_logger.error("Unable to write file '{}': {}", path, physfsError());
        return false;
    }
    return true;
}

FileStreamPtr ResourceManager::openFile(const std::string& fileName)
{
    const std::string fullPath = resolvePath(fileName);
    PHYSFS_File* file = PHYSFS_openRead(fullPath.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", fullPath, physfsError());
    // The handle passes to the FileStream; nothing here closes it.
    return std::make_shared<FileStream>(fullPath, file, false);
}

FileStreamPtr ResourceManager::createFile(const std::string& fileName)
{
    // The name isn't resolved here, unlike in openFile: it counts from the write directory's root.
    PHYSFS_File* file = PHYSFS_openWrite(fileName.c_str());
    if (!file)
        throw stdext::exception("failed to create file '{}': {}", fileName, physfsError());
    return std::make_shared<FileStream>(fileName, file, true);
}

bool ResourceManager::deleteFile(const std::string& fileName)
{
    // PhysicsFS deletes only in the write directory, so a file found only in another mount gives
    // false.
    return PHYSFS_delete(resolvePath(fileName).c_str()) != 0;
}

bool ResourceManager::makeDir(const std::string& directory) { return PHYSFS_mkdir(directory.c_str()) != 0; }

std::vector<std::string> ResourceManager::listDirectoryFiles(const std::string& directoryPath, bool fullPath,
                                                             bool raw, bool recursive)
{
    std::vector<std::string> files;
    const std::string base = raw ? directoryPath : resolvePath(directoryPath);
    char** list = PHYSFS_enumerateFiles(base.c_str());
    if (!list)
        return files;
    for (char** i = list; *i; ++i) {
        std::string entry = *i;
        if (fullPath)
            entry = base == "/" ? "/" + entry : base + "/" + entry;
        if (recursive && directoryExists("/" + entry)) {
            std::vector<std::string> sub = listDirectoryFiles(entry, fullPath, raw, recursive);
            files.insert(files.end(), std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
        } else {
            files.push_back(std::move(entry));
        }
    }
    PHYSFS_freeList(list);
    // Sorting fixes the order whatever the mounts give; searchAndAddPackages builds its package
    // precedence on it.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> ResourceManager::getDirectoryFiles(const std::string& path, bool filenameOnly,
                                                            bool recursive)
{
    std::vector<std::string> files;
    const std::filesystem::path dir(path);
    // Works on the disk, not the virtual tree. A missing folder gives an empty list; other errors
    // throw, as these calls take no error code.
    if (!std::filesystem::exists(dir))
        return files;
    const std::string dirText = dir.generic_string();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (recursive && entry.is_directory()) {
            std::vector<std::string> sub = getDirectoryFiles(entry.path().string(), filenameOnly, recursive);
            files.insert(files.end(), std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
            continue;
        }
        const std::string name = entry.path().filename().string();
        files.push_back(filenameOnly ? name : joinPath(dirText, name));
    }
    return files;
}

std::string ResourceManager::normalizePath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    // A path of slashes alone has no other character to find, and erasing up to npos leaves it
    // empty. Double slashes further in stay.
    out.erase(0, out.find_first_not_of('/'));
    return out;
}

// Makes the absolute virtual path that lookups and reads use. A path with a leading '/' keeps its
// place; a relative one starts at the script folder, or at the root when the probe says so or no
// provider is set. With "modules/x" as script folder, "a.png" becomes "/modules/x/a.png". The
// result begins with '/', which searchAndAddPackages relies on.
std::string ResourceManager::resolvePath(const std::string& path)
{
    std::string fullPath;
    if (!path.empty() && path.front() == '/') {
        fullPath = path;
    } else {
        const DrawPoolProbe probe = m_drawPoolProbe.load(std::memory_order_relaxed);
        if (probe && probe())
            fullPath = "/" + path;
        else if (const ScriptPathProvider scriptPath = m_scriptPath.load(std::memory_order_acquire))
            fullPath = "/" + scriptPath() + "/" + path;
        else
            fullPath = "/" + path;
    }
    stdext::replace_all(fullPath, "//", "/");
    return fullPath;
}

std::string ResourceManager::getRealDir(const std::string& path)
{
    // Gives the mount that holds the file, a folder or a package, not the file's own folder; empty
    // when no mount has it.
    const char* dir = PHYSFS_getRealDir(resolvePath(path).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(const std::string& path) { return getRealDir(path) + "/" + path; }

bool ResourceManager::isFileType(const std::string& filename, const std::string& type)
{
    // The dot is part of the match: with type "lua", "a.lua" passes and "alua" doesn't. Case
    // counts.
    return endsWith(filename, "." + type);
}

std::string ResourceManager::guessFilePath(const std::string& filename, const std::string& type)
{
    // Another extension is kept: "a.txt" with type "lua" becomes "a.txt.lua".
    return isFileType(filename, type) ? filename : filename + "." + type;
}

std::string ResourceManager::getFileName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t ResourceManager::getFileTime(const std::string& filename)
{
    // A name outside the search path has no time (rather than the time of
    // whatever the bare name means on the disk).
    const std::string realDir = getRealDir(filename);
    if (realDir.empty())
        return 0;
    // A file inside a package has no path of its own on the disk, so its time is 0.
    return Platform::getFileModificationTime(realDir + "/" + filename);
}

void ResourceManager::setDownloadLookup(DownloadLookup lookup, SpoolLookup spool)
{
    std::lock_guard lock(m_hooksMutex);
    m_downloadLookup = std::move(lookup);
    m_spoolLookup = std::move(spool);
}

std::shared_ptr<const std::filesystem::path> ResourceManager::findSpooledDownload(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    SpoolLookup lookup;
    {
        std::lock_guard lock(m_hooksMutex);
        lookup = m_spoolLookup;
    }
    // This hook gives a path, where findDownloadedFile's gives the contents. It runs unlocked, so
    // it may take locks of its own or set new hooks.
    return lookup ? lookup(std::string(name)) : nullptr;
}

std::shared_ptr<const std::string> ResourceManager::findDownloadedFile(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    DownloadLookup lookup;
    {
        std::lock_guard lock(m_hooksMutex);
        lookup = m_downloadLookup;
    }
    if (!lookup)
        return nullptr;
    return lookup(std::string(name));
}

std::string ResourceManager::downloadKey(std::string_view path)
{
    std::string name = normalizePath(path);
    // The prefix is 10 characters long: "/downloads/a.zip" and "a.zip" both give "a.zip", and
    // "downloads/" alone gives an empty key.
    if (name.size() > 9 && startsWith(name, "downloads/"))
        name.erase(0, 10);
    return name;
}

std::shared_ptr<const std::string> ResourceManager::findDownloadedFileByPath(std::string_view path)
{
    // Accepts a path with or without the downloads folder in front, which findDownloadedFile alone
    // wouldn't strip.
    return findDownloadedFile(downloadKey(path));
}
