#pragma once
// g_shaders: the named custom programs of the modules. Create and setup calls
// come from the logic thread and post their GL work to the main thread, where
// it runs in call order. A create registers the name with its program at once
// (a second create of it is dropped), so a lookup right after it finds the
// program; the task compiles and links it and gives it its id, and a failed
// creation frees the name. The posted task runs before any frame recorded
// after the create is drawn. Ids are the 1-based registration order of linked
// programs; programs past 255 have none and are found by name only.
#include <cstdint>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "base/core/readmostlymutex.h"
#include "graphics/paintershaderprogram.h"

class ShaderManager
{
public:
    // Slots of the extra uniforms, after the painter's standard ones.
    enum Slot
    {
        OUTFIT_ID_UNIFORM = 11,
        MOUNT_ID_UNIFORM = 12,
        ITEM_ID_UNIFORM = 13,
        MAP_ZOOM_UNIFORM = 14,
        MAP_WALKOFFSET_UNIFORM = 15,
        MAP_CENTER_COORD_UNIFORM = 16,
        MAP_GLOBAL_COORD_UNIFORM = 17,
        TEXT_OFFSET_UNIFORM = 18,
        TEXT_CENTER_UNIFORM = 19,
    };

    void init();
    void terminate();

    void createShader(const std::string& name, bool useFramebuffer = false);
    void createFragmentShader(const std::string& name, const std::string& file, bool useFramebuffer = false);
    void createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer = false);

    void setupItemShader(const std::string& name);
    void setupOutfitShader(const std::string& name);
    void setupMountShader(const std::string& name);
    void setupMapShader(const std::string& name);
    void setupTextShader(const std::string& name);
    void addMultiTexture(const std::string& name, const std::string& file);

    // False when the name is taken: the first program stays.
    bool registerShader(const std::string& name, const PainterShaderProgramPtr& program);
    PainterShaderProgramPtr getShader(const std::string& name) const;
    PainterShaderProgramPtr getShaderById(uint8_t id) const;
    std::size_t size() const;

private:
    // Takes the name now for a program not yet built; null when taken.
    PainterShaderProgramPtr reserve(const std::string& name, bool useFramebuffer);
    // The create task's outcome: the program gets its id, or the name is freed.
    void finish(const std::string& name, const PainterShaderProgramPtr& program, bool built);
    void publish(const PainterShaderProgramPtr& program);
    void setupUniforms(const std::string& name, std::vector<std::pair<int, const char*>> uniforms);

    std::unordered_map<std::string, PainterShaderProgramPtr> m_shaders;
    std::vector<PainterShaderProgramPtr> m_shaderList;
    mutable ReadMostlyMutex m_mutex;
};

extern ShaderManager g_shaders;
