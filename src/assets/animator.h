#pragma once
// The timing of one animated frame group of a thing type: phase count, the
// duration range of each phase, start phase and loop rule, loaded from the
// legacy thing-type record or from a catalogue sprite animation. One animator
// is shared by every thing of its type; getPhase advances its running state
// at most once per frame (the clock's cached milliseconds), under its own
// spin lock, since the map and the interface are recorded on different
// threads.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/core/thread.h"

class FileStream;
class Stopwatch;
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
    // The same record, 1 for a synchronous animator.
    void serialize(FileStream& stream) const;

    // The current phase, advanced by the time since the last call.
    int getPhase();
    // The phase for the caller's timer at a speed factor; restarts the timer
    // once it ran past the last phase. The running state is not touched.
    int getPhaseAt(Stopwatch& timer, float speed = 1.0f) const;
    // Starts over: a synchronous animator from the clock, an asynchronous
    // one from its start phase.
    void resetAnimation();

    int getAnimationPhases() const { return m_animationPhases; }
    // The start phase, a random one when it is negative, 0 when it lies
    // beyond the phases.
    int getStartPhase() const;
    // A duration in ms drawn between the phase's minimum and maximum.
    int getPhaseDuration(int phase) const;
    // One full run: the phase maxima times the loop count (at least once).
    uint32_t getTotalDuration() const;
    // The same for a 16-bit duration, saturated at 65,535.
    uint16_t getTotalDuration16() const;
    // The catalogue's loop count (0 when the record has none; 1 from the
    // legacy file), which effects read.
    int getLoopCount() const { return m_catalogLoopCount; }
    // The loop rule: below 0 back and forth, 0 forever, n times.
    int getLoopMode() const { return m_loopCount; }
    int getMinDuration() const { return m_minDuration; }
    bool isAsync() const { return m_async; }
    bool isComplete() const;
    // Time left in the current phase.
    int getRemaining() const;
    const std::vector<PhaseDuration>& getPhaseDurations() const { return m_phaseDurations; }

private:
    int nextLoopPhase();
    int nextPingPongPhase();
    // The phase the clock gives a synchronous animator (lock held).
    void calculateSynchronous(int64_t now);

    int8_t m_startPhase = 0;
    int8_t m_loopCount = 0;
    int32_t m_catalogLoopCount = 1;
    uint8_t m_currentLoop = 0;
    uint8_t m_phase = 0;
    uint16_t m_minDuration = 0;
    uint16_t m_remaining = 0;
    uint16_t m_animationPhases = 0;
    bool m_complete = false;
    bool m_async = false;
    std::vector<PhaseDuration> m_phaseDurations;
    bool m_backwards = false;
    int64_t m_lastUpdate = 0;
    mutable SpinLock m_lock; // over the running state
};

using AnimatorPtr = std::unique_ptr<Animator>;
