#pragma once
// An open container, as little of it as the game's reset needs until the
// world's containers exist: its close. The world's Container takes this place
// with the same calls.
#include <memory>

#include "base/core/luaobject.h"

class Container : public LuaObject
{
public:
    bool isClosed() const { return m_closed; }
    // Marks it closed and raises "onClose".
    void onClose();

private:
    bool m_closed = false;
};

using ContainerPtr = std::shared_ptr<Container>;
