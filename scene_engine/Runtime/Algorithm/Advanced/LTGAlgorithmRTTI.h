#pragma once
// The algorithm bridge's start-up registration (run by the reflection
// manager's init, after the engine's own classes).

namespace LustrinEngine {

void initAllAlgorithmRttis();

}  // namespace LustrinEngine
