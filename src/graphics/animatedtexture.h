#pragma once
// A texture made of frame textures shown for their own durations. The
// animated texture owns no GL texture: its id mirrors the current frame's.
// update() advances the shared position (main thread poll, logic thread
// particles; serialised by a lock); get() advances a caller's own position.
#include <cstdint>
#include <mutex>
#include <vector>

#include "graphics/texture.h"

class Image;

class AnimatedTexture : public Texture
{
public:
    AnimatedTexture(const Size& size, const std::vector<std::shared_ptr<Image>>& frames, std::vector<uint16_t> durations,
                    uint16_t plays);

    void upload() override;
    // These three post their GL work for the frames to the main thread.
    void buildHardwareMipmaps() override;
    void setSmooth(bool smooth) override;
    void setRepeat(bool repeat) override;
    bool isAnimated() const override { return true; }
    void enableAtlasCache() override;

    // The frame to draw now on the caller's own clock; null without frames.
    TexturePtr get(uint32_t& frameIndex, Stopwatch& timer) const;
    TexturePtr getCurrentFrame() const;
    void update();
    // Plays from frame 0 again, on the map pool's clock when onMap.
    void restart(bool onMap);

    std::size_t getFrameCount() const { return m_frames.size(); }
    const TexturePtr& getFrame(std::size_t index) const { return m_frames[index]; }
    const std::vector<uint16_t>& getDurations() const { return m_durations; }
    uint32_t getPlayLimit() const { return m_playLimit; }
    uint32_t getCurrentIndex() const;
    uint32_t getCompletedPlays() const;
    bool isOnMap() const;

private:
    std::vector<TexturePtr> m_frames;
    std::vector<uint16_t> m_durations;
    bool m_onMap = false;
    uint32_t m_currentFrame = 0;
    uint32_t m_completedPlays = 0;
    uint32_t m_playLimit = 0;
    Stopwatch m_animTimer;
    mutable std::mutex m_mutex; // guards the shared position and the mirrored id's writer
};

using AnimatedTexturePtr = std::shared_ptr<AnimatedTexture>;
