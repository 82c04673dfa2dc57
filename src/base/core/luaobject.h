#pragma once
// The base of every script-visible object: held by shared pointers, with an
// optional table of Lua fields of its own that scripts write through the
// object's userdata.
// The object's lifetime lives on this floor; everything that touches the Lua
// stack is defined by the Lua engine (lua/luaobject.cpp), which also lends the
// two reference operations a copy and a destruction need.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    // A copy shares the source's fields table through a reference of its own.
    LuaObject(const LuaObject& other);
    LuaObject& operator=(const LuaObject& other);
    virtual ~LuaObject();

    void releaseLuaFieldsTable();

    // Installed by the Lua engine while its state exists: `copy` takes a new
    // reference to a referenced value, `release` drops one. Without them an
    // object has no fields table to copy or release.
    struct RefOps
    {
        int (*copy)(int reference) = nullptr;
        void (*release)(int reference) = nullptr;
    };
    static void setRefOps(RefOps ops);

    // Pops the top value into the fields table (creating it on first use).
    void luaSetField(std::string_view key);
    // Pushes the field's value, nil without a fields table.
    void luaGetField(std::string_view key);
    bool hasLuaField(std::string_view key);
    void clearLuaField(std::string_view key);
    // Pushes the fields table, or nil.
    void luaGetFieldsTable() const;
    bool hasFieldsTable() const { return m_fieldsTableRef != -1; }

    // The Lua name of the object's dynamic class as registered.
    std::string getClassName() const;
    int getUseCount();

    template<typename T = LuaObject>
    std::shared_ptr<T> sharedFromThis() { return std::static_pointer_cast<T>(shared_from_this()); }
    template<typename T = LuaObject>
    std::shared_ptr<const T> sharedFromThis() const { return std::static_pointer_cast<const T>(shared_from_this()); }

    using EventNames = std::unordered_map<std::string, bool>;
    void addEventName(std::string_view name);
    const EventNames& getEventNames() const;
    bool hasEventNames() const { return m_eventNames && !m_eventNames->empty(); }

    // Guarded calls of the object's Lua fields; their definitions live with
    // the guarded calls (lua/luacallfield*.h).
    template<typename... T>
    int luaCallLuaField(std::string_view field, const T&... args);
    template<typename... T>
    void callLuaField(std::string_view field, const T&... args);
    template<typename R, typename... T>
    R callLuaField(std::string_view field, const T&... args);

private:
    // Made on the first name: most objects never get one, and the map's
    // header would sit among the fields a widget's layout pass reads.
    std::unique_ptr<EventNames> m_eventNames;
    // Last, so that a subclass's first small fields fill the padding after it.
    int m_fieldsTableRef = -1;
};

using LuaObjectPtr = std::shared_ptr<LuaObject>;
