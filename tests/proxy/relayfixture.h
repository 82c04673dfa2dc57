#pragma once
// The loopback relays and game peer (relay.py) and what the proxy tests share:
// the proxy thread started per test with short timings, the loop that drives
// the logic side while a test waits, and a session's events kept under a lock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "net/proxystate.h"
#include "support/process.h"

bool pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

class Relays
{
public:
    explicit Relays(const std::string& configJson);
    uint16_t port(size_t index) const { return m_ports.at(index); }
    uint16_t gamePort() const { return m_gamePort; }
    // Waits (pumping) until `count` whole lines start with `prefix`.
    bool waitLines(const std::string& prefix, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    size_t countLines(const std::string& prefix) const;
    std::vector<std::string> linesWith(const std::string& prefix) const;
    std::string output() const { return m_process.out() + m_process.err(); }

private:
    dvtest::Process m_process;
    std::vector<uint16_t> m_ports;
    uint16_t m_gamePort = 0;
};

// What a session's callbacks saw on the proxy thread. The callbacks share the
// record, so a session that ends after the test still has it.
class SessionEvents
{
public:
    struct Record
    {
        std::mutex mutex;
        std::vector<std::string> messages;
        std::vector<std::error_code> errors;
    };

    std::function<void(const ProxyBytes&)> recv()
    {
        return [record = m_record](const ProxyBytes& bytes) {
            std::lock_guard lock(record->mutex);
            record->messages.emplace_back(bytes->begin(), bytes->end());
        };
    }
    std::function<void(const std::error_code&)> disconnect()
    {
        return [record = m_record](const std::error_code& error) {
            std::lock_guard lock(record->mutex);
            record->errors.push_back(error);
        };
    }
    std::vector<std::string> messages()
    {
        std::lock_guard lock(m_record->mutex);
        return m_record->messages;
    }
    std::vector<std::error_code> errors()
    {
        std::lock_guard lock(m_record->mutex);
        return m_record->errors;
    }
    size_t messageCount() { return messages().size(); }
    size_t errorCount() { return errors().size(); }

private:
    std::shared_ptr<Record> m_record = std::make_shared<Record>();
};

// Starts the proxy thread with timings a tenth of the real ones and stops it
// (ending every proxy and session) after the test.
class ProxyTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// A game message as a length framing carries it: size, then the bytes.
std::string gameMessage(const std::string& body);
