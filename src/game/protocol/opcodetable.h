#pragma once
// The server opcodes 0x0A to 0xFE with their parsers. A row names the parser
// used when its condition holds and the one used otherwise; an opcode
// without a row is unknown to the dispatcher. Rows with the Nothing parser
// have no body: they are dispatched and read nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class InputMessage;
class ProtocolGame;

namespace opcodes {

using Parser = void (ProtocolGame::*)(const std::shared_ptr<InputMessage>&);

enum class When : uint8_t {
    Always,        // one parser
    Feature,       // game feature `value` is on
    ClientAtLeast, // Game's client version >= `value`
};

struct Row
{
    uint8_t opcode = 0;
    When when = When::Always;
    uint16_t value = 0;
    std::string_view name;      // the parser when the condition holds; empty: no row
    std::string_view otherwise; // the parser when it does not
    Parser parse = nullptr;
    Parser parseOtherwise = nullptr;
};

constexpr uint8_t First = 0x0A;
constexpr uint8_t Last = 0xFE;
constexpr size_t Count = Last - First + 1;

// Name of the parser for "no body, nothing happens".
constexpr std::string_view Nothing = "-";

// Indexed by opcode - First; an empty name marks an opcode without a row.
const std::array<Row, Count>& table();

// The row's choice for the current versions and features: its name and its
// parser, both empty for an opcode without a row, or when the condition
// fails and the row names no other parser.
struct Choice
{
    std::string_view name;
    Parser parse = nullptr;
};
Choice choose(uint8_t opcode);

} // namespace opcodes
