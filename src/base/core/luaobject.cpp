#include "base/core/luaobject.h"

#include <atomic>

namespace {

// Set once by the Lua engine's init and cleared by its terminate, both on the
// logic thread; objects die on other threads too, hence atomics.
std::atomic<int (*)(int)> g_copyRef{nullptr};
std::atomic<void (*)(int)> g_releaseRef{nullptr};

int copyRef(int reference)
{
    auto copy = g_copyRef.load(std::memory_order_acquire);
    return reference != -1 && copy ? copy(reference) : -1;
}

std::unique_ptr<LuaObject::EventNames> copyNames(const std::unique_ptr<LuaObject::EventNames>& names)
{
    return names ? std::make_unique<LuaObject::EventNames>(*names) : nullptr;
}

} // namespace

void LuaObject::addEventName(std::string_view name)
{
    if (!m_eventNames)
        m_eventNames = std::make_unique<EventNames>();
    (*m_eventNames)[std::string(name)] = true;
}

const LuaObject::EventNames& LuaObject::getEventNames() const
{
    static const EventNames none;
    return m_eventNames ? *m_eventNames : none;
}

void LuaObject::setRefOps(RefOps ops)
{
    g_copyRef.store(ops.copy, std::memory_order_release);
    g_releaseRef.store(ops.release, std::memory_order_release);
}

LuaObject::LuaObject(const LuaObject& other)
    : std::enable_shared_from_this<LuaObject>(), m_eventNames(copyNames(other.m_eventNames)),
      m_fieldsTableRef(copyRef(other.m_fieldsTableRef))
{
}

LuaObject& LuaObject::operator=(const LuaObject& other)
{
    if (this == &other)
        return *this;
    m_eventNames = copyNames(other.m_eventNames);
    // The target drops its own table and shares the source's through a
    // reference of its own, so each side can release independently.
    releaseLuaFieldsTable();
    m_fieldsTableRef = copyRef(other.m_fieldsTableRef);
    return *this;
}

LuaObject::~LuaObject() { releaseLuaFieldsTable(); }

void LuaObject::releaseLuaFieldsTable()
{
    if (m_fieldsTableRef == -1)
        return;
    if (auto release = g_releaseRef.load(std::memory_order_acquire))
        release(m_fieldsTableRef);
    m_fieldsTableRef = -1;
}

int LuaObject::getUseCount()
{
    const std::shared_ptr<LuaObject> self = weak_from_this().lock();
    return self ? static_cast<int>(self.use_count()) - 1 : 0;
}
