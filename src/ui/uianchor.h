#pragma once
// One edge of a widget hooked to an edge of another: a sibling by id, or the
// words "parent", "next" and "prev".
#include <cstdint>
#include <memory>
#include <string>

#include "ui/declarations.h"
#include "ui/uiconst.h"

class UIAnchor : public std::enable_shared_from_this<UIAnchor>
{
public:
    UIAnchor(Fw::AnchorEdge anchoredEdge, std::string hookedWidgetId, Fw::AnchorEdge hookedEdge)
        : m_anchoredEdge(anchoredEdge), m_hookedEdge(hookedEdge), m_hookedWidgetId(std::move(hookedWidgetId)),
          m_hook(hookOf(m_hookedWidgetId)) {}
    virtual ~UIAnchor() = default;

    // The widget this anchor hooks to among `parentWidget`'s children, or null.
    virtual UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget);
    // The coordinate of the hooked edge; the parent's edges are those of its
    // padding rectangle, less its virtual offset, so children scroll with it.
    virtual int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget);

    Fw::AnchorEdge getAnchoredEdge() const { return m_anchoredEdge; }
    Fw::AnchorEdge getHookedEdge() const { return m_hookedEdge; }
    const std::string& getHookedWidgetId() const { return m_hookedWidgetId; }
    void setHook(const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
    {
        m_hookedWidgetId = hookedWidgetId;
        m_hookedEdge = hookedEdge;
        m_hook = hookOf(m_hookedWidgetId);
    }

private:
    // The id's word, read once rather than at every pass.
    enum class Hook : uint8_t { Id, Parent, Next, Prev };
    static Hook hookOf(const std::string& id)
    {
        return id == "parent" ? Hook::Parent : id == "next" ? Hook::Next : id == "prev" ? Hook::Prev : Hook::Id;
    }

    Fw::AnchorEdge m_anchoredEdge;
    Fw::AnchorEdge m_hookedEdge;
    std::string m_hookedWidgetId;
    Hook m_hook;
};
