#pragma once
// Least base of every script-visible object; the Lua engine's full LuaObject
// replaces it under the same name.
#include <memory>

class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    virtual ~LuaObject() = default;
};

using LuaObjectPtr = std::shared_ptr<LuaObject>;
