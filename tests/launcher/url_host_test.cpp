// Addresses whose host another parser would read differently are refused by
// the splitter; curl's own URL parser is the reference for what is accepted.
#include "launcher/https.h"
#include "launcher/manifest.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct CurlView
{
    bool parsed = false;
    std::string host;
    long port = 0;
};

// The host and port curl's URL API finds in an address.
CurlView curlView(const std::string& url)
{
    CurlView view;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return view;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        view.parsed = true;
        view.host = host;
        view.port = std::stol(port);
    }
    curl_free(host);
    curl_free(port);
    return view;
}

using namespace std::string_literals;

struct Case { std::string url; bool ok; };

const Case kCases[] = {
    // Bytes that end, split or re-encode the host.
    {"https://upd\0ates.example/x"s, false},
    {"https://upd\x01" "ates.example/x", false},
    {"https://upd\x7f" "ates.example/x", false},
    {"https://upd\tates.example/x", false},
    {"https://upd ates.example/x", false},
    {"https://upd\nates.example/x", false},
    {"https://upd%61tes.example/x", false},
    {"https://[::1%25lo]/x", false},
    // NUL and control bytes after the host.
    {"https://h/a\0b"s, false},
    {"https://h/a\r\nHost: other", false},
    {"https://h/a\x7f", false},
    {"https://h/?q=\x1b", false},
    {"https://h/x#\0z"s, false},
    // Numeric hosts in a form that URL parsers rewrite.
    {"https://127.1/x", false},
    {"https://0x7f.0.0.1/x", false},
    {"https://2130706433/x", false},
    {"https://017700000001/x", false},
    {"https://127.000.0.1/x", false},
    {"https://[0:0::1]/x", false},
    {"https://[::FFFF:1.2.3.4]/x", false},
    // Accepted as written.
    {"https://updates.example/x", true},
    {"https://127.0.0.1:8443/x", true},
    {"https://0.0.0.0/x", true},
    {"https://[::1]:8443/x", true},
    {"https://[::ffff:1.2.3.4]/x", true},
    {"https://3com.example/x", true},
    {"https://1.2.3.4.5/x", true},
    {"https://h/a%20b", true},
    {"https://h/a b", true},
};

} // namespace

TEST(UrlHost, SplitterRefusesWhatAnotherParserReadsDifferently)
{
    for (const Case& c : kCases) {
        std::string host, path;
        uint16_t port = 0;
        const std::string shown = "'" + c.url + "' (" + std::to_string(c.url.size()) + " bytes)";
        ASSERT_EQ(splitHttpsUrl(c.url, host, port, path), c.ok) << shown;
        if (!c.ok)
            continue;
        // Where curl reads the address at all, it names the same host and port.
        const CurlView view = curlView(c.url);
        if (view.parsed) {
            EXPECT_EQ(view.host, host) << shown;
            EXPECT_EQ(view.port, port) << shown;
        }
        const CurlView rebuilt = curlView("https://" + host + ":" + std::to_string(port) + path);
        if (rebuilt.parsed) {
            EXPECT_EQ(rebuilt.host, host) << shown;
            EXPECT_EQ(rebuilt.port, port) << shown;
        }
    }
}

TEST(UrlHost, RefusedNumericFormsAreOnesCurlRewrites)
{
    // The reason the numeric forms above are refused: curl connects elsewhere
    // than the text the allow-list would compare.
    for (const char* url : {"https://127.1/x", "https://0x7f.0.0.1/x", "https://2130706433/x", "https://[0:0::1]/x"}) {
        const CurlView view = curlView(url);
        ASSERT_TRUE(view.parsed) << url;
        EXPECT_EQ(std::string(url).find(view.host), std::string::npos) << url << " read as " << view.host;
    }
}

TEST(UrlHost, DownloadOfARefusedAddressFailsWithTheAddressError)
{
    for (const std::string& url : {"https://upd\0ates.example/x"s, "https://h/a\r\nX: y"s, "https://127.1/x"s}) {
        std::string body, error;
        EXPECT_FALSE(httpsGet(url, &body, nullptr, error, 1024));
        EXPECT_EQ(error, "URL HTTPS invalida");
    }
}
