// Server, Connection, Protocol, InputMessage and OutputMessage: raw network
// access for scripts. The positions a script sets on a message are checked
// here, so a later read, write, send or encryption stays inside the message.
#include "base/stdext/exception.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "net/server.h"

namespace {

using InputPtr = std::shared_ptr<InputMessage>;
using OutputPtr = std::shared_ptr<OutputMessage>;

void registerServer()
{
    constexpr std::string_view C = "Server";
    g_lua.registerClass<Server>(C);
    // The second argument asks for every interface; without it 127.0.0.1.
    bindings::staticFunction<Server, &Server::create>(C, "create");
    bindings::member<Server, &Server::close>(C, "close");
    bindings::member<Server, &Server::isOpen>(C, "isOpen");
    bindings::member<Server, &Server::acceptNext>(C, "acceptNext");
}

void registerConnection()
{
    constexpr std::string_view C = "Connection";
    g_lua.registerClass<Connection>(C);
    bindings::member<Connection, &Connection::getIp>(C, "getIp");
}

void registerProtocol()
{
    constexpr std::string_view C = "Protocol";
    g_lua.registerClass<Protocol>(C);
    bindings::creator<Protocol>(C);
    bindings::member<Protocol, &Protocol::connect>(C, "connect");
    bindings::member<Protocol, &Protocol::disconnect>(C, "disconnect");
    bindings::member<Protocol, &Protocol::isConnected>(C, "isConnected");
    bindings::member<Protocol, &Protocol::isConnecting>(C, "isConnecting");
    bindings::member<Protocol, &Protocol::getConnection>(C, "getConnection");
    bindings::member<Protocol, &Protocol::setConnection>(C, "setConnection");
    bindings::member<Protocol, &Protocol::send>(C, "send"); // virtual: a game protocol frames its own way
    bindings::member<Protocol, &Protocol::recv>(C, "recv");
    bindings::member<Protocol, &Protocol::setXteaKey>(C, "setXteaKey");
    bindings::member<Protocol, &Protocol::getXteaKey>(C, "getXteaKey");
    bindings::member<Protocol, &Protocol::generateXteaKey>(C, "generateXteaKey");
    bindings::member<Protocol, &Protocol::enableXteaEncryption>(C, "enableXteaEncryption");
    bindings::member<Protocol, &Protocol::enabledSequencedPackets>(C, "enabledSequencedPackets");
    bindings::member<Protocol, &Protocol::enableChecksum>(C, "enableChecksum");
}

void registerInputMessage()
{
    constexpr std::string_view C = "InputMessage";
    g_lua.registerClass<InputMessage>(C);
    bindings::creator<InputMessage>(C);
    bindings::member<InputMessage, &InputMessage::setBuffer>(C, "setBuffer");
    bindings::member<InputMessage, &InputMessage::getBuffer>(C, "getBuffer");
    // Past the unread bytes is refused, so eof and the unread size stay true.
    bindings::memberLambda(C, "skipBytes", [](const InputPtr& msg, uint16_t count) {
        if (!msg)
            return bindings::skipped();
        if (count > msg->getUnreadSize())
            throw stdext::exception("skipBytes: {} bytes asked, {} unread", count, msg->getUnreadSize());
        msg->skipBytes(count);
    });
    bindings::member<InputMessage, &InputMessage::getU8>(C, "getU8");
    bindings::member<InputMessage, &InputMessage::getU16>(C, "getU16");
    bindings::member<InputMessage, &InputMessage::getU32>(C, "getU32");
    bindings::member<InputMessage, &InputMessage::getU64>(C, "getU64");
    bindings::member<InputMessage, &InputMessage::getString>(C, "getString");
    bindings::member<InputMessage, &InputMessage::peekU8>(C, "peekU8");
    bindings::member<InputMessage, &InputMessage::peekU16>(C, "peekU16");
    bindings::member<InputMessage, &InputMessage::peekU32>(C, "peekU32");
    bindings::member<InputMessage, &InputMessage::peekU64>(C, "peekU64");
    bindings::member<InputMessage, &InputMessage::decryptRsa>(C, "decryptRsa");
    bindings::member<InputMessage, &InputMessage::getReadSize>(C, "getReadSize");
    bindings::member<InputMessage, &InputMessage::getUnreadSize>(C, "getUnreadSize");
    bindings::member<InputMessage, &InputMessage::getMessageSize>(C, "getMessageSize");
    bindings::member<InputMessage, &InputMessage::eof>(C, "eof");
}

void registerOutputMessage()
{
    constexpr std::string_view C = "OutputMessage";
    g_lua.registerClass<OutputMessage>(C);
    bindings::creator<OutputMessage>(C);
    bindings::member<OutputMessage, &OutputMessage::setBuffer>(C, "setBuffer");
    bindings::member<OutputMessage, &OutputMessage::getBuffer>(C, "getBuffer");
    bindings::member<OutputMessage, &OutputMessage::reset>(C, "reset");
    bindings::member<OutputMessage, &OutputMessage::addU8>(C, "addU8");
    bindings::member<OutputMessage, &OutputMessage::addU16>(C, "addU16");
    bindings::member<OutputMessage, &OutputMessage::addU32>(C, "addU32");
    bindings::member<OutputMessage, &OutputMessage::addU64>(C, "addU64");
    bindings::member<OutputMessage, &OutputMessage::addString>(C, "addString");
    bindings::member<OutputMessage, &OutputMessage::addBytes>(C, "addBytes");
    bindings::member<OutputMessage, &OutputMessage::addPaddingBytes>(C, "addPaddingBytes");
    bindings::member<OutputMessage, &OutputMessage::encryptRsa>(C, "encryptRsa");
    bindings::member<OutputMessage, &OutputMessage::getMessageSize>(C, "getMessageSize");
    // The body may not reach past the buffer.
    bindings::memberLambda(C, "setMessageSize", [](const OutputPtr& msg, uint16_t size) {
        if (!msg)
            return bindings::skipped();
        const uint32_t room = OutputMessage::BUFFER_MAXSIZE - msg->getHeaderPos();
        if (size > room)
            throw stdext::exception("setMessageSize: {} is more than the {} bytes of room", size, room);
        msg->setMessageSize(size);
    });
    bindings::member<OutputMessage, &OutputMessage::getWritePos>(C, "getWritePos");
    // Inside the body or at its end: rewriting a field in place or appending,
    // never in front of the header position nor leaving a gap.
    bindings::memberLambda(C, "setWritePos", [](const OutputPtr& msg, uint16_t pos) {
        if (!msg)
            return bindings::skipped();
        const uint32_t first = msg->getHeaderPos();
        const uint32_t last = first + msg->getMessageSize();
        if (pos < first || pos > last)
            throw stdext::exception("setWritePos: {} is outside the message ({} to {})", pos, first, last);
        msg->setWritePos(pos);
    });
}

} // namespace

namespace bindings {

void registerNetwork()
{
    registerServer();
    registerConnection();
    registerProtocol();
    registerInputMessage();
    registerOutputMessage();
}

} // namespace bindings
