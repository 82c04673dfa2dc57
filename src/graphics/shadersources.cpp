#include "graphics/shadersources.h"

namespace ShaderSources {

const char* const vertexMainTextured = R"(
attribute highp vec2 a_TexCoord;
uniform highp mat3 u_TextureMatrix;
varying highp vec2 v_TexCoord;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord, 1.0)).xy;
}
)";

// The fill colour reaches the fragment stage as a varying: a fragment stage
// that returns a uniform as it stands is taken by Mesa's llvmpipe for its
// linear fast path, which on the window's BGRA back buffer blends that colour
// with the wrong alpha (black and green fills vanish, blue ones show).
const char* const vertexMainPlain = R"(
uniform lowp vec4 u_Color;
varying lowp vec4 v_Color;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_Color = u_Color;
}
)";

const char* const vertexPosition = R"(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_TransformMatrix;
uniform highp mat3 u_ProjectionMatrix;
highp vec4 calculatePosition()
{
    return vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0), 1.0);
}
)";

const char* const fragmentMain = R"(
uniform lowp float u_Opacity;
lowp vec4 calculatePixel();
void main()
{
    gl_FragColor = calculatePixel();
    gl_FragColor.a *= u_Opacity;
}
)";

const char* const fragmentTexturedPixel = R"(
varying mediump vec2 v_TexCoord;
uniform lowp vec4 u_Color;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    return texture2D(u_Tex0, v_TexCoord) * u_Color;
}
)";

const char* const fragmentSolidPixel = R"(
varying lowp vec4 v_Color;
lowp vec4 calculatePixel()
{
    return v_Color;
}
)";

const char* const fragmentAlphaMaskPixel = R"(
uniform vec4 u_Color;
varying vec2 v_TexCoord;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    if (texture2D(u_Tex0, v_TexCoord).a > 0.01)
        return u_Color;
    return vec4(0.0, 0.0, 0.0, 0.0);
}
)";

const char* const lineVertexShader = R"(
attribute vec2 a_Vertex;
uniform mat3 u_TransformMatrix;
uniform mat3 u_ProjectionMatrix;
void main()
{
    gl_Position = vec4((u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0)).xy, 1.0, 1.0);
}
)";

const char* const lineFragmentShader = R"(
uniform vec4 u_Color;
void main()
{
    gl_FragColor = u_Color;
}
)";

} // namespace ShaderSources
