// The client's self-update from Lua: a program file is written only with a
// detached Ed25519 signature (made here by the openssl tool) under the update
// key; unsigned, tampered or foreign-signed ones are refused, nothing written.
#include <map>
#include <sstream>

#include "base/core/dispatcher.h"
#include "net/http.h"

#include "base/resources/resourcemanager.h"
#include "base/resources/updatesignature.h"
#include "bindingtest.h"
#include "support/signingkey.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// Runs the updater in a temporary work directory, with downloads served from a map in memory and a
// key pair made for the test. A test fills m_downloads, calls the updater from Lua, then looks at
// the files written and at the log.
class SelfUpdate : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        // init.lua has to exist before discoverWorkDir, which identifies the work directory by
        // that file.
        writeFile(m_work / "init.lua", "");
        m_cwd = std::make_unique<WorkDir>(m_work.path());
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        ASSERT_TRUE(g_resources.setWriteDir(m_user.dir()));
        // The map is read at call time, so tests can fill it after SetUp. Its keys have no leading
        // slash, though scripts pass '/bin/client', and a null result means there is no such
        // download.
        g_resources.setDownloadLookup([this](const std::string& name) -> std::shared_ptr<const std::string> {
            const auto it = m_downloads.find(name);
            return it == m_downloads.end() ? nullptr : std::make_shared<const std::string>(it->second);
        });
        g_resources.setUpdateKey(m_key.publicKey());
    }
    void TearDown() override
    {
        // The lookup captures this fixture, so it is removed before the fixture is destroyed.
        g_resources.setDownloadLookup({});
        m_cwd.reset();
        BindingTest::TearDown();
    }

    // The work directory's files named as copies of this program.
    std::vector<std::string> programCopies() const
    {
        // Copies are named after the program's stem, a dash and a suffix. rfind with position 0
        // matches only at the start of the name, and subdirectories are not searched.
        const std::string stem = g_resources.getBinaryPath().stem().string() + "-";
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(m_work.path()))
            if (entry.path().filename().string().rfind(stem, 0) == 0)
                copies.push_back(entry.path().filename().string());
        return copies;
    }

    TempDir m_work{"selfupdate-work"};
    TempDir m_user{"selfupdate-user"};
    SigningKey m_key;
    // Declared after m_work, so it is destroyed before the directory it refers to even if TearDown
    // did not reset it.
    std::unique_ptr<WorkDir> m_cwd;
    std::map<std::string, std::string> m_downloads;
};

// A tiny script serves as the program: running it prints a known line, which shows that a written
// copy is complete and can be executed.
const std::string Program = "#!/bin/sh\necho updated program\n";

} // namespace

TEST_F(SelfUpdate, SignedExecutableIsWrittenAndRuns)
{
    m_downloads["bin/client"] = Program;
    m_downloads["bin/client.sig"] = m_key.sign(Program);
    run("g_resources.updateExecutable('/bin/client')");
    const std::vector<std::string> copies = programCopies();
    // The updater picks the copy's suffix itself, so the test finds the file by scanning and
    // expects exactly one.
    ASSERT_EQ(copies.size(), 1u) << logged();
    EXPECT_EQ(readFile(m_work / copies[0]), Program);
    // Starting the file directly also checks that it was written with permission to execute.
    const CommandResult started = runProgram({(m_work / copies[0]).string()});
    EXPECT_TRUE(started.ok()) << started.err;
    EXPECT_EQ(started.out, "updated program\n");
}

TEST_F(SelfUpdate, UnverifiedExecutableIsRefused)
{
    // A second key pair, whose signatures are well formed but do not belong to the update key in
    // effect.
    const SigningKey other;
    struct Case
    {
        const char* name;
        std::string signature; // empty: no signature download
        std::string key;        // the update key in effect
        const char* reason;
    };
    std::string flipped = m_key.sign(Program);
    // Flipping one bit keeps the length at 64 bytes, so this case gets past the size check and
    // fails in the verification itself.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    // Each case expects its own reason, so a refusal on the wrong ground fails too. The signature
    // cut to 63 bytes, for example, must be reported for its length and not as a failed
    // verification.
    const Case cases[] = {
        {"unsigned", "", m_key.publicKey(), "no signature bin/client.sig in downloads"},
        {"tampered signature", flipped, m_key.publicKey(), "the signature does not verify"},
        {"signed by another key", other.sign(Program), m_key.publicKey(), "the signature does not verify"},
        {"signed program, changed bytes", m_key.sign(Program + "x"), m_key.publicKey(),
         "the signature does not verify"},
        {"cut signature", m_key.sign(Program).substr(0, 63), m_key.publicKey(), "the signature is not 64 bytes"},
        {"no update key", m_key.sign(Program), "", "no update key is built in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a whole new map drops the signature of the previous case.
        m_downloads = {{"bin/client", Program}};
        if (!c.signature.empty())
            m_downloads["bin/client.sig"] = c.signature;
        g_resources.setUpdateKey(c.key);
        // Several cases share a reason, so the search starts at this offset to keep an earlier
        // case's message from counting.
        const size_t before = logged().size();
        run("g_resources.updateExecutable('/bin/client')");
        EXPECT_TRUE(programCopies().empty());
        EXPECT_NE(logged().find(std::string("Refusing the executable update bin/client: ") + c.reason, before),
                  std::string::npos)
            << logged().substr(before);
    }
}

// updateFiles writes data files as before, but a file that the next start
// would run as a newer program needs its signature too.
TEST_F(SelfUpdate, UpdateFilesChecksProgramCopies)
{
    // Both names have the form of a program copy, stem, dash and number, and that form is what
    // makes updateFiles ask for a signature.
    const std::string copy = g_resources.getBinaryPath().stem().string() + "-99999999999";
    const std::string signedCopy = g_resources.getBinaryPath().stem().string() + "-99999999998";
    m_downloads[copy] = Program;
    m_downloads[signedCopy] = Program;
    m_downloads[signedCopy + ".sig"] = m_key.sign(Program);
    m_downloads["data/things.txt"] = "data";
    // The unsigned copy comes first in the list: its refusal must not stop the signed copy and the
    // data file after it from being written.
    run("g_resources.updateFiles({'/" + copy + "', '/" + signedCopy + "', '/data/things.txt'})");
    EXPECT_FALSE(fs::exists(m_work / copy));
    EXPECT_NE(logged().find("Refusing the program file " + copy + ": no signature"), std::string::npos);
    EXPECT_EQ(readFile(m_work / signedCopy), Program);
    EXPECT_EQ(readFile(m_work / "data/things.txt"), "data");
}

// Through the HTTP client: the program and its signature downloaded from a
// loopback server, then the update; a program whose bytes differ from the
// signed ones is refused and leaves the first copy alone.
TEST_F(SelfUpdate, DownloadedAndSignedEndToEnd)
{
    TempDir site("selfupdate-site");
    writeFile(site / "prog", Program);
    writeFile(site / "prog.sig", m_key.sign(Program));
    // The added line makes these bytes differ from the ones prog.sig was made for.
    writeFile(site / "evil", Program + "rm -rf \"$HOME\"\n");
    // Port 0 lets the system choose a free port, and -u turns off Python's output buffering so the
    // line naming that port arrives at once.
    Process server({"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", site.string(), "0"});
    // The startup line ends with this text, so once it appears the port number before it is
    // complete.
    ASSERT_TRUE(server.waitForOutput(") ...", std::chrono::seconds(10))) << server.err();
    std::string word, port;
    // The first five words are read and overwritten; the sixth is the port.
    std::istringstream(server.out()) >> word >> word >> word >> word >> word >> port; // "Serving HTTP on <ip> port N"
    g_http.init();
    const std::string base = "http://127.0.0.1:" + port + "/";
    // Only downloads without an error are counted. prog.sig is fetched twice, the second time as
    // bin/other.sig, so the changed program does have a signature and is refused for its content,
    // not for a missing file.
    run("loaded = 0 function g_http.onDownload(id, url, err) if err == '' then loaded = loaded + 1 end end"
        " for _, d in ipairs({{'prog', 'bin/client'}, {'prog.sig', 'bin/client.sig'}, {'evil', 'bin/other'},"
        " {'prog.sig', 'bin/other.sig'}}) do g_http.download('" + base + "' .. d[1], '/' .. d[2], 5) end");
    // The wait polls the dispatcher on each turn so that the download callbacks can run and raise
    // the count to 4.
    const bool loaded = waitUntil([&] { g_dispatcher.poll(); return eval("loaded") == "4"; }, std::chrono::seconds(20));
    ASSERT_TRUE(loaded) << logged();

    run("g_resources.updateExecutable('/bin/client')");
    const std::vector<std::string> copies = programCopies();
    ASSERT_EQ(copies.size(), 1u) << logged();
    EXPECT_EQ(readFile(m_work / copies[0]), Program);
    EXPECT_EQ(runProgram({(m_work / copies[0]).string()}).out, "updated program\n");

    const size_t before = logged().size();
    run("g_resources.updateExecutable('/bin/other')");
    // An equal list means that no second copy appeared and the first kept its name; the next check
    // covers its bytes.
    EXPECT_EQ(programCopies(), copies);
    EXPECT_EQ(readFile(m_work / copies[0]), Program);
    EXPECT_NE(logged().find("Refusing the executable update bin/other: the signature does not verify", before),
              std::string::npos);
    g_http.terminate();
}

// A key is 64 hex digits giving 32 bytes, each "aa" becoming 0xAA. A wrong length, or the right
// length with a character that is not hex, gives an empty string.
TEST(UpdateSignature, KeyFromHex)
{
    EXPECT_EQ(updatesignature::keyFromHex(std::string(64, 'a')), std::string(32, '\xaa'));
    EXPECT_EQ(updatesignature::keyFromHex(std::string(63, 'a')), "");
    EXPECT_EQ(updatesignature::keyFromHex(std::string(62, 'a') + "zz"), "");
}

// The archive operations that are not built keep their empty results and say
// so once per run, however often a script calls them.
TEST_F(BindingTest, ArchiveStubsSayNotSupportedOnce)
{
    // Repeated calls are needed here: the results must stay empty each time while the log gets one
    // line per function.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(eval("g_resources.createArchive({a = 'b'})"), "");
        EXPECT_EQ(eval("next(g_resources.decompressArchive('PK\\3\\4')) == nil"), "true");
    }
    const std::string log = logged();
    for (const std::string name : {"createArchive", "decompressArchive"}) {
        const std::string line = "g_resources." + name + " is not supported";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << name;
        // Searching again from just past the first match finds nothing when the line was logged
        // once.
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << name;
    }
}
