/*
 * Keeps what a protocol and a server are told in public members, for a test to compare afterwards.
 * The protocol asks for a message on connecting and again after each one while readOn is set. The
 * server notes each accept and can ask for more. Both pass every overridden call on to their base
 * class.
 */
#pragma once
// A protocol and a server that keep what they receive, for the tests.
#include <string>
#include <system_error>
#include <vector>

#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/protocol.h"
#include "net/server.h"

class TestProtocol : public Protocol
{
public:
    std::vector<std::string> bodies;
    std::vector<std::error_code> errors;
    int connects = 0;
    bool readOn = true;
    size_t received = 0;
    bool keepBodies = true; // off for floods: only counted

protected:
    void onConnect() override
    {
        Protocol::onConnect();
        ++connects;
        if (readOn)
            recv();
    }
    void onRecv(const InputMessagePtr& message) override
    {
        ++received;
        // Taken before the base class gets the message, so the copy does not depend on what that
        // reads.
        const auto bytes = message->peekBytes(message->getUnreadSize());
        if (keepBodies)
            bodies.emplace_back(bytes.begin(), bytes.end());
        Protocol::onRecv(message);
        if (readOn)
            recv();
    }
    void onError(const std::error_code& error) override
    {
        errors.push_back(error);
        Protocol::onError(error);
    }
};

class TestServer : public Server
{
public:
    struct Accepted
    {
        ConnectionPtr connection;
        std::error_code error;
        bool connected;
        bool connecting;
    };
    std::vector<Accepted> accepted;
    size_t acceptAgainUpTo = 0; // accepts again from onAccept, as scripts do, up to this many

protected:
    void onAccept(const ConnectionPtr& connection, const std::error_code& error) override
    {
        accepted.push_back({connection, error, connection->isConnected(), connection->isConnecting()});
        Server::onAccept(connection, error);
        // The current accept is already in the list: with a limit of 3, the first two ask again
        // and the third does not.
        if (accepted.size() < acceptAgainUpTo)
            acceptNext();
    }
};
