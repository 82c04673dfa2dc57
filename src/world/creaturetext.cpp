// The text above a creature, over a static text made on first use.
#include "world/creature.h"

// Until static texts exist the text is not kept.
void Creature::setText(const std::string&, const Color&) {}

std::string Creature::getText() const { return {}; }
