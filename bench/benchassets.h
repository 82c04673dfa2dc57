#pragma once
// What the thing benchmarks stand on: a legacy thing file written by hand
// (the 1098 layout) and a resource folder of their own in the temporary
// directory, gone with the fixture.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include <unistd.h>

#include "base/resources/resourcemanager.h"

namespace benchassets {

// The records in order (items from 100, then creatures): each its
// attributes, then one frame group of one 1 x 1 layer, as many x patterns as
// sprites and one phase.
class ThingFile
{
public:
    ThingFile(uint16_t lastItem, uint16_t creatures = 0)
    {
        u16(0x1234);
        u16(0x5678);
        u16(lastItem);
        u16(creatures);
        u16(0);
        u16(0);
    }
    ThingFile& ground(uint16_t speed)
    {
        m_bytes.push_back(char(0x00));
        u16(speed);
        return *this;
    }
    ThingFile& flag(uint8_t attribute)
    {
        m_bytes.push_back(char(attribute));
        return *this;
    }
    // Ends the record's attributes.
    ThingFile& sprites(std::initializer_list<uint16_t> ids)
    {
        m_bytes.push_back(char(0xFF));
        for (const int b : {1, 1, 1, int(ids.size()), 1, 1, 1})
            m_bytes.push_back(char(b));
        for (const uint16_t id : ids)
            u16(id);
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }

private:
    void u16(uint16_t v)
    {
        m_bytes.push_back(char(v & 0xFF));
        m_bytes.push_back(char(v >> 8));
    }

    std::string m_bytes;
};

inline bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

// "dv_bench_<name>_<pid>" in the temporary directory. Once opened the
// resource manager searches it; it is terminated, and the folder removed,
// with the object (so after the fixture's own teardown when a member).
class ResourceDir
{
public:
    explicit ResourceDir(const std::string& name)
        : m_app("bench_" + name),
          m_path(std::filesystem::temp_directory_path() / ("dv_bench_" + name + "_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ResourceDir()
    {
        g_resources.terminate();
        std::filesystem::remove_all(m_path);
    }
    ResourceDir(const ResourceDir&) = delete;
    ResourceDir& operator=(const ResourceDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    bool write(const std::string& file, const std::string& bytes) const { return writeFile(m_path / file, bytes); }
    // `writable`: the manager's write folder too (for the images saved there).
    void open(bool writable = false) const
    {
        g_resources.init(m_app.c_str());
        if (writable)
            g_resources.setWriteDir(m_path.string());
        g_resources.addSearchPath(m_path.string());
    }

private:
    std::string m_app;
    std::filesystem::path m_path;
};

} // namespace benchassets
