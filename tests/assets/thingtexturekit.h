#pragma once
// Shared by the thing-type texture and drawing tests: a world of legacy
// thing types over a VXB sprite file written by tools/make-assets.py (whose
// sprite PNGs stay on disk for ImageMagick), ImageMagick composites of
// those PNGs, and the pixels a built texture holds before its upload.
#include <memory>
#include <string>
#include <vector>

#include "assetkit.h"
#include "base/stdext/geometry.h"

class Image;
class Texture;

namespace thingkit {

// Sprite size 64 (VXB needs more than 32), client 1098, per-tile sprites.
class World
{
public:
    World();
    ~World();
    // Writes and loads the sprite file from a JSON array of VXB entries; 64 x
    // 64 pictures named "<id>.png" unless an entry says otherwise.
    void sprites(const std::string& entries);
    // Writes and loads the thing types: header counts (items up to, creatures,
    // effects, missiles) and a JSON array of records of make-assets' "things".
    void things(int items, int creatures, int effects, int missiles, const std::string& records);
    std::string png(int id) const { return m_spriteDir + "/png/" + std::to_string(id) + ".png"; }

    assetkit::Resources resources;

private:
    std::string m_spriteDir;
};

// One input of a composite: a picture, the ImageMagick operations applied to
// it alone (may be empty) and where its top-left corner goes.
struct Placement
{
    std::string file;
    int x = 0, y = 0;
    std::string operations;
};
// A transparent canvas with every placement composited over it in order, as
// RGBA bytes from `convert`.
std::string composite(const Size& canvas, const std::vector<Placement>& placements);

// The image a texture keeps for its upload (null once uploaded).
std::shared_ptr<Image> pendingImage(const Texture& texture);
// Forgets it, so a headless replay binds the texture without uploading.
void dropPendingImage(Texture& texture);
std::string bytesOf(const Image& image);

} // namespace thingkit
