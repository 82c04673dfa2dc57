/*
 * Builds and sends the game login packet in one pass: a plain header, a block that starts at
 * rsaStart and is encrypted when the Xtea feature is on, then an authentication trailer in the
 * clear. Feature bits and the client version decide which fields are written, so the order of the
 * writes is the wire format. The transport switches sit around the send: the checksum before it,
 * XTEA and sequenced packets after it.
 */
#include <fmt/format.h>

#include "assets/thingtypemanager.h"
#include "base/stdext/cast.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "lua/luacallfield.h"
#include "net/authcode.h"
#include "net/crypt.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t OpcodeLogin = 0x0A;
constexpr uint8_t AuthTrailerVersion = 0x01;

enum : uint8_t {
    FeatureProtocolChecksum = 1,
    FeatureAccountNames = 2,
    FeatureChallengeOnLogin = 3,
    FeatureLoginPending = 62,
    FeatureXtea = 63,
    FeatureClientVersion = 64,
    FeatureContentRevision = 65,
    FeatureAuthenticator = 67,
    FeatureSessionKey = 69,
    FeatureSequencedPackets = 90,
};

bool feature(uint8_t bit)
{
    return g_game.getFeature(bit);
}
} // namespace

std::string ProtocolGame::loginExtendedData()
{
    return callLuaField<std::string>("getLoginExtendedData");
}

void ProtocolGame::sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom)
{
    const uint16_t clientVersion = g_game.getClientVersion();
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(OpcodeLogin);
    msg->addU16(g_game.getOs());
    msg->addU16(g_game.getProtocolVersion());
    if (feature(FeatureClientVersion))
        msg->addU32(clientVersion);
    if (clientVersion >= 1281)
        msg->addString(std::to_string(clientVersion));
    // From 1334 on the hash takes the place of the content revision, even when that feature is on.
    if (clientVersion >= 1334)
        msg->addString(g_things.getAppearancesHash());
    else if (feature(FeatureContentRevision))
        msg->addU16(g_things.getContentRevision());
    if (feature(FeatureLoginPending))
        msg->addU8(0);

    const uint32_t rsaStart = msg->getWritePos();
    if (feature(FeatureXtea)) {
        // A zero first byte keeps the block, read as one big-endian number, below the RSA modulus.
        msg->addU8(0);
        generateXteaKey();
        for (const uint32_t word : getXteaKey())
            msg->addU32(word);
    }
    msg->addU8(0);
    if (feature(FeatureSessionKey)) {
        msg->addString(m_loginKey);
        msg->addString(m_characterName);
    } else {
        if (feature(FeatureAccountNames))
            msg->addString(m_accountName);
        else
            msg->addU32(stdext::safe_cast<uint32_t>(m_accountName, 0u));
        msg->addString(m_characterName);
        msg->addString(m_accountPassword);
        if (feature(FeatureAuthenticator))
            msg->addString(m_authenticatorToken);
    }
    if (feature(FeatureChallengeOnLogin)) {
        msg->addU32(challengeTimestamp);
        msg->addU8(challengeRandom);
    }
    // Added before the block is measured, so the Lua text counts towards the RSA size; an empty
    // one writes nothing, not even a length.
    if (const std::string extended = loginExtendedData(); !extended.empty())
        msg->addString(extended);

    // The encryption covers only the last RSA-size bytes: a longer block
    // would send its first bytes, the credentials among them, in the clear.
    // Without encryption (old protocols, no key) the block is only padded.
    const int64_t blockSize = int64_t(msg->getWritePos()) - rsaStart;
    const int64_t rsaSize = g_crypt.rsaGetSize();
    if (blockSize > rsaSize && feature(FeatureXtea))
        throw stdext::exception("login block of {} bytes does not fit the RSA size {}", blockSize, rsaSize);
    // With an RSA size of 128, a block of 90 bytes gets 38 bytes of padding.
    if (blockSize < rsaSize)
        msg->addPaddingBytes(rsaSize - blockSize);
    if (feature(FeatureXtea))
        msg->encryptRsa();

    // This must pick the same credentials as the block above: the session key alone, or name and
    // password joined by a newline.
    const std::string identity = feature(FeatureSessionKey) ? m_loginKey : m_accountName + '\n' + m_accountPassword;
    const auto code = computeAuthTrailer(challengeTimestamp, challengeRandom, m_characterName, identity);
    msg->addU8(authSettings().tag[0]);
    msg->addU8(AuthTrailerVersion);
    msg->addBytes(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));

    if (feature(FeatureProtocolChecksum))
        enableChecksum();
    send(msg);
    // Switched on after the send, because the server learns the XTEA key from this very packet.
    if (feature(FeatureXtea))
        enableXteaEncryption();
    if (feature(FeatureSequencedPackets))
        enabledSequencedPackets();
}
