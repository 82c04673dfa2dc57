#pragma once
// One GL shader object of a stage, compiled from text or a resource file.
// Destruction may happen on any thread: the GL deletion goes to the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Shader
{
public:
    // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER; logs when GL gives no name.
    explicit Shader(uint32_t shaderType);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Compiles behind a prefix that defines lowp, mediump and highp as empty,
    // so GLSL ES style sources build on desktop GL (GL's line numbers move by 3).
    bool compileSourceCode(std::string_view source);
    // Reads the file through the resource manager; logs when it cannot.
    bool compileSourceFile(const std::string& path);
    std::string log() const;

    uint32_t getShaderId() const { return m_shaderId; }
    uint32_t getShaderType() const { return m_shaderType; }

private:
    uint32_t m_shaderId = 0;
    uint32_t m_shaderType;
};

using ShaderPtr = std::shared_ptr<Shader>;
