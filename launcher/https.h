// The launcher's one network operation: an HTTPS GET to an allowed update host.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
};

// The process-wide settings: the build's update host, the system trust store.
HttpsSettings& httpsSettings();

// Fetches url into body (replaced on success, when given) and/or targetFile
// (created anew, when given). On failure returns false and sets error to a short
// reason; body is then left unchanged. A failure to create the target's folder
// is thrown as std::filesystem::filesystem_error.
bool httpsGet(const std::string& url, std::string* body, const std::filesystem::path* targetFile, std::string& error);
