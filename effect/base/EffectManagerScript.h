#pragma once
// Binds the script class "EffectManager", which castEffectManager answers for
// an effect: the effect-interface operations package scripts call.  Runs
// before script states open the module; repeated calls do nothing.

namespace VQE {

void registerEffectManagerScriptClass();

}  // namespace VQE
