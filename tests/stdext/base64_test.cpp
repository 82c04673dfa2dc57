#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/stdext/base64.h"

namespace {

// RFC 4648 section 10.
TEST(StdextBase64, Rfc4648Vectors)
{
    const struct { const char* plain; const char* encoded; } vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(stdext::base64_encode(v.plain), v.encoded);
        EXPECT_EQ(stdext::base64_decode(v.encoded), std::optional<std::string>(v.plain));
    }
}

TEST(StdextBase64, AllBytesRoundTrip)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    for (size_t len = 0; len <= bytes.size(); len += 37) {
        const std::string piece = bytes.substr(0, len);
        EXPECT_EQ(stdext::base64_decode(stdext::base64_encode(piece)), piece) << len;
    }
    // Both letters at the top of the alphabet appear.
    EXPECT_EQ(stdext::base64_encode("\xfb\xff"), "+/8=");
    EXPECT_EQ(stdext::base64_decode("+/8="), std::optional<std::string>("\xfb\xff"));
}

TEST(StdextBase64, RejectsMalformedText)
{
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v\n", " Zm9v", "Zm9v====", "Zg==Zg==", "Zm-v", "Zm_v",
                            "=Zm9", "Zm=v", "Zm9\xff"}) {
        EXPECT_EQ(stdext::base64_decode(bad), std::nullopt) << bad;
    }
}

} // namespace
