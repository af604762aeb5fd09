#include "effect/Features/FaceDistortion/FaceQuadWarpFilter.h"

#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"

namespace VQE {

void FaceQuadWarpFilter::initialize() {
    m_vertexShader = face_distortion_shaders::kQuadVertex;
    m_fragmentShader = m_warpFragment;
    VQEImageProcessFilter::initialize();
}

void FaceQuadWarpFilter::passThrough() {
    const bool blend = m_needBlend;
    m_needBlend = true;
    blendTexture();
    m_needBlend = blend;
}

bool FaceQuadWarpFilter::draw(VRC::CBundle& bundle) {
    m_lastDrew = false;
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (!validDraw() || !faces || faces->face_info.face_count <= 0) {
        passThrough();
        return false;
    }
    int W = bundle.GetInt("display_width");
    int H = bundle.GetInt("display_height");
    if (W <= 0 || H <= 0) {
        W = static_cast<int>(m_viewport.m_width);
        H = static_cast<int>(m_viewport.m_height);
    }
    if (W <= 0 || H <= 0) {
        passThrough();
        return false;
    }
    setLocations(*faces, W, H);
    setFloat(m_intensity, "intensity");
    updateFirstTextureSampler();
    ensureVertexSource();
    sendRenderCommand();
    m_lastDrew = true;
    return true;
}

}  // namespace VQE
