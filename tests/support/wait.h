#pragma once
// Waiting for something another thread or process does.
#include <chrono>
#include <functional>

namespace dvtest {

// Checks `condition` every `step` until it holds (true) or `timeout` passes
// (false, after one last check).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(10));

} // namespace dvtest
