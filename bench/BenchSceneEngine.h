#pragma once
// The scene-engine benchmark programs' engine: the registry with the
// program's own classes, one engine instance with pooled allocation, current
// on the calling thread for the rest of the program.

#include <memory>

#include "platform/gl/GLContext.h"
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

// An ES3 context made current on this thread and the engine loaded on it,
// with the host's renderer device options; null without a context.
inline LustrinEngine::Quorer* startSceneEngineOnGl(std::unique_ptr<platform::GLContext>& context) {
    context = platform::GLContext::create(platform::GLApi::ES3);
    if (!context || !platform::GLContext::setCurrent(context.get())) return nullptr;
    LustrinEngine::Quorer* quorer = startSceneEngine(nullptr);
    quorer->m_rendererDeviceOptions = 1;
    quorer->onLoad(nullptr);
    return quorer;
}

}  // namespace bench
