// ShaderProgram and PainterShaderProgram. The painter program is registered
// on LuaObject, not on ShaderProgram, so its objects see nothing bound on
// ShaderProgram's table.
#include "base/core/dispatcher.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shaderprogram.h"
#include "lua/luainterface.h"

namespace bindings {

void registerShaderPrograms()
{
    g_lua.registerClass<ShaderProgram>("ShaderProgram");

    constexpr std::string_view C = "PainterShaderProgram";
    g_lua.registerClass<PainterShaderProgram>(C);
    // The texture is uploaded and bound to the program: GL work, so it runs
    // on the main thread, which holds the program until then.
    memberLambda(C, "addMultiTexture",
                 [](const std::shared_ptr<PainterShaderProgram>& program, const std::string& file) {
                     if (!program)
                         return skipped();
                     g_renderDispatcher.addEvent([program, file] { program->addMultiTexture(file); });
                 });
}

} // namespace bindings
