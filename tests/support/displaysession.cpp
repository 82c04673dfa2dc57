/*
 * Reads the environment to decide how strict display tests are and how long they wait, and formats
 * OpenGL error codes for messages.
 */
#include "support/displaysession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dvtest {

bool displayRequired()
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    // "true" or "1" requires a display; unset, empty, "false" and "0" do not. The comparison is
    // case-sensitive.
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

int mapWaitMs()
{
    if (const char* text = std::getenv("DV_MAP_WAIT_MS"); text && *text)
        return std::atoi(text);
    return 60000;
}

std::string glErrorName(unsigned int code)
{
    // Codes outside the switch keep this name, so 0x1234 gives "GL error (0x1234)".
    const char* name = "GL error";
    switch (code) {
        case 0x0500: name = "GL_INVALID_ENUM"; break;
        case 0x0501: name = "GL_INVALID_VALUE"; break;
        case 0x0502: name = "GL_INVALID_OPERATION"; break;
        case 0x0503: name = "GL_STACK_OVERFLOW"; break;
        case 0x0504: name = "GL_STACK_UNDERFLOW"; break;
        case 0x0505: name = "GL_OUT_OF_MEMORY"; break;
        case 0x0506: name = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%s (0x%04x)", name, code);
    return text;
}

} // namespace dvtest
