#pragma once
// The script class "AudioManagerV2": scripts make their own or receive their
// effect's (VQEEffect:getAudioManager) and drive it by index.

namespace VQE {

// Binds the class; once per process, before the first state opens the module.
void registerAudioScriptClasses();

}  // namespace VQE
