// libFuzzer target for the updater's readers of downloads: archives unpacked
// by extractDownloadedArchive, downloads written by writeDownloadedFile, and
// the entry-path filter, on a temporary write directory.
// Input: a flags byte (low two bits: 0 or 3 archive, 1 download, 2 filter;
// 4 strip; 8 read from a spooled file instead of memory; 16 LZMA; for an
// archive, 32 a link in the target folder, 64 the link leading into the
// write directory instead of out of it), then for the archive and the filter
// a length byte (low four bits) and that many bytes of sub-path, then for a
// link another such length and name (its path below the target folder); the
// rest is the archive, the download or the entry path.
// Archive: nothing ever throws or lands outside the target folder, no
// temporary file or folder stays, and the files and folders written are
// exactly what placing, in order, the entries a second libarchive pass over
// the same bytes reads whole up to its first fault (a header or data it
// refuses, an entry past the caps) gives, where a file and a folder of one
// name fail the later entry alone; the result is true only when that pass
// reached the end and every entry was placed. A link to a folder in the
// target is a name that is no folder: an entry below it fails, and one of its
// name replaces the link; nothing is ever written or left where it leads.
// Where the disk may refuse a name, the files are some of those entries and
// the folders some of those.
// Download: the file holds the bytes, or what liblzma decodes of them in one
// pass; a failure leaves the previous file as it was and nothing beside it.
// Filter: a result is a plain relative path that stays inside its folder,
// and for clean names it is what matching whole folders gives.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include "base/resources/resourcemanager.h"
#include "fuzzdisk.h"

namespace fs = std::filesystem;

namespace {

// Small caps keep the runs fast; the reference pass applies the same ones.
constexpr uint64_t ENTRY_LIMIT = 1u << 20;
constexpr uint64_t TOTAL_LIMIT = 4u << 20;

fs::path g_dir;     // the write directory
fs::path g_spool;   // a spooled download, outside it
fs::path g_outside; // a folder outside it that a link may lead to
// Where a link inside the write directory leads (beside the target folder).
const std::string INSIDE = "in";
std::shared_ptr<const std::string> g_download;

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "broken property: %s\n", what);
        std::abort();
    }
}

// Every file below the write directory, relative, with its bytes, and every
// folder; anything but plain files and folders breaks the property.
struct Disk
{
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
};

// `link`: the one link that may be there (empty: none).
Disk onDisk(const std::string& link = {})
{
    Disk out;
    for (const auto& entry : fs::recursive_directory_iterator(g_dir)) {
        const std::string path = entry.path().lexically_relative(g_dir).generic_string();
        if (entry.is_symlink()) {
            check(path == link, "a link was written");
            continue;
        }
        if (entry.is_directory()) {
            out.folders.insert(path);
            continue;
        }
        check(entry.is_regular_file(), "something other than a file was written");
        out.files[path] = readDisk(entry.path());
    }
    return out;
}

std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        out.emplace_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            return out;
        start = slash + 1;
    }
}

// No empty, "." or ".." component, no drive letter, no backslash.
bool clean(std::string_view path)
{
    if (path.empty() || path.find('\\') != std::string_view::npos)
        return false;
    const auto parts = components(path);
    if (parts[0].size() == 2 && parts[0][1] == ':' && std::isalpha(static_cast<unsigned char>(parts[0][0])))
        return false;
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// A name the disk and PhysicsFS surely take: short components, no ':' in a folder.
bool writable(const std::string& relative)
{
    if (relative.size() > 3000)
        return false;
    const auto parts = components("out/" + relative);
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].size() > 200 || (i + 1 < parts.size() && parts[i].find(':') != std::string::npos))
            return false;
    return true;
}

struct Expected
{
    std::map<std::string, std::string> files; // relative to the write directory
    std::set<std::string> folders;
    std::string link; // a link that no entry replaced
    bool result = false;
    bool exact = true; // false where the disk's own rules decide
    std::map<std::string, std::set<std::string>> versions; // every entry's data by path, for the inexact case
};

// The entries read whole, moved into place in order: the folders of an entry
// are made outermost first up to one that is a file, and then that entry
// fails, as does a file whose name is a folder.
void place(const std::vector<std::pair<std::string, std::string>>& entries, Expected& expected)
{
    for (const auto& [path, data] : entries) {
        bool placed = true;
        for (size_t slash = path.find('/'); placed && slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash);
            placed = !expected.files.count(folder) && folder != expected.link;
            if (placed)
                expected.folders.insert(folder);
        }
        if (placed && expected.folders.count(path))
            placed = false;
        if (placed && path == expected.link)
            expected.link.clear(); // the file takes the link's place
        if (placed)
            expected.files[path] = data;
        else
            expected.result = false;
    }
}

// `folders` and `link`: what the disk holds before.
Expected referencePass(std::string_view bytes, const std::string& subPath, bool strip,
                       const std::set<std::string>& folders, const std::string& link)
{
    Expected expected;
    expected.folders = folders;
    expected.link = link;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_filter_all(a);
    uint64_t total = 0;
    std::vector<std::pair<std::string, std::string>> whole;
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) == ARCHIVE_OK) {
        while (true) {
            archive_entry* entry = nullptr;
            const int rc = archive_read_next_header(a, &entry);
            if (rc == ARCHIVE_EOF) {
                expected.result = !whole.empty();
                break;
            }
            if (rc != ARCHIVE_OK)
                break;
            const char* utf8 = archive_entry_pathname_utf8(entry);
            const char* raw = archive_entry_pathname(entry);
            const std::string path = utf8 ? utf8 : raw ? raw : "";
            const std::string relative = ResourceManager::archiveEntryTarget(path, subPath, strip);
            if (relative.empty() || path.back() == '/' || path.back() == '\\' ||
                archive_entry_filetype(entry) != AE_IFREG)
                continue;
            // Where the disk may refuse a name, its own rules decide what is placed.
            if (!writable(relative))
                expected.exact = false;
            std::string data;
            char buffer[8192];
            la_ssize_t got = 0;
            while ((got = archive_read_data(a, buffer, sizeof(buffer))) > 0 && data.size() <= ENTRY_LIMIT &&
                   total + data.size() <= TOTAL_LIMIT)
                data.append(buffer, size_t(got));
            if (got < 0 || data.size() > ENTRY_LIMIT || total + data.size() > TOTAL_LIMIT)
                break;
            total += data.size();
            whole.emplace_back("out/" + relative, data);
            expected.versions["out/" + relative].insert(data);
        }
    }
    archive_read_free(a);
    place(whole, expected);
    return expected;
}

// A link at out/<name> to a folder outside the write directory or inside
// it; false, and nothing made, for a name that is no plain relative path of
// printable characters.
bool makeLink(const std::string& name, bool inside, std::set<std::string>& folders)
{
    const auto plain = [](char c) { return c > ' ' && c < 0x7f && c != ':'; };
    if (!clean(name) || name.size() > 64 || !std::all_of(name.begin(), name.end(), plain))
        return false;
    const fs::path link = g_dir / "out" / name;
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    const fs::path target = inside ? g_dir / INSIDE : g_outside;
    fs::create_directories(target, ec);
    fs::create_directory_symlink(target, link, ec);
    if (ec)
        std::abort();
    for (fs::path folder = fs::path("out") / name; folder.has_parent_path();) {
        folder = folder.parent_path();
        folders.insert(folder.generic_string());
    }
    if (inside)
        folders.insert(INSIDE);
    return true;
}

void extract(std::string_view bytes, const std::string& subPath, bool strip, const std::string& linkName,
             bool inside)
{
    std::set<std::string> folders;
    const std::string link = !linkName.empty() && makeLink(linkName, inside, folders) ? "out/" + linkName : "";
    const bool result = g_resources.extractDownloadedArchive("a.zip", "out", subPath, strip);
    const Expected expected = referencePass(bytes, subPath, strip, folders, link);
    // Nothing where the link leads, whether or not it is still there.
    if (!link.empty())
        check(fs::is_empty(inside ? g_dir / INSIDE : g_outside), "something written or left where a link leads");
    const Disk disk = onDisk(expected.link);
    for (const auto& [path, data] : disk.files)
        check(path.rfind("out/", 0) == 0, "a file outside the target folder");
    check(std::includes(expected.folders.begin(), expected.folders.end(), disk.folders.begin(), disk.folders.end()),
          "a folder that no entry read whole needs");
    if (!expected.exact) {
        check(!result || disk.files == expected.files, "a success that wrote other files than the entries");
        for (const auto& [path, data] : disk.files) {
            const auto it = expected.versions.find(path);
            check(it != expected.versions.end() && it->second.count(data), "a file that is no entry's whole data");
        }
        return;
    }
    if (result != expected.result || disk.files != expected.files || disk.folders != expected.folders) {
        fprintf(stderr, "result %d, expected %d\n", result, expected.result);
        for (const auto& [path, data] : disk.files)
            fprintf(stderr, "written '%s': %zu bytes\n", path.c_str(), data.size());
        for (const auto& [path, data] : expected.files)
            fprintf(stderr, "expected '%s': %zu bytes\n", path.c_str(), data.size());
        for (const std::string& path : disk.folders)
            fprintf(stderr, "folder '%s'%s\n", path.c_str(), expected.folders.count(path) ? "" : " (not expected)");
        check(false, "the result, the files or the folders differ from placing the entries read whole");
    }
}

// liblzma over the whole input at once, within the output limit.
bool referenceDecode(std::string_view input, std::string& output)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_auto_decoder(&stream, ResourceManager::LZMA_MEMORY_LIMIT, 0) != LZMA_OK)
        return false;
    output.clear();
    stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream.avail_in = input.size();
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK && output.size() <= ResourceManager::LZMA_OUTPUT_LIMIT) {
        const size_t had = output.size();
        output.resize(had + (1u << 20));
        stream.next_out = reinterpret_cast<uint8_t*>(output.data() + had);
        stream.avail_out = 1u << 20;
        ret = lzma_code(&stream, LZMA_FINISH);
        output.resize(output.size() - stream.avail_out);
    }
    lzma_end(&stream);
    return ret == LZMA_STREAM_END && output.size() <= ResourceManager::LZMA_OUTPUT_LIMIT;
}

void download(std::string_view bytes, bool lzma)
{
    const std::string previous = "the previous version";
    fs::create_directories(g_dir / "file");
    writeDisk(g_dir / "file/out.bin", previous);
    const bool result = g_resources.writeDownloadedFile("d.bin", "file/out.bin", lzma);
    std::string decoded(bytes);
    const bool expected = !lzma || referenceDecode(bytes, decoded);
    check(result == expected, "the result differs from liblzma's");
    const Disk disk = onDisk();
    check(disk.files.size() == 1 && disk.folders == std::set<std::string>{"file"},
          "a file or folder beside the target");
    check(disk.files.begin()->second == (result ? decoded : previous), "the file's bytes");
}

void filter(std::string_view entry, const std::string& subPath, bool strip)
{
    const std::string result = ResourceManager::archiveEntryTarget(entry, subPath, strip);
    if (!result.empty()) {
        check(clean(result) && result.back() != '/', "a result that is no plain relative path");
        check(fs::path(result).lexically_normal().generic_string() == result, "a result that is not normal");
    }
    // Clean names: a folder sub-path matches whole leading components of a
    // tail of the entry, and stripping keeps what follows it.
    const bool folder = !subPath.empty() && subPath.find('.') == std::string::npos;
    if (!clean(entry) || !(subPath.empty() || (folder && clean(subPath))))
        return;
    const auto parts = components(entry);
    const auto sub = subPath.empty() ? std::vector<std::string>{} : components(subPath);
    std::string model;
    for (size_t i = 0; i + sub.size() <= parts.size(); ++i) {
        if (!std::equal(sub.begin(), sub.end(), parts.begin() + long(i)))
            continue;
        size_t from = strip ? i + sub.size() : i;
        if (sub.empty() && strip && parts.size() > 1)
            from = 1;
        if (!sub.empty() && i + sub.size() == parts.size())
            continue; // the folder itself, or a file of its name
        for (size_t k = from; k < parts.size(); ++k)
            model += (k > from ? "/" : "") + parts[k];
        break;
    }
    // What is kept may begin with a drive letter ("pkg/c:" stripped).
    if (!model.empty() && !clean(model))
        model.clear();
    check(result == model, "the filter differs from matching whole folders");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const fs::path scratch = makeScratchDir("dvarchivefuzz");
    g_dir = scratch / "write";
    g_spool = scratch / "spooled";
    g_outside = scratch / "outside";
    fs::create_directories(g_dir);
    g_resources.init(nullptr);
    if (!g_resources.setWriteDir(g_dir.string()))
        std::abort();
    g_resources.setArchiveLimits(ENTRY_LIMIT, TOTAL_LIMIT);
    std::atexit([] {
        g_resources.setDownloadLookup({});
        g_resources.terminate();
        std::error_code ec;
        fs::remove_all(g_dir.parent_path(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const int op = flags & 3;
    const bool strip = flags & 4, spooled = flags & 8, lzma = flags & 16, linked = flags & 32, inside = flags & 64;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string subPath;
    if (op != 1) {
        const size_t n = std::min<size_t>(uint8_t(rest[0]) & 15, rest.size() - 1);
        subPath.assign(rest.substr(1, n));
        rest.remove_prefix(1 + n);
    }
    if (op == 2) {
        filter(rest, subPath, strip);
        return 0;
    }
    std::string linkName;
    if (op != 1 && linked && !rest.empty()) {
        const size_t n = std::min<size_t>(uint8_t(rest[0]) & 15, rest.size() - 1);
        linkName.assign(rest.substr(1, n));
        rest.remove_prefix(1 + n);
    }

    clearDir(g_dir);
    std::error_code ec;
    fs::remove_all(g_outside, ec);
    g_download = std::make_shared<const std::string>(rest);
    if (spooled) {
        writeDisk(g_spool, rest);
        g_resources.setDownloadLookup([](const std::string&) { return nullptr; },
                                      [](const std::string&) { return std::make_shared<const fs::path>(g_spool); });
    } else {
        g_resources.setDownloadLookup([](const std::string&) { return g_download; });
    }
    if (op == 1)
        download(rest, lzma);
    else
        extract(rest, subPath, strip, linkName, inside);
    return 0;
}
