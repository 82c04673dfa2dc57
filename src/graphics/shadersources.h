#pragma once
// The built-in GLSL texts. A "main" piece declares the function it calls and
// the piece joined after it defines it (calculatePosition, calculatePixel).
// No text has a version line: they compile on the compatibility context
// behind the precision prefix of Shader::compileSourceCode.
namespace ShaderSources {

extern const char* const vertexMainTextured;
extern const char* const vertexMainPlain;
extern const char* const vertexPosition;
extern const char* const fragmentMain;
extern const char* const fragmentTexturedPixel;
extern const char* const fragmentSolidPixel;
extern const char* const fragmentAlphaMaskPixel;
extern const char* const lineVertexShader;
extern const char* const lineFragmentShader;

} // namespace ShaderSources
