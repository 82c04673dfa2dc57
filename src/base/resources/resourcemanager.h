#pragma once
// The client's file layer: one virtual file system (PhysicsFS) with a search
// path for everything the client reads and one write directory for everything
// it writes. Virtual paths use '/' and are absolute when they begin with '/'.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class FileStream;
class StagedFiles;
struct archive;
using FileStreamPtr = std::shared_ptr<FileStream>;

class ResourceManager
{
public:
    // The HTTP client's finished downloads, looked up by exact name (no
    // leading '/'). The client installs the lookup and takes its own lock in
    // it; the result shares ownership of the download's response body.
    using DownloadLookup = std::function<std::shared_ptr<const std::string>(const std::string& name)>;
    // A large download is kept in a file instead: this lookup gives its disk
    // path (kept while the result is held), null for the others, which the
    // first lookup then reads whole.
    using SpoolLookup = std::function<std::shared_ptr<const std::filesystem::path>(const std::string& name)>;
    // Whether the calling thread is recording a draw pool; installed by the
    // graphics layer.
    using DrawPoolProbe = bool (*)();
    // The application's organisation and compact names, read when first needed.
    using AppNames = std::function<std::pair<std::string, std::string>()>;

    // Files of 2 GiB or more are refused: lengths pass through a signed
    // 32-bit count.
    static constexpr int64_t MAX_FILE_SIZE = INT32_MAX;
    static constexpr std::string_view DOWNLOADS_FOLDER = "/downloads/";

    void init(const char* argv0);
    void terminate();

    bool discoverWorkDir(const std::string& existentFile);
    bool setupUserWriteDir(const std::string& appWriteDirName);
    bool setWriteDir(const std::string& writeDir, bool create = false);

    bool addSearchPath(const std::string& path, bool pushFront = false);
    bool removeSearchPath(const std::string& path);
    void searchAndAddPackages(const std::string& packagesDir, const std::string& packageExt);
    std::deque<std::string> getSearchPaths() const;

    std::string getWorkDir() const { return m_workDir; }
    std::string getWriteDir() const { return m_writeDir; }
    std::string getUserDir();
    void setCustomUserDir(const std::string& dir) { m_customUserDir = dir; }
    std::string getCustomUserDir() const { return m_customUserDir; }
    std::filesystem::path getBinaryPath() const { return m_binaryPath; }
    // The executable's directory as PhysicsFS reports it, ending with a separator.
    std::string getBaseDir();

    bool fileExists(const std::string& fileName);
    bool fileExistsInWorkDir(const std::string& fileName);
    bool directoryExists(const std::string& directoryName);

    // Reads raise stdext::exception when the file cannot be read whole.
    std::string readFileContents(const std::string& fileName);
    void readFileStream(const std::string& fileName, std::iostream& out);
    std::string readFileContentsFromWorkDir(const std::string& fileName);

    // Writes log their failure and return false; a short write or a failed
    // close (a full disk) is a failure.
    bool writeFileContents(const std::string& fileName, const std::string& data);
    bool writeFileContents(const std::string& fileName, const char* data, uint32_t size, bool createDirectories);

    FileStreamPtr openFile(const std::string& fileName);
    FileStreamPtr createFile(const std::string& fileName);
    bool deleteFile(const std::string& fileName);
    bool makeDir(const std::string& directory);
    bool makeDirectories(const std::string& path);

    std::vector<std::string> listDirectoryFiles(const std::string& directoryPath = "", bool fullPath = false,
                                                bool raw = false, bool recursive = false);
    // Lists a folder of the disk; mounts nothing.
    std::vector<std::string> getDirectoryFiles(const std::string& path, bool filenameOnly, bool recursive);

    std::string resolvePath(const std::string& path);
    std::string getRealDir(const std::string& path);
    std::string getRealPath(const std::string& path);
    std::string guessFilePath(const std::string& filename, const std::string& type);
    bool isFileType(const std::string& filename, const std::string& type);
    std::string getFileName(const std::string& path);
    int64_t getFileTime(const std::string& filename);

    static std::string normalizePath(std::string_view path);
    // A path inside the work directory, or empty when it would leave it.
    static std::filesystem::path workDirRelativePath(std::string_view path);

    void setDownloadLookup(DownloadLookup lookup, SpoolLookup spool = {});
    void setDrawPoolProbe(DrawPoolProbe probe) { m_drawPoolProbe = probe; }
    // The folder of the running script, against which relative names resolve.
    // The Lua engine sits above this floor and installs it; null means the root.
    using ScriptPathProvider = std::string (*)();
    void setScriptPathProvider(ScriptPathProvider provider) { m_scriptPath.store(provider, std::memory_order_release); }
    void setAppNames(AppNames names);
    std::shared_ptr<const std::string> findDownloadedFile(std::string_view name);
    std::shared_ptr<const std::string> findDownloadedFileByPath(std::string_view path);
    std::shared_ptr<const std::filesystem::path> findSpooledDownload(std::string_view name);

    // Downloads written out as files or unpacked from archives.
    bool writeDownloadedFile(const std::string& downloadName, const std::string& targetPath, bool lzma);
    bool writeDownloadedFileToWorkDir(const std::string& downloadName, const std::string& targetPath, bool lzma);
    bool extractDownloadedArchive(const std::string& name, const std::string& targetFolder,
                                  const std::string& subPath, bool strip);
    bool extractDownloadedArchiveToWorkDir(const std::string& name, const std::string& targetFolder,
                                           const std::string& subPath, bool strip);
    bool extractDownloadedZip(const std::string& name, const std::string& targetFolder,
                              const std::string& subPath, bool strip);
    bool writeFileContentsToWorkDir(const std::string& fileName, const std::string& data);

    // Limits of what a download or an archive may expand to.
    static constexpr uint64_t LZMA_OUTPUT_LIMIT = 268435456;
    static constexpr uint64_t LZMA_MEMORY_LIMIT = 256ull << 20;
    static constexpr uint64_t ARCHIVE_ENTRY_LIMIT = 268435456;
    static constexpr uint64_t ARCHIVE_TOTAL_LIMIT = 1ull << 30;
    // Caps of one extraction: bytes of one entry and of all entries together.
    void setArchiveLimits(uint64_t entryLimit, uint64_t totalLimit)
    {
        m_archiveEntryLimit = entryLimit;
        m_archiveTotalLimit = totalLimit;
    }

    bool lzmaDecompress(std::string_view input, std::string& output);
    // Decodes in chunks of LZMA_CHUNK bytes handed to `sink` (false stops).
    static constexpr size_t LZMA_CHUNK = 1u << 20;
    bool lzmaDecode(std::string_view input, const std::function<bool(const uint8_t*, size_t)>& sink);
    // The same over input pulled piece by piece: `source` sets the next
    // piece (empty at the end; it stays valid until the next call) and
    // returns false on a read error.
    using LzmaSource = std::function<bool(std::string_view& piece)>;
    bool lzmaDecode(const LzmaSource& source, const std::function<bool(const uint8_t*, size_t)>& sink);
    static std::string archiveEntryTarget(std::string_view entryPath, std::string_view subPath, bool strip);

    // Checksums (lower-case hexadecimal); empty text on failure.
    std::string fileChecksum(const std::string& path);
    std::unordered_map<std::string, std::string> filesChecksums();
    std::string selfChecksum();
    std::string fileSha256(const std::string& fileName);
    std::string fileSha256InWorkDir(const std::string& fileName);
    std::string createArchive() { return {}; }
    std::unordered_map<std::string, std::string> decompressArchive(const std::string&) { return {}; }

    // Self-update of the client's files and executable. A program file (the
    // executable, or a file named as a copy of it) is written only when its
    // download "<name>.sig" is an Ed25519 signature of it under the update key.
    void updateFiles(const std::vector<std::string>& files);
    void updateExecutable(std::string fileName);
    // The update key as 32 raw bytes; init sets the built-in one (tests set their own).
    void setUpdateKey(std::string key) { m_updateKey = std::move(key); }
    bool launchNewerExecutable(const std::vector<std::string>& args);

private:
    std::pair<std::string, std::string> appNames();
    // Runs work with the work directory as the write directory, then restores
    // the write directory and the work directory's place in the search path.
    bool withWorkDirAsWriteDir(const std::function<bool()>& work);
    // The whole file, or none when it does not open; raises when it opens
    // but cannot be read whole.
    std::optional<std::string> readWhole(const std::string& physfsPath);
    std::string physfsError() const;
    // Empty when the download's detached signature verifies, else why not.
    std::string programSignatureProblem(const std::string& name, std::string_view data);
    // The lookup name of a download path ("downloads/" and one '/' dropped).
    static std::string downloadKey(std::string_view path);
    bool extractEntries(archive* a, const std::string& name, const std::string& target, const std::string& subPath,
                        bool strip, StagedFiles& staged, size_t& filesWritten);

    std::string m_workDir;
    std::string m_writeDir;
    std::string m_customUserDir;
    std::filesystem::path m_binaryPath;
    std::deque<std::string> m_searchPaths;

    std::mutex m_hooksMutex;
    DownloadLookup m_downloadLookup;
    SpoolLookup m_spoolLookup;
    std::atomic<DrawPoolProbe> m_drawPoolProbe{nullptr};
    std::atomic<ScriptPathProvider> m_scriptPath{nullptr};
    AppNames m_appNames;

    std::once_flag m_userDirOnce;
    std::string m_userDir;

    uint64_t m_archiveEntryLimit = ARCHIVE_ENTRY_LIMIT;
    uint64_t m_archiveTotalLimit = ARCHIVE_TOTAL_LIMIT;

    std::mutex m_checksumMutex;
    std::unordered_map<std::string, std::string> m_checksumCache;
    std::string m_selfChecksum;
    std::string m_updateKey;
};

extern ResourceManager g_resources;
