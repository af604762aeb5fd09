#pragma once
// A render-core render state with a list of uniforms filled from the camera,
// the model matrix and the output size before each draw.

#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/Context2D.h"
#include "curve_engine/src/foundation2D/UniformAutoBinding2D.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/SharePtr.h"

namespace CurveEngine {

// What one binding update is given.
struct RenderData2D {
    RenderContext2D context;
    VRC::Mat4 model = VRC::Mat4::IDENTITY;
};

class Pass2D : public VRC::RenderState {
public:
    Pass2D() : VRC::RenderState(std::string()) {}
    Pass2D* clone() override;
    // False, and the existing uniform stays, when one of that name is present.
    bool addUniform(VRC::Uniform* uniform) override;
    void removeUniform(const std::string& name) override;
    void removeUniform(VRC::Uniform* uniform) override;
    // Registers a binding for updates; it must also be added as a uniform.
    void addUniformAutoBinding2D(UniformAutoBinding2D* binding);
    void updateAutoBindingUniform(const RenderData2D& data);
    const std::vector<VRC::SharePtr<UniformAutoBinding2D>>& getAutoBindings() const { return m_autoBindings; }

private:
    std::vector<VRC::SharePtr<UniformAutoBinding2D>> m_autoBindings;
};

}  // namespace CurveEngine
