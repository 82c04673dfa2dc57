#include "game/protocol/packetlog.h"

#include <cstdio>
#include <memory>

#include "base/log/logger.h"

namespace packetlog {

namespace {
// Set by the first refused record, cleared by the next one written (the file
// was emptied or removed meanwhile).
bool g_warned = false;

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
} // namespace

void append(std::string_view record)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen("packet.log", "ab"));
    if (!file)
        return;
    // Append mode: the position is the end of the file.
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    if (size < 0 || uint64_t(size) + record.size() > MaxSize) {
        if (!g_warned)
            g_logger.warning("packet.log has reached {} bytes; no more parse errors are recorded in it", MaxSize);
        g_warned = true;
        return;
    }
    std::fwrite(record.data(), 1, record.size(), file.get());
    g_warned = false;
}

} // namespace packetlog
