// The image of a widget: its texture (from a file or base64 data), its
// setters and style keys, and its geometry (stretched, tiled, nine-slice or
// cover fit), cached per screen rectangle so an unchanged widget re-adds
// one prepared buffer per frame.
#include <sstream>

#include "base/stdext/base64.h"
#include "base/stdext/string.h"
#include "graphics/animatedtexture.h"
#include "graphics/atlasregion.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texturemanager.h"
#include "markup/qvml.h"
#include "ui/uiwidget.h"

namespace {

// Edges are inclusive: a run of n pixels starting at l ends at l + n - 1, so n = 0 puts the right
// edge one before the left and yields a rectangle with no width.
Rect coords(int l, int t, int r, int b)
{
    Rect rect;
    rect.setCoords(l, t, r, b);
    return rect;
}

// The source rectangle of a cover fit: the destination's aspect ratio cut
// from the middle of the texture.
Rect coverSource(const Size& tex, const Size& dest)
{
    const int tw = tex.width(), th = tex.height(), dw = dest.width(), dh = dest.height();
    // An empty destination has no aspect ratio and would divide by zero below, so the whole
    // texture is returned.
    if (dw == 0 || dh == 0)
        return Rect(0, 0, tex);
    // The width a slice of full texture height needs to match the destination's shape. For a
    // 100x100 texture and a 200x100 destination it is 200, wider than the texture, so the height
    // is cut instead: 100 * 100 / 200 = 50 rows from row 25 to row 74.
    const int fitWidth = dw * th / dh;
    if (tw < fitWidth) {
        const int fitHeight = dh * tw / dw;
        const int top = (th - fitHeight) / 2;
        return coords(0, top, tw - 1, top + fitHeight - 1);
    }
    // The texture is too wide: a 100x100 texture in a 50x100 destination keeps columns 25 to 74 at
    // full height.
    if (fitWidth < tw) {
        const int left = (tw - fitWidth) / 2;
        return coords(left, 0, left + fitWidth - 1, th - 1);
    }
    return Rect(0, 0, tex);
}

} // namespace

// ---- texture ----

void UIWidget::setImageSource(const std::string& source, bool base64)
{
    // Comes before the early returns, because drawImage compares only the screen rectangle and the
    // atlas region: a new texture under an unchanged rectangle would otherwise keep the
    // coordinates of the old one.
    invalidateImageCache();
    if (source.empty()) {
        m_image.texture = nullptr;
        m_image.source.clear();
        return;
    }
    if (base64) {
        // Data that fails to decode becomes an empty stream, so the loader is still the one to
        // decide the result.
        std::istringstream in(stdext::base64_decode(source).value_or(std::string()));
        m_image.texture = g_textures.loadTexture(in);
    } else {
        m_image.source = source;
        // Smoothness is read at load time, which is why parseImageStyle sets it in a pass of its
        // own before any source.
        m_image.texture = g_textures.getTexture(source, isImageSmooth());
    }
    const TexturePtr& texture = m_image.texture;
    if (!texture)
        return;

    if (texture->isAnimated()) {
        // With individual animation the widget rewinds its own timer and frame. Otherwise the
        // texture object itself is restarted, which shows in every widget holding the same object.
        if (isImageIndividualAnimation()) {
            m_image.animationTimer.restart();
            m_image.animationFrame = 0;
        } else {
            static_cast<AnimatedTexture&>(*texture).restart(false);
        }
    }

    const bool autoResize = isImageAutoResize();
    // A widget that already has a usable rectangle keeps it unless auto resize is on.
    if (m_rect.isValid() && !autoResize)
        return;
    // Each dimension is decided by itself: a rectangle 40 wide and 0 high with a 32x32 texture
    // becomes 40x32, while auto resize makes it 32x32.
    const int width = autoResize || m_rect.width() <= 0 ? texture->getWidth() : m_rect.width();
    const int height = autoResize || m_rect.height() <= 0 ? texture->getHeight() : m_rect.height();
    // Going through setRect applies the size limits, so the final size can differ from the
    // texture's, and queues the geometry notification.
    setRect(Rect(m_rect.topLeft(), Size(width, height)));
}

int UIWidget::getImageTextureWidth() const { return m_image.texture ? m_image.texture->getWidth() : 0; }
int UIWidget::getImageTextureHeight() const { return m_image.texture ? m_image.texture->getHeight() : 0; }

void UIWidget::invalidateImageCache()
{
    // Only the key is reset; the buffer keeps its old content until the next draw. drawImage
    // rejects invalid rectangles before comparing, so the null rectangle can't match and forces a
    // rebuild.
    if (!m_image.cachedScreenRect.isNull())
        m_image.cachedScreenRect = Rect(0, 0, -1, -1);
}

// ---- setters: every one drops the cached geometry ----

void UIWidget::setImageClip(const Rect& clip) { m_image.clip = clip; invalidateImageCache(); }
void UIWidget::setImageOffsetX(int x) { m_image.rect.setLeft(x); invalidateImageCache(); }
void UIWidget::setImageOffsetY(int y) { m_image.rect.setTop(y); invalidateImageCache(); }
void UIWidget::setImageOffset(const Point& pos) { m_image.rect.moveTopLeft(pos); invalidateImageCache(); }
void UIWidget::setImageWidth(int width) { m_image.rect.setWidth(width); invalidateImageCache(); }
void UIWidget::setImageHeight(int height) { m_image.rect.setHeight(height); invalidateImageCache(); }
void UIWidget::setImageSize(const Size& size) { m_image.rect.resize(size); invalidateImageCache(); }
void UIWidget::setImageRect(const Rect& rect) { m_image.rect = rect; invalidateImageCache(); }
void UIWidget::setImageColor(const Color& color) { m_image.color = color; invalidateImageCache(); }
void UIWidget::setImageFixedRatio(bool fixedRatio) { setFlag(WidgetProp::imageFixedRatio, fixedRatio); invalidateImageCache(); }
void UIWidget::setImageRepeated(bool repeated) { setFlag(WidgetProp::imageRepeated, repeated); invalidateImageCache(); }

// The bordered flag stays once set: borders of 0 still go through the nine-slice path.
void UIWidget::setImageBorderTop(int border) { m_image.borderTop = border; setFlag(WidgetProp::imageBordered, true); invalidateImageCache(); }
void UIWidget::setImageBorderRight(int border) { m_image.borderRight = border; setFlag(WidgetProp::imageBordered, true); invalidateImageCache(); }
void UIWidget::setImageBorderBottom(int border) { m_image.borderBottom = border; setFlag(WidgetProp::imageBordered, true); invalidateImageCache(); }
void UIWidget::setImageBorderLeft(int border) { m_image.borderLeft = border; setFlag(WidgetProp::imageBordered, true); invalidateImageCache(); }
void UIWidget::setImageBorder(int border)
{
    m_image.borderTop = m_image.borderRight = m_image.borderBottom = m_image.borderLeft = border;
    setFlag(WidgetProp::imageBordered, true);
    invalidateImageCache();
}

// ---- style keys ----

void UIWidget::parseImageStyle(const QVMLNodePtr& styleNode)
{
    const QVMLNodeList& children = styleNode->allChildren();
    // Smoothness decides how the source is loaded, wherever it stands.
    for (const QVMLNodePtr& node : children)
        if (node && node->tag() == "image-smooth")
            setImageSmooth(node->value<bool>());

    // Keys apply in document order and the last one wins: "image-border" 4 followed by
    // "image-border-top" 0 leaves only the top at 0, while the reverse order gives 4 on all sides.
    for (const QVMLNodePtr& node : children) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (!tag.starts_with("image-"))
            continue;
        // Skips the 6 characters of "image-", so "image-offset-x" is matched as "offset-x". Keys
        // without a branch below are ignored, among them "smooth", which was handled above.
        const std::string_view key = std::string_view(tag).substr(6);
        if (key == "source") {
            // "base64:DATA" splits into the marker and its data; a value without a colon is taken
            // whole as a path.
            const std::vector<std::string> pieces = stdext::split(node->value(), ":");
            const bool data = pieces.size() >= 2 && pieces[0] == "base64";
            const std::string source = pieces.empty() ? "none" : pieces.size() >= 2 ? pieces[1] : pieces[0];
            // An empty source or "none" removes the image. File paths are resolved against the
            // source of the node that names them.
            if (source.empty() || source == "none")
                setImageSource("");
            else if (data)
                setImageSource(source, true);
            else
                setImageSource(stdext::resolve_relative_path(source, node->source()), false);
        } else if (key == "offset-x")
            setImageOffsetX(node->value<int>());
        else if (key == "offset-y")
            setImageOffsetY(node->value<int>());
        else if (key == "offset")
            setImageOffset(node->value<Point>());
        else if (key == "width")
            setImageWidth(node->value<int>());
        else if (key == "height")
            setImageHeight(node->value<int>());
        else if (key == "size")
            setImageSize(node->value<Size>());
        else if (key == "rect")
            setImageRect(node->value<Rect>());
        else if (key == "clip")
            setImageClip(node->value<Rect>());
        else if (key == "fixed-ratio")
            setImageFixedRatio(node->value<bool>());
        else if (key == "repeated")
            setImageRepeated(node->value<bool>());
        else if (key == "color")
            setImageColor(node->value<Color>());
        else if (key == "border-top")
            setImageBorderTop(node->value<int>());
        else if (key == "border-right")
            setImageBorderRight(node->value<int>());
        else if (key == "border-bottom")
            setImageBorderBottom(node->value<int>());
        else if (key == "border-left")
            setImageBorderLeft(node->value<int>());
        else if (key == "border")
            setImageBorder(node->value<int>());
        else if (key == "auto-resize")
            setImageAutoResize(node->value<bool>());
        else if (key == "individual-animation")
            setImageIndividualAnimation(node->value<bool>());
    }
}

// ---- geometry ----

void UIWidget::drawImage(const Rect& screenRect)
{
    const TexturePtr& texture = m_image.texture;
    if (!texture || !screenRect.isValid())
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    const AtlasRegion* region = pool->getAtlas() ? texture->getAtlasRegion(pool->getAtlas()->getKind()) : nullptr;
    // The region's position is baked into the source coordinates, so entering, leaving or changing
    // an atlas region makes the prepared buffer stale.
    if (region != m_image.atlasRegion) {
        m_image.atlasRegion = region;
        invalidateImageCache();
    }
    if (!m_image.coords)
        m_image.coords = std::make_shared<CoordsBuffer>();
    // The coordinates are absolute screen positions, so a mere move rebuilds them just as a resize
    // does.
    if (screenRect != m_image.cachedScreenRect) {
        m_image.cachedScreenRect = screenRect;
        m_image.coords->clear();
        buildImageCoords(screenRect);
    }

    // The choice of frame doesn't touch the buffer: coordinates built from the base texture serve
    // whichever frame is drawn.
    TexturePtr frame = texture;
    if (texture->isAnimated() && isImageIndividualAnimation())
        frame = static_cast<const AnimatedTexture&>(*texture).get(m_image.animationFrame, m_image.animationTimer);
    if (!frame)
        return;
    // The order is pool state and must go back to 0 after the call, or the icon, text and border
    // that drawSelf records next would inherit it.
    pool->setDrawOrder(m_imageDrawOrder);
    g_drawPool.addTexturedCoordsBuffer(frame, m_image.coords, m_image.color);
    pool->setDrawOrder(0);
}

// Only appends to the buffer. It relies on drawImage to have checked the texture, updated the
// atlas region and cleared the old content.
void UIWidget::buildImageCoords(const Rect& screenRect)
{
    CoordsBuffer& buffer = *m_image.coords;
    const TexturePtr& texture = m_image.texture;
    const AtlasRegion* region = m_image.atlasRegion;
    const bool bordered = hasProp(WidgetProp::imageBordered);
    // Borders imply tiling: the edges and the centre of a nine-slice repeat their source instead
    // of stretching it.
    const bool tiled = bordered || hasProp(WidgetProp::imageRepeated);
    // A piece without a valid source adds nothing: vertices without texture
    // coordinates would make the painter read past the coordinate array.
    const auto add = [&](const Rect& dest, Rect src) {
        if (!src.isValid())
            return;
        // Source rectangles are relative to the texture until here; inside an atlas they shift to
        // where the texture was placed.
        if (region)
            src.translate(region->x, region->y);
        if (tiled)
            buffer.addRepeatedRects(dest, src);
        else if (dest.isValid())
            buffer.addRect(dest, src);
    };

    // Without a valid image rectangle the image keeps the widget's size and is just shifted by the
    // offset.
    Rect dest = screenRect.translated(m_image.rect.topLeft());
    // The image rectangle is relative to the widget. For a widget at (100, 50) and a 32x32 image
    // rectangle at (10, 5), the destination runs from (110, 55) to (141, 86).
    if (m_image.rect.isValid()) {
        dest.setRight(screenRect.left() + m_image.rect.right());
        dest.setBottom(screenRect.top() + m_image.rect.bottom());
    }
    const Rect src = m_image.clip.isValid() ? m_image.clip : Rect(0, 0, texture->getSize());

    if (bordered) {
        const int t = m_image.borderTop, r = m_image.borderRight, b = m_image.borderBottom, l = m_image.borderLeft;
        const int x1 = dest.left(), y1 = dest.top(), x2 = dest.right(), y2 = dest.bottom();
        const int sx1 = src.left(), sy1 = src.top(), sx2 = src.right(), sy2 = src.bottom();
        // What is left for the centre once the borders are taken off. A destination 100 wide with
        // borders of 10 gives W = 80, and the right column starts 90 from the left. At 15 wide W
        // is -5 and the right column starts at 5: the corners keep their size and overlap, still
        // ending on the destination's right edge.
        const int W = dest.width() - l - r, H = dest.height() - t - b;
        const int mx = x1 + l + W, my = y1 + t + H; // where the right column and bottom row start
        if (W * H > 0)
            add(coords(x1 + l, y1 + t, x2 - r, y2 - b), coords(sx1 + l, sy1 + t, sx2 - r, sy2 - b));
        // Corners, edges and sides, row by row. In a source 32 wide with side borders of 4, the
        // columns are 0 to 3, 4 to 27 and 28 to 31. A border of 0 gives its pieces an empty
        // source, which add drops.
        add(coords(x1, y1, x1 + l - 1, y1 + t - 1), coords(sx1, sy1, sx1 + l - 1, sy1 + t - 1));
        add(coords(x1 + l, y1, mx - 1, y1 + t - 1), coords(sx1 + l, sy1, sx2 - r, sy1 + t - 1));
        add(coords(mx, y1, mx + r - 1, y1 + t - 1), coords(sx2 - r + 1, sy1, sx2, sy1 + t - 1));
        add(coords(x1, y1 + t, x1 + l - 1, my - 1), coords(sx1, sy1 + t, sx1 + l - 1, sy2 - b));
        add(coords(mx, y1 + t, mx + r - 1, my - 1), coords(sx2 - r + 1, sy1 + t, sx2, sy2 - b));
        add(coords(x1, my, x1 + l - 1, my + b - 1), coords(sx1, sy2 - b + 1, sx1 + l - 1, sy2));
        add(coords(x1 + l, my, mx - 1, my + b - 1), coords(sx1 + l, sy2 - b + 1, sx2 - r, sy2));
        add(coords(mx, my, mx + r - 1, my + b - 1), coords(sx2 - r + 1, sy2 - b + 1, sx2, sy2));
        return;
    }
    // The cover fit is cut from the whole texture, so a clip has no effect with a fixed ratio, and
    // bordered images never get here.
    add(dest, hasProp(WidgetProp::imageFixedRatio) ? coverSource(texture->getSize(), dest.size()) : src);
}
