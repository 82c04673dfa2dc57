/*
 * Gives map objects one interface whose appearance answers come from a ThingType fetched at the
 * moment of asking. A subclass supplies getThingType(), and type(), is() and get() build the
 * forwarding on that one virtual call, so a new id changes the answers without a cached pointer to
 * refresh. Position changes made through setPosition() are stored first and then announced by
 * onPositionChange(). Mark, highlight, scale and shader are state of the object itself, kept apart
 * from the type.
 */
#pragma once
// The base of everything the map places on a tile or lets fly over it:
// position, client id, the tile's stack position, mark and highlight
// colours, a timed scale, a shader. Every appearance query forwards to the
// subclass's type, a plain pointer (none: false, 0 or the static defaults).
#include <cstdint>

#include "assets/thingtype.h"
#include "base/core/clock.h"
#include "base/core/position.h"
#include "base/stdext/color.h"
#include "world/attached/attachableobject.h"
#include "world/declarations.h"

class PainterShaderProgram;

class Thing : public AttachableObject
{
public:
    Thing();
    Thing(const Thing& other);
    // Copies the state without touching the thing counter, since no object is created. The copy
    // constructor assigns through this and counts separately.
    Thing& operator=(const Thing&) = default;
    ~Thing() override;

    LuaObjectPtr asLuaObject() override { return shared_from_this(); }
    bool isThing() override { return true; }
    // Empty rather than pure, so a subclass without a picture or light of its own need not
    // override these.
    virtual void draw(const Point& /*dest*/, bool /*drawThings*/ = true, LightView* /*lightView*/ = nullptr) {}
    virtual void drawLight(const Point& /*dest*/, LightView* /*lightView*/) {}
    virtual void setId(uint32_t) {}
    // The base ignores stackPos; setStackPos() is what stores it. Setting the current position
    // again does nothing, so the hook does not run.
    virtual void setPosition(const Position& pos, uint8_t stackPos = 0);
    // The type's id; a creature's own id for creatures.
    virtual uint32_t getId() const { return m_id; }
    // Virtual and by value, so a subclass may answer with another position. getServerPosition()
    // below always gives the stored m_position.
    virtual Position getPosition() const { return m_position; }
    // The kind queries are answered by overrides, not by the type, so they hold even for a thing
    // whose id is 0.
    virtual bool isItem() const { return false; }
    virtual bool isEffect() const { return false; }
    virtual bool isMissile() const { return false; }
    virtual bool isCreature() const { return false; }
    virtual bool isNpc() const { return false; }
    virtual bool isMonster() const { return false; }
    virtual bool isPlayer() const { return false; }
    virtual bool isLocalPlayer() const { return false; }
    // The type is fetched once into a local, because each type() is a virtual call and the pointer
    // tested should be the one used.
    virtual Point getDisplacement() const { auto* t = type(); return t ? t->getDisplacement() : Point(); }
    virtual int getDisplacementX() const { auto* t = type(); return t ? t->getDisplacementX() : 0; }
    virtual int getDisplacementY() const { auto* t = type(); return t ? t->getDisplacementY() : 0; }
    virtual int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0);
    virtual const Light& getLight() const;
    virtual bool hasLight() const { return is(&ThingType::hasLight); }
    virtual bool isContainer() const { return is(&ThingType::isContainer); }
    // Called by setPosition() after the new position is stored, and only when it differs from the
    // old one.
    virtual void onPositionChange(const Position& /*newPos*/, const Position& /*oldPos*/) {}
    virtual void onAppear() {}
    virtual void onDisappear() {}
    // Null when the id has no type in the subclass's category.
    virtual ThingType* getThingType() const = 0;

    const Position& getServerPosition() const { return m_position; }
    // Any negative value counts as unset: getStackPos() then logs an error and returns -1, except
    // for items whose x is 0xFFFF.
    void setStackPos(int8_t stackPos) { m_stackPos = stackPos; }
    int getStackPos() const;
    int getStackPriority() const;
    // Looked up in the map by the stored position at each call; the thing keeps no link to its
    // tile.
    const TilePtr& getTile() const;
    ContainerPtr getParentContainer() const;

    // An empty or unknown name removes the shader.
    void setShader(const std::string& name);
    std::shared_ptr<PainterShaderProgram> getShader() const;
    uint8_t getShaderId() const { return m_shaderId; }

    void setMarked(const std::string& color);
    void setHighlight(const std::string& color);
    // White stands for no mark, so a thing cannot be marked in white. The same holds for the
    // highlight.
    bool isMarked() const { return m_markedColor != Color::white; }
    bool isHighlighted() const { return m_highlightColor != Color::white; }
    // The stored colour blinked by the frame clock; the stored one stays as
    // it is, since the interface pool draws on a worker.
    Color getMarkedColor() const { return blinked(m_markedColor); }
    Color getHighlightColor() const { return blinked(m_highlightColor); }

    // With a duration of 0 the new scale applies at once; otherwise the factor rises from 0 to the
    // target. The scale is kept in whole percent, so 1.5 becomes 150.
    void setScaleFactor(float scale, uint16_t durationMs = 0);
    float getScaleFactor() const;
    void setAnimate(bool animate) { m_animate = animate; }
    bool canAnimate() const { return m_animate; }
    void setDrawable(bool drawable) { m_drawable = drawable; }
    // False without a type, with id 0, when switched off by setDrawable(), or when the given
    // colour or the type is practically transparent. The default white leaves the colour out of
    // the decision.
    bool canDraw(const Color& color = Color::white) const;
    // What remains after every layer with a fixed place is excluded. A thing without a type passes
    // as well, unless it is a creature, because the other queries are all false for it.
    bool isCommon() const { return !isGround() && !isGroundBorder() && !isOnTop() && !isCreature() && !isOnBottom(); }
    void setAttachedEffectDirection(Plx::Direction direction) const;

    uint8_t getXPattern() const { return m_numPatternX; }
    uint8_t getYPattern() const { return m_numPatternY; }
    uint8_t getZPattern() const { return m_numPatternZ; }

    // Null both without a type and when the type returns no animator, so callers must test the
    // result.
    Animator* getIdleAnimator() const { auto* t = type(); return t ? t->getIdleAnimator() : nullptr; }
    Animator* getMovingAnimator() const { auto* t = type(); return t ? t->getAnimator() : nullptr; }
    const MarketData& getMarketData() const;
    const std::vector<NPCData>& getNpcSaleData() const;
    int64_t getMeanPrice() const { auto* t = type(); return t ? t->getMeanPrice() : 0; }

    // The type's attributes; the first four are never a creature's.
    bool isGround() const { return !isCreature() && is(&ThingType::isGround); }
    // The creature test comes first and short-circuits, so a creature's type is not consulted for
    // the layer attributes.
    bool isGroundBorder() const { return !isCreature() && is(&ThingType::isGroundBorder); }
    bool isOnBottom() const { return !isCreature() && is(&ThingType::isOnBottom); }
    bool isOnTop() const { return !isCreature() && is(&ThingType::isOnTop); }
    // From here on creatures are not excluded: the answer is whatever their type says.
    bool isStackable() const { return is(&ThingType::isStackable); }
    bool isForceUse() const { return is(&ThingType::isForceUse); }
    bool isMultiUse() const { return is(&ThingType::isMultiUse); }
    bool isWritable() const { return is(&ThingType::isWritable); }
    bool isChargeable() const { return is(&ThingType::isChargeable); }
    bool isWritableOnce() const { return is(&ThingType::isWritableOnce); }
    bool isFluidContainer() const { return is(&ThingType::isFluidContainer); }
    bool isSplash() const { return is(&ThingType::isSplash); }
    bool isNotWalkable() const { return is(&ThingType::isNotWalkable); }
    bool isNotMoveable() const { return is(&ThingType::isNotMoveable); }
    bool blockProjectile() const { return is(&ThingType::blockProjectile); }
    bool isNotPathable() const { return is(&ThingType::isNotPathable); }
    bool isPickupable() const { return is(&ThingType::isPickupable); }
    bool isHangable() const { return is(&ThingType::isHangable); }
    bool isHookSouth() const { return is(&ThingType::isHookSouth); }
    bool isHookEast() const { return is(&ThingType::isHookEast); }
    bool isRotateable() const { return is(&ThingType::isRotateable); }
    bool isDontHide() const { return is(&ThingType::isDontHide); }
    bool isTranslucent() const { return is(&ThingType::isTranslucent); }
    bool hasDisplacement() const { return is(&ThingType::hasDisplacement); }
    bool hasElevation() const { return is(&ThingType::hasElevation); }
    bool isLyingCorpse() const { return is(&ThingType::isLyingCorpse); }
    bool isAnimateAlways() const { return is(&ThingType::isAnimateAlways); }
    bool hasMiniMapColor() const { return is(&ThingType::hasMiniMapColor); }
    bool hasLensHelp() const { return is(&ThingType::hasLensHelp); }
    bool isFullGround() const { return is(&ThingType::isFullGround); }
    bool isIgnoreLook() const { return is(&ThingType::isIgnoreLook); }
    bool isCloth() const { return is(&ThingType::isCloth); }
    bool isMarketable() const { return is(&ThingType::isMarketable); }
    bool isUsable() const { return is(&ThingType::isUsable); }
    bool isWrapable() const { return is(&ThingType::isWrapable); }
    bool isUnwrapable() const { return is(&ThingType::isUnwrapable); }
    bool hasWearOut() const { return is(&ThingType::hasWearOut); }
    bool hasClockExpire() const { return is(&ThingType::hasClockExpire); }
    bool hasExpire() const { return is(&ThingType::hasExpire); }
    bool hasExpireStop() const { return is(&ThingType::hasExpireStop); }
    bool isPodium() const { return is(&ThingType::isPodium); }
    bool isTopEffect() const { return is(&ThingType::isTopEffect); }
    bool isAmmo() const { return is(&ThingType::isAmmo); }
    bool hasFloorChange() const { return is(&ThingType::hasFloorChange); }
    bool isDualWield() const { return is(&ThingType::isDualWield); }
    // The negation turns the missing-type default around: without a type this is true, while
    // isNotMoveable() is false.
    bool isMoveable() const { return !is(&ThingType::isNotMoveable); }
    bool hasAttribute44() const { auto* t = type(); return t && t->hasAttribute(ThingAttrDefaultAction); }
    bool hasAttribute45() const { auto* t = type(); return t && t->hasAttribute(ThingAttrDecoKit); }
    // A sum of 4 matches 2 x 2, but also 1 x 3 and 3 x 1. Without a type isGround() already fails.
    bool isLargeGround() const { return isGround() && getWidth() + getHeight() == 4; }
    bool isLargeGroundBorder() const { return isGroundBorder() && getWidth() + getHeight() == 4; }
    // Only 1 x 1 gives a product of 1; a missing type would give 0 and not match.
    bool isSingleGround() const { return isGround() && getWidth() * getHeight() == 1; }
    bool isSingleGroundBorder() const { return isGroundBorder() && getWidth() * getHeight() == 1; }
    // Unlike the two queries above, this one asks nothing about the layer, so it suits any thing
    // with a type.
    bool isSingleDimension() const { auto* t = type(); return t && t->getWidth() * t->getHeight() == 1; }
    bool exceedsTile(bool useRealSize = false) const { auto* t = type(); return t && t->isTall(useRealSize); }
    // A single phase is a still picture, so more than one is needed to count as animated.
    bool hasAnimationPhases() const { auto* t = type(); return t && t->getAnimationPhases() > 1; }
    bool isFullyOpaque() const { auto* t = type(); return t && t->getOpaque() == 1; }
    bool isTextureLoading() const { auto* t = type(); return t && t->isTextureLoading(); }

    // The type's dimensions and values, 0 without one.
    Size getSize() const { auto* t = type(); return t ? t->getSize() : Size(-1, -1); }
    int getWidth() const { return get<int>(&ThingType::getWidth); }
    int getHeight() const { return get<int>(&ThingType::getHeight); }
    int getRealSize() const { return get<int>(&ThingType::getRealSize); }
    int getLayers() const { return get<int>(&ThingType::getLayers); }
    int getNumPatternX() const { return get<int>(&ThingType::getNumPatternX); }
    int getNumPatternY() const { return get<int>(&ThingType::getNumPatternY); }
    int getNumPatternZ() const { return get<int>(&ThingType::getNumPatternZ); }
    int getAnimationPhases() const { return get<int>(&ThingType::getAnimationPhases); }
    // The template argument is the result type, and the type's own return value is converted to
    // it. It also decides the fallback, here a uint16_t 0.
    uint16_t getGroundSpeed() const { return get<uint16_t>(&ThingType::getGroundSpeed); }
    uint16_t getMaxTextLength() const { return get<uint16_t>(&ThingType::getMaxTextLength); }
    int getMinimapColor() const { return get<int>(&ThingType::getMinimapColor); }
    int getLensHelp() const { return get<int>(&ThingType::getLensHelp); }
    int getElevation() const { return get<int>(&ThingType::getElevation); }
    int getClothSlot() const { return get<int>(&ThingType::getClothSlot); }
    uint8_t getDefaultAction() const { return get<uint8_t>(&ThingType::getDefaultAction); }
    uint16_t getClassification() const { return get<uint16_t>(&ThingType::getClassification); }
    uint32_t getCyclopediaType() const { return get<uint32_t>(&ThingType::getCyclopediaType); }
    uint32_t getProficiencyId() const { return get<uint32_t>(&ThingType::getProficiencyId); }
    uint32_t getWeaponType() const { return get<uint32_t>(&ThingType::getWeaponType); }
    uint32_t getMinimumLevel() const { return get<uint32_t>(&ThingType::getMinimumLevel); }
    uint32_t getImbueSlots() const { return get<uint32_t>(&ThingType::getImbueSlots); }
    // Returned by value, so the caller's copy does not depend on the type; empty without one.
    std::vector<uint32_t> getRestrictVocation() const;

protected:
    // The result may be null and belongs to the type list, not to the thing. Fetch it again when
    // needed instead of storing it.
    ThingType* type() const { return getThingType(); }
    // Takes a pointer to a const member function without arguments, so a new yes-or-no attribute
    // needs one line above and no null check of its own.
    bool is(bool (ThingType::*query)() const) const { auto* t = type(); return t && (t->*query)(); }
    // M is deduced from the query while R is named by the caller; a missing type yields R(), which
    // is 0 for numbers.
    template<typename R, typename M>
    R get(M (ThingType::*query)() const) const { auto* t = type(); return t ? R((t->*query)()) : R(); }
    // Works on a copy and returns it, leaving the stored colour unblinked for the comparison with
    // white in isMarked() and isHighlighted().
    static Color blinked(const Color& color);

    Color m_markedColor = Color::white;
    Color m_highlightColor = Color::white;
    // Restarted by each setScaleFactor(), so a new call begins the growth again from zero.
    Stopwatch m_scaleTimer;
    uint16_t m_scaleDuration = 0;
    // In percent; 100 makes getScaleFactor() return 1 at once, whatever the timer and duration
    // say.
    uint16_t m_scaleTarget = 100;
    // Writing it directly skips onPositionChange(), which is how a subclass can set a start
    // position without the hook.
    Position m_position;
    // Narrower than the uint32_t that setId() takes, so a subclass has to check the range before
    // storing, or a large id would wrap to another one. 0 means nothing to draw.
    uint16_t m_id = 0;
    int8_t m_stackPos = -1;
    // Which variant of the sprite to draw. The base only stores and reports these; the subclasses
    // choose them.
    uint8_t m_numPatternX = 0, m_numPatternY = 0, m_numPatternZ = 0;
    // An id rather than a pointer, so the thing does not keep the shader alive; getShader() looks
    // it up each time. 0 means none.
    uint8_t m_shaderId = 0;
    uint8_t m_drawable = 1;
    bool m_animate = true;
};
