#pragma once
// Words of styles, widget files and scripts turned into the toolkit's codes.
// None fails: an unknown word gives the fixed fallback of its function.
#include <cstdint>
#include <string>

namespace Fw {

uint32_t translateAlignment(std::string word);   // unknown: 0
uint32_t translatePlacement(std::string word);   // unknown: 5 (top left)
uint8_t translateAnchorEdge(std::string word);   // unknown: 0
int32_t translateState(std::string word);        // unknown: -1
uint8_t translateAutoFocusPolicy(std::string word); // unknown: 0

} // namespace Fw
