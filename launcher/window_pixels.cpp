#include "launcher/window.h"

#include <algorithm>

UiWorkArea launcherWindowPlacement(const UiWorkArea& work, int32_t dpi, int32_t imageWidth, int32_t imageHeight)
{
    if (dpi <= 0)
        dpi = 96;
    if (imageWidth <= 0 || imageHeight <= 0)
        imageWidth = imageHeight = 1;
    // 650 at 96 dpi, rounded to nearest like a multiply-divide.
    const int32_t preferred = static_cast<int32_t>((650ll * dpi + 48) / 96);
    int32_t w = std::max(std::min(static_cast<int32_t>(0.36 * work.width), preferred), 420);
    int32_t h = static_cast<int32_t>(static_cast<int64_t>(w) * imageHeight / imageWidth);
    const int32_t maxH = static_cast<int32_t>(0.9 * work.height);
    if (h > maxH) {
        w = static_cast<int32_t>(static_cast<int64_t>(maxH) * imageWidth / imageHeight);
        h = maxH;
    }
    return {work.x + (work.width - w) / 2, work.y + (work.height - h) / 2, w, h};
}

UiButtonRects launcherButtonRects(int32_t width, int32_t height, UiButtonSet shown)
{
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float bw = 0.13f * W;
    const float bh = 0.04f * H;
    const float top = static_cast<float>(static_cast<int32_t>(0.918f * H));
    auto rect = [&](float cx) {
        return UiRect{static_cast<int32_t>(cx - bw / 2), static_cast<int32_t>(top), static_cast<int32_t>(cx + bw / 2),
                      static_cast<int32_t>(0.918f * H + bh)};
    };
    UiButtonRects r;
    if (shown.retry)
        r.retry = rect((shown.play || shown.close ? 0.4f : 0.5f) * W);
    if (shown.play)
        r.play = rect((shown.retry ? 0.6f : 0.5f) * W);
    if (shown.close)
        r.close = rect((shown.retry || shown.play ? 0.72f : 0.5f) * W);
    return r;
}

LauncherHit hitTestLauncher(int32_t x, int32_t y, int32_t width, int32_t height, UiButtonSet shown,
                            const UiButtonRects& rects, const std::vector<uint8_t>& alphaMask)
{
    if (shown.retry && rects.retry.contains(x, y))
        return LauncherHit::Retry;
    if (shown.play && rects.play.contains(x, y))
        return LauncherHit::Play;
    if (shown.close && rects.close.contains(x, y))
        return LauncherHit::Close;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return LauncherHit::PassThrough;
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    if (alphaMask.empty() || (index < alphaMask.size() && alphaMask[index] > 17))
        return LauncherHit::Drag;
    return LauncherHit::PassThrough;
}

void maskImageBackground(uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    if (width <= 7 || height <= 7)
        return;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    auto at = [&](size_t i) -> uint32_t& { return pixels[(i / w) * static_cast<size_t>(stride) + i % w]; };
    auto dark = [&](size_t i) {
        const uint32_t p = at(i);
        return std::max({(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff}) <= 13;
    };
    std::vector<uint8_t> visited(w * h, 0);
    std::vector<size_t> queue;
    queue.reserve(w * h / 4);
    auto seed = [&](size_t i) {
        if (!visited[i] && dark(i)) {
            visited[i] = 1;
            queue.push_back(i);
        }
    };
    for (size_t x = 0; x < w; ++x) {
        seed(x);
        seed((h - 1) * w + x);
    }
    for (size_t y = 0; y < h; ++y) {
        seed(y * w);
        seed(y * w + w - 1);
    }
    for (size_t next = 0; next < queue.size(); ++next) {
        const size_t i = queue[next];
        const size_t x = i % w, y = i / w;
        if (x + 1 < w)
            seed(i + 1);
        if (x > 0)
            seed(i - 1);
        if (y + 1 < h)
            seed(i + w);
        if (y > 0)
            seed(i - w);
    }
    for (size_t i = 0; i < w * h; ++i) {
        // Premultiplied: a transparent pixel carries no colour either.
        uint32_t& p = at(i);
        p = visited[i] ? 0u : (p | 0xff000000u);
    }
}

void applyWindowAlpha(const uint32_t* frame, int32_t width, int32_t height, int32_t stride, float windowAlpha,
                      uint32_t* out, std::vector<uint8_t>& alphaMask)
{
    const uint32_t a = static_cast<uint32_t>(std::clamp(windowAlpha, 0.0f, 1.0f) * 255.0f);
    const size_t w = static_cast<size_t>(std::max(width, 0));
    const size_t h = static_cast<size_t>(std::max(height, 0));
    alphaMask.resize(w * h);
    for (size_t y = 0; y < h; ++y) {
        const uint32_t* row = frame + y * static_cast<size_t>(stride);
        for (size_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const uint32_t alpha = ((p >> 24) * a) / 255;
            uint32_t q = alpha << 24;
            if (a == 255) {
                q = p;
            } else {
                q |= ((((p >> 16) & 0xff) * a) / 255) << 16;
                q |= ((((p >> 8) & 0xff) * a) / 255) << 8;
                q |= ((p & 0xff) * a) / 255;
            }
            out[y * w + x] = q;
            alphaMask[y * w + x] = static_cast<uint8_t>(alpha);
        }
    }
}

std::vector<UiRect> opaqueRuns(const std::vector<uint8_t>& alphaMask, int32_t width, int32_t height)
{
    std::vector<UiRect> runs;
    if (alphaMask.size() < static_cast<size_t>(width) * static_cast<size_t>(std::max(height, 0)))
        return runs;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = alphaMask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        int32_t x = 0;
        while (x < width) {
            while (x < width && row[x] <= 17)
                ++x;
            const int32_t start = x;
            while (x < width && row[x] > 17)
                ++x;
            if (x > start)
                runs.push_back({start, y, x, y + 1});
        }
    }
    return runs;
}

void initUiParticles(UiParticle (&particles)[kUiParticleCount])
{
    for (int i = 0; i < kUiParticleCount; ++i) {
        UiParticle& p = particles[i];
        if (i % 2) {
            p.x = static_cast<float>(i % 11) * 0.032f + 0.58f;
            p.vy = -0.006f - static_cast<float>(i % 3) * 0.0008f;
            p.red = 255, p.green = 170, p.blue = 60;
        } else {
            p.x = static_cast<float>(i % 11) * 0.032f + 0.08f;
            p.vy = -0.004f - static_cast<float>(i % 4) * 0.0006f;
            p.red = 90, p.green = 190, p.blue = 255;
        }
        p.y = static_cast<float>((17 * i) % 70) * 0.01f + 0.15f;
        p.vx = static_cast<float>((i % 5) - 2) * 0.0008f;
        p.age = static_cast<float>(i % 9) * 0.3f;
        p.life = static_cast<float>(i % 7) * 0.25f + 2.4f;
        p.size = static_cast<float>(i % 4) * 0.5f + 1.4f;
    }
}

int32_t stepUiParticle(UiParticle& p)
{
    p.age += 0.033f;
    if (p.age >= p.life) {
        p.age = 0;
        p.y = 0.72f;
    }
    p.x += p.vx;
    p.y += p.vy;
    return static_cast<int32_t>((1.0f - p.age / p.life) * 40.0f);
}
