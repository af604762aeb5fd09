#pragma once
// The filter chain in the script module: the chain node "VQEProtocol" (base
// "LuaEventBase") and the image-sequence manager "Image2DManager".
//
// Nodes reach scripts only from native code (pushBaseLuaObject) and are never
// owned by them; a deleted node is cut loose from every script instance, so a
// later call is an argument error.  A manager is either the effect's (handed
// out the same way) or one the script made, which the script owns.

namespace VQE {
namespace script {

// The most frames a script may ask one image sequence to expand to.
constexpr int kMaxScriptSequenceFrames = 100000;

// Called once by the module's own registration.
void registerChainScriptClasses();

}  // namespace script
}  // namespace VQE
