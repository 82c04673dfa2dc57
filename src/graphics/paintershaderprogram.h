#pragma once
// The program every draw uses: two attributes (a_Vertex at 0, a_TexCoord at 1),
// eleven standard uniforms in fixed slots, up to three extra textures on units
// 1 to 3, and the last value uploaded per uniform so that a draw pays only for
// what changed. Main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/stdext/geometry.h"
#include "graphics/matrix3.h"
#include "graphics/shaderprogram.h"

class Texture;

class PainterShaderProgram : public ShaderProgram
{
public:
    enum Slot
    {
        PROJECTION_MATRIX_UNIFORM = 0,
        TEXTURE_MATRIX_UNIFORM = 1,
        COLOR_UNIFORM = 2,
        OPACITY_UNIFORM = 3,
        TIME_UNIFORM = 4,
        TEX0_UNIFORM = 5,
        TEX1_UNIFORM = 6,
        TEX2_UNIFORM = 7,
        TEX3_UNIFORM = 8,
        RESOLUTION_UNIFORM = 9,
        TRANSFORM_MATRIX_UNIFORM = 10,
    };
    enum Attribute
    {
        VERTEX_ATTR = 0,
        TEXCOORD_ATTR = 1,
    };

    PainterShaderProgram();
    ~PainterShaderProgram() override;

    // Binds the attributes, links, caches and uploads the uniforms; no program
    // is current afterwards. Restarts u_Time.
    bool link() override;
    virtual void bindUniformLocations();

    // Each compares with the value last uploaded and makes no GL call when equal.
    void setTransformMatrix(const Matrix3& matrix);
    void setProjectionMatrix(const Matrix3& matrix);
    // Compared by pointer, not contents; null uploads the identity.
    void setTextureMatrix(const Matrix3* matrix);
    void setColor(const Color& color); // compared by the packed value
    void setOpacity(float opacity);
    void setResolution(const Size& resolution);
    void updateTime();
    // Binds the extra textures on units 1.. and selects unit 0 again.
    void bindMultiTextures();
    // Main thread: the file's texture (smooth, repeating, uploaded) on the next
    // free unit; at most three, further ones are refused with an error.
    void addMultiTexture(const std::string& file);
    std::size_t getMultiTextureCount() const { return m_multiTextures.size(); }

    void setUseFramebuffer(bool use) { m_useFramebuffer = use; }
    bool isUseFramebuffer() const { return m_useFramebuffer; }
    // Read by any thread; the main thread gives it once the program links.
    uint8_t getManagerId() const { return m_managerId.load(std::memory_order_acquire); }
    void setManagerId(uint8_t id) { m_managerId.store(id, std::memory_order_release); }

protected:
    std::atomic<uint8_t> m_managerId{0};
    bool m_useFramebuffer = false;
    float m_startTime = 0;
    float m_opacity = 1.0f;
    float m_time = 0;
    Color m_color = Color::white;
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix = nullptr;
    Size m_resolution{-1, -1};
    // Extra textures on units 1 to 3 (at most three).
    std::vector<std::shared_ptr<Texture>> m_multiTextures;
};

using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
