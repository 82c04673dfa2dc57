#include "support/files.h"

#include <fstream>
#include <stdexcept>

namespace dvtest {

std::string readFile(const std::filesystem::path& path)
{
    // In large pieces: a character at a time, a file of some MiB takes seconds
    // under the sanitizers.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(path, ec); !ec)
        bytes.reserve(size);
    char piece[1 << 16];
    while (in.read(piece, sizeof piece) || in.gcount() > 0)
        bytes.append(piece, static_cast<size_t>(in.gcount()));
    return bytes;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace dvtest
