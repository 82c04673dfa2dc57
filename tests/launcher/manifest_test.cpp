/*
 * Checks parseManifest, which turns manifest text into an UpdateManifest or an error text, and
 * splitHttpsUrl, which breaks an https address into host, port and path. Small builders assemble
 * the JSON so that a table row can alter one part and leave the rest valid. Error texts are
 * compared word for word, so rewording a message in the parser means changing its row here too. An
 * integer too large for 64 bits is the exception: it leaves the parser as a C++ exception, not as
 * an error text.
 */
#include "helpers.h"

#include "launcher/manifest.h"

#include <gtest/gtest.h>

using namespace lt;

namespace {

// A well-formed digest is 64 hex digits. The rows with 63 or 65 characters, and the one ending in
// "g", step just outside that.
const std::string kSha(64, 'a');

// The arguments are pasted into the JSON unescaped, so callers supply JSON escapes themselves:
// "a\\\\b" in C++ source is a\\b in the JSON and a\b once parsed. The size goes in without quotes,
// so "-1" arrives as a number, and an empty size leaves the field out.
std::string entry(const std::string& path, const std::string& sha = kSha, const std::string& size = "10")
{
    std::string e = "{\"path\": \"" + path + "\", \"sha256\": \"" + sha + "\"";
    if (!size.empty())
        e += ", \"size\": " + size;
    return e + "}";
}

// The head replaces all header fields at once, so a row that changes one repeats the others, and a
// row that tests a missing field just leaves it out.
std::string manifest(const std::string& files, const std::string& head = "\"schema\": 1, \"channel\": \"release\", \"generation\": 5")
{
    return "{" + head + ", \"files\": [" + files + "]}";
}

} // namespace

TEST(Manifest, Rules)
{
    struct Case { std::string text; std::string error; };
    const std::string ok = entry("data/x.png");
    // An empty error means the text must parse. Limits are tried on both sides: generation
    // 100000000 passes and 100000001 fails, size 209715200 (200 MiB) passes and one byte more
    // fails, and minimumGeneration may equal the generation 5 but not exceed it. Duplicates are
    // found on the normalised path, so "a/b" clashes with "/a/b" and "a/./b", yet the message
    // quotes the later entry as written. The NUL row passes its length, 28 characters of message
    // plus 3 of path, because a plain literal would end at the NUL.
    const Case cases[] = {
        {manifest(ok), ""},
        {manifest(""), ""},
        {manifest(ok, "\"schema\": 2, \"channel\": \"release\", \"generation\": 5"), "schema invalido"},
        {manifest(ok, "\"channel\": \"release\", \"generation\": 5"), "schema invalido"},
        {manifest(ok, "\"schema\": \"1\", \"channel\": \"release\", \"generation\": 5"), "schema invalido"},
        {manifest(ok, "\"schema\": 1, \"channel\": \"Release\", \"generation\": 5"), "channel invalido"},
        {manifest(ok, "\"schema\": 1, \"generation\": 5"), "channel invalido"},
        {manifest(ok, "\"schema\": 1, \"channel\": \"release\", \"generation\": 0"), "generation invalida"},
        {manifest(ok, "\"schema\": 1, \"channel\": \"release\", \"generation\": 100000001"), "generation invalida"},
        {manifest(ok, "\"schema\": 1, \"channel\": \"release\", \"generation\": 100000000"), ""},
        {manifest(ok, "\"schema\": 1, \"channel\": \"release\""), "generation invalida"},
        {manifest(ok, "\"schema\": 1, \"channel\": \"release\", \"generation\": 5, \"minimumGeneration\": 5"), ""},
        {manifest(ok, "\"schema\": 1, \"channel\": \"release\", \"generation\": 5, \"minimumGeneration\": 6"), "minimumGeneration invalida"},
        {manifest(ok, "\"schema\": 1, \"channel\": \"release\", \"generation\": 5, \"minimumGeneration\": 0"), "minimumGeneration invalida"},
        {"{\"schema\": 1, \"channel\": \"release\", \"generation\": 5}", "manifest sem files"},
        {"{\"schema\": 1, \"channel\": \"release\", \"generation\": 5, \"files\": {}}", "files nao e array"},
        {"{\"schema\": 1, \"channel\": \"release\", \"generation\": 5, \"files\": [", "json invalido"},
        {"", "json invalido"},
        {"[]", "json invalido"},
        {manifest(entry("p", kSha, "209715200")), ""},
        {manifest(entry("p", kSha, "209715201")), "entrada invalida: p"},
        {manifest(entry("p", kSha, "-1")), "tamanho negativo: p"},
        {manifest(entry("p", std::string(63, 'a'))), "entrada invalida: p"},
        {manifest(entry("p", std::string(65, 'a'))), "entrada invalida: p"},
        {manifest(entry("p", std::string(63, 'a') + "g")), "entrada invalida: p"},
        {manifest(entry("")), "entrada invalida: "},
        {manifest("{\"sha256\": \"" + kSha + "\"}"), "entrada invalida: "},
        {manifest("7"), "entrada invalida: "},
        {manifest(entry("data/../x")), "path inseguro no manifesto: data/../x"},
        {manifest(entry("../x")), "path inseguro no manifesto: ../x"},
        {manifest(entry("C:/x")), "path inseguro no manifesto: C:/x"},
        {manifest(entry("data/a..b")), "path inseguro no manifesto: data/a..b"},
        {manifest(entry("///")), "path inseguro no manifesto: ///"},
        {manifest(entry("\\\\\\\\")), "path inseguro no manifesto: \\\\"},
        {manifest(entry("a\\u0000b")), std::string("path inseguro no manifesto: a\0b", 31)},
        {manifest(entry("..\\\\x")), "path inseguro no manifesto: ..\\x"},
        {manifest(entry("a/b") + "," + entry("a\\\\b")), "path duplicado no manifesto: a\\b"},
        {manifest(entry("a/b") + "," + entry("/a/b")), "path duplicado no manifesto: /a/b"},
        {manifest(entry("a/b") + "," + entry("a/./b")), "path duplicado no manifesto: a/./b"},
        {manifest(entry("a/b") + "," + entry("A/b")), ""},
    };
    for (const Case& c : cases) {
        UpdateManifest m;
        std::string error;
        const bool parsed = parseManifest(c.text, m, error);
        EXPECT_EQ(parsed, c.error.empty()) << c.text << " -> " << error;
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
}

TEST(Manifest, ParsedRecord)
{
    const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
    const std::string text = "{\"schema\": 1, \"channel\": \"release\", \"version\": \"1.4 \\\"beta\\\"\", \"generation\": 12,"
                             " \"minimumGeneration\": 3, \"createdAt\": \"2026-12-01\", \"files\": ["
        + entry("/data/x.png", upper, "") + "," + entry("version", kSha, "0") + "]}";
    TempDir dir;
    writeFile(dir / "m.json", text);
    UpdateManifest m;
    std::string error;
    ASSERT_TRUE(parseManifest(text, m, error)) << error;
    EXPECT_EQ(m.schema, 1);
    EXPECT_EQ(m.channel, "release");
    EXPECT_EQ(m.version, "1.4 \"beta\"");
    EXPECT_EQ(m.generation, 12);
    EXPECT_EQ(m.minimumGeneration, 3);
    EXPECT_EQ(m.createdAt, "2026-12-01");
    // The digest covers the manifest text byte for byte, so the expected value comes from a file
    // holding exactly the same text.
    EXPECT_EQ(m.manifestSha256, sha256sum(dir / "m.json"));
    ASSERT_EQ(m.files.size(), 2u);
    // The path keeps the manifest's spelling, leading slash included, while widePath holds the
    // normalised relative form.
    EXPECT_EQ(m.files[0].path, "/data/x.png");
    EXPECT_EQ(m.files[0].widePath, fs::path("data/x.png"));
    EXPECT_EQ(m.files[0].sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    // An absent size and a size of 0 are different things: the first entry has no size field and
    // still reads as 0, so only hasSize tells the two apart.
    EXPECT_FALSE(m.files[0].hasSize);
    EXPECT_EQ(m.files[0].size, 0);
    EXPECT_EQ(m.files[1].path, "version");
    EXPECT_TRUE(m.files[1].hasSize);

    // Without "minimumGeneration" the minimum is 1.
    ASSERT_TRUE(parseManifest(manifest(""), m, error));
    // The record still held 3 from the parse above, so this also shows that a reused record does
    // not keep its old minimum.
    EXPECT_EQ(m.minimumGeneration, 1);
}

TEST(Manifest, EntryCountBound)
{
    // The paths "f/0", "f/1" and so on all differ, so the count limit decides the result and not
    // the duplicate rule.
    auto many = [](size_t n) {
        std::string files;
        for (size_t i = 0; i < n; ++i)
            files += (i ? "," : "") + entry("f/" + std::to_string(i));
        return manifest(files);
    };
    UpdateManifest m;
    std::string error;
    EXPECT_TRUE(parseManifest(many(kMaxManifestEntries), m, error)) << error;
    EXPECT_EQ(m.files.size(), kMaxManifestEntries);
    EXPECT_FALSE(parseManifest(many(kMaxManifestEntries + 1), m, error));
    EXPECT_EQ(error, "manifesto com arquivos demais");
}

TEST(Manifest, IntegerBeyond64BitsThrows)
{
    UpdateManifest m;
    std::string error;
    // The number is just under 10^20, beyond even an unsigned 64-bit integer (about 1.8 * 10^19).
    // A caller that looks only at the returned bool does not cover this case.
    EXPECT_THROW(parseManifest("{\"schema\": 99999999999999999999}", m, error), std::out_of_range);
}

TEST(Manifest, SplitHttpsUrl)
{
    struct Case { const char* url; bool ok; const char* host; uint16_t port; const char* path; };
    // Without a port the result is 443, and without a path it is "/", which is also put before a
    // bare query. Fragments are dropped, and IPv6 hosts keep their brackets. Ports run from 1 to
    // 65535; 70000 must be refused before it is narrowed, since in 16 bits it would become 4464.
    // In the refused rows the host, port and path are fillers that are not compared.
    const Case cases[] = {
        {"https://h:8443/x/manifest.json", true, "h", 8443, "/x/manifest.json"},
        {"https://h", true, "h", 443, "/"},
        {"https://h/", true, "h", 443, "/"},
        {"https://h:65535/a", true, "h", 65535, "/a"},
        {"https://h:1/a", true, "h", 1, "/a"},
        {"https://h?x=1", true, "h", 443, "/?x=1"},
        {"https://h/a#frag", true, "h", 443, "/a"},
        {"https://[::1]:8443/a", true, "[::1]", 8443, "/a"},
        {"https://[::1]/a", true, "[::1]", 443, "/a"},
        {"https://:443/x", false, "", 0, ""},
        {"https:///x", false, "", 0, ""},
        {"http://h/x", false, "", 0, ""},
        {"HTTPS://h/x", false, "", 0, ""},
        {"https://user@h/x", false, "", 0, ""},
        {"https://user:pw@h/x", false, "", 0, ""},
        {"https://h:0/", false, "", 0, ""},
        {"https://h:65536/", false, "", 0, ""},
        {"https://h:70000/", false, "", 0, ""},
        {"https://h:abc/", false, "", 0, ""},
        {"https://h:12ab/", false, "", 0, ""},
        {"https://h:/", false, "", 0, ""},
        {"https://h:-1/", false, "", 0, ""},
        {"https://[::1/a", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        // No row expects "unset" or port 7, so an output the splitter forgot to write would show
        // up as a mismatch.
        std::string host = "unset", path = "unset";
        uint16_t port = 7;
        EXPECT_EQ(splitHttpsUrl(c.url, host, port, path), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
            EXPECT_EQ(path, c.path) << c.url;
        }
    }
}
