#include "second_engine/UniformAutoBinding.h"

#include <cmath>

#include "render_core/core/Mat3.h"
#include "render_core/core/MatrixPtr.h"
#include "render_core/core/RenderPipeline.h"
#include "second_engine/Camera.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

namespace {

const char* const kBindingNames[] = {
    "",
    "BT_RENDER_WIDTH",
    "BT_RENDER_HEIGHT",
    "BT_SIM_TIME",
    "BT_SIM_SIN_TIME",
    "BT_CAMERA_WORLD_POS",
    "BT_CAMERA_NEAR_FAR",
    "BT_MODEL_MATRIX",
    "BT_MODEL_VIEW_MATRIX",
    "BT_MODEL_VIEW_PROJECTION_MATRIX",
    "BT_VIEW_MATRIX",
    "BT_INV_VIEW_MATRIX",
    "BT_PROJECTION_MATRIX",
    "BT_NORMAL_MATRIX",
    "BT_NORMAL_WORLD_MATRIX",
    "BT_BONE_MATRIXES",
    "BT_DIR_LIGHT_NUM",
    "BT_POINT_LIGHT_NUM",
    "BT_SPOT_LIGHT_NUM",
    "BT_POINT_LIGHT_POSITION",
    "BT_POINT_LIGHT_RADIUS",
    "BT_POINT_LIGHT_COLOR",
    "BT_POINT_LIGHT_INTENSITY",
    "BT_SPOT_LIGHT_POSITION",
    "BT_SPOT_LIGHT_DIRECTION",
    "BT_SPOT_LIGHT_RADIUS",
    "BT_SPOT_LIGHT_INOUT",
    "BT_SPOT_LIGHT_COLOR",
    "BT_SPOT_LIGHT_INTENSITY",
    "BT_DIRECTION_LIGHT_DIRECTION",
    "BT_DIRECTION_LIGHT_COLOR",
    "BT_DIRECTION_LIGHT_INTENSITY",
};

VRC::DataType dataKindOf(BindingType type) {
    switch (type) {
        case BT_RENDER_WIDTH:
        case BT_RENDER_HEIGHT:
        case BT_SIM_TIME:
        case BT_SIM_SIN_TIME: return VRC::DT_FLOAT;
        case BT_CAMERA_WORLD_POS: return VRC::DT_FLOAT3;
        case BT_CAMERA_NEAR_FAR: return VRC::DT_FLOAT2;
        case BT_MODEL_MATRIX:
        case BT_MODEL_VIEW_MATRIX:
        case BT_MODEL_VIEW_PROJECTION_MATRIX:
        case BT_VIEW_MATRIX:
        case BT_INV_VIEW_MATRIX:
        case BT_PROJECTION_MATRIX: return VRC::DT_MAT4;
        case BT_NORMAL_MATRIX:
        case BT_NORMAL_WORLD_MATRIX: return VRC::DT_MAT3;
        case BT_BONE_MATRIXES: return VRC::DT_MAT4V;
        case BT_DIR_LIGHT_NUM:
        case BT_POINT_LIGHT_NUM:
        case BT_SPOT_LIGHT_NUM: return VRC::DT_INT;
        case BT_POINT_LIGHT_POSITION:
        case BT_POINT_LIGHT_COLOR:
        case BT_SPOT_LIGHT_POSITION:
        case BT_SPOT_LIGHT_DIRECTION:
        case BT_SPOT_LIGHT_COLOR:
        case BT_DIRECTION_LIGHT_DIRECTION:
        case BT_DIRECTION_LIGHT_COLOR: return VRC::DT_FLOAT3V;
        case BT_POINT_LIGHT_RADIUS:
        case BT_POINT_LIGHT_INTENSITY:
        case BT_SPOT_LIGHT_RADIUS:
        case BT_SPOT_LIGHT_INTENSITY:
        case BT_DIRECTION_LIGHT_INTENSITY: return VRC::DT_FLOATV;
        case BT_SPOT_LIGHT_INOUT: return VRC::DT_FLOAT2V;
        default: return VRC::DT_NONE;
    }
}

// Inverse transpose of the upper 3 x 3 of m.
VRC::Mat3 normalMatrix(const VRC::Mat4& m) {
    VRC::Mat3 n(m.get(0, 0), m.get(0, 1), m.get(0, 2), m.get(1, 0), m.get(1, 1), m.get(1, 2),
                m.get(2, 0), m.get(2, 1), m.get(2, 2));
    n.inverse();
    n.transpose();
    return n;
}

}  // namespace

BindingType bindingTypeFromName(const std::string& name) {
    for (int i = 1; i <= BT_DIRECTION_LIGHT_INTENSITY; ++i) {
        if (name == kBindingNames[i]) return static_cast<BindingType>(i);
    }
    return BT_NONE;
}

UniformAutoBinding* UniformAutoBinding::create(const std::string& name, BindingType type) {
    return new UniformAutoBinding(name, type);
}

UniformAutoBinding::UniformAutoBinding(const std::string& name, BindingType type)
    : VRC::ShaderUniform(name, dataKindOf(type)), m_bindingType(type) {
    // Draws are executed after the frame's applies: each queued draw must
    // keep the values of its own.
    m_dynamic = true;
    switch (getType()) {
        case VRC::DT_FLOAT: setData(0.0f); break;
        case VRC::DT_FLOAT2: setData(VRC::Vec2()); break;
        case VRC::DT_FLOAT3: setData(VRC::Vec3()); break;
        case VRC::DT_MAT4: setData(VRC::Mat4::IDENTITY); break;
        case VRC::DT_MAT3: setData(VRC::Mat3::IDENTITY); break;
        case VRC::DT_INT: setData(0); break;
        default: break;
    }
    setDataDirty(true);
}

UniformAutoBinding* UniformAutoBinding::clone() {
    auto* copy = create(getName(), m_bindingType);
    if (getData()) cloneData(copy);
    copy->setType(getType());
    return copy;
}

void UniformAutoBinding::bind(const RenderData& data) {
    const RenderContext* context = data.context;
    if (!context) return;
    Camera* camera = context->camera;
    switch (m_bindingType) {
        case BT_RENDER_WIDTH:
        case BT_RENDER_HEIGHT: {
            if (!context->pipeline) return;
            const VRC::Viewport& vp = context->pipeline->m_viewport;
            if (m_bindingType == BT_RENDER_WIDTH)
                setData(static_cast<float>(static_cast<long long>(vp.m_width) - vp.m_left));
            else
                setData(static_cast<float>(static_cast<long long>(vp.m_height) - vp.m_bottom));
            return;
        }
        case BT_SIM_TIME: setData(static_cast<float>(context->elapsedTime)); return;
        case BT_SIM_SIN_TIME: setData(std::sin(static_cast<float>(context->elapsedTime))); return;
        case BT_MODEL_MATRIX: setData(data.modelMatrix); return;
        case BT_NORMAL_WORLD_MATRIX: setData(normalMatrix(data.modelMatrix)); return;
        case BT_BONE_MATRIXES: {
            if (!data.skinData) return;
            VRC::Mat4 inverseModel = data.modelMatrix;
            inverseModel.inverse();
            m_scratch.resize(data.skinData->size());
            for (size_t i = 0; i < m_scratch.size(); ++i)
                m_scratch[i] = inverseModel * (*data.skinData)[i];
            setData(m_scratch);
            return;
        }
        default: break;
    }
    // The rest read the camera.
    if (!camera) return;
    switch (m_bindingType) {
        case BT_CAMERA_WORLD_POS: {
            const Transform* t = camera->getTransform();
            if (!t) return;
            const VRC::Mat4& world = t->getWorldMatrix();
            setData(VRC::Vec3(world.m[12], world.m[13], world.m[14]));
            return;
        }
        case BT_CAMERA_NEAR_FAR: setData(VRC::Vec2(camera->getZNear(), camera->getZFar())); return;
        case BT_MODEL_VIEW_MATRIX: setData(camera->getViewMatrix() * data.modelMatrix); return;
        case BT_MODEL_VIEW_PROJECTION_MATRIX:
            setData(camera->getProjectionMatrix() * camera->getViewMatrix() * data.modelMatrix);
            return;
        case BT_VIEW_MATRIX: setData(camera->getViewMatrix()); return;
        case BT_INV_VIEW_MATRIX: {
            const Transform* t = camera->getTransform();
            if (t) setData(t->getWorldMatrix());
            return;
        }
        case BT_PROJECTION_MATRIX: setData(camera->getProjectionMatrix()); return;
        case BT_NORMAL_MATRIX:
            setData(normalMatrix(camera->getViewMatrix() * data.modelMatrix));
            return;
        default: return;
    }
}

}  // namespace QuorEngine
