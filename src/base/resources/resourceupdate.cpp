// Downloads written out as files, archives unpacked, checksums, and the
// client's self-update of its files and executable.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <vector>
#include <system_error>

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <physfs.h>
#include <sys/stat.h>

#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "base/resources/resourcemanager.h"
#include "base/resources/stagedfiles.h"
#include "base/resources/updatesignature.h"
#include "base/stdext/digest.h"
#include "base/stdext/exception.h"

namespace {

constexpr size_t CHUNK = 8192;

// A relative path that stays inside its folder, in '/' form, or empty.
std::string containedPath(const std::string& text)
{
    const std::filesystem::path normal = std::filesystem::path(text).lexically_normal();
    if (normal.has_root_name() || normal.has_root_directory())
        return {};
    const std::string generic = normal.generic_string();
    if (generic.empty() || generic == "." || generic == ".." || generic.rfind("../", 0) == 0)
        return {};
    // "a/." and "a/b/.." normalise to "a/": a folder, never a file's name.
    if (generic.back() == '/')
        return {};
    // A drive letter names no folder of ours either.
    const std::string first = generic.substr(0, generic.find('/'));
    if (first.size() == 2 && first[1] == ':' && std::isalpha(static_cast<unsigned char>(first[0])))
        return {};
    return generic;
}

bool hasExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last == "." || last == "..")
        return false;
    return last.size() > 1 && last.find('.', 1) != std::string_view::npos;
}

// libarchive leaves the text unset for some failures (an archive cut between
// entries): a null pointer must never reach the formatter.
const char* archiveError(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

struct ArchiveReader
{
    archive* a = archive_read_new();
    ~ArchiveReader()
    {
        if (a)
            archive_read_free(a);
    }
};

// The disk path of a file of the PhysicsFS write directory; empty without one.
std::filesystem::path writeDirDiskPath(const std::string& virtualPath)
{
    const char* dir = PHYSFS_getWriteDir();
    return dir ? std::filesystem::path(dir) / virtualPath : std::filesystem::path();
}

// Staged files' folders are made as a write makes them, with its messages.
StagedFiles::MakeFolders writeDirFolders(ResourceManager& resources)
{
    return [&resources](const std::filesystem::path& folder) {
        return resources.makeDirectories(folder.generic_string());
    };
}

// Writes a file of the write directory under a temporary name beside it and
// moves it into place only once it is complete, so a failure leaves no
// partial file and never destroys the previous version.
class AtomicWrite
{
public:
    explicit AtomicWrite(std::string path) : m_path(std::move(path))
    {
        const size_t slash = m_path.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : m_path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
        m_temp = dir + "." + name + ".part";
        m_file = PHYSFS_openWrite(m_temp.c_str());
    }
    ~AtomicWrite() { abandon(); }
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    const std::string& error() const { return m_error; }

    bool write(const void* data, size_t size)
    {
        const PHYSFS_sint64 written = PHYSFS_writeBytes(m_file, data, size);
        if (written == static_cast<PHYSFS_sint64>(size))
            return true;
        m_error = written < 0 ? PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()) : "short write";
        return false;
    }

    bool commit(std::filesystem::perms mode = std::filesystem::perms::none)
    {
        if (!PHYSFS_close(m_file)) {
            m_error = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
            return false;
        }
        m_file = nullptr;
        std::error_code ec;
        if (mode != std::filesystem::perms::none)
            std::filesystem::permissions(writeDirDiskPath(m_temp), mode, ec);
        if (!ec)
            std::filesystem::rename(writeDirDiskPath(m_temp), writeDirDiskPath(m_path), ec);
        if (ec) {
            m_error = ec.message();
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    void abandon()
    {
        if (m_file)
            PHYSFS_close(m_file);
        m_file = nullptr;
        if (!m_committed)
            PHYSFS_delete(m_temp.c_str());
    }

    std::string m_path;
    std::string m_temp;
    std::string m_error;
    PHYSFS_File* m_file = nullptr;
    bool m_committed = false;
};

// Copies of the executable are named <stem>-<digits> with the program's own
// extension; the program's own name counts as well.
struct ExecutableFamily
{
    explicit ExecutableFamily(const std::filesystem::path& binary)
    {
        extension = binary.extension().string();
        stem = binary.stem().string();
        const size_t dash = stem.rfind('-');
        if (dash != std::string::npos && isDigits(std::string_view(stem).substr(dash + 1)))
            stem.erase(dash);
    }

    static bool isDigits(std::string_view text)
    {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    bool counts(const std::string& fileName) const
    {
        if (fileName.size() < stem.size() + extension.size() || fileName.compare(0, stem.size(), stem) != 0 ||
            fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
            return false;
        const std::string_view middle =
            std::string_view(fileName).substr(stem.size(), fileName.size() - stem.size() - extension.size());
        return middle.empty() || (middle.front() == '-' && isDigits(middle.substr(1)));
    }

    std::string stem;
    std::string extension;
};

// A spooled download read in pieces of the decoder's chunk size.
class PieceReader
{
public:
    PieceReader(const std::filesystem::path& path, const std::string& name)
        : m_file(path, std::ios::binary), m_buffer(ResourceManager::LZMA_CHUNK), m_name(name)
    {
    }
    // The next piece, empty at the end; false (logged) on a read error.
    bool next(std::string_view& piece)
    {
        m_file.read(m_buffer.data(), std::streamsize(m_buffer.size()));
        piece = std::string_view(m_buffer.data(), size_t(m_file.gcount()));
        if (m_file.bad() || (m_file.fail() && !m_file.eof())) {
            g_logger.error("Unable to read downloaded file '{}'", m_name);
            return false;
        }
        return true;
    }

private:
    std::ifstream m_file;
    std::vector<char> m_buffer;
    const std::string& m_name;
};

// Only a regular file of the program's owner that no one else can change is
// ever started.
bool safeToStart(const std::filesystem::path& path, uid_t owner)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return st.st_uid == owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool ResourceManager::lzmaDecode(std::string_view input, const std::function<bool(const uint8_t*, size_t)>& sink)
{
    bool given = false;
    return lzmaDecode(
        [&](std::string_view& piece) {
            piece = given ? std::string_view() : input;
            given = true;
            return true;
        },
        sink);
}

bool ResourceManager::lzmaDecode(const LzmaSource& source, const std::function<bool(const uint8_t*, size_t)>& sink)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_auto_decoder(&stream, LZMA_MEMORY_LIMIT, 0);
    if (init != LZMA_OK) {
        g_logger.error("Unable to initialize LZMA decoder: {}", static_cast<int>(init));
        return false;
    }
    struct End
    {
        lzma_stream& s;
        ~End() { lzma_end(&s); }
    } end{stream};
    // Fixed chunks: memory stays the decoder's own whatever the output's size.
    std::vector<uint8_t> chunk(LZMA_CHUNK);
    bool atEnd = false;
    uint64_t total = 0;
    while (true) {
        if (stream.avail_in == 0 && !atEnd) {
            std::string_view piece;
            if (!source(piece))
                return false;
            atEnd = piece.empty();
            stream.next_in = reinterpret_cast<const uint8_t*>(piece.data());
            stream.avail_in = piece.size();
        }
        stream.next_out = chunk.data();
        stream.avail_out = chunk.size();
        const lzma_ret ret = lzma_code(&stream, atEnd ? LZMA_FINISH : LZMA_RUN);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END) {
            g_logger.error("LZMA decompression failed: {}", static_cast<int>(ret));
            return false;
        }
        const size_t got = chunk.size() - stream.avail_out;
        total += got;
        if (total > LZMA_OUTPUT_LIMIT) {
            g_logger.error("LZMA decompression output exceeded limit ({} bytes)", LZMA_OUTPUT_LIMIT);
            return false;
        }
        if (got > 0 && !sink(chunk.data(), got))
            return false;
        if (ret == LZMA_STREAM_END)
            return true;
    }
}

bool ResourceManager::lzmaDecompress(std::string_view input, std::string& output)
{
    output.clear();
    const bool ok = lzmaDecode(input, [&output](const uint8_t* data, size_t size) {
        output.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    if (!ok)
        output = std::string();
    return ok;
}

bool ResourceManager::writeDownloadedFile(const std::string& downloadName, const std::string& targetPath, bool lzma)
{
    // A spooled download is read from its file in pieces, never whole.
    const auto spooled = findSpooledDownload(downloadKey(downloadName));
    const auto download = spooled ? nullptr : findDownloadedFileByPath(downloadName);
    if (!spooled && !download) {
        g_logger.error("Cannot find downloaded file '{}'", downloadName);
        return false;
    }
    if (!lzma && download) {
        if (download->size() > UINT32_MAX) {
            g_logger.error("Unable to write file '{}': data is too large", targetPath);
            return false;
        }
        return writeFileContents(normalizePath(targetPath), download->data(), static_cast<uint32_t>(download->size()),
                                 true);
    }
    const std::string path = normalizePath(targetPath);
    StagedFiles staged(writeDirDiskPath(""));
    if (!staged.open(path)) {
        g_logger.error("Unable to write file '{}': {}", path, staged.error());
        return false;
    }
    bool written = true;
    const auto sink = [&](const uint8_t* data, size_t size) {
        written = staged.write(data, size);
        return written;
    };
    bool decoded = true;
    if (!spooled) {
        decoded = lzmaDecode(*download, sink);
    } else {
        PieceReader reader(*spooled, downloadName);
        const LzmaSource source = [&reader](std::string_view& piece) { return reader.next(piece); };
        if (lzma) {
            decoded = lzmaDecode(source, sink);
        } else {
            std::string_view piece;
            while ((decoded = reader.next(piece)) && !piece.empty())
                if (!sink(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()))
                    break;
        }
    }
    if (!written)
        g_logger.error("Unable to write file '{}': {}", path, staged.error());
    if (!decoded || !written)
        return false;
    if (!staged.finish()) {
        g_logger.error("Unable to write file '{}': {}", path, staged.error());
        return false;
    }
    if (!staged.commit(writeDirFolders(*this))) {
        if (!staged.error().empty())
            g_logger.error("Unable to write file '{}': {}", path, staged.error());
        return false;
    }
    return true;
}

std::string ResourceManager::archiveEntryTarget(std::string_view entryPath, std::string_view subPath, bool strip)
{
    std::string entry(entryPath);
    std::string sub(subPath);
    std::replace(entry.begin(), entry.end(), '\\', '/');
    std::replace(sub.begin(), sub.end(), '\\', '/');
    while (entry.rfind("./", 0) == 0)
        entry.erase(0, 2);
    sub.erase(0, sub.find_first_not_of('/'));

    if (!sub.empty() && !hasExtension(sub) && sub.back() != '/')
        sub += '/';

    std::string text;
    if (!sub.empty()) {
        size_t pos = entry.find(sub);
        while (pos != std::string::npos && pos != 0 && entry[pos - 1] != '/')
            pos = entry.find(sub, pos + 1);
        if (pos == std::string::npos)
            return {};
        text = strip ? entry.substr(pos + sub.size()) : entry.substr(pos);
    } else {
        text = entry;
        if (strip) {
            const size_t slash = text.find('/');
            if (slash != std::string::npos)
                text.erase(0, slash + 1);
        }
    }
    if (text.empty())
        return {};
    return containedPath(text);
}

bool ResourceManager::extractDownloadedArchive(const std::string& name, const std::string& targetFolder,
                                               const std::string& subPath, bool strip)
{
    // A spooled archive is read from its file, never whole.
    const auto spooled = findSpooledDownload(downloadKey(name));
    const auto download = spooled ? nullptr : findDownloadedFileByPath(name);
    if (!spooled && !download) {
        g_logger.error("Cannot find downloaded archive '{}'", name);
        return false;
    }
    if (download && download->empty()) {
        g_logger.error("Downloaded archive '{}' is empty", name);
        return false;
    }
    ArchiveReader reader;
    if (!reader.a) {
        g_logger.error("Unable to initialize archive reader for '{}'", name);
        return false;
    }
    archive_read_support_format_zip(reader.a);
    archive_read_support_format_rar(reader.a);
    archive_read_support_format_rar5(reader.a);
    archive_read_support_filter_all(reader.a);
    const int opened = spooled ? archive_read_open_filename(reader.a, spooled->c_str(), LZMA_CHUNK)
                               : archive_read_open_memory(reader.a, download->data(), download->size());
    if (opened != ARCHIVE_OK) {
        g_logger.error("Unable to open downloaded archive '{}': {}", name, archiveError(reader.a));
        return false;
    }

    std::string target = normalizePath(targetFolder);
    if (!target.empty() && target.back() != '/')
        target += '/';

    // Entries are staged and moved into place together at the end, also when
    // a later entry fails: what was complete is kept, as it would be file by
    // file. Folders are made only then, for entries read whole.
    StagedFiles staged(writeDirDiskPath(""));
    size_t filesWritten = 0;
    const bool read = extractEntries(reader.a, name, target, subPath, strip, staged, filesWritten);
    if (!staged.commit(writeDirFolders(*this))) {
        if (!staged.error().empty())
            g_logger.error("Unable to write files of '{}': {}", name, staged.error());
        return false;
    }
    return read && filesWritten > 0;
}

bool ResourceManager::extractEntries(archive* a, const std::string& name, const std::string& target,
                                     const std::string& subPath, bool strip, StagedFiles& staged, size_t& filesWritten)
{
    uint64_t totalBytes = 0;
    char buffer[CHUNK];
    while (true) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            return true;
        if (rc != ARCHIVE_OK) {
            g_logger.error("Unable to read archive '{}': {}", name, archiveError(a));
            return false;
        }
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = archive_entry_pathname(entry);
        const std::string entryPath = utf8 ? utf8 : raw ? raw : "";
        const bool directory = (!entryPath.empty() && (entryPath.back() == '/' || entryPath.back() == '\\')) ||
                               archive_entry_filetype(entry) == AE_IFDIR;
        const std::string relative = archiveEntryTarget(entryPath, subPath, strip);
        // Links and devices are not files of ours: only regular entries are written.
        // The next header skips the data itself and, unlike a separate skip,
        // reports where that failed: libarchive read on out of step from there.
        if (directory || relative.empty() || archive_entry_filetype(entry) != AE_IFREG)
            continue;

        const std::string path = target + relative;
        if (!staged.open(path)) {
            g_logger.error("Unable to write file '{}': {}", path, staged.error());
            return false;
        }
        uint64_t entryBytes = 0;
        while (true) {
            const la_ssize_t got = archive_read_data(a, buffer, sizeof(buffer));
            if (got == 0)
                break;
            if (got < 0) {
                g_logger.error("Unable to read archive entry '{}' from '{}': {}", entryPath, name,
                               archiveError(a));
                return false;
            }
            entryBytes += static_cast<uint64_t>(got);
            totalBytes += static_cast<uint64_t>(got);
            if (entryBytes > m_archiveEntryLimit || totalBytes > m_archiveTotalLimit) {
                g_logger.error("Unable to extract '{}' from '{}': entry or archive larger than allowed", entryPath,
                               name);
                return false;
            }
            if (!staged.write(buffer, static_cast<size_t>(got))) {
                g_logger.error("Unable to write file '{}': {}", path, staged.error());
                return false;
            }
        }
        if (!staged.finish()) {
            g_logger.error("Unable to write file '{}': {}", path, staged.error());
            return false;
        }
        ++filesWritten;
    }
}

bool ResourceManager::extractDownloadedZip(const std::string& name, const std::string& targetFolder,
                                           const std::string& subPath, bool strip)
{
    return extractDownloadedArchive(name, targetFolder, subPath, strip);
}

bool ResourceManager::withWorkDirAsWriteDir(const std::function<bool()>& work)
{
    // Only PhysicsFS's write directory moves; the search path, the work
    // directory's place in it included, stays exactly as it was.
    if (m_workDir.empty() || !PHYSFS_setWriteDir(m_workDir.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", m_workDir, physfsError());
        return false;
    }
    const bool result = work();
    if (!PHYSFS_setWriteDir(m_writeDir.empty() ? nullptr : m_writeDir.c_str()))
        g_logger.error("Unable to set write directory '{}': {}", m_writeDir, physfsError());
    return result;
}

bool ResourceManager::writeDownloadedFileToWorkDir(const std::string& downloadName, const std::string& targetPath,
                                                   bool lzma)
{
    return withWorkDirAsWriteDir([&] { return writeDownloadedFile(downloadName, targetPath, lzma); });
}

bool ResourceManager::extractDownloadedArchiveToWorkDir(const std::string& name, const std::string& targetFolder,
                                                        const std::string& subPath, bool strip)
{
    return withWorkDirAsWriteDir([&] { return extractDownloadedArchive(name, targetFolder, subPath, strip); });
}

bool ResourceManager::writeFileContentsToWorkDir(const std::string& fileName, const std::string& data)
{
    if (data.size() > UINT32_MAX)
        return false;
    return withWorkDirAsWriteDir(
        [&] { return writeFileContents(fileName, data.data(), static_cast<uint32_t>(data.size()), true); });
}

std::string ResourceManager::fileChecksum(const std::string& path)
{
    {
        std::lock_guard lock(m_checksumMutex);
        auto it = m_checksumCache.find(path);
        if (it != m_checksumCache.end())
            return it->second;
    }
    std::optional<std::string> data;
    try {
        data = readWhole(path);
    } catch (const stdext::exception&) {
        return {};
    }
    if (!data)
        return {};
    std::string checksum = stdext::crc32_hex(*data);
    std::lock_guard lock(m_checksumMutex);
    m_checksumCache.emplace(path, checksum);
    return checksum;
}

std::unordered_map<std::string, std::string> ResourceManager::filesChecksums()
{
    std::unordered_map<std::string, std::string> result;
    for (const std::string& path : listDirectoryFiles("/", true, false, true)) {
        if (std::optional<std::string> data = readWhole(path))
            result[path] = stdext::crc32_hex(*data);
    }
    return result;
}

std::string ResourceManager::selfChecksum()
{
    std::lock_guard lock(m_checksumMutex);
    if (!m_selfChecksum.empty())
        return m_selfChecksum;
    std::ifstream in(m_binaryPath, std::ios::binary);
    if (!in)
        return {};
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return {};
    m_selfChecksum = stdext::crc32_hex(data);
    return m_selfChecksum;
}

std::string ResourceManager::fileSha256(const std::string& fileName)
{
    try {
        return stdext::sha256_hex(readFileContents(fileName));
    } catch (const std::exception& e) {
        g_logger.debug("Unable to read '{}' for SHA-256: {}", fileName, e.what());
        return {};
    }
}

std::string ResourceManager::fileSha256InWorkDir(const std::string& fileName)
{
    try {
        return stdext::sha256_hex(readFileContentsFromWorkDir(fileName));
    } catch (const std::exception& e) {
        g_logger.debug("Unable to read workdir file '{}' for SHA-256: {}", fileName, e.what());
        return {};
    }
}

void ResourceManager::updateFiles(const std::vector<std::string>& files)
{
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    g_logger.info("Updating client, {} files", sorted.size());
    const ExecutableFamily family(m_binaryPath);
    withWorkDirAsWriteDir([&] {
        for (const std::string& name : sorted) {
            const std::string dst = name.size() >= 2 && name.front() == '/' ? name.substr(1) : name;
            const auto download = findDownloadedFile(dst);
            if (!download) {
                g_logger.error("Cannot find file: {} in downloads", dst);
                continue;
            }
            // A copy of the program would be started by the next launch.
            if (family.counts(std::filesystem::path(dst).filename().string())) {
                if (const std::string why = programSignatureProblem(dst, *download); !why.empty()) {
                    g_logger.error("Refusing the program file {}: {}", dst, why);
                    continue;
                }
            }
            if (download->size() > UINT32_MAX ||
                !writeFileContents(dst, download->data(), static_cast<uint32_t>(download->size()), true))
                g_logger.error("Cannot write file: {}", dst);
        }
        return true;
    });
}

void ResourceManager::updateExecutable(std::string fileName)
{
    if (fileName.size() <= 2) {
        g_logger.fatal("Invalid executable name");
        return;
    }
    if (fileName.front() == '/')
        fileName.erase(0, 1);
    const auto download = findDownloadedFile(fileName);
    if (!download) {
        g_logger.fatal(fmt::format("Cannot find executable: {} in downloads", fileName));
        return;
    }
    if (const std::string why = programSignatureProblem(fileName, *download); !why.empty()) {
        g_logger.error("Refusing the executable update {}: {}", fileName, why);
        return;
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Named after the family, not the running name: a running copy must not
    // write a name that the start-up check no longer recognises.
    const ExecutableFamily family(m_binaryPath);
    const std::string copyName = family.stem + "-" + std::to_string(now) + family.extension;
    withWorkDirAsWriteDir([&] {
        g_logger.info("Updating binary file: {}", copyName);
        AtomicWrite out(copyName);
        if (!out.isOpen()) {
            g_logger.fatal(fmt::format("Can't open {} for writing: {}", copyName, physfsError()));
            return false;
        }
        using std::filesystem::perms;
        if (!out.write(download->data(), download->size()) ||
            !out.commit(perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                        perms::others_exec)) {
            g_logger.fatal(fmt::format("Can't open {} for writing: {}", copyName, out.error()));
            return false;
        }
        return true;
    });
}

std::string ResourceManager::programSignatureProblem(const std::string& name, std::string_view data)
{
    if (m_updateKey.empty())
        return "no update key is built in";
    const auto signature = findDownloadedFile(name + std::string(updatesignature::SUFFIX));
    if (!signature)
        return "no signature " + name + std::string(updatesignature::SUFFIX) + " in downloads";
    return updatesignature::problem(m_updateKey, data, *signature);
}

bool ResourceManager::launchNewerExecutable(const std::vector<std::string>& args)
{
    namespace fs = std::filesystem;
    const fs::path dir = m_binaryPath.parent_path();
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return false;

    const ExecutableFamily family(m_binaryPath);
    struct stat self{};
    if (stat(m_binaryPath.c_str(), &self) != 0)
        return false;

    fs::path newest = m_binaryPath;
    fs::file_time_type newestTime = fs::last_write_time(m_binaryPath, ec);
    if (ec)
        newestTime = fs::file_time_type::min();

    std::vector<fs::path> copies;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return false;
    for (const fs::directory_entry& entry : it) {
        if (entry.is_directory(ec) || !family.counts(entry.path().filename().string()))
            continue;
        copies.push_back(entry.path());
        const fs::file_time_type time = fs::last_write_time(entry.path(), ec);
        if (!ec && time > newestTime && safeToStart(entry.path(), self.st_uid)) {
            newest = entry.path();
            newestTime = time;
        }
    }
    for (const fs::path& copy : copies) {
        // The running program stays, as it would where a running program
        // cannot be deleted.
        if (copy != newest && copy != m_binaryPath)
            fs::remove(copy, ec);
    }
    if (newest == m_binaryPath)
        return false;
    return g_platform.spawnProcess(newest.string(), args);
}
