// The launcher's one network operation: an HTTPS GET to an allowed update host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Caps of the bodies that have no size of their own in the manifest.
inline constexpr uint64_t kManifestDownloadLimit = 16u << 20; // manifest.json: 16 MiB
inline constexpr uint64_t kSignatureDownloadLimit = 4096;     // manifest.sig
// The error text of a body that grew past its cap.
inline constexpr const char* kHttpsTooLarge = "resposta maior que o limite";

// Settings of every request; written before the first request, read-only after.
struct HttpsSettings
{
    // Hosts that a request and every redirect hop may name (ASCII case ignored).
    std::vector<std::string> allowedUpdateHosts;
    // A PEM file of CA certificates trusted besides the system's; empty: none.
    std::filesystem::path extraCaFile;
    // Time-outs: name resolution and connection (together they bound the
    // connection set-up and TLS handshake), and the longest wait without any
    // byte moving while the request is sent and while the response is received.
    long resolveTimeoutMs = 15000;
    long connectTimeoutMs = 20000;
    long sendTimeoutMs = 30000;
    long receiveTimeoutMs = 180000;
    int maxRedirects = 10;
    // A transfer whose average rate stays below lowSpeedBytesPerSecond for
    // lowSpeedTimeS seconds fails as a time-out does.
    long lowSpeedBytesPerSecond = DV_LAUNCHER_LOW_SPEED_LIMIT;
    long lowSpeedTimeS = DV_LAUNCHER_LOW_SPEED_TIME;
};

// The process-wide settings: the build's update host, the system trust store.
HttpsSettings& httpsSettings();

// Fetches url into body (replaced on success, when given) and/or targetFile
// (created anew, when given; never opened through an existing name). On failure
// returns false and sets error to a short reason; body is then left unchanged. A
// body longer than maxBytes is stopped at maxBytes + 1 bytes and fails with
// kHttpsTooLarge. A failure to create the target's folder is thrown as
// std::filesystem::filesystem_error.
bool httpsGet(const std::string& url, std::string* body, const std::filesystem::path* targetFile, std::string& error,
              uint64_t maxBytes = UINT64_MAX);
