#include "curve_engine/src/foundation2D/UniformAutoBinding2D.h"

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/Vec3.h"

namespace CurveEngine {

namespace {

VRC::DataType dataKindOf(UniformAutoBinding2D::BindingType type) {
    using B = UniformAutoBinding2D;
    switch (type) {
        case B::RENDER_WIDTH:
        case B::RENDER_HEIGHT: return VRC::DT_FLOAT;
        case B::CAMERA_WORLD_POS: return VRC::DT_FLOAT3;
        case B::CAMERA_NEAR_FAR: return VRC::DT_FLOAT2;
        case B::MODEL_MATRIX:
        case B::MODEL_VIEW_MATRIX:
        case B::MODEL_VIEW_PROJECTION_MATRIX:
        case B::VIEW_MATRIX:
        case B::INV_VIEW_MATRIX:
        case B::PROJECTION_MATRIX: return VRC::DT_MAT4;
        case B::NORMAL_MATRIX:
        case B::NORMAL_WORLD_MATRIX: return VRC::DT_MAT3;
        case B::BONE_MATRIXES: return VRC::DT_MAT4V;
        default: return VRC::DT_NONE;
    }
}

// Inverse transpose of the upper 3 x 3 of m.
VRC::Mat3 normalMatrix(const VRC::Mat4& m) {
    VRC::Mat3 n(m.get(0, 0), m.get(0, 1), m.get(0, 2), m.get(1, 0), m.get(1, 1), m.get(1, 2), m.get(2, 0),
                m.get(2, 1), m.get(2, 2));
    n.inverse();
    n.transpose();
    return n;
}

// The camera entity's world matrix (identity without an entity).
VRC::Mat4 cameraWorld(Camera2D* camera) {
    Transform2D* t = camera ? camera->getTransform() : nullptr;
    return t ? t->getWorldMatrix() : VRC::Mat4::IDENTITY;
}

}  // namespace

UniformAutoBinding2D* UniformAutoBinding2D::create(const VRC::Name& name, BindingType type) {
    return new UniformAutoBinding2D(name.getName(), type);
}

UniformAutoBinding2D::UniformAutoBinding2D(const std::string& name, BindingType type)
    : VRC::ShaderUniform(name, dataKindOf(type)), m_bindingType(type) {
    m_dynamic = true;
    switch (getType()) {
        case VRC::DT_FLOAT: setData(0.0f); break;
        case VRC::DT_FLOAT2: setData(VRC::Vec2()); break;
        case VRC::DT_FLOAT3: setData(VRC::Vec3()); break;
        case VRC::DT_MAT4: setData(VRC::Mat4::IDENTITY); break;
        case VRC::DT_MAT3: setData(VRC::Mat3::IDENTITY); break;
        default: break;
    }
}

UniformAutoBinding2D* UniformAutoBinding2D::clone() {
    auto* copy = new UniformAutoBinding2D(getName(), m_bindingType);
    if (getData()) cloneData(copy);
    return copy;
}

void UniformAutoBinding2D::bind(const RenderData2D& data) {
    const RenderContext2D& context = data.context;
    Camera2D* camera = context.camera;
    switch (m_bindingType) {
        case RENDER_WIDTH:
        case RENDER_HEIGHT: {
            if (!context.pipeline) return;
            const VRC::Viewport& vp = context.pipeline->m_viewport;
            if (m_bindingType == RENDER_WIDTH)
                setData(static_cast<float>(static_cast<long long>(vp.m_width) - vp.m_left));
            else
                setData(static_cast<float>(static_cast<long long>(vp.m_height) - vp.m_bottom));
            return;
        }
        case MODEL_MATRIX: setData(data.model); return;
        case NORMAL_WORLD_MATRIX: setData(normalMatrix(data.model)); return;
        default: break;
    }
    // Every other kind reads the camera; a draw without one leaves the value.
    if (!camera) return;
    switch (m_bindingType) {
        case CAMERA_WORLD_POS: {
            const VRC::Mat4 w = cameraWorld(camera);
            setData(VRC::Vec3(w.m[12], w.m[13], w.m[14]));
            return;
        }
        case CAMERA_NEAR_FAR: setData(VRC::Vec2(camera->getNear(), camera->getFar())); return;
        case MODEL_VIEW_MATRIX: setData(camera->getViewMatrix() * data.model); return;
        case MODEL_VIEW_PROJECTION_MATRIX:
            setData(camera->getProjectionMatrix() * camera->getViewMatrix() * data.model);
            return;
        case VIEW_MATRIX: setData(camera->getViewMatrix()); return;
        case INV_VIEW_MATRIX: setData(cameraWorld(camera)); return;
        case PROJECTION_MATRIX: setData(camera->getProjectionMatrix()); return;
        case NORMAL_MATRIX: setData(normalMatrix(camera->getViewMatrix() * data.model)); return;
        default: return;
    }
}

}  // namespace CurveEngine
