/*
 * Compares two objects getter by getter and aborts at the first difference, after printing a line
 * number. That line lies in this header, so it tells which property differs but not which caller,
 * nor which of the two animators sameType passes to sameAnimator. Unlike assert, check also works
 * with NDEBUG defined. Being a macro, it rewrites any later use of the name check followed by a
 * parenthesis in a file that includes this header.
 */
#pragma once
// Fuzz-target checks that two thing types read from the same record or
// appearance hold the same fields.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets/animator.h"
#include "assets/thingtype.h"

// Aborts with the line of the broken property.
#define check(ok) ((ok) ? void() : (std::fprintf(stderr, "property broken at line %d\n", __LINE__), std::abort()))

inline void sameAnimator(const Animator* a, const Animator* b)
{
    // Either both are null or neither is; after this, testing a alone is enough to protect both.
    check(!a == !b);
    if (!a)
        return;
    check(a->getAnimationPhases() == b->getAnimationPhases());
    check(a->getLoopCount() == b->getLoopCount());
    // The loop indexes both lists by the size of the first, so the sizes must be known equal
    // before it.
    check(a->getPhaseDurations().size() == b->getPhaseDurations().size());
    for (size_t i = 0; i < a->getPhaseDurations().size(); ++i) {
        check(a->getPhaseDurations()[i].minimum == b->getPhaseDurations()[i].minimum);
        check(a->getPhaseDurations()[i].maximum == b->getPhaseDurations()[i].maximum);
    }
}

inline void sameType(const ThingType& t, const ThingType& m)
{
    check(t.getFlags() == m.getFlags());
    check(t.getGroundSpeed() == m.getGroundSpeed());
    check(t.getMaxTextLength() == m.getMaxTextLength());
    check(t.getDefaultAction() == m.getDefaultAction());
    const MarketData &a = t.getMarketData(), &b = m.getMarketData();
    check(a.name == b.name && a.category == b.category && a.requiredLevel == b.requiredLevel);
    check(a.restrictVocation == b.restrictVocation && a.showAs == b.showAs && a.tradeAs == b.tradeAs);
    check(t.getLight().intensity == m.getLight().intensity && t.getLight().color == m.getLight().color);
    check(t.getDisplacement() == m.getDisplacement());
    check(t.getElevation() == m.getElevation());
    check(t.getMinimapColor() == m.getMinimapColor());
    check(t.getLensHelp() == m.getLensHelp());
    check(t.getClothSlot() == m.getClothSlot());
    check(t.getSize() == m.getSize());
    check(t.getRealSize() == m.getRealSize());
    check(t.getLayers() == m.getLayers());
    check(t.getNumPatternX() == m.getNumPatternX());
    check(t.getNumPatternY() == m.getNumPatternY());
    check(t.getNumPatternZ() == m.getNumPatternZ());
    check(t.getTotalAnimationPhases() == m.getTotalAnimationPhases());
    check(t.getAnimationPhases() == m.getAnimationPhases());
    check(t.getIdleAnimationPhases() == m.getIdleAnimationPhases());
    // This has to come before std::equal, which is given no end for the second range and would
    // read past a shorter one.
    check(t.getSprites().size() == m.getSprites().size());
    check(std::equal(t.getSprites().begin(), t.getSprites().end(), m.getSprites().begin()));
    // Only the number of texture entries is compared, not their contents.
    check(t.getTextureData().size() == m.getTextureData().size());
    sameAnimator(t.getAnimator(), m.getAnimator());
    sameAnimator(t.getIdleAnimator(), m.getIdleAnimator());
}

