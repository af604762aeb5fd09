#pragma once
// The effect layer's reflection registrations, run by the engine's reflection
// manager after the engine's own records.  The lists start empty; each class
// of this layer adds its registration at its position as it is built.

namespace LustrinEngine {

// Registrations 1 to 182, in order.
void registerEffectLayerRttis();
// Registrations 183 to 186, in order.
void registerEffectLayerMocGenRttis();
// Hands both lists to the reflection manager; call before the first
// QuorerManager::initInstance of the process (the engine manager does, once).
void installEffectLayerRttiLists();

}  // namespace LustrinEngine
