#pragma once
// The common base of things and tiles: the effects, particle effects and
// widgets that scripts and the protocol hang on a map object, and the
// owner-hidden counter those effects raise. The lists are made on the first
// attachment; reads of an object without them make nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/core/luaobject.h"
#include "base/stdext/geometry.h"
#include "ui/declarations.h"

class AttachedEffect;
class LightView;
class ParticleEffect;
using AttachedEffectPtr = std::shared_ptr<AttachedEffect>;
using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;
using AttachableObjectPtr = std::shared_ptr<class AttachableObject>;

class AttachableObject : public LuaObject
{
public:
    struct Data
    {
        std::vector<AttachedEffectPtr> attachedEffects;
        std::vector<ParticleEffectPtr> attachedParticles;
        std::vector<UIWidgetPtr> attachedWidgets;
    };

    AttachableObject() = default;
    AttachableObject(const AttachableObject&) = default;
    AttachableObject& operator=(const AttachableObject&) = default;
    ~AttachableObject() override;

    virtual LuaObjectPtr asLuaObject() = 0;
    virtual bool isTile() { return false; }
    virtual bool isThing() { return false; }
    virtual void handleEffectAttach(const AttachedEffectPtr&) {}
    virtual void applyEffectOutfit(const AttachedEffectPtr&) {}
    virtual void handleEffectDetach(const AttachedEffectPtr&) {}

    void attachEffect(const AttachedEffectPtr& effect);
    bool detachEffect(const AttachedEffectPtr& effect);
    bool detachEffectById(uint16_t id);
    void clearAttachedEffects(bool ignoreLuaEvent = false);
    void clearTemporaryAttachedEffects();
    AttachedEffectPtr getAttachedEffectById(uint16_t id) const;
    const std::vector<AttachedEffectPtr>& getAttachedEffects() const;
    bool hasAttachedEffects() const { return m_data && !m_data->attachedEffects.empty(); }
    bool isOwnerHidden() const { return m_ownerHidden > 0; }
    uint8_t getOwnerHiddenCount() const { return m_ownerHidden; }

    void attachParticleEffect(const std::string& name);
    bool detachParticleEffectByName(const std::string& name);
    void clearAttachedParticlesEffect();
    const std::vector<ParticleEffectPtr>& getAttachedParticles() const;

    void attachWidget(const UIWidgetPtr& widget);
    bool detachWidget(const UIWidgetPtr& widget);
    bool detachWidgetById(const std::string& id);
    void clearAttachedWidgets(bool callEvent = true);
    bool hasAttachedWidget(const UIWidgetPtr& widget) const;
    UIWidgetPtr getAttachedWidgetById(const std::string& id) const;
    const std::vector<UIWidgetPtr>& getAttachedWidgets() const;

    // The owners' draws: effects before (onTop false) and after the owner,
    // then particles; lights apart.
    void drawAttachedEffect(const Point& dest, const Point& followOwner, LightView* lightView, bool onTop);
    void drawAttachedParticlesEffect(const Point& dest);
    void drawAttachedLightEffect(const Point& dest, LightView* lightView);

    bool hasAttachmentData() const { return m_data != nullptr; }

protected:
    // A copy's lists of its own, with the same entries as the shared ones.
    void ownAttachmentData();
    // The detach step every removal goes through once per entry.
    void onDetachEffect(const AttachedEffectPtr& effect, bool callEvent = true);

private:
    Data& data();
    AttachableObjectPtr self() { return std::static_pointer_cast<AttachableObject>(shared_from_this()); }

    std::shared_ptr<Data> m_data;
    uint8_t m_ownerHidden = 0;
};
