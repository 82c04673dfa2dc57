#pragma once
// Places each anchored child by its anchors, resolving the widgets it hooks
// to first, and adjusting the offsets of widgets bound to HTML nodes so their
// margins, lines and positions follow the CSS box rules.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/uianchor.h"
#include "ui/uianchorgroup.h"
#include "ui/uilayout.h"

class UIAnchorLayout : public UILayout
{
public:
    explicit UIAnchorLayout(UIWidgetPtr parentWidget);

    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr& widget) override { removeAnchors(widget); }
    bool isUIAnchorLayout() override { return true; }

    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                   const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    bool hasAnchors(const UIWidgetPtr& anchoredWidget) const;
    void centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);
    void fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);
    // The widget's group, or null.
    UIAnchorGroupPtr getAnchorGroup(const UIWidgetPtr& anchoredWidget) const;

protected:
    bool internalUpdate() override;
    // Places one widget; `first` is the widget whose resolution started the
    // chain (null at the top), so a chain back to it is caught.
    virtual bool updateAnchoredWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group, UIWidgetPtr first);

private:
    std::unordered_map<UIWidgetPtr, UIAnchorGroupPtr> m_anchorGroups;
    // Widgets whose hooks are being resolved now: meeting one again is a cycle.
    std::vector<const UIWidget*> m_resolving;
    // Room for the copy of the groups a pass walks; empty between passes.
    std::vector<std::pair<UIWidgetPtr, UIAnchorGroupPtr>> m_passGroups;
};
