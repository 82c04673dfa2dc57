#pragma once
// Errors of our own that reach the protocol's error handling: a refused frame
// or a handler that failed. The error's message is the text it was made with.
#include <string_view>
#include <system_error>

const std::error_category& netErrorCategory();
std::error_code makeNetError(std::string_view text);
