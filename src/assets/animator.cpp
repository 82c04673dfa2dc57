/*
 * Loading fills a table of phase durations; getPhase then moves a shared running phase along it by
 * the time passed since its last call, and the loop rule picks the successor. A synchronous
 * animator that has fallen too far behind takes its phase from the clock instead, while an
 * asynchronous one just steps on. getPhaseAt leaves that state alone and works from the caller's
 * timer. The loaders write without taking m_lock, so loading has to be finished before other
 * threads ask for phases.
 */
#include "assets/animator.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "assets/proto/appearances.pb.h"
#include "base/core/clock.h"
#include "base/log/filestream.h"
#include "base/stdext/random.h"

void Animator::unserializeAppearance(const pallirex::protobuf::appearances::SpriteAnimation& animation)
{
    m_animationPhases = uint16_t(animation.sprite_phase_size());
    m_async = !animation.synchronized();
    m_loopCount = int8_t(animation.loop_type());
    // Only reported through getLoopCount; the advance follows m_loopCount, which here holds the
    // loop type.
    m_catalogLoopCount = animation.has_loop_count() ? int32_t(animation.loop_count()) : 0;
    m_startPhase = int8_t(animation.default_start_phase());
    m_phaseDurations.clear();
    for (const auto& phase : animation.sprite_phase())
        m_phaseDurations.push_back({uint16_t(phase.duration_min()), uint16_t(phase.duration_max())});

    // Phases without any duration take the first real one, or 1 ms.
    PhaseDuration fill{1, 1};
    // Durations 0-0, 100-150, 0-0 end as 100-150 three times. If all are zero, fill stays 1-1,
    // which keeps the total that calculateSynchronous divides by above 0.
    const auto real = std::find_if(m_phaseDurations.begin(), m_phaseDurations.end(),
                                   [](const PhaseDuration& d) { return d.minimum != 0 || d.maximum > d.minimum; });
    if (real != m_phaseDurations.end())
        fill = *real;
    for (PhaseDuration& d : m_phaseDurations)
        if (d.minimum == 0 && d.maximum == 0)
            d = fill;
    m_phase = uint8_t(getStartPhase());
}

void Animator::unserialize(int animationPhases, FileStream& stream)
{
    m_animationPhases = uint16_t(animationPhases);
    m_async = stream.getU8() == 0;
    m_loopCount = int8_t(stream.getI32());
    m_startPhase = stream.getI8();
    m_phaseDurations.clear();
    m_phaseDurations.reserve(animationPhases);
    m_minDuration = 0;
    for (int i = 0; i < animationPhases; ++i) {
        // Braces evaluate from left to right, so the minimum is read before the maximum; the
        // arguments of a plain function call would not guarantee that order.
        const PhaseDuration d{uint16_t(stream.getU32()), uint16_t(stream.getU32())};
        m_phaseDurations.push_back(d);
        m_minDuration = m_minDuration == 0 ? d.minimum : std::min(m_minDuration, d.minimum);
    }
    m_phase = uint8_t(getStartPhase());
}

void Animator::serialize(FileStream& stream) const
{
    stream.addU8(m_async ? 0 : 1);
    stream.addI32(m_loopCount);
    stream.addI8(m_startPhase);
    // The phase count is not written here: unserialize takes it as an argument, so the caller has
    // to store it ahead of this record.
    for (const PhaseDuration& d : m_phaseDurations) {
        stream.addU32(d.minimum);
        stream.addU32(d.maximum);
    }
}

int Animator::getPhase()
{
    std::lock_guard lock(m_lock);
    const int64_t now = g_clock.millis();
    // A completed run holds its last phase until resetAnimation clears the flag.
    if (now == m_lastUpdate || m_complete)
        return m_phase;
    const int64_t elapsed = now - m_lastUpdate;
    if (elapsed < 0) { // a clock set back: start the phase's time from here
        m_lastUpdate = now;
        return m_phase;
    }
    if (elapsed < m_remaining) {
        m_remaining = uint16_t(m_remaining - elapsed);
    } else {
        const int next = m_loopCount < 0 ? nextPingPongPhase() : nextLoopPhase();
        // Both successor functions signal the end by returning the current phase; an animator with
        // a single phase therefore completes at its first step.
        if (next == m_phase) {
            m_complete = true;
        } else {
            // The overshoot is charged to the next phase: with 20 ms remaining, 50 elapsed and a
            // next phase of 100, 70 are left. A next phase of 20 gives -10: a synchronous animator
            // then asks the clock, an asynchronous one enters the phase with 0 left and moves on
            // at the next advance.
            const int64_t left = int64_t(getPhaseDuration(next)) + m_remaining - elapsed;
            if (left < 0 && !m_async) {
                calculateSynchronous(now);
            } else {
                m_phase = uint8_t(next);
                m_remaining = uint16_t(std::max<int64_t>(left, 0));
            }
        }
    }
    m_lastUpdate = now;
    return m_phase;
}

int Animator::nextLoopPhase()
{
    if (m_phase + 1 < m_animationPhases)
        return m_phase + 1;
    if (m_loopCount == 0)
        return 0;
    // With a loop count of 3 the wrap happens at m_currentLoop 0 and 1, and at 2 the last phase
    // stays: three passes.
    if (m_currentLoop >= m_loopCount - 1)
        return m_phase;
    ++m_currentLoop;
    return 0;
}

int Animator::nextPingPongPhase()
{
    const int step = m_backwards ? -1 : 1;
    int next = m_phase + step;
    // At either end the direction flips and the step is taken back from the current phase, so end
    // phases are not shown twice: three phases run 0, 1, 2, 1, 0.
    if (next < 0 || next >= m_animationPhases) {
        m_backwards = !m_backwards;
        next = m_phase - step;
    }
    // One phase has nowhere to go: it completes.
    return next < 0 || next >= m_animationPhases ? m_phase : next;
}

// Synchronous animators with the same fixed durations agree because each takes the clock modulo
// one pass. Durations 100, 200, 100 at clock 1350 give a total of 400 and t = 150, which is phase
// 1 with 150 ms left.
void Animator::calculateSynchronous(int64_t now)
{
    m_lastUpdate = now;
    // Each phase's duration is drawn once, so the spans cover the total; the
    // buffer is kept, since short phases come here on every frame.
    thread_local std::vector<int> durations;
    durations.resize(m_animationPhases);
    int64_t total = 0;
    for (int i = 0; i < m_animationPhases; ++i)
        total += durations[i] = getPhaseDuration(i);
    // A total of 0 would make the modulo below divide by zero; the phase stays as it is.
    if (total <= 0)
        return;
    const int64_t t = now % total;
    int64_t start = 0;
    for (int i = 0; i < m_animationPhases; ++i) {
        if (t < start + durations[i]) {
            m_phase = uint8_t(i);
            m_remaining = uint16_t(start + durations[i] - t);
            return;
        }
        start += durations[i];
    }
}

// Adds up the maxima divided by the speed until the sum passes the timer. Two phases of 100 at
// speed 2 end at 50 and 100, so 60 ms gives phase 1. Using maxima instead of drawn durations keeps
// repeated calls consistent.
int Animator::getPhaseAt(Stopwatch& timer, float speed) const
{
    if (m_animationPhases == 0)
        return 0;
    // Written as a negation so that NaN falls back to normal speed too.
    if (!(speed > 0.0f))
        speed = 1.0f;
    const int64_t elapsed = timer.elapsed();
    int64_t sum = 0;
    for (int i = 0; i < m_animationPhases; ++i) {
        const float next = float(sum) + m_phaseDurations[i].maximum / speed;
        // A tiny speed stretches a phase past any timer.
        if (next >= float(std::numeric_limits<int32_t>::max()))
            return i;
        sum = int64_t(next);
        if (sum > elapsed)
            return i;
    }
    // This call still answers with the last phase; the restarted timer begins at phase 0 on the
    // next one.
    timer.restart();
    return m_animationPhases - 1;
}

void Animator::resetAnimation()
{
    std::lock_guard lock(m_lock);
    m_complete = false;
    m_backwards = false;
    m_currentLoop = 0;
    const int64_t now = g_clock.millis();
    if (!m_async) {
        calculateSynchronous(now);
        return;
    }
    m_phase = uint8_t(getStartPhase());
    m_lastUpdate = now;
    m_remaining = uint16_t(getPhaseDuration(m_phase));
}

int Animator::getStartPhase() const
{
    // A start beyond the phases of a record would draw a frame that does not exist.
    if (m_startPhase >= m_animationPhases || m_animationPhases == 0)
        return 0;
    if (m_startPhase >= 0)
        return m_startPhase;
    return stdext::random_range(0, m_animationPhases - 1);
}

int Animator::getPhaseDuration(int phase) const
{
    if (phase < 0 || phase >= int(m_phaseDurations.size()))
        return 0;
    const PhaseDuration& d = m_phaseDurations[phase];
    // Loading doesn't order the two bounds, so they are sorted here: 200-100 draws like 100-200.
    const int low = std::min(d.minimum, d.maximum), high = std::max(d.minimum, d.maximum);
    return low == high ? low : stdext::random_range(low, high);
}

uint32_t Animator::getTotalDuration() const
{
    uint32_t sum = 0;
    for (const PhaseDuration& d : m_phaseDurations)
        sum += d.maximum;
    return sum * uint32_t(std::max<int>(m_loopCount, 1));
}

uint16_t Animator::getTotalDuration16() const
{
    // A plain cast would wrap, turning 70,000 ms into 4,464.
    return uint16_t(std::min<uint32_t>(getTotalDuration(), std::numeric_limits<uint16_t>::max()));
}

bool Animator::isComplete() const
{
    std::lock_guard lock(m_lock);
    return m_complete;
}

int Animator::getRemaining() const
{
    std::lock_guard lock(m_lock);
    return m_remaining;
}
