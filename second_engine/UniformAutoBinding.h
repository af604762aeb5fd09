#pragma once
// A shader uniform whose value a pass takes from the frame, the camera and the
// drawn object each time it is applied.  Bindings are dynamic uniforms: every
// queued draw keeps the values of its own apply.

#include <cstdint>
#include <string>
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/ShaderUniform.h"

namespace QuorEngine {

struct RenderData;

enum BindingType : int32_t {
    BT_NONE = 0,
    BT_RENDER_WIDTH = 1,
    BT_RENDER_HEIGHT = 2,
    BT_SIM_TIME = 3,
    BT_SIM_SIN_TIME = 4,
    BT_CAMERA_WORLD_POS = 5,
    BT_CAMERA_NEAR_FAR = 6,
    BT_MODEL_MATRIX = 7,
    BT_MODEL_VIEW_MATRIX = 8,
    BT_MODEL_VIEW_PROJECTION_MATRIX = 9,
    BT_VIEW_MATRIX = 10,
    BT_INV_VIEW_MATRIX = 11,
    BT_PROJECTION_MATRIX = 12,
    BT_NORMAL_MATRIX = 13,
    BT_NORMAL_WORLD_MATRIX = 14,
    BT_BONE_MATRIXES = 15,
    BT_DIR_LIGHT_NUM = 16,
    BT_POINT_LIGHT_NUM = 17,
    BT_SPOT_LIGHT_NUM = 18,
    BT_POINT_LIGHT_POSITION = 19,
    BT_POINT_LIGHT_RADIUS = 20,
    BT_POINT_LIGHT_COLOR = 21,
    BT_POINT_LIGHT_INTENSITY = 22,
    BT_SPOT_LIGHT_POSITION = 23,
    BT_SPOT_LIGHT_DIRECTION = 24,
    BT_SPOT_LIGHT_RADIUS = 25,
    BT_SPOT_LIGHT_INOUT = 26,
    BT_SPOT_LIGHT_COLOR = 27,
    BT_SPOT_LIGHT_INTENSITY = 28,
    BT_DIRECTION_LIGHT_DIRECTION = 29,
    BT_DIRECTION_LIGHT_COLOR = 30,
    BT_DIRECTION_LIGHT_INTENSITY = 31,
};

// The binding type of a configuration name ("BT_SIM_TIME"), 0 when unknown.
BindingType bindingTypeFromName(const std::string& name);

class UniformAutoBinding : public VRC::ShaderUniform {
public:
    // A new binding at reference count 0.
    static UniformAutoBinding* create(const std::string& name, BindingType type);
    UniformAutoBinding(const std::string& name, BindingType type);

    UniformAutoBinding* clone() override;
    // Writes the value of its type; types 16 and up (and 0) write nothing.
    void bind(const RenderData& data);
    BindingType getBindingType() const { return m_bindingType; }

    BindingType m_bindingType;

private:
    std::vector<VRC::Mat4> m_scratch;  // joint palette, reused between draws
};

}  // namespace QuorEngine
