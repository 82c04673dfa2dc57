// What is drawn beside a creature: its pictures, the blinking shield, the
// squares, the icons, the information widget; and the calls it passes on to
// its tile and the game.
#include "base/core/dispatcher.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "lua/luacallfield.h"
#include "ui/uiwidget.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

namespace {
// Keeps the textures, flags and events that the information drawing reads. Setters load a picture
// by path, while the code that decides whether it shows is a separate member. Icons live in a
// record made on first use, filled by script handlers that setIcons calls. The shield blinks
// through a chain of single events, each scheduling the next.
constexpr int IconCountAlign = 48;
} // namespace

Creature::Icons::Icons()
{
    countText.setFont(g_gameConfig.getStaticTextFont());
    countText.setAlign(IconCountAlign);
}

Creature::Icons& Creature::icons()
{
    if (!m_icons)
        m_icons = std::make_unique<Icons>();
    return *m_icons;
}

const std::vector<CreatureIcon>& Creature::getIcons() const
{
    // Static, so the returned reference stays valid for a creature that has no record.
    static const std::vector<CreatureIcon> none;
    return m_icons ? m_icons->entries : none;
}

void Creature::setIcons(const std::vector<CreatureIcon>& list)
{
    Icons& record = icons();
    // The handlers add the pictures again.
    record.pictures.clear();
    // Stored before the handlers run, so one that asks for the icons gets the new list.
    record.entries = list;
    for (const CreatureIcon& icon : list)
        callLuaField("onIconsChange", icon.a, icon.b, icon.c);
}

void Creature::setIconsTexture(const std::string& path, const Rect& clip, uint16_t count)
{
    // Appends, so the order of calls is the order down the column.
    icons().pictures.push_back({g_textures.getTexture(path), clip, count});
}

void Creature::setSkullTexture(const std::string& path) { m_skullTexture = g_textures.getTexture(path); }
void Creature::setEmblemTexture(const std::string& path) { m_emblemTexture = g_textures.getTexture(path); }
void Creature::setTypeTexture(const std::string& path) { m_typeTexture = g_textures.getTexture(path); }
void Creature::setIconTexture(const std::string& path) { m_iconTexture = g_textures.getTexture(path); }
void Creature::setTypingIconTexture(const std::string& path) { m_typingIconTexture = g_textures.getTexture(path); }

void Creature::setShieldTexture(const std::string& path, bool blink)
{
    m_shieldTexture = g_textures.getTexture(path);
    // A new texture shows at once, even if the last blink had hidden the shield.
    m_showShield = true;
    // A chain still pending from an earlier blink goes on as the only one.
    if (blink && !m_shieldEvent)
        scheduleShieldInversion();
    // Turning blinking off cancels nothing: the pending event reads this flag when it fires,
    // leaves the shield shown and ends the chain.
    m_shieldBlink = blink;
}

void Creature::scheduleShieldInversion()
{
    // Held weakly: the creature holds the event.
    m_shieldEvent = g_dispatcher.scheduleEvent(
        [weak = std::weak_ptr<Creature>(self())] {
            if (const CreaturePtr self = weak.lock())
                self->updateShield();
        },
        g_gameConfig.getShieldBlinkTicks());
}

void Creature::updateShield()
{
    // Cleared first, since a non-null event means a chain is running and would keep
    // setShieldTexture from starting one.
    m_shieldEvent = nullptr;
    m_showShield = !m_showShield;
    // A shield code of 0 ends the chain too; the next setShieldTexture shows the shield again and
    // can restart it.
    if (m_shield != 0 && m_shieldBlink)
        scheduleShieldInversion();
    else if (!m_shieldBlink)
        m_showShield = true;
}

void Creature::setMountShader(const std::string& name)
{
    // Reset before the lookup, so an empty or unknown name leaves no shader rather than the
    // previous one.
    m_mountShaderId = 0;
    if (name.empty())
        return;
    if (const auto shader = g_shaders.getShader(name))
        m_mountShaderId = shader->getManagerId();
}

void Creature::addTimedSquare(uint8_t colorIndex)
{
    m_showTimedSquare = true;
    // Colour index 0 is replaced by 1. The event below holds the creature strongly, keeping it
    // alive until the square is hidden.
    m_timedSquareColor = Color::from8bit(colorIndex != 0 ? colorIndex : 1);
    // Not kept: a later square is hidden by this one's event.
    g_dispatcher.scheduleEvent([self = self()] { self->m_showTimedSquare = false; },
                               g_gameConfig.getVolatileSquareDuration());
}

bool Creature::canShoot(int distance) const
{
    // Without a tile the answer is false.
    const TilePtr& tile = getTile();
    return tile && tile->canShoot(distance);
}

void Creature::sendTyping() { worldHost().sendTyping(m_typing); }

void Creature::setWidgetInformation(const UIWidgetPtr& widget)
{
    // Setting the same widget again would otherwise detach and reattach it.
    if (widget == m_widgetInformation)
        return;
    // A widget already destroyed is not passed to the map for removal.
    if (m_widgetInformation && !m_widgetInformation->isDestroyed())
        g_map.removeAttachedWidget(m_widgetInformation);
    // Assigned before the null check, so passing null detaches the old widget and leaves the
    // creature with none.
    m_widgetInformation = widget;
    if (!widget)
        return;
    widget->setDraggable(false);
    g_map.addAttachedWidget(widget, self());
}
