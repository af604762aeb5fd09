#include "curve_engine/src/foundation2D/System2D.h"

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"

namespace CurveEngine {

void System2D::getActivedComponentList(const VRC::Name& className,
                                       const std::function<void(Component2D*)>& callback) const {
    if (!m_scene) return;
    // The copy keeps every entity alive while the callback runs.
    const std::vector<VRC::SharePtr<Entity2D>> entities = m_scene->getEntities();
    for (const auto& entity : entities) {
        if (Component2D* c = entity->getComponent(className)) callback(c);
    }
}

}  // namespace CurveEngine
