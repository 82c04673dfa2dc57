#pragma once
// g_game: one game run. This is the part the protocol's dispatch and login
// rely on: the versions and game features (also the network and asset
// layers' GameInfo), the local player, the protocol of the run, the online
// state with game start and the connection's end.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "base/core/gameinfo.h"
#include "world/localplayer.h"

class ProtocolGame;
using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;

class Game : public GameInfo
{
public:
    // Installs itself as the GameInfo source.
    Game();
    ~Game() override;

    uint16_t getClientVersion() const override { return m_clientVersion; }
    uint16_t getProtocolVersion() const override { return m_protocolVersion; }
    // Throw "Unable to change ... while online" or "... version {} not supported".
    void setClientVersion(uint16_t version);
    void setProtocolVersion(uint16_t version);

    // Numbers of 138 and above throw std::out_of_range "invalid bitset position".
    bool getFeature(uint8_t feature) const override;
    void enableFeature(uint8_t feature) { setFeature(feature, true); }
    void disableFeature(uint8_t feature) { setFeature(feature, false); }
    void setFeature(uint8_t feature, bool on);

    std::string getWorldName() const override { return m_worldName; }
    uint8_t getSpriteSize() const override;
    uint8_t getMaxZ() const override;

    // The operating-system code of the login: the custom one when set, else Linux's.
    uint16_t getOs() const { return m_customOs ? m_customOs : 10; }
    void setCustomOs(uint16_t os) { m_customOs = os; }

    // Starts a run: a new local player and protocol, which connects and logs in.
    // Throws when a run exists or no protocol version is set.
    void loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                    const std::string& worldHost, int worldPort, const std::string& characterName,
                    const std::string& authenticatorToken, const std::string& loginKey);

    // From the protocol: once per connection; the end of the connection.
    void processGameStart();
    void processConnectionError(const std::error_code& error);
    void processDisconnect();

    bool isOnline() const { return m_online; }
    // Whether the server lets the client send its Exiva options (set by the login answer).
    bool canExivaOptions() const { return m_canExivaOptions; }
    void setCanExivaOptions(bool can) { m_canExivaOptions = can; }
    bool isLogging() const { return !m_online && m_protocol; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    const ProtocolGamePtr& getProtocolGame() const { return m_protocol; }
    const std::string& getCharacterName() const { return m_characterName; }

private:
    void processGameEnd();
    void resetRunState();

    LocalPlayerPtr m_localPlayer;
    ProtocolGamePtr m_protocol;
    uint16_t m_customOs = 0;
    bool m_online = false;
    bool m_canExivaOptions = false;
    uint16_t m_protocolVersion = 0;
    uint16_t m_clientVersion = 0;
    std::string m_characterName;
    std::string m_worldName;
    std::bitset<GameInfo::FeatureCount> m_features;
};

extern Game g_game;
