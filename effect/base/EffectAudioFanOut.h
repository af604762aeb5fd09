#pragma once
// How the effect manager reaches the effects' audio: the active effect first,
// then, with the composer on, the composer effects in the render manager's
// map order.

#include <functional>

#include "effect/base/RenderInterface.h"

namespace VQE {

class EffectAudioPlayer;

// Asks the active effect, then the composer effects in turn until one answers
// true; no effect at all answers false.  Returns the last answer.
bool askEffectsInTurn(VQEEffect* active, bool composerOn, const ComposerEffectMap& composer,
                      const std::function<bool(VQEEffect&)>& ask);

// Calls fn on every player of the same effects (absent players skipped).
void forEachEffectPlayer(VQEEffect* active, bool composerOn, const ComposerEffectMap& composer,
                         const std::function<void(EffectAudioPlayer&)>& fn);

}  // namespace VQE
