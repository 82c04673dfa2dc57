// A large .xz download from a loopback server (tests/net/spoolpeer.py) is
// spooled to a file as it arrives and decoded from it in pieces (a zip
// archive unpacked from it): the peak of resident memory stays far below the
// download's size, the written file is the server's data byte for byte (its
// SHA-256 from Python's hashlib), and a download or a decode that fails
// leaves neither a partial file nor a spool file behind.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "base/resources/resourcemanager.h"
#include "base/stdext/digest.h"
#include "httpevents.h"
#include "net/http.h"
#include "netfixture.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using namespace httptest;
using namespace std::chrono_literals;

namespace {

// Held in memory the stream adds some 145 MiB under AddressSanitizer (the
// body and its growth); spooled, about 9 MiB.
constexpr int DataMiB = 48;
constexpr int64_t PeakBound = int64_t(24) << 20;

// The highest resident size seen while it lives, sampled every millisecond.
class PeakMemory
{
public:
    PeakMemory() : m_start(residentBytes()), m_peak(m_start)
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                m_peak = std::max<int64_t>(m_peak, residentBytes());
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~PeakMemory() { stop(); }
    int64_t added()
    {
        stop();
        return m_peak - m_start;
    }

private:
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const int64_t m_start;
    std::atomic<int64_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class HttpSpool : public testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.setWriteDir(m_user.dir()));
        Http::Limits limits;
        limits.spoolFolder = m_spool.path();
        g_http.setLimits(limits);
        g_http.init();
    }
    void TearDown() override
    {
        g_http.terminate();
        g_http.setLimits({});
        g_resources.terminate();
    }

    static void SetUpTestSuite()
    {
        s_peer = new Process({"/usr/bin/python3", dvtest::sourceDir() + "/tests/net/spoolpeer.py", std::to_string(DataMiB)});
        ASSERT_TRUE(s_peer->waitForOutput("crc32 ", 60s)) << s_peer->err();
        ASSERT_TRUE(waitUntil([] { return s_peer->out().find('\n', s_peer->out().find("crc32 ")) != std::string::npos; }, 5s));
        std::istringstream lines(s_peer->out());
        for (std::string word; lines >> word;)
            lines >> (word == "port" ? s_port : word == "sha256" ? s_sha256 : s_crc32);
    }
    static void TearDownTestSuite()
    {
        delete s_peer;
        s_peer = nullptr;
    }
    static std::string url(const char* path) { return "http://127.0.0.1:" + s_port + path; }

    HttpEvent download(const char* path, const char* as) { return m_events.one(g_http.download(url(path), as, 30), "onDownload"); }

    static Process* s_peer;
    static std::string s_port, s_sha256, s_crc32;
    TempDir m_user{"spooluser"};
    TempDir m_spool{"spool"};
    HttpEvents m_events;
};

Process* HttpSpool::s_peer = nullptr;
std::string HttpSpool::s_port, HttpSpool::s_sha256, HttpSpool::s_crc32;

TEST_F(HttpSpool, ALargeDownloadIsDecodedFromItsSpoolFileWithBoundedMemory)
{
    PeakMemory peak;
    const HttpEvent done = download("/big.xz", "/big.xz");
    ASSERT_EQ(done.args[2], "");
    EXPECT_EQ(done.args[4], s_crc32);
    EXPECT_EQ(filesIn(m_spool.path()).size(), 1u); // in a file, not in memory
    EXPECT_TRUE(g_resources.fileExists("/downloads/big.xz"));
    ASSERT_TRUE(g_resources.writeDownloadedFile("big.xz", "out/big.bin", true));
    const int64_t added = peak.added();
    EXPECT_LT(added, PeakBound) << added / 1024 << " KiB";
    EXPECT_EQ(stdext::sha256_hex(readFile(m_user / "out/big.bin")), s_sha256);

    // Without the flag the stream itself is copied from the spool file.
    ASSERT_TRUE(g_resources.writeDownloadedFile("/downloads/big.xz", "out/big.xz", false));
    EXPECT_EQ(stdext::crc32_hex(readFile(m_user / "out/big.xz")), s_crc32);

    g_http.terminate(); // forgets the download, and its file
    EXPECT_TRUE(filesIn(m_spool.path()).empty());
    EXPECT_FALSE(g_resources.fileExists("/downloads/big.xz"));
}

TEST_F(HttpSpool, ALargeArchiveIsUnpackedFromItsSpoolFile)
{
    ASSERT_EQ(download("/big.zip", "/big.zip").args[2], "");
    EXPECT_EQ(filesIn(m_spool.path()).size(), 1u);
    ASSERT_TRUE(g_resources.extractDownloadedArchive("big.zip", "unpacked", "", true));
    EXPECT_EQ(filesIn(m_user / "unpacked"), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(stdext::sha256_hex(readFile(m_user / "unpacked/data.bin")), s_sha256);
}

TEST_F(HttpSpool, AFailureLeavesNoPartialFileBehind)
{
    struct Case
    {
        const char* path;
        bool downloads; // the transfer itself succeeds
        const char* logged; // the start of the decode's error
    };
    const Case cases[] = {
        {"/cut.xz", false, "Cannot find downloaded file"},
        {"/bad.xz", true, "LZMA decompression failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        writeFile(m_user / "out/target.bin", "the previous version");
        LogLines log;
        const HttpEvent done = download(c.path, c.path);
        EXPECT_EQ(done.args[2].empty(), c.downloads) << done.args[2];
        EXPECT_EQ(filesIn(m_spool.path()).size(), c.downloads ? 1u : 0u);
        EXPECT_FALSE(g_resources.writeDownloadedFile(c.path, "out/target.bin", true));
        const auto& errors = log.errors();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(c.logged, 0) == 0; }));
        // The target keeps its previous content and nothing stands beside it.
        EXPECT_EQ(readFile(m_user / "out/target.bin"), "the previous version");
        EXPECT_EQ(filesIn(m_user / "out"), std::vector<std::string>{"target.bin"});
    }
    g_http.terminate();
    EXPECT_TRUE(filesIn(m_spool.path()).empty());
}

} // namespace
