#pragma once
// Bitmap fonts made by tools/make-bitmap-font.py in a temporary folder that is
// the resource manager's search path, and a draw target that records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/resources/resourcemanager.h"
#include "graphics/atlasregion.h"
#include "graphics/bitmapfont.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/coordsbuffer.h"
#include "graphics/texture.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "support/paths.h"

namespace fonttest {

class FontFolder
{
public:
    FontFolder() : m_dir("fonts")
    {
        g_resources.init("test_graphics");
        g_resources.addSearchPath(m_dir.string());
    }
    ~FontFolder() { g_resources.terminate(); }

    // Runs the generator; returns its JSON table (empty for DejaVu fonts).
    nlohmann::json make(const std::string& kind, const std::string& name, const std::string& options = "")
    {
        const dvtest::CommandResult made =
            dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") + " " +
                        kind + " " + dvtest::quote(m_dir.path()) + " " + name + " " + options);
        EXPECT_TRUE(made.ok()) << made.err;
        const std::string table = dvtest::readFile(m_dir.path() / (name + ".json"));
        return table.empty() ? nlohmann::json() : nlohmann::json::parse(table);
    }
    void write(const std::string& file, const std::string& text) { dvtest::writeFile(m_dir.path() / file, text); }

    // Loads "/<name>.qvfont"; throws what BitmapFont::load throws.
    static BitmapFontPtr load(const std::string& name)
    {
        const QVMLDocumentPtr doc = QVMLDocument::parse("/" + name + ".qvfont");
        auto font = std::make_shared<BitmapFont>(name);
        font->load(doc->requireChild("Font"));
        return font;
    }
    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    dvtest::TempDir m_dir;
};

struct TexturedRect
{
    Rect dest, src;
    uint32_t color;
};

// Stands for the recording draw pool: keeps what text hands it, and places
// textures in an atlas when asked.
class RecordingTarget : public TextDrawTarget
{
public:
    RecordingTarget() { TextDrawTarget::setCurrent(this); }
    ~RecordingTarget() override { TextDrawTarget::setCurrent(nullptr); }

    void addTexturedRect(const Rect& dest, const TexturePtr&, const Rect& src, const Color& color) override
    {
        rects.push_back({dest, src, color.rgba()});
    }
    void addTexturedCoordsBuffer(const TexturePtr&, const CoordsBufferPtr& buffer, const Color& color) override
    {
        buffers.emplace_back(buffer, color.rgba());
    }
    // What the pool would say can show (invalid by default: any part).
    Rect getShownArea() const override { return shown; }
    // Places the texture in atlas kind 0 as the atlas does once it is drawn.
    void place(Texture& texture, AtlasRegion& region)
    {
        setAtlasKind(0);
        region.textureId = texture.getId();
        region.ready = true;
        texture.setAtlasRegion(0, &region);
    }

    std::vector<TexturedRect> rects;
    std::vector<std::pair<CoordsBufferPtr, uint32_t>> buffers;
    Rect shown;
};

} // namespace fonttest
