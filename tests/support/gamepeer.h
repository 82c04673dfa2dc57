#pragma once
// Our game server (tools/gamepeer) on loopback, playing scripted sessions:
// the n-th connection plays the n-th session. It prints "PORT n", then for
// each connection "LOGIN {json}" (the decoded login), "RECV <message> {json}"
// (a client message), "ERROR text" and "CLOSED n".
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/process.h"

namespace dvtest {

class GamePeer
{
public:
    // The committed test key and its numbers (modulus, e, d, p, q in decimal).
    static std::string keyFile();
    static std::string keyNumbersFile();

    // Writes the session's server messages as a packet record at `path`
    // (the peer's "record" command); the command's result.
    static CommandResult record(const nlohmann::json& session, const std::string& path);

    // sessions: a JSON session or list of them; auth: "KEY:TAG" in hexadecimal.
    GamePeer(const nlohmann::json& sessions, const std::string& auth, const std::string& key = keyFile());
    // The sample's demo world (its HTTP login and game server) from its
    // description; empty: the committed one.
    static std::unique_ptr<GamePeer> demo(const std::string& world = {});
    static std::string demoWorldFile();
    uint16_t port() const { return m_port; }
    // The demo's login service; 0 for scripted sessions.
    uint16_t loginPort() const { return m_loginPort; }

    // The nth (from 0) whole line that starts with `prefix`, waiting up to the
    // time-out and calling `pump` between looks; empty at the time-out.
    std::string waitLine(std::string_view prefix, int nth = 0,
                         std::chrono::milliseconds timeout = std::chrono::seconds(15),
                         const std::function<void()>& pump = {});
    // The JSON after "<word> " (or after "RECV <name> ") of such a line; null when none came.
    nlohmann::json waitJson(std::string_view prefix, int nth = 0,
                            std::chrono::milliseconds timeout = std::chrono::seconds(15),
                            const std::function<void()>& pump = {});
    std::string output() const;

private:
    explicit GamePeer(const std::vector<std::string>& arguments);

    std::unique_ptr<Process> m_process;
    uint16_t m_port = 0;
    uint16_t m_loginPort = 0;
};

} // namespace dvtest
