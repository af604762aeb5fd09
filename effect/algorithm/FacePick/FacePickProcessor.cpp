#include "effect/algorithm/FacePick/FacePickProcessor.h"

#include <algorithm>

#include "effect/algorithm/FacePick/FacePicker.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"

namespace VQE {

FacePickProcessor::FacePickProcessor(const std::string& name) : PreProcessor(name) {}

FacePickProcessor::~FacePickProcessor() = default;

void FacePickProcessor::setPickFaceNum(int n) { m_pickCount = std::clamp(n, 0, kMaxPickFaces); }

void FacePickProcessor::setPickPolicyGenerator(PolicyGenerator generator) {
    m_generator = std::move(generator);
    m_generatorChanged = true;
}

int FacePickProcessor::calculateFacePickNum(const VRC::CBundle& bundle) { return bundle.GetInt("face_pick_num"); }

const algorithm_result_face_st* FacePickProcessor::extractFaceDetection(const VRC::CBundle& bundle) {
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (!faces || faces->face_info.face_count <= 0) return nullptr;
    return faces;
}

void FacePickProcessor::adjustFacePicker(const VRC::CBundle& bundle) {
    if (m_generatorChanged) {
        m_pickers.clear();
        m_generatorChanged = false;
    }
    if (static_cast<size_t>(m_pickCount) < m_pickers.size()) {
        m_pickers.resize(static_cast<size_t>(m_pickCount));
        return;
    }
    auto* finder = static_cast<ResourceFinder*>(bundle.GetHandle("resource_dir"));
    for (size_t i = m_pickers.size(); i < static_cast<size_t>(m_pickCount); ++i) {
        auto picker = std::make_unique<FacePicker>(static_cast<int>(i), FacePickResult::FACE_PICK_RESULT_NAME[i], true,
                                                   finder);
        if (m_faceTextureScale > 0.0f) picker->setTextureScale(m_faceTextureScale);
        FacePickPolicy* policy = m_generator ? m_generator() : nullptr;
        picker->init(getRenderEngine(), policy);
        m_pickers.push_back(std::move(picker));
    }
}

void FacePickProcessor::handle(VRC::CBundle& bundle) {
    setPickFaceNum(calculateFacePickNum(bundle));
    adjustFacePicker(bundle);
    if (m_pickCount == 0) return;
    const algorithm_result_face_st* faces = extractFaceDetection(bundle);
    if (!faces) return;
    const int n = std::min({faces->face_info.face_count, m_pickCount, VQE_AI_MAX_FACE_NUM});
    for (int i = 0; i < n; ++i) m_pickers[static_cast<size_t>(i)]->pick(faces->face_info.base_infos[i], bundle);
    if (getRenderEngine()) getRenderEngine()->render();
}

}  // namespace VQE
