#include "curve_engine/src/foundation2D/component/Material2DSystem.h"

namespace CurveEngine {

bool Material2DSystem::addGlobalUniforms(VRC::Uniform* uniform) {
    VRC::SharePtr<VRC::Uniform> keep(uniform);
    if (!uniform) return false;
    for (const auto& u : m_globalUniforms)
        if (u->getName() == uniform->getName()) return false;
    m_globalUniforms.push_back(keep);
    return true;
}

}  // namespace CurveEngine
