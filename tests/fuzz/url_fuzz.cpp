// libFuzzer target: an address the splitter accepts names, for curl's own URL
// parser, the host and port the splitter found, both as written and as the
// address rebuilt from the parts that the download is given.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "launcher/manifest.h"

namespace {

// True when curl parses url; host and port are then curl's.
bool curlReads(const std::string& url, std::string& host, long& port)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* h = nullptr;
    char* p = nullptr;
    const bool ok = curl_url_get(u.get(), CURLUPART_HOST, &h, 0) == CURLUE_OK &&
                    curl_url_get(u.get(), CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok) {
        host = h;
        port = std::strtol(p, nullptr, 10);
    }
    curl_free(h);
    curl_free(p);
    return ok;
}

void sameForCurl(const std::string& url, const std::string& host, uint16_t port)
{
    std::string curlHost;
    long curlPort = 0;
    if (curlReads(url, curlHost, curlPort) && (curlHost != host || curlPort != port))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    std::string host, path;
    uint16_t port = 0;
    if (!splitHttpsUrl(url, host, port, path))
        return 0;
    if (host.empty() || port == 0 || path.empty() || path.front() != '/')
        std::abort();
    for (const char c : host + path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
    // The address as written reaches curl only through its C string.
    if (url.find('\0') != std::string::npos)
        std::abort();
    sameForCurl(url, host, port);
    sameForCurl("https://" + host + ":" + std::to_string(port) + path, host, port);
    return 0;
}
