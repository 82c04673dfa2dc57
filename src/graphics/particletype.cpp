/*
 * Reads a particle node into the looks and launch ranges of a type. load hands each key to
 * applyKey, which passes the ones it does not know to applyRangeKey, where a key missing from the
 * table is ignored. Keys overwrite each other in file order, so "size" after "start-size" replaces
 * it. Only then are the colour defaults filled in, the counts compared and the texture work
 * posted.
 */
#include "graphics/particletype.h"

#include <string_view>

#include "base/core/dispatcher.h"
#include "base/stdext/random.h"
#include "graphics/graphics.h"
#include "graphics/particlevalues.h"
#include "graphics/texturemanager.h"

namespace {

// The keys that set both bounds of a range, or one with "min-"/"max-".
struct RangeKey
{
    std::string_view name;
    // A pointer to member, so one constant table serves every type: the range is found in the
    // object being loaded.
    ParticleRange ParticleType::*range;
    bool degrees;
};

} // namespace

float ParticleRange::pick() const { return stdext::random_range(min, max); }

void ParticleType::load(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& key : node->children())
        applyKey(*key);

    if (m_colors.empty())
        m_colors.emplace_back(uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(128));
    // Without either key the type gets one white, about half opaque, at stop 0. Three colours
    // without stops leave counts of 3 and 1, which throws below.
    if (m_colorStops.empty())
        m_colorStops.push_back(0);
    if (m_colors.size() != m_colorStops.size())
        throw stdext::exception("particle colors must be equal to colorstops-1");
    if (m_texture)
        postTextureWork();
}

void ParticleType::setTexture(const TexturePtr& texture)
{
    m_texture = texture;
    // The unchecked cast relies on isAnimated being true only for an AnimatedTexture.
    if (texture && texture->isAnimated())
        m_animatedTexture = std::static_pointer_cast<AnimatedTexture>(texture);
}

void ParticleType::applyKey(const QVMLNode& key)
{
    const std::string& tag = key.tag();
    if (tag == "name")
        m_name = key.value();
    else if (tag == "colors")
        m_colors = particles::readColorList(key);
    else if (tag == "colors-stops")
        m_colorStops = particles::readFloatList(key);
    else if (tag == "texture")
        setTexture(g_textures.getTexture(key.value(), false));
    else if (tag == "composition-mode") {
        const std::string mode = key.value();
        // An unknown word matches no branch and leaves the mode as it was.
        if (mode == "normal")
            m_compositionMode = CompositionMode::Normal;
        else if (mode == "multiply")
            m_compositionMode = CompositionMode::Multiply;
        else if (mode == "addition")
            m_compositionMode = CompositionMode::Addition;
    } else if (tag == "size")
        m_startSize = m_finalSize = key.value<Size>();
    else if (tag == "start-size")
        m_startSize = key.value<Size>();
    else if (tag == "final-size")
        m_finalSize = key.value<Size>();
    else if (tag == "random-size-multiplier") {
        // The two coordinates are the bounds of one range, not separate factors for width and
        // height.
        const PointF bounds = key.value<PointF>();
        m_sizeMultiplier = {bounds.x, bounds.y};
    } else if (tag == "ignore-physics-after")
        m_ignorePhysicsAfter = key.value<float>();
    else
        applyRangeKey(key);
}

void ParticleType::applyRangeKey(const QVMLNode& key)
{
    static constexpr RangeKey keys[] = {
        {"position-radius", &ParticleType::m_positionRadius, false},
        {"position-angle", &ParticleType::m_positionAngle, true},
        {"velocity", &ParticleType::m_velocity, false},
        {"velocity-angle", &ParticleType::m_velocityAngle, true},
        {"acceleration", &ParticleType::m_acceleration, false},
        {"acceleration-angle", &ParticleType::m_accelerationAngle, true},
        {"duration", &ParticleType::m_duration, false},
    };
    std::string_view tag = key.tag();
    bool setMin = true, setMax = true;
    // "velocity" 50 followed by "max-velocity" 80 gives 50 to 80; in the reverse order the plain
    // key overwrites both bounds and gives 50 to 50.
    if (tag.starts_with("min-")) {
        setMax = false;
        tag.remove_prefix(4);
    } else if (tag.starts_with("max-")) {
        setMin = false;
        tag.remove_prefix(4);
    }
    for (const RangeKey& k : keys) {
        if (k.name != tag)
            continue;
        const float value = k.degrees ? particles::readDegrees(key) : key.value<float>();
        ParticleRange& range = this->*k.range;
        // A bound not named keeps its earlier value: "max-velocity" 10 alone leaves the default
        // minimum of 32, so min can exceed max.
        if (setMin)
            range.min = value;
        if (setMax)
            range.max = value;
        return;
    }
}

void ParticleType::postTextureWork() const
{
    // The event holds its own pointer to the texture and not to this type, which may be gone by
    // the time it runs.
    g_renderDispatcher.addEvent([texture = m_texture] {
        // Without a GL context (headless) only the flags change: the first
        // draw uploads the image.
        const bool gl = g_graphics.isInitialized();
        if (gl)
            texture->upload();
        texture->setSmooth(true);
        if (gl)
            texture->buildHardwareMipmaps();
    });
}
