#pragma once
// Binds the script class "RenderManager" (and its interface "RenderInterface")
// and the module function castRenderManager.  Runs before script states open
// the module; repeated calls do nothing.

struct lua_State;

namespace VQE {

class RenderInterface;

void registerRenderManagerScriptClasses();
// Hands a render interface to a script (not owned by it; nil for null).
void pushRenderInterface(lua_State* L, RenderInterface* object);

}  // namespace VQE
