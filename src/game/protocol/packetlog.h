#pragma once
// "packet.log" in the working directory: one record per server message whose
// parsing failed. A hostile server could fill the disk with them, so the file
// stops growing at MaxSize; the first record refused logs one warning.
#include <cstdint>
#include <string_view>

namespace packetlog {

constexpr uint64_t MaxSize = 16ull << 20;

// Appends the record unless the file would pass MaxSize; a file that cannot
// be opened is ignored.
void append(std::string_view record);

} // namespace packetlog
