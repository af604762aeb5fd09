#pragma once
// The scene-engine benchmark programs' engine: the registry with the
// program's own classes, one engine instance with pooled allocation, current
// on the calling thread for the rest of the program.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace bench {

inline LustrinEngine::Quorer* startSceneEngine(LustrinEngine::RTTIManager::RegistrationList classes) {
    using namespace LustrinEngine;
    RTTIManager::setAppRegistrationLists(classes, nullptr);
    QuorerManager::initInstance(nullptr);
    Quorer* quorer = QuorerManager::instance()->createQuorer();
    quorer->m_memoryManagerEnabled = true;
    new QuorerSetter(quorer);  // stays current until the program ends
    quorer->init();
    return quorer;
}

}  // namespace bench
