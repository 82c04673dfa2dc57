/*
 * IPv4 text conversion, subnet listing and URI splitting are checked against tables, and the
 * subnet lists also against Python's ipaddress module. That comparison builds one shell command,
 * runs it through a pipe and matches the output line by line with the cases. Addresses are held as
 * 32-bit numbers in network byte order, so on a little-endian machine the first octet is the
 * lowest byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "base/stdext/net.h"

namespace {

// Returns what the command wrote to standard output, or an empty string if the pipe cannot be
// opened. The exit status is not reported, so callers must judge success by the output.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(StdextNet, IpTexts)
{
    // 1 + 2 * 256 + 3 * 65536 + 4 * 16777216 = 67305985, which is 0x04030201.
    EXPECT_EQ(stdext::string_to_ip("1.2.3.4"), 67305985u);
    EXPECT_EQ(stdext::string_to_ip("255.255.255.255"), 4294967295u);
    EXPECT_EQ(stdext::ip_to_string(stdext::string_to_ip("10.0.0.1")), "10.0.0.1");
    EXPECT_EQ(stdext::ip_to_string(0x04030201u), "1.2.3.4");
    EXPECT_EQ(stdext::ip_to_string(0), "0.0.0.0");
    for (const char* bad : {"256.1.1.1", "host", "", "1.2.3", "1.2.3.4.5", "1.2.3.4 ", " 1.2.3.4", "01.2.3.4",
                            "1.2.3.-4", "::1"}) {
        EXPECT_THROW(stdext::string_to_ip(bad), std::system_error) << bad;
    }
    try {
        // The length 8 takes in the NUL after seven characters. A parser that stopped at the NUL
        // would see a valid address.
        stdext::string_to_ip(std::string("1.2.3.4\0", 8));
        FAIL() << "an embedded NUL was accepted";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(EINVAL, std::system_category()));
    }
}

// Python's ipaddress lists the same hosts: every address of the network whose
// last octet is neither 0 nor 255 (the address alone for /32).
TEST(StdextNet, SubnetListsMatchPythonIpaddress)
{
    const struct { const char* address; int mask; } cases[] = {
        {"192.168.1.77", 24}, {"192.168.1.77", 30}, {"192.168.1.255", 31}, {"192.168.1.0", 31},
        {"192.168.1.6", 31},  {"10.1.2.0", 32},     {"10.1.2.255", 32},    {"172.16.5.9", 23},
        {"172.16.5.9", 20},   {"172.16.5.9", 16},   {"1.2.3.4", 28},       {"255.255.255.255", 24},
        {"0.0.0.0", 22},
    };
    std::string script =
        "import ipaddress, sys\n"
        "for line in sys.stdin:\n"
        "    a, m = line.split()\n"
        "    m = int(m)\n"
        "    if m >= 32:\n"
        "        hosts = [ipaddress.IPv4Address(a)]\n"
        "    else:\n"
        "        hosts = [h for h in ipaddress.IPv4Network(a + '/' + str(m), strict=False) if int(h) & 255 not in (0, 255)]\n"
        "    print(' '.join(str(h) for h in hosts))\n";
    std::string input;
    for (const auto& c : cases)
        input += std::string(c.address) + " " + std::to_string(c.mask) + "\n";
    // The script stands in double quotes for the shell, so it uses only single quotes itself, and
    // the input stands in single quotes.
    const std::string command = "printf '%s' '" + input + "' | /usr/bin/python3 -c \"" + script + "\"";
    const std::string output = run(command);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = output.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(output.substr(start, nl - start));
    // If Python does not run, the output is empty and the count differs. Stopping here also keeps
    // the index into cases within range.
    ASSERT_EQ(lines.size(), std::size(cases)) << "python3 failed: " << output;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string ours;
        // Both sides are joined into one text, so the order of the addresses has to agree too.
        for (uint32_t a : stdext::list_subnet_addresses(stdext::string_to_ip(cases[i].address),
                                                        static_cast<uint8_t>(cases[i].mask)))
            ours += (ours.empty() ? "" : " ") + stdext::ip_to_string(a);
        EXPECT_EQ(ours, lines[i]) << cases[i].address << "/" << cases[i].mask;
    }
}

TEST(StdextNet, SubnetEdges)
{
    const uint32_t a = stdext::string_to_ip("192.168.1.77");
    EXPECT_EQ(stdext::list_subnet_addresses(a, 24).size(), 254u);
    // 256 blocks of 256 addresses, each without .0 and .255: 256 * 254 = 65024.
    EXPECT_EQ(stdext::list_subnet_addresses(a, 16).size(), 65024u); // the largest allowed: 65,536 candidates
    // A mask above 32 is treated like 32 and gives the address alone.
    EXPECT_EQ(stdext::list_subnet_addresses(a, 33), std::vector<uint32_t>{a});
    EXPECT_EQ(stdext::list_subnet_addresses(a, 255), std::vector<uint32_t>{a});
    // Masks that would list more than 65,536 addresses are refused at once.
    for (int mask : {0, 1, 8, 15})
        EXPECT_TRUE(stdext::list_subnet_addresses(a, static_cast<uint8_t>(mask)).empty()) << mask;
}

TEST(StdextNet, ParseUri)
{
    // Without "://" the protocol is http, so in "https:443/x" the word https is the host. A
    // missing port becomes 443 for https and wss and 80 for the other accepted protocols. The
    // slash after the host is required, a written port must lie in 1..65535, and a space is
    // accepted in the query but not in the host. On failure all four fields are empty.
    const struct { const char* url; const char* protocol; const char* domain; const char* port; const char* query; } cases[] = {
        {"https://host/a/b", "https", "host", "443", "/a/b"},
        {"host:8080/", "http", "host", "8080", "/"},
        {"wss://h/x", "wss", "h", "443", "/x"},
        {"ws://h/x", "ws", "h", "80", "/x"},
        {"http://h:1/", "http", "h", "1", "/"},
        {"http://h:65535/p?q=1", "http", "h", "65535", "/p?q=1"},
        {"HTTPS://h/x", "HTTPS", "h", "443", "/x"}, // the default port ignores the case
        {"WsS://h/x", "WsS", "h", "443", "/x"},
        {"https:443/x", "http", "https", "443", "/x"},
        {"pt://h/x y", "pt", "h", "80", "/x y"},
        {"h/", "http", "h", "80", "/"},
        {"http://host", "", "", "", ""},
        {"ftp://h/x", "", "", "", ""},
        {"http://h:0/", "", "", "", ""},
        {"http://h:65536/", "", "", "", ""},
        {"http://h:99999999999999999999/", "", "", "", ""},
        {"http://h:/x", "", "", "", ""},
        {"http://a b/x", "", "", "", ""},
        {"httpss://h/x", "", "", "", ""},
        {"http://h/x\ny", "", "", "", ""},
        {"", "", "", "", ""},
        {"/x", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const stdext::URI uri = stdext::parse_uri(c.url);
        EXPECT_EQ(uri.protocol, c.protocol) << c.url;
        EXPECT_EQ(uri.domain, c.domain) << c.url;
        EXPECT_EQ(uri.port, c.port) << c.url;
        EXPECT_EQ(uri.query, c.query) << c.url;
    }
}

TEST(StdextNet, ParseUriLongInputIsLinear)
{
    // A pattern matcher that recurses per character would overflow the stack here.
    std::string url = "https://" + std::string(4'000'000, 'a') + "/" + std::string(4'000'000, 'b');
    const stdext::URI uri = stdext::parse_uri(url);
    EXPECT_EQ(uri.domain.size(), 4'000'000u);
    // The query includes its leading slash, hence one more than the host.
    EXPECT_EQ(uri.query.size(), 4'000'001u);
}

} // namespace
