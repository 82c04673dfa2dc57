#pragma once
// tests/sample_game/login_service.py: a plain-HTTP login service on loopback
// that answers every login with one reply.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/support.h"

namespace dvtest {

class LoginService
{
public:
    explicit LoginService(const nlohmann::json& reply) : m_process(command({reply.dump()})) { readPort(); }
    // A reply too long for a program argument, read from a file.
    explicit LoginService(const fs::path& replyFile) : LoginService(std::vector<fs::path>{replyFile}) {}
    // The replies of these files in turn, the first again after the last.
    explicit LoginService(const std::vector<fs::path>& replyFiles) : m_process(command(fileArguments(replyFiles)))
    {
        readPort();
    }
    int port() const { return m_port; }

private:
    static std::vector<std::string> command(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         dvtest::sourceDir() + "/tests/sample_game/login_service.py"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    static std::vector<std::string> fileArguments(const std::vector<fs::path>& files)
    {
        std::vector<std::string> arguments;
        for (const fs::path& file : files) {
            arguments.push_back("--reply-file");
            arguments.push_back(file.string());
        }
        return arguments;
    }
    void readPort()
    {
        if (m_process.waitForOutput("\n", std::chrono::seconds(15)))
            std::sscanf(m_process.out().c_str(), "LOGIN-PORT %d", &m_port);
    }

    Process m_process;
    int m_port = 0;
};

} // namespace dvtest
