#pragma once
// A shader uniform whose value comes from the view's camera and output and
// the drawn object's model matrix.  Bindings are dynamic: each queued draw
// keeps the values of its own bind.

#include <cstdint>
#include <string>

#include "render_core/core/Name.h"
#include "render_core/core/ShaderUniform.h"

namespace CurveEngine {

struct RenderData2D;

class UniformAutoBinding2D : public VRC::ShaderUniform {
public:
    enum BindingType : int32_t {
        RENDER_WIDTH = 1,
        RENDER_HEIGHT = 2,
        CAMERA_WORLD_POS = 3,
        CAMERA_NEAR_FAR = 4,
        MODEL_MATRIX = 5,
        MODEL_VIEW_MATRIX = 6,
        MODEL_VIEW_PROJECTION_MATRIX = 7,
        VIEW_MATRIX = 8,
        INV_VIEW_MATRIX = 9,
        PROJECTION_MATRIX = 10,
        NORMAL_MATRIX = 11,
        NORMAL_WORLD_MATRIX = 12,
        BONE_MATRIXES = 13,
    };

    static UniformAutoBinding2D* create(const VRC::Name& name, BindingType type);
    UniformAutoBinding2D(const std::string& name, BindingType type);

    UniformAutoBinding2D* clone() override;
    void bind(const RenderData2D& data);
    BindingType getBindingType() const { return m_bindingType; }

private:
    BindingType m_bindingType;
};

}  // namespace CurveEngine
