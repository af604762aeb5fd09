#include "second_engine/Foundation3DModule/Component/Billboard.h"

#include "second_engine/Camera.h"
#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

void Billboard::setCamera(Camera* camera) {
    m_camera = camera;
    m_cameraEntity.reset(camera ? camera->getEntity() : nullptr);
}

Camera* Billboard::getCamera() {
    if (!m_camera) return nullptr;
    // A camera without an entity cannot be followed; one whose entity went is dropped.
    if (!m_cameraEntity.follow("Billboard")) m_camera = nullptr;
    return m_camera;
}

void Billboard::onBeforeRender(const RenderContext& context) {
    (void)context;
    Camera* camera = getCamera();
    if (!camera || !m_entity) return;
    m_entity->getTransform().setWorldOrientation(
        m_cameraEntity.get()->getTransform().getWorldOrientation());
}

Component* Billboard::clone() { return QuorRegistry::create<Billboard>(); }

}  // namespace QuorEngine
