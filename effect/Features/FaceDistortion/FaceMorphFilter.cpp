#include "effect/Features/FaceDistortion/FaceMorphFilter.h"

#include <string>

#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Vec2.h"

namespace VQE {

const int FaceMorphFilter::kLandmarks[kLocations] = {98, 102, 16, 46, 74, 77, 43, 82, 83,
                                                     84, 90,  6,  26, 8,  24, 11, 21, 45};

FaceMorphFilter::FaceMorphFilter() {
    m_className = "FaceMorphFilter";
    setTag(TYPE_NAME);
}

void FaceMorphFilter::initialize() {
    m_vertexShader = face_distortion_shaders::kQuadVertex;
    m_fragmentShader = face_distortion_shaders::kMorphFragment;
    VQEImageProcessFilter::initialize();
}

void FaceMorphFilter::passThrough() {
    const bool blend = m_needBlend;
    m_needBlend = true;
    blendTexture();
    m_needBlend = blend;
}

bool FaceMorphFilter::draw(VRC::CBundle& bundle) {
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
    const AIFaceInfoBase& face = faces->face_info.base_infos[0];
    for (int i = 0; i < kLocations; ++i) {
        const AIPoint& p = face.points_array[kLandmarks[i]];
        setPoint(VRC::Vec2(p.x / static_cast<float>(W), p.y / static_cast<float>(H)), "location" + std::to_string(i));
    }
    setFloat(m_intensity, "intensity");
    updateFirstTextureSampler();
    ensureVertexSource();
    sendRenderCommand();
    m_lastDrew = true;
    return true;
}

}  // namespace VQE
