#pragma once
#include <string_view>

// True for "localhost", an IPv4 address in 127.0.0.0/8 written as four decimal
// parts, and ::1. Decided on the text alone, before any name lookup.
bool isLoopbackHost(std::string_view host);
