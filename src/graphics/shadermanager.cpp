/*
 * Keeps custom shader programs in two tables under one lock: a map by name, and a list whose
 * position gives the id. Creation has two halves: reserve() claims the name on the calling thread,
 * then a posted task builds the program and finish() either publishes it or drops the name. Setup
 * calls post tasks too and look the name up only when these run, so they must come after the
 * create. Compiling and linking happen outside the lock, which is held only to touch the tables.
 */
#include "graphics/shadermanager.h"

#include <GL/glew.h>

#include <mutex>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/shadersources.h"

ShaderManager g_shaders;

namespace {

constexpr std::size_t MAX_IDS = 255;

// Both fragment creators link against this vertex stage, so custom fragment code can read
// v_TexCoord.
std::string customVertexSource()
{
    return std::string(ShaderSources::vertexMainTextured) + ShaderSources::vertexPosition;
}

} // namespace

void ShaderManager::init() { ShaderProgram::release(); }

void ShaderManager::terminate()
{
    // Create tasks still queued find their name gone in finish() and publish nothing; a program
    // that someone else holds lives on.
    std::unique_lock lock(m_mutex);
    m_shaders.clear();
    m_shaderList.clear();
}

bool ShaderManager::registerShader(const std::string& name, const PainterShaderProgramPtr& program)
{
    std::unique_lock lock(m_mutex);
    if (!m_shaders.emplace(name, program).second)
        return false;
    publish(program);
    return true;
}

// The caller must hold m_mutex, since the id is read off the list size. The first program gets id
// 1 and the 255th gets 255; the 256th joins the list without an id, because 256 would wrap to 0 in
// a uint8_t.
void ShaderManager::publish(const PainterShaderProgramPtr& program)
{
    m_shaderList.push_back(program);
    if (m_shaderList.size() <= MAX_IDS)
        program->setManagerId(uint8_t(m_shaderList.size()));
}

PainterShaderProgramPtr ShaderManager::reserve(const std::string& name, bool useFramebuffer)
{
    auto program = std::make_shared<PainterShaderProgram>(); // no GL work yet
    program->setUseFramebuffer(useFramebuffer);
    std::unique_lock lock(m_mutex);
    if (!m_shaders.emplace(name, program).second)
        return nullptr;
    return program;
}

void ShaderManager::finish(const std::string& name, const PainterShaderProgramPtr& program, bool built)
{
    std::unique_lock lock(m_mutex);
    const auto it = m_shaders.find(name);
    // The pointer is compared as well as the name: after terminate() and a new create of the same
    // name, the older task must not publish or erase the newer program.
    if (it == m_shaders.end() || it->second != program)
        return; // terminated meanwhile
    if (!built) {
        m_shaders.erase(it);
        return;
    }
    publish(program);
}

void ShaderManager::createShader(const std::string& name, bool useFramebuffer)
{
    PainterShaderProgramPtr program = reserve(name, useFramebuffer);
    if (!program)
        return;
    // Nothing is compiled here, yet the finish is posted like the others so that ids follow the
    // order of the create calls.
    g_renderDispatcher.addEvent([this, name, program] { finish(name, program, true); });
}

void ShaderManager::createFragmentShader(const std::string& name, const std::string& file, bool useFramebuffer)
{
    PainterShaderProgramPtr program = reserve(name, useFramebuffer);
    if (!program)
        return;
    // The path is resolved during the call; guessing the extension and reading the file wait for
    // the task.
    g_renderDispatcher.addEvent([this, name, program, path = g_resources.resolvePath(file)] {
        const std::string source = g_resources.guessFilePath(path, "frag");
        program->addShaderFromSourceCode(GL_VERTEX_SHADER, customVertexSource());
        bool built = true;
        if (!program->addShaderFromSourceFile(source)) {
            g_logger.error("Unable to load fragment shader '{}' from source file '{}'", name, source);
            built = false;
        } else if (!program->link()) {
            g_logger.error("Unable to link shader '{}' from file '{}'", name, source);
            built = false;
        }
        // Reached after a failure too, or the name would stay taken by a program that was never
        // built.
        finish(name, program, built);
    });
}

void ShaderManager::createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer)
{
    PainterShaderProgramPtr program = reserve(name, useFramebuffer);
    if (!program)
        return;
    g_renderDispatcher.addEvent([this, name, program, code] {
        program->addShaderFromSourceCode(GL_VERTEX_SHADER, customVertexSource());
        bool built = true;
        if (!program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, code)) {
            g_logger.error("Unable to load fragment shader '{}'", name);
            built = false;
        } else if (!program->link()) {
            g_logger.error("Unable to link shader '{}'", name);
            built = false;
        }
        finish(name, program, built);
    });
}

void ShaderManager::setupUniforms(const std::string& name, std::vector<std::pair<int, const char*>> uniforms)
{
    // The uniform names are string literals in the callers below, so the bare pointers stay valid
    // until the task runs. A shader whose creation failed is no longer found and is skipped.
    g_renderDispatcher.addEvent([this, name, uniforms = std::move(uniforms)] {
        if (const PainterShaderProgramPtr program = getShader(name))
            for (const auto& [slot, uniform] : uniforms)
                program->bindUniformLocation(slot, uniform);
    });
}

void ShaderManager::setupItemShader(const std::string& name) { setupUniforms(name, {{ITEM_ID_UNIFORM, "u_ItemId"}}); }
void ShaderManager::setupOutfitShader(const std::string& name) { setupUniforms(name, {{OUTFIT_ID_UNIFORM, "u_OutfitId"}}); }
void ShaderManager::setupMountShader(const std::string& name) { setupUniforms(name, {{MOUNT_ID_UNIFORM, "u_MountId"}}); }

void ShaderManager::setupMapShader(const std::string& name)
{
    setupUniforms(name, {{MAP_CENTER_COORD_UNIFORM, "u_MapCenterCoord"},
                         {MAP_GLOBAL_COORD_UNIFORM, "u_MapGlobalCoord"},
                         {MAP_WALKOFFSET_UNIFORM, "u_WalkOffset"},
                         {MAP_ZOOM_UNIFORM, "u_MapZoom"}});
}

void ShaderManager::setupTextShader(const std::string& name)
{
    setupUniforms(name, {{TEXT_OFFSET_UNIFORM, "u_Offset"}, {TEXT_CENTER_UNIFORM, "u_Center"}});
}

void ShaderManager::addMultiTexture(const std::string& name, const std::string& file)
{
    g_renderDispatcher.addEvent([this, name, path = g_resources.resolvePath(file)] {
        if (const PainterShaderProgramPtr program = getShader(name))
            program->addMultiTexture(path);
    });
}

PainterShaderProgramPtr ShaderManager::getShader(const std::string& name) const
{
    std::shared_lock lock(m_mutex);
    const auto it = m_shaders.find(name);
    return it != m_shaders.end() ? it->second : nullptr;
}

PainterShaderProgramPtr ShaderManager::getShaderById(uint8_t id) const
{
    std::shared_lock lock(m_mutex);
    // Id 1 is element 0. With three programs listed, ids 0 and 4 both give null.
    return id != 0 && id <= m_shaderList.size() ? m_shaderList[id - 1] : nullptr;
}

std::size_t ShaderManager::size() const
{
    std::shared_lock lock(m_mutex);
    return m_shaders.size();
}
