#include "assets/animator.h"

#include <algorithm>

#include "assets/proto/appearances.pb.h"
#include "base/log/filestream.h"
#include "base/stdext/random.h"

void Animator::unserializeAppearance(const pallirex::protobuf::appearances::SpriteAnimation& animation)
{
    m_animationPhases = uint16_t(animation.sprite_phase_size());
    m_async = !animation.synchronized();
    m_loopCount = int8_t(animation.loop_type());
    m_catalogLoopCount = animation.has_loop_count() ? animation.loop_count() : 0;
    m_startPhase = int8_t(animation.default_start_phase());
    m_phaseDurations.clear();
    for (const auto& phase : animation.sprite_phase())
        m_phaseDurations.push_back({uint16_t(phase.duration_min()), uint16_t(phase.duration_max())});

    // Phases without any duration take the first real one, or 1 ms.
    PhaseDuration fill{1, 1};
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
        const PhaseDuration d{uint16_t(stream.getU32()), uint16_t(stream.getU32())};
        m_phaseDurations.push_back(d);
        m_minDuration = m_minDuration == 0 ? d.minimum : std::min(m_minDuration, d.minimum);
    }
    m_phase = uint8_t(getStartPhase());
}

int Animator::getStartPhase() const
{
    if (m_startPhase >= 0 || m_animationPhases == 0)
        return std::max<int>(m_startPhase, 0);
    return stdext::random_range(0, m_animationPhases - 1);
}

int Animator::getPhaseDuration(int phase) const
{
    if (phase < 0 || phase >= int(m_phaseDurations.size()))
        return 0;
    const PhaseDuration& d = m_phaseDurations[phase];
    const int low = std::min(d.minimum, d.maximum), high = std::max(d.minimum, d.maximum);
    return low == high ? low : stdext::random_range(low, high);
}
