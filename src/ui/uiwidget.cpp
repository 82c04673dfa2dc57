// Construction, identity and the recorded source of a widget.
#include "ui/uiwidget.h"

#include <atomic>

#include "base/core/stats.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "ui/uilayout.h"
#include "ui/uimanager.h"

namespace {

// fetch_add returns the value before the addition, so the first widget is "widget1". Relaxed order
// is enough, as only the uniqueness of the number matters.
std::atomic<uint64_t> g_widgetCounter{0};

// Library code that builds widgets for its callers: the source worth keeping
// is the first caller outside it.
bool isLibrarySource(std::string_view source)
{
    for (const std::string_view marker : {"corelib", "gamelib", "game_bot/functions/ui", "[C]"})
        if (source.find(marker) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

UIWidget::UIWidget()
{
    m_props = WidgetProp::enabledFlag | WidgetProp::visibleFlag | WidgetProp::focusableFlag | WidgetProp::firstOnStyle;
    m_clickTimer.restart();
    m_clickTimer.stop();
    m_id = "widget" + std::to_string(g_widgetCounter.fetch_add(1, std::memory_order_relaxed) + 1);
    initText();
    const Color black(0.0f, 0.0f, 0.0f, 1.0f);
    m_borderTopColor = m_borderRightColor = m_borderBottomColor = m_borderLeftColor = black;
    recordSource();
    g_stats.addWidget(this);
}

UIWidget::~UIWidget()
{
    g_stats.removeWidget(this);
}

void UIWidget::recordSource()
{
    // Without a Lua state, or on another thread, the source stays empty.
    if (!g_lua.hasState() || !luacall::onLuaThread())
        return;
    m_source = g_lua.getSource(2);
    // Climbs from level 3 to at most 7 while the source found is still library code. A result
    // shorter than four characters ends the climb and the last source is kept.
    for (int level = 3; level <= 7 && isLibrarySource(m_source); ++level) {
        std::string next = g_lua.getSource(level);
        if (next.size() < 4)
            break;
        m_source = std::move(next);
    }
}

void UIWidget::setId(const std::string& id)
{
    // Setting the same id changes nothing: no flag, no callback.
    if (id == m_id)
        return;
    setFlag(WidgetProp::customIdFlag, true);
    if (m_parent) {
        const UIWidgetPtr self = selfCast();
        // The parent's field and index entry for the old id go before m_id changes, while the old
        // name is still at hand; the index is then filled under the new one.
        m_parent->clearChildField(m_id);
        m_parent->setChildField(id, self);
        m_parent->eraseIdEntry(self);
        m_id = id;
        m_parent->m_childrenById[m_id] = self;
    } else {
        m_id = id;
    }
    callLuaField("onIdChange", m_id);
}

void UIWidget::setChildField(const std::string& key, const UIWidgetPtr& child)
{
    if (!g_lua.hasState())
        return;
    g_lua.pushObject(child);
    luaSetField(key);
}

void UIWidget::clearChildField(const std::string& key)
{
    // Checking for a fields table first skips widgets that have no fields to clear.
    if (g_lua.hasState() && hasFieldsTable())
        clearLuaField(key);
}

bool UIWidget::hasChildField(const std::string& key)
{
    return g_lua.hasState() && hasLuaField(key);
}
