#pragma once
// The frames of the relay protocol: a little-endian 16-bit size, then the
// session id, the packet id and what the frame carries.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "net/byteorder.h"

namespace proxyframe {

constexpr uint32_t CLOSE_ID = 0xFFFFFFFF;
constexpr size_t MAX_FRAME = 65535;

inline void put32(uint8_t* at, uint32_t value)
{
    value = littleEndian(value);
    std::memcpy(at, &value, 4);
}

inline uint32_t get32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return littleEndian(value);
}

inline uint16_t get16(const uint8_t* at)
{
    uint16_t value;
    std::memcpy(&value, at, 2);
    return littleEndian(value);
}

// A frame of three words and then `payload` bytes.
inline std::shared_ptr<std::vector<uint8_t>> make(uint32_t session, uint32_t packet, uint32_t third,
                                                  const uint8_t* payload = nullptr, size_t size = 0)
{
    auto frame = std::make_shared<std::vector<uint8_t>>(14 + size);
    uint8_t* at = frame->data();
    const uint16_t length = littleEndian(uint16_t(12 + size));
    std::memcpy(at, &length, 2);
    put32(at + 2, session);
    put32(at + 6, packet);
    put32(at + 10, third);
    if (size)
        std::memcpy(at + 14, payload, size);
    return frame;
}

} // namespace proxyframe
