#include "effect/Features/LustrinEngine/Base/LustrinAppRttis.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"

namespace LustrinEngine {

void registerEffectLayerRttis() {}

void registerEffectLayerMocGenRttis() {}

void installEffectLayerRttiLists() {
    RTTIManager::setAppRegistrationLists(&registerEffectLayerRttis, &registerEffectLayerMocGenRttis);
}

}  // namespace LustrinEngine
