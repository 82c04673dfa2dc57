#pragma once
// The library's text for an error code; never null, so it formats safely.
#include <AL/al.h>

inline const char* alErrorText(ALenum error)
{
    const char* text = alGetString(error);
    return text ? text : "unknown OpenAL error";
}
