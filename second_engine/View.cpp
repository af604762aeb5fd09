#include "second_engine/View.h"

#include "second_engine/Entity.h"

namespace QuorEngine {

View::View(Scene* scene, VRC::RenderPipeline* pipeline) : m_scene(scene), m_pipeline(pipeline) {}

void View::setCamera(Camera* camera) {
    if (camera) m_camera = camera;
}

Camera* View::getCamera() {
    // A camera removed from its entity is kept alive by this reference but no
    // longer shows anything: look again.
    if (m_camera && m_camera->getEntity()) return m_camera.get();
    m_camera.reset();
    if (!m_scene) return nullptr;
    for (const auto& entity : m_scene->getEntities()) {
        if (Camera* camera = entity->getComponent<Camera>()) {
            m_camera = camera;
            return camera;
        }
    }
    return nullptr;
}

}  // namespace QuorEngine
