#pragma once
// Documents loaded through the HTML manager from a temporary work directory
// whose module "mod" holds the test's own HTML and CSS files. Every document
// hook is recorded; Lua can load and destroy documents from inside a hook.
#include "htmlwidget_fixture.h"

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "html/htmldocument.h"
#include "html/htmlmanager.h"
#include "support/files.h"
#include "support/tempdir.h"

inline constexpr std::string_view kDocumentHooks = R"(
onCreated = nil
function UIWidget:__scriptHtml(module, text, html) rec('script', self:getId(), module, text, html) end
function UIWidget:onCreateByHTML(tag, attributes, module, html)
  local keys = {}
  for k, v in pairs(attributes) do keys[#keys + 1] = k .. '=' .. v end
  table.sort(keys)
  rec('created', self:getId(), tag, table.concat(keys, ','), module)
  if onCreated then onCreated(self, tag) end
end
)";

class HtmlManagerTest : public HtmlWidgetTest
{
protected:
    void SetUp() override
    {
        HtmlWidgetTest::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(work.string()));
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level >= Fw::LogWarning)
                logText += std::string(text) + "\n";
        });
        g_lua.bindClassMethod<UIWidget, &UIWidget::getHtmlId>("getHtmlId");
        g_lua.bindGlobalFunction("htmlLoad", [this](const std::string& file) { return manager->load("mod", file, nullptr); });
        g_lua.bindGlobalFunction("htmlDestroy", [this](uint32_t id) { manager->destroy(id); });
        g_lua.bindGlobalFunction("htmlAppend", [](const UIWidgetPtr& widget, const std::string& html) { return widget->append(html); });
        run(kDocumentHooks);
    }
    void TearDown() override
    {
        local.terminate();
        g_html.terminate();
        g_logger.setOnLog(nullptr);
        HtmlWidgetTest::TearDown();
        g_resources.terminate();
    }

    void file(const std::string& name, std::string_view text) { dvtest::writeFile(work / "modules" / "mod" / name, text); }
    uint32_t load(const std::string& name, std::string_view text)
    {
        file(name, text);
        return manager->load("mod", name, root);
    }
    // The message of what the call throws; empty when it throws nothing.
    template<typename F>
    static std::string failure(F&& call)
    {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    std::vector<std::string> callsOf(std::string_view kind) const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls())
            if (call.starts_with(std::string(kind) + "|"))
                out.push_back(call);
        return out;
    }
    // The value a style sheet recorded on the widget's node, or "-".
    static std::string sheetValue(const UIWidgetPtr& widget, const std::string& property)
    {
        const auto& groups = widget->getHtmlNode()->getStyleGroups();
        const auto group = groups.find("styles");
        if (group == groups.end() || !group->second.contains(property))
            return "-";
        return group->second.at(property).value;
    }
    // Warnings and errors so far; the logger hands them over through the dispatcher.
    std::string logged()
    {
        g_dispatcher.poll();
        return logText;
    }
    UIWidgetPtr child(const std::string& id) const { return root->recursiveGetChildById(id); }

    dvtest::TempDir work{"htmlmanager"};
    HtmlManager local; // for exact ids: g_html's counter runs on over a whole program
    HtmlManager* manager = &g_html;
    std::string logText;
};
