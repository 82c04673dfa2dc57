/*
 * Gives the asset tests raw pixels of a picture, a temporary folder behind g_resources and a list
 * of logged errors. Resources and LogCapture do their setup in the constructor and undo it in the
 * destructor, so a test just keeps them alive. Both change process-wide objects, so two of a kind
 * must not overlap.
 */
#include "assetkit.h"

#include <gtest/gtest.h>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"

namespace assetkit {

std::string rgbaOf(const std::string& png)
{
    const dvtest::CommandResult done = dvtest::runProgram({"convert", png, "rgba:-"});
    EXPECT_TRUE(done.ok()) << done.err;
    return done.out;
}

Resources::Resources()
{
    g_resources.init("test_assets");
    EXPECT_TRUE(g_resources.setWriteDir(m_dir.string()));
    EXPECT_TRUE(g_resources.addSearchPath(m_dir.string()));
}

void Resources::mount(const std::string& folder) const
{
    EXPECT_TRUE(g_resources.addSearchPath(folder));
}

Resources::~Resources()
{
    g_resources.terminate();
}

LogCapture::LogCapture()
{
    g_dispatcher.poll(); // messages from before go to the observer before this one
    g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
        if (level < Fw::LogError)
            return;
        std::lock_guard lock(m_mutex);
        m_errors.emplace_back(text);
    });
}

LogCapture::~LogCapture()
{
    // The callback holds this, so it must go before the members do.
    g_logger.setOnLog(nullptr);
}

std::vector<std::string> LogCapture::errors() const
{
    g_dispatcher.poll(); // the logger hands messages to observers through it
    std::lock_guard lock(m_mutex);
    return m_errors;
}

bool LogCapture::contains(const std::string& text) const
{
    // errors() returns a copy, so the lock isn't held while searching.
    for (const std::string& e : errors())
        if (e.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace assetkit
