// The HTML queries of the UIWidget registration, run from Lua on a document
// that the HTML manager loaded from a module of our own.
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "html/htmlmanager.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Four elements carry the class item, three of them paragraphs, so 'div > p.item' finds one, two
// and deep but not the span three. Both one and deep are first children; querySelector has to
// return one, the earlier in the document. The script's ids function sorts what it collects, so
// the querySelectorAll checks compare which widgets were found and not their order.
constexpr std::string_view kQueriesDocument = R"(<html><div id="panel" class="box">
<p id="one" class="item first">One</p>
<p id="two" class="item">Two</p>
<span id="three" class="item" data-x="1">Three</span>
<div id="inner"><p id="deep" class="item">Four</p></div>
</div></html>)";

// Each check raises a Lua error naming what failed.
constexpr std::string_view kQueriesChecks = R"(
local function ids(list)
  local out = {}
  for _, w in ipairs(list) do out[#out + 1] = w:getId() end
  table.sort(out)
  return table.concat(out, ',')
end
local function same(what, got, want)
  if got ~= want then error(what .. ': got ' .. tostring(got) .. ', want ' .. tostring(want), 2) end
end

local panel = loadDocument('queries.html')
same('loaded', panel and panel:getId(), 'panel')
same('on html', panel:isOnHtml(), true)
same('html id', panel:getHtmlId():match('^html_%d+$') ~= nil, true)

same('by id', panel:querySelector('#deep'):getId(), 'deep')
same('first match', panel:querySelector('p.item'):getId(), 'one')
same('by class', ids(panel:querySelectorAll('.item')), 'deep,one,three,two')
same('child combinator', ids(panel:querySelectorAll('div > p.item')), 'deep,one,two')
same('descendant of inner', ids(panel:querySelectorAll('#inner .item')), 'deep')
same('attribute', panel:querySelector('span[data-x="1"]'):getId(), 'three')
same('selector list', ids(panel:querySelectorAll('#one, #three')), 'one,three')
same('pseudo-class', panel:querySelector('p:first-child'):getId(), 'one')
same('scoped to the widget', ids(panel:querySelector('#inner'):querySelectorAll('p')), 'deep')
same('no match', panel:querySelector('.nothing'), nil)
same('no matches', #panel:querySelectorAll('.nothing'), 0)

local childrenBefore = panel:getChildCount()
same('removed', panel:remove('#inner'), 1)
same('gone from queries', panel:querySelector('#deep'), nil)
same('gone from children', panel:getChildCount(), childrenBefore - 1)
same('removed nothing', panel:remove('.nothing'), 0)

local plain = UIWidget.create()
same('plain widget', plain:isOnHtml(), false)
same('plain query', plain:querySelector('p'), nil)
same('plain query all', #plain:querySelectorAll('p'), 0)
plain:destroy()
)";

// Runs the queries against a manager owned by the fixture. The document is reached from Lua
// through loadDocument, which SetUp binds.
class HtmlQueriesTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        dvtest::writeFile(m_work / "modules" / "mod" / "queries.html", kQueriesDocument);
        ASSERT_TRUE(g_resources.addSearchPath(m_work.string()));
        g_ui.init();
        // Gives Lua a UIHTML whose create returns a plain UIWidget, in place of a scripted class.
        run("UIHTML = {} function UIHTML.create() return UIWidget.create() end");
        // Loads a file of module mod without a parent widget and returns the document's root
        // widget to Lua. The lambda captures this, so loadDocument may be called only while the
        // fixture exists.
        g_lua.bindGlobalFunction("loadDocument", [this](const std::string& file) {
            return m_documents.getRootWidget(m_documents.load("mod", file, nullptr));
        });
    }
    // The documents are torn down while the UI and Lua still exist, and each poll lets the events
    // queued by the step before it run before the next layer goes.
    void TearDown() override
    {
        m_documents.terminate();
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        BindingTest::TearDown();
    }

    // Declared ahead of the manager, so it is destroyed after it and the files outlive the object
    // that loaded them.
    dvtest::TempDir m_work{"htmlqueries"};
    // An instance of its own: the queries need no fragment, so nothing here
    // depends on which manager the application links as g_html.
    HtmlManager m_documents;
};

// A failed check raises a Lua error from within run. The checks share one document and build on
// each other: '#inner' is removed only after the queries that need deep.
TEST_F(HtmlQueriesTest, QueriesFromLua) { run(kQueriesChecks); }

} // namespace
