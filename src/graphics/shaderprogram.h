#pragma once
// A GL program linked from shaders, with 30 cached uniform locations addressed
// by slot. The current program is tracked so that binding it again costs no
// GL call. Construction and destruction may happen on any thread: the GL name
// is made by the first GL use (main thread) and its deletion is posted to the
// main thread while graphics is initialised. All else: main thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/luaobject.h"
#include "base/stdext/color.h"
#include "graphics/shader.h"

class Matrix3;

class ShaderProgram : public LuaObject
{
public:
    static constexpr int MAX_UNIFORM_SLOTS = 30;

    ShaderProgram();
    ~ShaderProgram() override;

    bool addShader(const ShaderPtr& shader);
    // A failed compile logs "Failed to compile shader: {}" and leaves the program as it was.
    bool addShaderFromSourceCode(uint32_t shaderType, std::string_view source);
    bool addShaderFromSourceFile(const std::string& path); // fragment shaders only
    void removeShader(const ShaderPtr& shader);
    void removeAllShaders();
    // Links once; a failure is a traced warning, and the next bind tries again.
    virtual bool link();
    // False when already current or when linking fails (the current program stays).
    bool bind();
    static void release();
    std::string log() const;

    int getAttributeLocation(const char* name) const;
    void bindAttributeLocation(int location, const char* name);
    void bindUniformLocation(int slot, const char* name);
    // Uploads to the slot's location; the program must be bound.
    void setUniformValue(int slot, float value);
    void setUniformValue(int slot, float x, float y);
    void setUniformValue(int slot, int value);
    void setUniformValue(int slot, const Color& color);
    void setUniformValue(int slot, const Matrix3& matrix);
    int getUniformLocation(int slot) const { return m_uniformLocations[slot]; }

    static void enableAttributeArray(int location);
    static void disableAttributeArray(int location);
    // Two tightly packed floats a vertex, read from client memory at the draw.
    static void setAttributeArray(int location, const float* values);

    bool isLinked() const { return m_linked; }
    // 0 until the first GL use.
    uint32_t getProgramId() const { return m_programId; }
    uint64_t getHash() const { return m_hash; }
    static uint32_t getCurrentProgramId() { return s_currentProgramId; }

private:
    // The GL name, made on first use.
    uint32_t id();

    bool m_linked = false;
    uint32_t m_programId = 0;
    uint64_t m_hash = 0;
    std::vector<ShaderPtr> m_shaders;
    std::array<int, MAX_UNIFORM_SLOTS> m_uniformLocations;

    static uint32_t s_currentProgramId; // main thread only
};

using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;
