/*
 * Sets the closed flag before raising "onClose", so a handler that asks isClosed() already gets
 * true.
 */
#include "game/container.h"

#include "lua/luacallfield.h"

void Container::onClose()
{
    m_closed = true;
    callLuaField("onClose");
}
