// ProtocolGame (on the framework's Protocol) with the login's authentication
// trailer for messages that scripts build; Container, one open container
// window; AttachableObject, the base of everything that carries attached
// effects and widgets.
#include "base/stdext/exception.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "game/protocol/protocolgame.h"
#include "net/authcode.h"
#include "net/outputmessage.h"
#include "ui/uiwidget.h"
#include "world/attached/attachableobject.h"
#include "world/attached/attachedeffect.h"
#include "world/things/container.h"
#include "world/things/item.h"

namespace {

constexpr uint8_t AuthTrailerVersion = 1;
constexpr uint32_t AuthTrailerSize = 2 + 32;

// The login packet's trailer: the tag's first byte, the version, the code.
// Checked for room first, so a full message is left as it was instead of
// ending in part of a trailer.
void addAuthTrailer(const std::shared_ptr<OutputMessage>& msg, uint32_t value, uint8_t byte, const std::string& first,
                    const std::string& second)
{
    if (!msg)
        return;
    if (msg->getWritePos() > OutputMessage::BUFFER_MAXSIZE - AuthTrailerSize)
        throw stdext::exception("OutputMessage max buffer size reached");
    const auto code = computeAuthTrailer(value, byte, first, second);
    msg->addU8(authSettings().tag[0]);
    msg->addU8(AuthTrailerVersion);
    msg->addBytes(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
}

void registerProtocolGameClass()
{
    using namespace bindings;
    constexpr std::string_view C = "ProtocolGame";
    g_lua.registerClass<ProtocolGame, Protocol>(C);
    creator<ProtocolGame>(C);
    member<ProtocolGame, &ProtocolGame::sendExtendedOpcode>(C, "sendExtendedOpcode");
    staticFunction<ProtocolGame, &addAuthTrailer>(C, "addDornavelAuthTrailer");
    // The same static, for scripts that build the message themselves.
    staticFunction<OutputMessage, &addAuthTrailer>("OutputMessage", "addDornavelAuthTrailer");
}

void registerContainer()
{
    using namespace bindings;
    constexpr std::string_view C = "Container";
    g_lua.registerClass<Container>(C);
    member<Container, &Container::getItem>(C, "getItem");
    member<Container, &Container::getItems>(C, "getItems");
    member<Container, &Container::getItemsCount>(C, "getItemsCount");
    member<Container, &Container::getSlotPosition>(C, "getSlotPosition");
    member<Container, &Container::getName>(C, "getName");
    member<Container, &Container::getId>(C, "getId");
    member<Container, &Container::getCapacity>(C, "getCapacity");
    member<Container, &Container::getContainerItem>(C, "getContainerItem");
    member<Container, &Container::hasParent>(C, "hasParent");
    member<Container, &Container::isClosed>(C, "isClosed");
    member<Container, &Container::isUnlocked>(C, "isUnlocked");
    member<Container, &Container::hasPages>(C, "hasPages");
    member<Container, &Container::getSize>(C, "getSize");
    member<Container, &Container::getFirstIndex>(C, "getFirstIndex");
}

void registerAttachableObject()
{
    using namespace bindings;
    using A = AttachableObject;
    constexpr std::string_view C = "AttachableObject";
    g_lua.registerClass<A>(C);
    member<A, &A::getAttachedEffects>(C, "getAttachedEffects");
    // Nil attaches, and detaches, nothing.
    member<A, &A::attachEffect>(C, "attachEffect");
    member<A, &A::detachEffect>(C, "detachEffect");
    member<A, &A::detachEffectById>(C, "detachEffectById");
    member<A, &A::getAttachedEffectById>(C, "getAttachedEffectById");
    member<A, &A::clearAttachedEffects>(C, "clearAttachedEffects");
    member<A, &A::attachParticleEffect>(C, "attachParticleEffect");
    member<A, &A::detachParticleEffectByName>(C, "detachParticleEffectByName");
    member<A, &A::clearAttachedParticlesEffect>(C, "clearAttachedParticlesEffect");
    member<A, &A::getAttachedWidgets>(C, "getAttachedWidgets");
    member<A, &A::attachWidget>(C, "attachWidget");
    member<A, &A::detachWidget>(C, "detachWidget");
    member<A, &A::detachWidgetById>(C, "detachWidgetById");
    member<A, &A::getAttachedWidgetById>(C, "getAttachedWidgetById");
}

} // namespace

namespace bindings {

void registerProtocolGame()
{
    registerProtocolGameClass();
    registerContainer();
    registerAttachableObject();
}

} // namespace bindings
