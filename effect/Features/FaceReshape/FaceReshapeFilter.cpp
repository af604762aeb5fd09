#include "effect/Features/FaceReshape/FaceReshapeFilter.h"

#include <algorithm>
#include <string>

#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Vec2.h"

namespace VQE {

const int FaceReshapeFilter::kLandmarks[kSlotsPerFace] = {5, 16, 27, 46, 74, 77, 84, 90, 10, 22, 13, 19};

FaceReshapeFilter::FaceReshapeFilter() {
    m_className = "FaceReshapeFilter";
    setTag(TYPE_NAME);
}

void FaceReshapeFilter::initialize() {
    m_vertexShader = face_distortion_shaders::kQuadVertex;
    m_fragmentShader = face_distortion_shaders::kReshapeFragment;
    VQEImageProcessFilter::initialize();
}

void FaceReshapeFilter::passThrough() {
    const bool blend = m_needBlend;
    m_needBlend = true;
    blendTexture();
    m_needBlend = blend;
}

bool FaceReshapeFilter::draw(VRC::CBundle& bundle) {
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
    const int n = std::min(faces->face_info.face_count, 2);
    for (int f = 0; f < 2; ++f)
        for (int j = 0; j < kSlotsPerFace; ++j) {
            // A slot without a face this frame is emptied, so an earlier
            // frame's face is not warped again.
            VRC::Vec2 location(0.f, 0.f);
            if (f < n) {
                const AIPoint& p = faces->face_info.base_infos[f].points_array[kLandmarks[j]];
                location = VRC::Vec2(p.x / static_cast<float>(W), p.y / static_cast<float>(H));
            }
            setPoint(location, "location" + std::to_string(kSlotsPerFace * f + j));
        }
    setFloat(m_intensity, "intensity");
    updateFirstTextureSampler();
    ensureVertexSource();
    sendRenderCommand();
    m_lastDrew = true;
    return true;
}

}  // namespace VQE
