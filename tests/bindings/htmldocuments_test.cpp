// g_html from Lua: documents loaded from a module of our own, fragments built
// into them, a global style sheet, and destruction by id.
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "html/htmlmanager.h"
#include "lua/luainterface.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "ui/uimanager.h"

namespace {

// The check script relies on these names: page is the id expected of the document's root widget,
// and class x is what the global sheet gives its width of 37.
constexpr std::string_view kDocument = R"(<html><div id="page"><p id="first" class="x">One</p></div></html>)";

// Each check raises a Lua error naming what failed.
constexpr std::string_view kChecks = R"(
local function same(what, got, want)
  if got ~= want then error(what .. ': got ' .. tostring(got) .. ', want ' .. tostring(want), 2) end
end

g_html.addGlobalStyle('/global.css')
local id = g_html.load('mod', 'page.html', g_ui.getRootWidget())
same('a document id', id > 0, true)
local page = g_html.getRootWidget(id)
same('its root widget', page and page:getId(), 'page')
same('under the parent', page:getParent(), g_ui.getRootWidget())
same('global sheet applied', page:querySelector('#first'):getWidth(), 37)

local added = g_html.createWidgetFromHTML('<p id="added" class="x">Two</p>', page, id)
same('fragment built', added and added:getId(), 'added')
same('fragment in the document', page:querySelector('#added'), added)
same('fragment styled', added:getWidth(), 37)
local more = page:append('<p id="more">Three</p>')
same('append reaches g_html', more and more:getId(), 'more')
same('append is last', page:getLastChild(), more)

same('no document 0', g_html.getRootWidget(0), nil)
local ok, err = pcall(g_html.load, 'mod', 'missing.html', nil)
same('a missing file is a Lua error', ok, false)
same('naming the file', tostring(err):find("unable to open file '/modules/mod/missing.html'", 1, true) ~= nil, true)

g_html.destroy(id)
same('destroyed document', g_html.getRootWidget(id), nil)
same('its widgets destroyed', page:isDestroyed(), true)
g_html.destroy(id) -- a second time does nothing
)";

// Builds a small resource tree in a temporary directory and brings up the UI around each test, so
// that g_html loads real files through g_resources.
class HtmlDocumentsTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        dvtest::writeFile(m_work / "modules" / "mod" / "page.html", kDocument);
        dvtest::writeFile(m_work / "global.css", ".x { width: 37px; }");
        // With the directory as a search path, the script's '/global.css' and module 'mod' resolve
        // to the two files just written, hence the '/modules/mod/missing.html' expected in the
        // error text.
        ASSERT_TRUE(g_resources.addSearchPath(m_work.string()));
        g_ui.init();
        // A minimal global UIHTML, so that Lua code asking it for a widget gets a plain UIWidget
        // and no script module has to be loaded.
        run("UIHTML = {} function UIHTML.create() return UIWidget.create() end");
    }
    // Documents go before the UI that holds their widgets. Polling after each terminate runs the
    // events it queued while Lua is still up; BindingTest::TearDown therefore comes last.
    void TearDown() override
    {
        g_html.terminate();
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        BindingTest::TearDown();
    }

    dvtest::TempDir m_work{"htmldocuments"};
};

TEST_F(HtmlDocumentsTest, DocumentsFromLua) { run(kChecks); }

} // namespace
