/*
 * Checks the path rules that keep an update within the client folder and make its file names fit
 * for a URL. Manifest text is first normalised by toRelativeWidePath and then judged by
 * isSafeRelativePath, while isInsideRoot looks at the real folder tree, links included.
 */
#include "helpers.h"

#include "launcher/manifest.h"
#include "launcher/paths.h"

#include <gtest/gtest.h>

using namespace lt;

TEST(Paths, IsInsideRoot)
{
    TempDir dir;
    const fs::path root = dir / "Client";
    fs::create_directories(root / "data");
    fs::create_directories(dir / "ClientX");
    fs::create_directories(dir / "outside");
    // Real links are needed because the check follows them: "link" leads out of the root and
    // "inner" back into it, so equal-looking paths get different answers.
    fs::create_directory_symlink(dir / "outside", root / "link");
    fs::create_directory_symlink(root / "data", root / "inner");

    struct Case { fs::path root; fs::path candidate; bool inside; };
    const Case cases[] = {
        {root, root / "data" / "a.png", true},
        {root, root / "new" / "deeper" / "b", true},
        {root, root, true},
        {root / "", root / "data", true},
        {root, dir / "ClientX" / "a.png", false},
        {root, root / "data" / ".." / ".." / "b.txt", false},
        {root, root / "missing" / ".." / ".." / "b.txt", false},
        {root, dir / "client", false}, // another letter case is another folder here
        {root, root / "link" / "x", false},
        {root, root / "link", false},
        {root, root / "inner" / "x", true},
        {fs::path("/"), root / "x", true},
        {fs::path(), fs::path("/etc/passwd"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInsideRoot(c.root, c.candidate), c.inside) << c.root << " " << c.candidate;
}

TEST(Paths, PercentEncodePath)
{
    struct Case { std::string in; std::string out; };
    // Encoding works on bytes, so the two UTF-8 bytes C3 A7 become %C3%A7. Slashes stay, as they
    // separate folders.
    const Case cases[] = {
        {"data/my file+\xc3\xa7.txt", "data/my%20file%2B%C3%A7.txt"},
        {"AZaz09-._~/", "AZaz09-._~/"},
        {"100%", "100%25"},
        {"a?b#c&d", "a%3Fb%23c%26d"},
        {std::string("\x01\xff", 2), "%01%FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentEncodePath(c.in), c.out) << c.in;
}

TEST(Paths, RelativePathAndSafety)
{
    struct Case { std::string in; std::string relative; bool safe; };
    // Normalising drops empty and "." segments but leaves ".." in place for the safety check to
    // refuse. That check also refuses two dots inside a name, a colon, a NUL and an empty result.
    const Case cases[] = {
        {"data/x.png", "data/x.png", true},
        {"/data/x.png", "data/x.png", true},
        {"data\\x.png", "data/x.png", true},
        {"\\\\server\\share\\x", "server/share/x", true},
        {"a//b/./c/", "a/b/c", true},
        {"///", "", false},
        {"", "", false},
        {"data/../x", "data/../x", false},
        {"a..b", "a..b", false},
        {"C:/x", "C:/x", false},
        {"file:stream", "file:stream", false},
        {std::string("a\0b", 3), std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        const fs::path relative = toRelativeWidePath(c.in);
        // Compared as text, because fs::path equality would treat "a//b" and "a/b" as the same.
        EXPECT_EQ(relative.native(), c.relative) << c.in;
        EXPECT_EQ(isSafeRelativePath(relative), c.safe) << c.in;
    }
}
