#pragma once
// Writes the messages of one game connection to a record file, one line each:
// "<" or ">", a space, milliseconds since the start, a space, the payload in
// lower-case hexadecimal. Received payloads are the bodies handed to the
// parser; sent ones the bodies before framing.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string_view>

#include "base/core/luaobject.h"

class InputMessage;
class OutputMessage;

class PacketRecorder : public LuaObject
{
public:
    // Creates (or truncates) "records/<name>"; a name that is no plain file
    // name records nothing.
    explicit PacketRecorder(std::string_view name);

    void writeReceived(const InputMessage& message);
    // The first sent message (the login message) is never written.
    void writeSent(const OutputMessage& message);
    bool isOpen() const { return m_stream.is_open(); }

private:
    void writeLine(char direction, const uint8_t* bytes, size_t size);

    int64_t m_startTime;
    std::ofstream m_stream;
    bool m_skipNextSent = true;
};

using PacketRecorderPtr = std::shared_ptr<PacketRecorder>;
