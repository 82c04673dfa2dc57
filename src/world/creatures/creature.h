#pragma once
// Every living figure on the map: what the server tells about it (id, name,
// outfit, light, health, speeds, codes, icons) and the presentation state
// built on it. Each change goes through a setter that raises the creature's
// Lua event; deferred work holds the creature by a shared pointer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/clock.h"
#include "base/core/event.h"
#include "base/core/outfit.h"
#include "base/core/position.h"
#include "base/stdext/color.h"
#include "graphics/cachedtext.h"
#include "world/declarations.h"
#include "world/things/thing.h"

class Texture;
struct MapViewPlacement;

// One icon entry as the server sends it (a, b, then c); the meaning belongs
// to the Lua handlers.
struct CreatureIcon
{
    uint16_t c = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const CreatureIcon&) const = default;
};

class Creature : public Thing
{
public:
    // Creature types of the protocol.
    enum Type : uint8_t { TypePlayer = 0, TypeMonster = 1, TypeNpc = 2, TypeSummonOwn = 3, TypeSummonOther = 4, TypeHidden = 5, TypeUnknown = 255 };

    Creature();
    ~Creature() override;

    // The protocol's factory: a Player for type 0, an Npc for 2, a Monster
    // for 1 and 3 to 5; none (and an error) above 5.
    static CreaturePtr createByType(uint8_t type);

    // Thing's slots.
    void handleEffectAttach(const AttachedEffectPtr& effect) override;
    void applyEffectOutfit(const AttachedEffectPtr& effect) override;
    void handleEffectDetach(const AttachedEffectPtr& effect) override;
    void draw(const Point& dest, bool drawThings = true, LightView* lightView = nullptr) override;
    void drawLight(const Point& dest, LightView* lightView) override;
    void setId(uint32_t id) override { m_creatureId = id; }
    uint32_t getId() const override { return m_creatureId; }
    bool isCreature() const override { return true; }
    Point getDisplacement() const override;
    int getDisplacementX() const override;
    int getDisplacementY() const override;
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0) override;
    const Light& getLight() const override;
    bool hasLight() const override;
    // Raises "onPositionChange" (new, old).
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    void onAppear() override;
    void onDisappear() override;
    ThingType* getThingType() const override;
    // Walking; the step animation itself lives with the walking code.
    virtual void walk(const Position& from, const Position& to);
    virtual void stopWalking();
    virtual void terminateWalk();
    virtual void onWalkStep() {}
    virtual bool isPreWalkPending() const { return false; }
    // One update of the step, and that update with the next one scheduled.
    void nextWalkUpdate();
    void updateWalk();
    // Ms of a step to the square in dir (none: the last step's square); the
    // straight one when ignoreDiagonal. 0 for a creature of speed 0.
    uint16_t getStepDuration(bool ignoreDiagonal = false, Plx::Direction dir = Plx::InvalidDirection);
    // The share of the step done: elapsed ms over the step's duration.
    float getStepProgress();
    // Ms until the step's duration has passed (negative once it has).
    float getStepTicksLeft();
    // Cycles the walk animation in place every interval ms; 0 stops it.
    void setStaticWalking(uint16_t interval);
    // A parabola of height pixels over duration ms; refused while one runs.
    void jump(int height, int duration);
    // The elevation of the tile that draws the creature, blended across the
    // step when steps glide over elevation.
    int getDrawElevation() const;
    // Bars, name and pictures over the figure into the information pool;
    // drawFlags: 4 health bars, 8 names, 16 mana bars, 32 harmony row.
    void drawInformation(const MapViewPlacement& view, const Point& dest, uint32_t drawFlags);
    // One pass of the figure in a colour (white: as it is, else a silhouette).
    void internalDraw(Point dest, const Color& color);
    // The figure as a widget shows it: in a 2S x 2S frame buffer released
    // into rect, or into the size x size square at its corner when size is
    // not 0. Only reads the creature: a widget draws it on the interface
    // pool's worker while the map may draw it on the logic thread.
    void drawInWidget(const Rect& rect, uint8_t size = 0, bool center = false);
    void drawOutfit(const Rect& rect, uint8_t size = 0, bool center = false) { drawInWidget(rect, size, center); }
    // The frame shown: idle, walking or always-animated phases.
    uint16_t getCurrentAnimationPhase(bool mount = false);
    // A triangle wave lifting the figure between minHeight and minHeight +
    // height pixels, one pixel every speed / 100 ms.
    void setBounce(uint8_t minHeight, uint8_t height, uint16_t speed);

    // Raised once by the creator after it set the id.
    void onCreate();

    // Setters that raise the creature's Lua event when the value changes.
    // Also the information colour; "onDeath" after it at 0.
    void setHealthPercent(uint8_t percent);
    void setSpeed(uint16_t speed);
    void setBaseSpeed(uint16_t speed);
    void setType(uint8_t type);
    void setIcon(uint8_t icon);
    void setSkull(uint8_t skull);
    void setShield(uint8_t shield);
    void setEmblem(uint8_t emblem);
    void setName(const std::string& name);
    // An unknown type logs and keeps the old outfit.
    void setOutfit(const Outfit& outfit, bool raiseEvent = true);
    // "onCovered" (covered, previous) on the next dispatcher pass.
    void setCovered(bool covered);
    // "onIconsChange" (a, b, c) once per entry, in the given order.
    void setIcons(const std::vector<CreatureIcon>& icons);

    // Plain stores.
    void setManaPercent(uint8_t percent) { m_manaPercent = percent; }
    void setVocation(uint8_t vocation) { m_vocation = vocation; }
    void setTyping(bool typing) { m_typing = typing; }
    void setDrawOutfitColor(bool draw) { m_drawOutfitColor = draw; }
    void setNameShader(const std::string& name) { m_nameShader = name; }
    void setMasterId(uint32_t id) { m_masterId = id; }
    void setLight(const Light& light) { m_light = light; }
    void setPassable(bool passable) { m_passable = passable; }
    void setWalkOnNextAppear(bool walk) { m_walkOnNextAppear = walk; }
    void setCameraFollowed(bool followed) { m_cameraFollowed = followed; }

    // Direction 8 (none) is ignored; diagonals use the east or west column.
    void setDirection(Plx::Direction direction);
    // While walking, stored for the end of the step.
    void turn(Plx::Direction direction);
    // Counted: each true needs its false; never below 0.
    void setDisableWalkAnimation(bool disable);

    // Pictures through the texture manager.
    void setSkullTexture(const std::string& path);
    void setShieldTexture(const std::string& path, bool blink);
    void setEmblemTexture(const std::string& path);
    void setTypeTexture(const std::string& path);
    void setIconTexture(const std::string& path);
    void setTypingIconTexture(const std::string& path);
    void setIconsTexture(const std::string& path, const Rect& clip, uint16_t count);
    // The shader manager's id of the name, 0 for none or an unknown one.
    void setMountShader(const std::string& name);

    void showStaticSquare(const Color& color) { m_showStaticSquare = true; m_staticSquareColor = color; }
    void hideStaticSquare() { m_showStaticSquare = false; }
    // Hidden again after the volatile-square duration, by the first call's event.
    void addTimedSquare(uint8_t colorIndex);
    void hideTimedSquare() { m_showTimedSquare = false; }

    // The text above the creature, made on first use.
    void setText(const std::string& text, const Color& color = Color::white);
    std::string getText() const;
    void clearText() { setText("", Color::white); }

    // False without a tile.
    bool canShoot(int distance) const;
    // Asks the game to send the typing flag.
    void sendTyping();

    // The map's widget table keeps the widget attached to this creature.
    void setWidgetInformation(const UIWidgetPtr& widget);
    const UIWidgetPtr& getWidgetInformation() const { return m_widgetInformation; }

    // Kept in ascending priority; equal priorities in attach order.
    void attachPaperdoll(const PaperdollPtr& paperdoll);
    bool detachPaperdollById(uint16_t id);
    bool detachPaperdollByPriority(uint8_t priority);
    void clearPaperdolls();
    PaperdollPtr getPaperdollById(uint16_t id) const;
    bool hasPaperdoll(uint16_t id) const { return getPaperdollById(id) != nullptr; }
    const std::vector<PaperdollPtr>& getPaperdolls() const { return m_paperdolls; }

    std::string getName() const { return m_nameText.getText(); }
    uint32_t getMasterId() const { return m_masterId; }
    uint8_t getHealthPercent() const { return m_healthPercent; }
    uint8_t getManaPercent() const { return m_manaPercent; }
    uint16_t getSpeed() const { return m_speed; }
    uint16_t getBaseSpeed() const { return m_baseSpeed; }
    uint16_t getCalculatedSpeed() const { return m_calculatedSpeed; }
    uint8_t getSkull() const { return m_skull; }
    uint8_t getShield() const { return m_shield; }
    uint8_t getEmblem() const { return m_emblem; }
    uint8_t getType() const { return m_type; }
    uint8_t getIcon() const { return m_icon; }
    // Empty while no icons were set.
    const std::vector<CreatureIcon>& getIcons() const;
    const Outfit& getOutfit() const { return m_outfit; }
    Plx::Direction getDirection() const { return m_direction; }
    Plx::Direction getDirectionAfterWalk() const { return m_directionAfterWalk; }
    Plx::Direction getLastStepDirection() const { return m_lastStepDirection; }
    uint8_t getVocation() const { return m_vocation; }
    bool getTyping() const { return m_typing; }
    std::string getNameShader() const { return m_nameShader; }
    uint8_t getMountShaderId() const { return m_mountShaderId; }
    bool isDrawingOutfitColor() const { return m_drawOutfitColor; }
    const Color& getInformationColor() const { return m_informationColor; }
    bool isTimedSquareVisible() const { return m_showTimedSquare; }
    const Color& getTimedSquareColor() const { return m_timedSquareColor; }
    bool isStaticSquareVisible() const { return m_showStaticSquare; }
    const Color& getStaticSquareColor() const { return m_staticSquareColor; }
    bool isShieldBlinking() const { return m_shieldBlink; }
    bool isShowingShield() const { return m_showShield; }
    bool isPassable() const { return m_passable; }
    bool isCameraFollowed() const { return m_cameraFollowed; }
    bool isCovered() const { return m_covered; }
    bool isRemoved() const { return m_removed; }
    bool isWalking() const { return m_walking; }
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation > 0; }
    uint8_t getWalkAnimationPhase() const { return m_walkAnimationPhase; }
    int64_t getWalkTicksElapsed() const { return m_walkTimer.elapsed(); }
    uint16_t getStaticWalkingInterval() const { return m_staticWalkingInterval; }
    const TilePtr& getWalkingTile() const { return m_walkingTile; }
    const Position& getLastStepFromPosition() const { return m_lastStepFromPosition; }
    const Position& getLastStepToPosition() const { return m_lastStepToPosition; }
    const Position& getOldPosition() const { return m_oldPosition; }
    const Point& getWalkOffset() const { return m_walkOffset; }
    const PointF& getJumpOffset() const { return m_jumpOffset; }
    const StaticTextPtr& getStaticText() const { return m_text; }
    const CachedText& getNameText() const { return m_nameText; }
    const TexturePtr& getSkullTexture() const { return m_skullTexture; }
    const TexturePtr& getShieldTexture() const { return m_shieldTexture; }
    const TexturePtr& getEmblemTexture() const { return m_emblemTexture; }
    const TexturePtr& getTypeTexture() const { return m_typeTexture; }
    const TexturePtr& getIconTexture() const { return m_iconTexture; }
    const TexturePtr& getTypingIconTexture() const { return m_typingIconTexture; }

    // Effect look of aux type 13; players stay visible.
    bool isInvisible() const { return m_outfit.getCategory() == ThingCategoryEffect && m_outfit.getAuxId() == 13; }
    bool canBeSeen() const { return !isInvisible() || isPlayer(); }
    bool isDead() const { return m_healthPercent == 0; }
    bool isFullHealth() const { return m_healthPercent == 100; }

protected:
    // A picture of the icons record: a clip of a texture and its count.
    struct IconPicture
    {
        TexturePtr texture;
        Rect clip;
        uint16_t count = 0;
    };
    // Made on the first icons: most creatures never get any.
    struct Icons
    {
        Icons();
        std::vector<IconPicture> pictures;
        std::vector<CreatureIcon> entries;
        CachedText countText;
    };

    CreaturePtr self() { return std::static_pointer_cast<Creature>(shared_from_this()); }
    Icons& icons();
    void updateShield();
    void scheduleShieldInversion();
    // The sprite column of a direction: diagonals as east or west.
    static Plx::Direction spriteColumn(Plx::Direction direction);
    // The type a look shows, none for an unknown one.
    static ThingType* typeOf(const Outfit& outfit);
    // Parts of a step: the offset back towards the old square for p walked
    // pixels, the tile that draws the creature, the leg phase.
    void updateWalkOffset(int walkedPixels);
    void updateWalkingTile();
    void updateWalkAnimation();
    void updateJump();
    // Parts of one pass of the figure.
    Point liftedByJumpOrBounce(const Point& dest, float scale) const;
    void drawCreatureLook(Point dest, const Color& color, bool customColor);
    void drawOtherLook(const Point& dest, const Color& color, bool customColor);
    // The outfit's addon patterns and colour layers; the pattern shader is
    // left to the frame buffer when one is drawn through.
    void drawOutfitLayers(const Point& dest, uint16_t phase, const Color& color, bool throughFrameBuffer);
    // Parts of the information drawing: the fill colour of bar and name,
    // the bars (returning the row the pictures hang from), names, pictures.
    Color informationFillColor() const;
    int drawBars(const Rect& healthBar, const Color& fill, uint32_t drawFlags);
    void drawNames(const Rect& name, const Color& fill, int px, int py);
    void drawPictures(const Rect& bar, int y, const Rect& name, int px);

    bool m_walking = false;
    Point m_walkOffset;
    Plx::Direction m_direction = Plx::South;
    Stopwatch m_walkTimer;
    std::vector<PaperdollPtr> m_paperdolls;
    UIWidgetPtr m_widgetInformation;
    TilePtr m_walkingTile;
    std::unique_ptr<Icons> m_icons;
    TexturePtr m_skullTexture, m_shieldTexture, m_emblemTexture, m_typeTexture, m_iconTexture;
    TexturePtr m_typingIconTexture;
    EventPtr m_walkUpdateEvent;
    ScheduledEventPtr m_walkFinishEvent;
    EventPtr m_disappearEvent;
    CachedText m_nameText;
    std::string m_nameShader;
    struct StepCache
    {
        uint16_t speed = 0, groundSpeed = 0, duration = 0, updateInterval = 0, diagonalDuration = 0;
    } m_stepCache;
    Position m_lastStepFromPosition;
    Position m_lastStepToPosition;
    Position m_oldPosition;
    Stopwatch m_walkAnimationTimer;
    Outfit m_outfit;
    Light m_light;
    Color m_timedSquareColor = Color::white;
    Color m_staticSquareColor = Color::white;
    Color m_informationColor{96, 96, 96}; // grey until the first health percent
    struct Bounce
    {
        uint8_t minHeight = 0, height = 0;
        uint16_t speed = 0;
        Stopwatch timer;
    } m_bounce;
    Stopwatch m_jumpTimer;
    // The pending update of a running jump; none between jumps.
    ScheduledEventPtr m_jumpEvent;
    // The pending inversion of a blinking shield: one chain at a time.
    ScheduledEventPtr m_shieldEvent;
    PointF m_jumpOffset;
    float m_jumpHeight = 0, m_jumpDuration = 0;
    uint32_t m_creatureId = 0; // Thing's id is the outfit's type id
    uint32_t m_masterId = 0;
    uint16_t m_calculatedSpeed = 0;
    uint16_t m_speed = 0;
    uint16_t m_baseSpeed = 0;
    uint16_t m_staticWalkingInterval = 0;
    uint8_t m_type = TypeUnknown;
    uint8_t m_healthPercent = 101;
    uint8_t m_manaPercent = 101;
    uint8_t m_skull = 0, m_icon = 0, m_shield = 0, m_emblem = 0;
    uint8_t m_walkAnimationPhase = 0;
    uint8_t m_walkedPixels = 0;
    std::atomic<uint8_t> m_exactSize = 0; // 0 until asked
    uint8_t m_disableWalkAnimation = 0;
    uint8_t m_mountShaderId = 0;
    Plx::Direction m_directionAfterWalk = Plx::InvalidDirection;
    Plx::Direction m_lastStepDirection = Plx::InvalidDirection;
    bool m_shieldBlink = false;
    bool m_passable = false;
    bool m_walkOnNextAppear = false;
    bool m_showTimedSquare = false, m_showStaticSquare = false;
    bool m_cameraFollowed = false;
    bool m_removed = true;
    bool m_drawOutfitColor = true;
    bool m_showShield = true;
    bool m_typing = false;
    bool m_covered = false;
    StaticTextPtr m_text;
    uint8_t m_vocation = 0;

private:
    int displacementAlong(bool vertical) const;
};

// A player. Its own vocation hides the creature vocation that the
// protocol sets through Creature::setVocation; the two are kept apart.
class Player : public Creature
{
public:
    bool isPlayer() const override { return true; }
    uint8_t getVocation() const { return m_vocation; }
    // Raises "onVocationChange" (new, old) when it changes.
    void setVocation(uint8_t vocation);
    // The mana-shield bar applies.
    bool hasManaShieldVocation() const { return m_vocation == 3 || m_vocation == 4 || m_vocation == 13 || m_vocation == 14; }
    // The harmony row applies.
    bool hasHarmonyVocation() const { return m_vocation == 5 || m_vocation == 15; }

private:
    uint8_t m_vocation = 0;
};

class Npc : public Creature
{
public:
    bool isNpc() const override { return true; }
};

class Monster : public Creature
{
public:
    bool isMonster() const override { return true; }
};
