#pragma once
// What the network, asset and world layers read of the game state: versions,
// the feature bits, the world name, the sprite size and the highest floor. The
// game layer installs its own source with setGameInfo; until then a settable stand-in answers,
// so these layers never depend on the game layer.
#include <bitset>
#include <cstdint>
#include <string>

class GameInfo
{
public:
    static constexpr int FeatureCount = 138;

    virtual ~GameInfo() = default;
    virtual uint16_t getClientVersion() const = 0;
    virtual uint16_t getProtocolVersion() const = 0;
    // Throws std::out_of_range "invalid bitset position" above 137.
    virtual bool getFeature(uint8_t feature) const = 0;
    virtual std::string getWorldName() const = 0;
    virtual uint8_t getSpriteSize() const = 0;
    // The highest floor index; 15 until a source of the game's own answers.
    virtual uint8_t getMaxZ() const { return 15; }
};

// The stand-in: plain values that tests and start-up set.
class StandInGameInfo : public GameInfo
{
public:
    uint16_t getClientVersion() const override { return m_clientVersion; }
    uint16_t getProtocolVersion() const override { return m_protocolVersion; }
    bool getFeature(uint8_t feature) const override;
    std::string getWorldName() const override { return m_worldName; }
    uint8_t getSpriteSize() const override { return m_spriteSize; }
    uint8_t getMaxZ() const override { return m_maxZ; }

    void setClientVersion(uint16_t version) { m_clientVersion = version; }
    void setProtocolVersion(uint16_t version) { m_protocolVersion = version; }
    void setFeature(uint8_t feature, bool on);
    void setWorldName(std::string name) { m_worldName = std::move(name); }
    void setSpriteSize(uint8_t size) { m_spriteSize = size; }
    void setMaxZ(uint8_t maxZ) { m_maxZ = maxZ; }
    void reset() { *this = StandInGameInfo(); }

private:
    uint16_t m_clientVersion = 0;
    uint16_t m_protocolVersion = 0;
    std::bitset<FeatureCount> m_features;
    std::string m_worldName;
    uint8_t m_spriteSize = 32;
    uint8_t m_maxZ = 15;
};

// The installed source; the stand-in while none is (nullptr restores it).
GameInfo& gameInfo();
void setGameInfo(GameInfo* source);
StandInGameInfo& standInGameInfo();
