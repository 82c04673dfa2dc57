#pragma once
// The timing of one animated frame group of a thing type: phase count, the
// duration range of each phase, start phase and loop rule. Loaded from the
// legacy thing-type record or from a catalogue sprite animation. Only what
// the thing types read is here; the running phase state comes with the game
// objects that advance it.
#include <cstdint>
#include <memory>
#include <vector>

class FileStream;
namespace pallirex::protobuf::appearances { class SpriteAnimation; }

class Animator
{
public:
    struct PhaseDuration
    {
        uint16_t minimum = 0;
        uint16_t maximum = 0;
    };

    void unserializeAppearance(const pallirex::protobuf::appearances::SpriteAnimation& animation);
    // The record after a group's phase byte: one byte (0 asynchronous), an
    // int32 loop count, an int8 start phase, two uint32 per phase.
    void unserialize(int animationPhases, FileStream& stream);

    int getAnimationPhases() const { return m_animationPhases; }
    // The start phase, or a random one when it is negative.
    int getStartPhase() const;
    // A duration in ms drawn between the phase's minimum and maximum.
    int getPhaseDuration(int phase) const;
    int getPhase() const { return m_phase; }
    int getLoopCount() const { return m_loopCount; }
    int getCatalogLoopCount() const { return m_catalogLoopCount; }
    int getMinDuration() const { return m_minDuration; }
    bool isAsync() const { return m_async; }
    const std::vector<PhaseDuration>& getPhaseDurations() const { return m_phaseDurations; }

private:
    int8_t m_startPhase = 0;
    int8_t m_loopCount = 0; // below 0 back and forth, 0 forever, n times
    uint32_t m_catalogLoopCount = 0;
    uint8_t m_phase = 0;
    uint16_t m_minDuration = 0;
    uint16_t m_animationPhases = 0;
    bool m_async = false;
    std::vector<PhaseDuration> m_phaseDurations;
};

using AnimatorPtr = std::unique_ptr<Animator>;
