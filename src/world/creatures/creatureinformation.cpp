// What is drawn over a creature into the information pool: its health bar,
// the own character's mana-shield, mana and harmony rows, the name and the
// text above it, and the pictures of its codes and icons.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/core/gameinfo.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "graphics/texture.h"
#include "ui/uiwidget.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/gamefeatures.h"
#include "world/creatures/localplayer.h"
#include "world/map/mapviewbase.h"
#include "world/things/statictext.h"
#include "world/worldhost.h"

namespace {
// Places a creature's health bar and name around one anchor point, then hangs the rest from them.
// drawInformation rejects creatures not to be drawn, or hands over to a widget; otherwise it
// computes the anchor from walk, jump and elevation and keeps bar and name inside the view.
// drawBars then stacks the rows and returns the row from which drawPictures measures downwards, so
// it has to run first. Drawing goes to the current pool, which is switched to the creature overlay
// for this work and back to the map at the end.
constexpr uint32_t HealthBars = 4, Names = 8, ManaBars = 16, HarmonyRow = 32;

const Color CoveredColor(96, 96, 96);
const Color NpcNameColor(102, 204, 255);
const Color ManaShieldColor(128, 0, 128);
const Color ManaColor(0, 0, 255);
const Color PipOnColor(255, 152, 84), MarkOffColor(64, 64, 64);
const Color SereneOnColor(212, 55, 255);

// The map view shows its camera's floor and not the outermost squares it keeps.
bool isShownBy(const MapViewPlacement& view, const Position& pos)
{
    // With left 8 and right 9, squares up to 7 away on either side pass.
    const AwareRange& range = view.awareRange;
    return view.camera.isInRange(pos, uint16_t(range.left - 1), uint16_t(range.right - 2), uint16_t(range.top - 1),
                                 uint16_t(range.bottom - 2));
}

// A bar's inner rows from its left pixel to `filled` pixels on.
Rect barFill(const Rect& bar, int filled) { return Rect(Point(bar.left() + 1, bar.top() + 1), Point(bar.left() + filled, bar.bottom() - 1)); }

// The next bar of the same size, its top row on the previous one's bottom row.
Rect below(const Rect& bar)
{
    // Neighbouring bars share one black border row, so a 4-pixel bar moves the next one down by 3.
    Rect next = bar;
    next.moveTop(bar.bottom());
    return next;
}

void drawPicture(const TexturePtr& texture, const Point& at)
{
    // The texture is dereferenced unchecked, so callers test it first; the picture keeps its own
    // size.
    const Size size = texture->getSize();
    g_drawPool.addTexturedRect(Rect(at, size), texture, Rect(Point(), size));
}
} // namespace

Color Creature::informationFillColor() const
{
    // Covered wins over everything else. A wounded NPC loses the NPC colour and falls back to the
    // stored one.
    if (m_covered)
        return CoveredColor;
    if (isNpc() && isFullHealth() && hasWorldFeature(worldfeature::NpcNameColour))
        return NpcNameColor;
    return m_informationColor;
}

void Creature::drawInformation(const MapViewPlacement& view, const Point& dest, uint32_t drawFlags)
{
    if (m_type == TypeHidden || isDead() || !canBeSeen())
        return;
    // The pictures have no flag of their own: with any one of these four set, they are drawn too.
    if ((drawFlags & (HealthBars | Names | ManaBars | HarmonyRow)) == 0 || !isShownBy(view, getPosition()))
        return;
    // The widget replaces all the drawing below, so a creature without one shows nothing in this
    // mode.
    if (g_gameConfig.isDrawingInformationByWidget()) {
        if (m_widgetInformation)
            m_widgetInformation->draw(view.rect, DrawPoolType::FOREGROUND_UI);
        return;
    }

    const bool undisplaced = hasWorldFeature(worldfeature::UndisplacedWalk);
    const int dx = undisplaced ? 0 : getDisplacementX();
    const int dy = undisplaced ? 0 : getDisplacementY();
    const int e = getDrawElevation();
    const int jx = int(std::lround(m_jumpOffset.x)), jy = int(std::lround(m_jumpOffset.y));
    const float s = view.scaleFactor;
    // Sprite pixels are scaled and truncated before the view's shift and stretch. With a walk
    // offset of 8, no elevation, displacement or jump, and scale 2, (8 + 16) * 2 = 48; dest 100
    // and draw offset 20 make 128, stretch 1.5 makes 192, and the view's left edge is added last.
    int px = view.rect.x() + int(float(int(float(m_walkOffset.x + 16 - e - dx - jx) * s) - view.drawOffset.x + dest.x) *
                                 view.horizontalStretchFactor);
    int py = view.rect.y() + int(float(int(float(m_walkOffset.y - 2 - e - dy - jy) * s) - view.drawOffset.y + dest.y) *
                                 view.verticalStretchFactor);

    const Color fill = informationFillColor();
    const Size nameSize = m_nameText.getTextSize();
    // The name's top lies d above the anchor and the bar's top c above it. With an exact size of
    // 40 and a text 14 high, c is 26: the name ends at py - 27, and the bar, first at py - 26, is
    // pushed to py - 25 by the gap check.
    int d = 12, c = 0;
    if (g_gameConfig.isAdjustCreatureInformationBasedCropSize()) {
        d = getExactSize();
        c = d - nameSize.height();
    }
    const float informationScale = worldHost().getCreatureInformationScale();
    // The pool's scale multiplies coordinates again, so the anchor is divided first: 300 at scale
    // 1.5 becomes 200 and still lands on 300.
    if (informationScale != 1.0f) {
        px = int(float(px) / informationScale);
        py = int(float(py) / informationScale);
    }

    Rect bar(int(float(px) - 15.5f), py - c, 31, 4);
    Rect name(int(float(px) - float(nameSize.width()) * 0.5f), py - d, nameSize);
    if (bar.top() < name.bottom() + 2)
        bar.moveTop(name.bottom() + 2);
    // Divided coordinates can't be compared with the view's rectangle, so only unscaled ones are
    // bound to it.
    if (informationScale == 1.0f) {
        bar.bind(view.rect);
        name.bind(view.rect);
    }
    // The scale enters twice for the own character: scale 1 gives 12 and 24, scale 2 gives 24 and
    // 96.
    int o = int(s * 12);
    if (isLocalPlayer())
        o = int(2 * s * float(o));
    // Binding moves bar and name separately and can push them into each other at an edge; the one
    // at the edge stays and the other is set o away.
    if (name.top() == view.rect.top())
        bar.moveTop(name.top() + o);
    if (bar.bottom() == view.rect.bottom())
        name.moveTop(bar.top() - o);

    DrawPoolManager::setCurrentType(DrawPoolType::CREATURE_OVERLAY);
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (informationScale != 1.0f)
        pool->setScaleFactor(informationScale);

    const int lastRow = drawBars(bar, fill, drawFlags);
    // Names and pictures go in at order 1, over the bars at 0.
    pool->setDrawOrder(1);
    if (drawFlags & Names)
        drawNames(name, fill, px, py);
    drawPictures(bar, lastRow, name, px);

    pool->setDrawOrder(0);
    DrawPoolManager::setCurrentType(DrawPoolType::MAP);
}

int Creature::drawBars(const Rect& healthBar, const Color& fill, uint32_t drawFlags)
{
    // This row is returned even if no health bar is drawn, so the pictures keep their place.
    int y = healthBar.top();
    if ((drawFlags & HealthBars) && !(isNpc() && gameInfo().getClientVersion() >= 1100)) {
        g_drawPool.addFilledRect(healthBar, Color::black);
        // Integer division rounds down: 50 percent fills 14 of the 29 inner pixels, 3 percent
        // none.
        g_drawPool.addFilledRect(barFill(healthBar, m_healthPercent * 29 / 100), fill);
    }
    const LocalPlayerPtr local = isLocalPlayer() ? worldHost().getLocalPlayer() : nullptr;
    if (!local)
        return y;

    Rect last = healthBar;
    if (drawFlags & ManaBars) {
        // A maximum of 0 drops the row, which also keeps the division below from a zero divisor.
        if (local->hasManaShieldVocation() && local->getMaxManaShield() > 0) {
            last = below(last);
            g_drawPool.addFilledRect(last, Color::black);
            const double ratio = double(local->getManaShield()) / double(local->getMaxManaShield());
            g_drawPool.addFilledRect(barFill(last, int(ratio * 29)), ManaShieldColor);
        }
        last = below(last);
        g_drawPool.addFilledRect(last, Color::black);
        // A maximum of 0 counts as full instead of being divided by.
        const double ratio = local->getMaxMana() == 0 ? 1.0 : double(local->getMana()) / double(local->getMaxMana());
        g_drawPool.addFilledRect(barFill(last, int(ratio * 29)), ManaColor);
        // With the health bar at 100, the mana bar is at 103, or at 106 under a shield row.
        y = last.top();
    }

    if ((drawFlags & HarmonyRow) && hasWorldFeature(worldfeature::HarmonyRow) && local->hasHarmonyVocation()) {
        const Rect row = below(last);
        g_drawPool.addFilledRect(row, Color::black);
        // Five pips, each 5 wide with a gap of 1, run from left + 1 to left + 29 and so fill the
        // inner width exactly.
        for (int k = 0; k < 5; ++k) {
            const int x = row.left() + 1 + 6 * k;
            g_drawPool.addFilledRect(Rect(Point(x, row.top() + 1), Point(x + 4, row.bottom() - 1)),
                                     k < local->getHarmony() ? PipOnColor : MarkOffColor);
        }
        // For a row from 100 to 130 the mark spans 109 to 121, centred on 115.
        const int x = (row.left() + row.right()) / 2 - 6;
        const Rect mark(Point(x, row.bottom()), Point(x + 12, row.bottom() + row.height() - 1));
        g_drawPool.addFilledRect(mark, Color::black);
        g_drawPool.addFilledRect(Rect(Point(x + 1, mark.top() + 1), Point(x + 11, mark.bottom() - 1)),
                                 local->isSerene() ? SereneOnColor : MarkOffColor);
        y = row.bottom();
    }
    return y;
}

void Creature::drawNames(const Rect& name, const Color& fill, int px, int py)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    // An unknown shader name yields null, and the name is then drawn plainly.
    const auto shader = m_nameShader.empty() ? nullptr : g_shaders.getShader(m_nameShader);
    if (shader)
        pool->setShaderProgram(shader);
    // The shader is reset straight after this, so the text below is drawn without it.
    m_nameText.draw(name, fill);
    if (shader)
        pool->resetShaderProgram();

    if (!m_text || m_text->getText().empty())
        return;
    const Size size = m_text->getCachedText().getTextSize();
    // Placed from the anchor, not from the name's rectangle, so it doesn't follow a name moved at
    // the view's edge.
    const Rect area(int(float(px) - float(size.width()) * 0.5f), py + 15, size);
    m_text->drawText(Point((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2), area);
}

void Creature::drawPictures(const Rect& bar, int y, const Rect& name, int px)
{
    // Undoes the 15.5 taken off for the bar, so pictures follow a bar that was moved: left 100
    // puts the shield at 115 and the skull at 127.
    const float x0 = float(bar.left()) + 15.5f;
    if (m_skull != 0 && m_skullTexture)
        drawPicture(m_skullTexture, Point(int(x0 + 12), y + 5));
    // The flag is false during the hidden half of a blink.
    if (m_shield != 0 && m_shieldTexture && m_showShield)
        drawPicture(m_shieldTexture, Point(int(x0), y + 5));
    if (m_emblem != 0 && m_emblemTexture)
        drawPicture(m_emblemTexture, Point(int(x0 + 12), y + 16));
    if (m_type != TypeUnknown && m_typeTexture)
        drawPicture(m_typeTexture, Point(int(x0 + 24), y + 16));
    if (m_icon != 0 && m_iconTexture)
        drawPicture(m_iconTexture, Point(int(x0 + 12), y + 5));
    if (g_gameConfig.isDrawingTyping() && m_typing && m_typingIconTexture)
        drawPicture(m_typingIconTexture,
                    Point(int(float(name.width()) * 0.5f + float(px) + 2), name.top() - 4));

    if (!m_icons || gameInfo().getClientVersion() < 1281)
        return;
    int at = y + 5;
    for (const IconPicture& picture : m_icons->pictures) {
        // Skipped before the step down, so a missing texture leaves no gap in the column.
        if (!picture.texture)
            continue;
        const Rect dest(Point(int(x0 + 12), at), picture.clip.size());
        g_drawPool.addTexturedRect(dest, picture.texture, picture.clip);
        if (picture.count != 0) {
            // One text object serves all counts, so each is drawn before the next overwrites it.
            CachedText& text = m_icons->countText;
            text.setText(std::to_string(picture.count));
            const Size size = text.getTextSize();
            // Centres the number on its picture: at 50, a picture 11 high and a text 7 high give
            // 52, with 2 rows free on both sides.
            const int top = at + (dest.bottom() - size.height() - at + 1) / 2;
            text.draw(Rect(Point(dest.right() + 2, top), size), Color::white);
        }
        at += 14;
    }
}
