#pragma once
// Words of the flex style keys turned into the codes the flex engine reads.
// None fails: an unknown word gives the fallback of its key.
#include <cstdint>
#include <string_view>

#include "ui/cssvalues.h"
#include "ui/declarations.h"

enum class FlexBasisUnit : uint8_t { Auto = 0, Pixels = 1, Percent = 2, Content = 3 };

struct FlexBasis
{
    FlexBasisUnit unit = FlexBasisUnit::Auto;
    float value = 0.0f;
};

uint8_t parseFlexDirection(std::string_view text);
uint8_t parseFlexWrap(std::string_view text);
uint8_t parseJustifyContent(std::string_view text);
uint8_t parseAlignItems(std::string_view text);
uint8_t parseAlignContent(std::string_view text);
uint8_t parseAlignSelf(std::string_view text);
// Auto and Content carry no value; percent and pixel texts their number.
FlexBasis parseFlexBasis(std::string_view text);
int parseGapLength(std::string_view text);
// "flex": grow, shrink and basis of the widget from one to three tokens.
void parseFlexShorthand(UIWidget& widget, std::string_view text);
