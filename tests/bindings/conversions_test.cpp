// The text conversions as Lua sees them agree with the stdext conversions
// they wrap, on one table of texts.
#include <fmt/format.h>

#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "base/stdext/net.h"
#include "bindingtest.h"
#include "lua/luainterface.h"

namespace {

const char* const TEXTS[] = {
    "10 20 30 40", "10 20 30 40 ", "  1 2 3 4", "1 2 3", "", "a b c d", "-1 -2 -3 -4", "99999999999 1 1 1",
    "2147483647 0 2 1", "1 2", "#ff000080", "#fff", "#abcd", "#12345678 ", "#1234567", "red", "white", "rgb(1,2,3)",
    "rgba(10, 20, 30, 0.5)", "hsl(120, 100%, 50%)", "notacolour", "127.0.0.1", "192.168.0.1", "0.0.0.0",
    "255.255.255.255", "256.1.1.1", "1.2.3", "01.2.3.4", "::1", " 1.2.3.4", "1.2.3.4 ",
};

class Conversions : public BindingTest
{
protected:
    std::string call(std::string_view code, const std::string& text)
    {
        // The text travels through the Lua global T and is not pasted into the code, so blanks or
        // quotes in it need no escaping.
        g_lua.pushString(text);
        g_lua.setGlobal("T");
        return eval(code);
    }
};

} // namespace

TEST_F(Conversions, AgreeWithStdext)
{
    for (const std::string text : TEXTS) {
        SCOPED_TRACE("text: '" + text + "'");
        Rect rect;
        // A refused text must give the default Rect on both sides. The reset also drops numbers a
        // failed cast may have stored before it gave up.
        if (!stdext::cast(text, rect))
            rect = Rect();
        EXPECT_EQ(call("(function(r) return r.x..' '..r.y..' '..r.width..' '..r.height end)(torect(T))", text),
                  fmt::format("{} {} {} {}", rect.left(), rect.top(), rect.width(), rect.height()));

        Color color;
        // For colours the agreed fallback is white, not the default Color.
        if (!stdext::cast(text, color))
            color = Color::white;
        EXPECT_EQ(call("(function(c) return c.r..' '..c.g..' '..c.b..' '..c.a end)(tocolor(T))", text),
                  fmt::format("{} {} {} {}", color.r(), color.g(), color.b(), color.a()));
        std::string colorText;
        stdext::cast(color, colorText);
        EXPECT_EQ(call("colortostring(tocolor(T))", text), colorText);

        // "error" stands for a thrown system_error here and for a failed pcall on the Lua side, so
        // refusals compare like values.
        std::string ip = "error";
        try {
            ip = std::to_string(stdext::string_to_ip(text));
        } catch (const std::system_error&) {
        }
        EXPECT_EQ(call("(function(ok, v) return ok and string.format('%d', v) or 'error' end)(pcall(stringtoip, T))", text), ip);
        // Only a text that parsed has a number to turn back into an address.
        if (ip != "error") {
            EXPECT_EQ(call("iptostring(stringtoip(T))", text), stdext::ip_to_string(stdext::string_to_ip(text)));
        }
    }
}

TEST_F(Conversions, IpToStringAgreesWithStdext)
{
    // 16777343 is 0x0100007F, which holds the bytes 127, 0, 0, 1 from the lowest up. 0x80000000
    // and 0xFFFFFFFF do not fit a signed 32-bit integer.
    for (const uint32_t address : {0u, 1u, 16777343u, 16820416u, 0x80000000u, 0xFFFFFFFFu, 0x01020304u}) {
        g_lua.pushInteger(address);
        g_lua.setGlobal("N");
        EXPECT_EQ(eval("iptostring(N)"), stdext::ip_to_string(address)) << address;
    }
}
