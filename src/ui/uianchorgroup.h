#pragma once
// The anchors of one widget, at most one per anchored edge, in the order of
// their first addition.
#include <memory>
#include <string>
#include <vector>

#include "ui/declarations.h"
#include "ui/uiconst.h"

class UIAnchorGroup : public std::enable_shared_from_this<UIAnchorGroup>
{
public:
    // Replaces the hook of the anchor on that edge, or appends a new one
    // (never for the id "none"); true when the group changed.
    bool addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    // Replaces the anchor on the same anchored edge, or appends it.
    void addAnchor(const UIAnchorPtr& anchor);
    void clearAnchors() { m_anchors.clear(); }
    const std::vector<UIAnchorPtr>& getAnchors() const { return m_anchors; }
    UIAnchorPtr getAnchor(Fw::AnchorEdge anchoredEdge) const;

    bool isUpdated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }

private:
    std::vector<UIAnchorPtr> m_anchors;
    bool m_updated = true;
};
