#pragma once
// One engine instance on the counting devices, loaded on the current GL
// context with the real render texture manager and builtin object; used by
// the GL suites of render textures, cameras and the builtin object.

#include <memory>

#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/tests/CountingDevice.h"

namespace calv_testing {

class CountingInstance {
public:
    explicit CountingInstance(bool multiRendererDevice) {
        // Other suites install hooks of their own; these need the real manager.
        Quorer::setModuleHooks(QuorerModule::RenderTextureManager, RenderTextureManager::hooks());
        Quorer::setModuleHooks(QuorerModule::BuiltinObject, BuiltinObject::hooks());
        m_creators = std::make_unique<CountingCreators>();
        m_manager = new QuorerManager();
        m_manager->init();
        quorer = m_manager->createQuorer();
        quorer->m_rendererDeviceOptions = 1;
        quorer->setMultiRendererDevice(multiRendererDevice);
        m_setter = new QuorerSetter(quorer);
        quorer->init();
        quorer->onLoad(nullptr);
    }
    // Unloads and destroys the instance; the device counts stay readable
    // until the object goes.
    void shutDown() {
        if (!m_manager) return;
        quorer->onUnload();
        delete m_setter;
        m_manager->destroyQuorer(quorer);
        delete m_manager;
        m_manager = nullptr;
        quorer = nullptr;
    }
    ~CountingInstance() { shutDown(); }

    Quorer* quorer = nullptr;

private:
    std::unique_ptr<CountingCreators> m_creators;
    QuorerManager* m_manager = nullptr;
    QuorerSetter* m_setter = nullptr;
};

}  // namespace calv_testing
