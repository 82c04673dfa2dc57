#pragma once
// Constants fixed when the program is built; the crash report prints them and
// the scripts read them through g_app.
#include <string_view>

#ifndef DV_BUILD_TYPE
#define DV_BUILD_TYPE "unknown"
#endif

namespace BuildInfo {
#if defined(__clang__)
inline constexpr std::string_view compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
inline constexpr std::string_view compiler = "gcc " __VERSION__;
#else
inline constexpr std::string_view compiler = "unknown";
#endif
#if defined(__x86_64__)
inline constexpr std::string_view arch = "x64";
#elif defined(__aarch64__)
inline constexpr std::string_view arch = "arm64";
#else
inline constexpr std::string_view arch = "unknown";
#endif
inline constexpr std::string_view date = __DATE__;
inline constexpr std::string_view type = DV_BUILD_TYPE;
inline constexpr std::string_view version = "4.x";
inline constexpr std::string_view revision = "0.000";
inline constexpr std::string_view commit = "desenv";
inline constexpr std::string_view os = "linux";
} // namespace BuildInfo
