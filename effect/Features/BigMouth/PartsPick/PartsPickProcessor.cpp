#include "effect/Features/BigMouth/PartsPick/PartsPickProcessor.h"

#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"
#include "effect/Features/BigMouth/PartsPick/PartsPicker.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"

namespace VQE {

PartsPickProcessor::PartsPickProcessor() {
    m_names = {{1, "nose_0"}, {2, "mouth_0"}, {4, "nose_0"}, {8, "nose_0"}};
    MouthPickPolicy::registerPartsPickPolicy();
    NosePickPolicy::registerPartsPickPolicy();
}

PartsPickProcessor::~PartsPickProcessor() = default;

void PartsPickProcessor::init(int bits) {
    m_pickBits = bits;
    buildPartsPicker();
}

void PartsPickProcessor::buildPartsPicker() {
    m_pickers.clear();
    for (int i = 0; i < 32; ++i) {
        const int bit = static_cast<int>((1u << i) & static_cast<unsigned>(m_pickBits));
        auto name = m_names.find(bit);
        if (bit == 0 || name == m_names.end()) continue;
        PartsPickPolicy* policy = PartsPickPolicyFactory::makePartsPickPolicy(bit);
        if (!policy) continue;
        auto picker = std::make_unique<PartsPicker>(0, name->second);
        picker->setPartsPickPolicy(policy);
        picker->init(m_engine);
        m_pickers.push_back(std::move(picker));
    }
}

const algorithm_result_face_st* PartsPickProcessor::extractFaceDetection(const VRC::CBundle& bundle) {
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    return faces && faces->face_info.face_count >= 1 ? faces : nullptr;
}

void PartsPickProcessor::handle(VRC::CBundle& bundle) {
    const algorithm_result_face_st* faces = extractFaceDetection(bundle);
    if (!faces) return;
    for (const auto& picker : m_pickers) {
        const bool picked = picker->pick(faces->face_info.base_infos[0], bundle);
        // Only this frame's masks are published; a stale one would be pasted
        // where the mouth no longer is.
        bundle.SetHandle(picker->getPartName(), picked ? static_cast<PartsPickResult*>(picker.get()) : nullptr);
    }
    if (m_engine) m_engine->render();
}

}  // namespace VQE
