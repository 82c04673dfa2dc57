/*
 * Keeps one shared play position over a list of frame textures and mirrors the current frame's id
 * as its own. Setters record the flag at once and post the work on the frames to the render
 * dispatcher. update() moves the shared position under the lock, while get() leaves it alone and
 * moves only the index and timer passed in.
 */
#include "graphics/animatedtexture.h"

#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"

AnimatedTexture::AnimatedTexture(const Size& size, const std::vector<std::shared_ptr<Image>>& frames,
                                 std::vector<uint16_t> durations, uint16_t plays)
{
    if (!setupSize(size))
        return; // refused sizes draw nothing
    m_frames.reserve(frames.size());
    for (const auto& image : frames)
        m_frames.push_back(std::make_shared<Texture>(image, false, false));
    // Gives each frame exactly one duration, so a frame index is valid in both lists: three frames
    // with {100, 50} get {100, 50, 0}.
    durations.resize(m_frames.size(), 0);
    setFlag(MIPMAPS, false);
    m_durations = std::move(durations);
    m_playLimit = plays;
    m_animTimer.restart();
}

void AnimatedTexture::upload()
{
    const TexturePtr current = getCurrentFrame();
    if (!current || current->getId() != 0)
        return;
    for (const auto& frame : m_frames)
        frame->upload();
}

void AnimatedTexture::buildHardwareMipmaps()
{
    if (hasFlag(MIPMAPS))
        return;
    setFlag(MIPMAPS, true);
    // The task copies the frame pointers, so it needs no access to this object and the frames live
    // until it has run.
    g_renderDispatcher.addEvent([frames = m_frames] {
        for (const auto& frame : frames)
            frame->buildHardwareMipmaps();
    });
}

void AnimatedTexture::setSmooth(bool smooth)
{
    setFlag(SMOOTH, smooth);
    g_renderDispatcher.addEvent([frames = m_frames, smooth] {
        for (const auto& frame : frames)
            frame->setSmooth(smooth);
    });
}

void AnimatedTexture::setRepeat(bool repeat)
{
    setFlag(REPEAT, repeat);
    g_renderDispatcher.addEvent([frames = m_frames, repeat] {
        for (const auto& frame : frames)
            frame->setRepeat(repeat);
    });
}

void AnimatedTexture::enableAtlasCache()
{
    for (const auto& frame : m_frames)
        frame->enableAtlasCache();
}

TexturePtr AnimatedTexture::get(uint32_t& frameIndex, Stopwatch& timer) const
{
    if (m_frames.empty())
        return nullptr;
    if (frameIndex >= m_frames.size())
        frameIndex = 0;
    // A call moves at most one frame and the surplus time is dropped: a duration of 100 polled at
    // 350 still shows the very next frame.
    if (timer.elapsed() >= m_durations[frameIndex]) {
        timer.restart();
        if (++frameIndex >= m_frames.size())
            frameIndex = 0;
    }
    return m_frames[frameIndex];
}

TexturePtr AnimatedTexture::getCurrentFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.empty() ? nullptr : m_frames[m_currentFrame];
}

void AnimatedTexture::update()
{
    if (m_frames.empty())
        return;
    bool onMap;
    {
        std::lock_guard lock(m_mutex);
        if (m_animTimer.isStopped())
            return;
        // While the mirrored id is 0 the position waits, so frames do not pass before they have
        // something to show.
        if (getId() != 0) {
            if (m_animTimer.elapsed() < m_durations[m_currentFrame])
                return;
            m_animTimer.restart();
            if (++m_currentFrame >= m_frames.size()) {
                m_currentFrame = 0;
                // A limit of 2 stops the clock at the second wrap, on frame 0, until restart().
                // With limit 0 plays are not counted.
                if (m_playLimit != 0 && ++m_completedPlays == m_playLimit)
                    m_animTimer.stop();
            }
        }
        assignId(m_frames[m_currentFrame]->getId());
        onMap = m_onMap;
    }
    if (DrawPool* pool = g_drawPool.get(onMap ? DrawPoolType::MAP : DrawPoolType::FOREGROUND_UI))
        pool->repaint();
}

void AnimatedTexture::restart(bool onMap)
{
    std::lock_guard lock(m_mutex);
    m_onMap = onMap;
    m_animTimer.restart();
    m_currentFrame = 0;
    m_completedPlays = 0;
}

uint32_t AnimatedTexture::getCurrentIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_currentFrame;
}

uint32_t AnimatedTexture::getCompletedPlays() const
{
    std::lock_guard lock(m_mutex);
    return m_completedPlays;
}

bool AnimatedTexture::isOnMap() const
{
    std::lock_guard lock(m_mutex);
    return m_onMap;
}
