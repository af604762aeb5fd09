#include "effect/effect_framework/base/HandlesManager.h"

namespace VQE {

// Created at load time and never destroyed: C calls may arrive from any thread
// until the process ends.
HandlesManager<EffectManager>* effectManagers = new HandlesManager<EffectManager>();

}  // namespace VQE
