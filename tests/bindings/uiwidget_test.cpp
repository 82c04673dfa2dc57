// The UIWidget registration driven from Lua: the case scripts under
// tests/fixtures/bindings, one per group of members.
#include "base/core/dispatcher.h"
#include "bindingtest.h"

namespace {

class WidgetBindingTest : public BindingTest
{
protected:
    // Deferred widget work holds its widget: run it while the engine is up.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            g_dispatcher.poll();
    }
    void TearDown() override
    {
        run("for _, w in ipairs(madeWidgets or {}) do w:destroy() end madeWidgets = nil");
        settle();
        BindingTest::TearDown();
    }
};

} // namespace

TEST_F(WidgetBindingTest, TreeFocusAndStates) { runCaseScript("uiwidget_tree.lua"); }

TEST_F(WidgetBindingTest, GeometryBoxModelAndLook) { runCaseScript("uiwidget_geometry.lua"); }

TEST_F(WidgetBindingTest, ImageTextAndHtml) { runCaseScript("uiwidget_text.lua"); }
