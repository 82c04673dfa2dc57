// The layout classes, UITextEdit's create and UIQrCode from Lua: the case
// script tests/fixtures/bindings/layouts.lua.
#include "base/core/dispatcher.h"
#include "bindingtest.h"

namespace {

class LayoutBindingTest : public BindingTest
{
protected:
    void TearDown() override
    {
        run("for _, w in ipairs(madeWidgets or {}) do w:destroy() end madeWidgets = nil");
        for (int i = 0; i < 4; ++i)
            g_dispatcher.poll();
        BindingTest::TearDown();
    }
};

TEST_F(LayoutBindingTest, LayoutsTextEditAndQrCode) { runCaseScript("layouts.lua"); }

} // namespace
