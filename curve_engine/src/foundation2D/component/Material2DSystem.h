#pragma once
// Keeps scene-wide uniforms, unique by name.

#include <vector>

#include "curve_engine/src/foundation2D/System2D.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Uniform.h"

namespace CurveEngine {

class Material2DSystem : public System2D {
    CURVE_CLASS_NAMES("Material2DSystem", "System2D")

public:
    void onUpdate(unsigned, double) override {}
    // False (nothing kept) when a uniform of that name is already listed.
    bool addGlobalUniforms(VRC::Uniform* uniform);
    const std::vector<VRC::SharePtr<VRC::Uniform>>& getGlobalUniforms() const { return m_globalUniforms; }

private:
    std::vector<VRC::SharePtr<VRC::Uniform>> m_globalUniforms;
};

}  // namespace CurveEngine
