#pragma once
// What the network tests share: the stand-in game state at a chosen client
// version, and the log lines written while a test runs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/core/gameinfo.h"

class ClientVersion
{
public:
    explicit ClientVersion(uint16_t version) { standInGameInfo().setClientVersion(version); }
    ~ClientVersion() { standInGameInfo().reset(); }
};

// Collects every logged message. The logger hands messages to observers
// through g_dispatcher, so reading polls it.
class LogLines
{
public:
    LogLines()
    {
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view message, int64_t) {
            if (level >= Fw::LogError)
                m_errors.emplace_back(message);
            m_all.emplace_back(message);
        });
    }
    ~LogLines() { g_logger.setOnLog({}); }
    const std::vector<std::string>& errors()
    {
        g_dispatcher.poll();
        return m_errors;
    }
    int count(std::string_view needle)
    {
        g_dispatcher.poll();
        int n = 0;
        for (const auto& line : m_all)
            n += line.find(needle) != std::string::npos;
        return n;
    }
    std::string text()
    {
        g_dispatcher.poll();
        std::string all;
        for (const auto& line : m_all)
            all += line + "\n";
        return all;
    }

private:
    std::vector<std::string> m_errors;
    std::vector<std::string> m_all;
};
