#pragma once
// The world connection's protocol: logs in (the login message goes out on
// connect, or on the server's challenge with game feature 3) and walks every
// received message opcode by opcode. Each opcode is first offered to the Lua
// field "onOpcode"; otherwise its parser reads it. An unknown opcode drops the
// rest of the message with a warning; a failing parser drops it with an error
// and a record in "packet.log". The connection stays up in both cases.
#include <cstdint>
#include <string>

#include "game/localplayer.h"
#include "net/protocol.h"

class ProtocolGame : public Protocol
{
public:
    // Stores the credentials, then connects.
    void login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
               uint16_t port, const std::string& characterName, const std::string& authenticatorToken,
               const std::string& loginKey);

    // Builds and sends the login message, then switches XTEA and sequence
    // numbers on as the features say. Throws (sending nothing) when the
    // credentials do not fit the RSA block or a field does not fit the message.
    void sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);

    // Never lets an exception out.
    void parseMessage(const InputMessagePtr& message);

    bool isGameInitialized() const { return m_gameInitialized; }
    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodesEnabled; }
    uint32_t getReceivedMessageCount() const { return m_receivedMessageCount; }
    uint32_t getReceivedByteCount() const { return m_receivedByteCount; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }

    // The parser of the opcodes that have no body.
    void parseNothing(const InputMessagePtr&) {}

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const std::error_code& error) override;
    // An opcode whose parser is not built yet: false takes the unknown path.
    // Tests put a parser of their own here.
    virtual bool parseUnbuilt(uint8_t /*opcode*/, const InputMessagePtr& /*message*/) { return false; }

private:
    void dispatch(int opcode, int previousOpcode, const InputMessagePtr& message);
    void skipUnhandled(int opcode, int previousOpcode, const InputMessagePtr& message);
    void reportParseError(const InputMessage& message, int opcode, int previousOpcode, const char* what);
    std::string loginExtendedData();

    bool m_extendedOpcodesEnabled = false;
    bool m_gameInitialized = false;
    bool m_mapKnown = false;
    bool m_firstMessage = false;
    uint32_t m_receivedMessageCount = 0;
    uint32_t m_receivedByteCount = 0;
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_authenticatorToken;
    std::string m_loginKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
};

using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;
