#include "effect/Features/GeneralEffect/PutAlgorithmFilter.h"

#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

// The copy a snapshot record of the command's algorithm holds, or null when
// the record has another class.
void* snapshotOf(RCResultBase* result, int32_t algorithm) {
    switch (algorithm) {
        case GF_ALGORITHM_FACE:
            if (auto* r = dynamic_cast<RCResultFacePoints*>(result)) return r->getData();
            break;
        case GF_ALGORITHM_PET_FACE:
            if (auto* r = dynamic_cast<RCResultPetFacePoints*>(result)) return r->getData();
            break;
        case GF_ALGORITHM_HAND:
            if (auto* r = dynamic_cast<RCResultHandPoints*>(result)) return r->getData();
            break;
        case GF_ALGORITHM_SKELETON:
            if (auto* r = dynamic_cast<RCResultBodyPoints*>(result)) return r->getData();
            break;
        case GF_ALGORITHM_MATTING:
            if (auto* r = dynamic_cast<RCResultMattingBody*>(result)) return r->getData();
            break;
        case GF_ALGORITHM_HEAD_SEG:
            if (auto* r = dynamic_cast<RCResultMattingHead*>(result)) return r->getData();
            break;
        default:
            break;
    }
    return nullptr;
}

bool isSnapshotOf(RCResultBase* result, int32_t algorithm) {
    switch (algorithm) {
        case GF_ALGORITHM_FACE:
            return dynamic_cast<RCResultFacePoints*>(result) != nullptr;
        case GF_ALGORITHM_PET_FACE:
            return dynamic_cast<RCResultPetFacePoints*>(result) != nullptr;
        case GF_ALGORITHM_HAND:
            return dynamic_cast<RCResultHandPoints*>(result) != nullptr;
        case GF_ALGORITHM_SKELETON:
            return dynamic_cast<RCResultBodyPoints*>(result) != nullptr;
        case GF_ALGORITHM_MATTING:
            return dynamic_cast<RCResultMattingBody*>(result) != nullptr;
        case GF_ALGORITHM_HEAD_SEG:
            return dynamic_cast<RCResultMattingHead*>(result) != nullptr;
        default:
            return false;
    }
}

}  // namespace

PutAlgorithmFilter::PutAlgorithmFilter() {
    m_className = "PutAlgorithmFilter";
    // The input goes on untouched, so its target must not be lent to others.
    m_reuseForbidLevel |= 4;
}

PutAlgorithmFilter::~PutAlgorithmFilter() = default;

void PutAlgorithmFilter::pushCommand(GFCommandBase* command) {
    if (command) m_commands.emplace_back(command);
}

void PutAlgorithmFilter::processNewFrame(VRC::CBundle& bundle, int32_t) {
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    if (isSwitchedOn() && cache) processCommand(bundle, cache);
    notifyAllTarget(bundle);
}

bool PutAlgorithmFilter::processCommand(VRC::CBundle& bundle, RenderCache* cache) {
    if (!cache) return true;  // the commands wait for a frame with a cache
    while (!m_commands.empty()) {
        VRC::SharePtr<GFCommandBase> command = m_commands.front();
        m_commands.pop_front();
        if (command->kind != GF_COMMAND_PUT_ALGORITHM) continue;
        auto* put = static_cast<GFCommandPutAlgorithm*>(command.get());
        VRC::SharePtr<RCResultBase> result = cache->getRenderResult(put->name);
        if (!result || !isSnapshotOf(result.get(), put->algorithm)) continue;
        bundle.SetHandle(gfAlgorithmBundleKey(put->algorithm), snapshotOf(result.get(), put->algorithm));
    }
    return true;
}

void PutAlgorithmFilter::notifyAllTarget(VRC::CBundle& bundle) {
    VRC::SharePtr<VRC::Texture> keep(m_inputTexture);
    for (size_t i = 0; i < m_targets.size(); ++i) {
        if (!m_targets[i]) continue;
        m_targets[i]->setInputTexture(m_inputTexture.get(), i < m_targetIndexes.size() ? m_targetIndexes[i] : -1);
    }
    for (size_t i = 0; i < m_targets.size() && i < m_targetIndexes.size(); ++i) {
        if (m_targets[i]) m_targets[i]->processNewFrame(bundle, m_targetIndexes[i]);
    }
}

}  // namespace VQE
