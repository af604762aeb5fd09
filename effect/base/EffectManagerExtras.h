#pragma once
// Private state of the effect manager used by its several-texture frames,
// the algorithm pass and the frame bundle's face mesh (only the manager's
// own source files include this).

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/base/AuxiliaryData.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderCache.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/base/RenderUtils.h"
#include "effect/base/AuxiliaryAlgorithmBuffer.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/Performance/PerformanceCap.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

struct EffectManager::FrameExtras {
    // Draws the frame scaled into the pre-process viewport on the CPU path;
    // made on first use with the render manager's engine.
    std::unique_ptr<RenderUtils> algorithmUtils;
    VRC::RenderEngine* algorithmUtilsEngine = nullptr;
    // Algorithm configurations of the active effect and the app's overrides, by name.
    std::map<std::string, std::string> effectConfigs;
    std::map<std::string, std::string> configOverrides;
    // Bundle keys of scaled video sources written by the last pass.
    std::vector<std::string> scaledSourceKeys;
    // Results the app hands in with a frame.
    algorithm_result_face_st bridgeFace;
    algorithm_result_face_st bridgeFaceCopy;
    bool bridgeFacePresent = false;
    double bridgeFaceTime = 0.0;
    int32_t bridgeFaceWidth = 0, bridgeFaceHeight = 0;
    BridgeMattingResult matting;
    BridgeHairColorResult hairColor;
    BridgeArPose arPose;
    // Named CPU images the algorithms read (auxiliary sources), and the
    // scratch memory their conversion reuses.
    ImageBufferTable imageBuffers;
    AuxiliaryScratch auxiliaryScratch;
    std::vector<AuxiliarySource> auxiliarySources;
    // The last rendered frame's face result, kept past the frame bundle's
    // reset, and the side bundle that hands it on ("facedetect").
    std::unique_ptr<algorithm_result_face_st> keptFace;
    VRC::CBundle sideBundle;
    // The source converted into the effect's colour space; "src_texture"
    // wraps it while the host's and the effect's colour spaces differ.
    VRC::SharePtr<VRC::Texture> convertedSource;
};

// The instance's frame-cost recorder of a kind (LustrinEngine::PET_*), or null.
inline LustrinEngine::StatisticsFrameCost* frameStatistics(VQEContext* ctx, int kind) {
    auto* cap = ctx ? ctx->getCapAs<LustrinEngine::PerformanceCap>(kPerformanceCap) : nullptr;
    return cap ? cap->getStatisticsFrameCost(kind) : nullptr;
}
inline void trigStatistics(VQEContext* ctx, int kind, const char* tag) {
    if (auto* s = frameStatistics(ctx, kind)) s->trigStatisticsPoint(tag);
}
// End of a rendered frame: the per-frame record ends, the first-frame record
// reaches its end point.
inline void endFrameStatistics(VQEContext* ctx) {
    if (auto* s = frameStatistics(ctx, LustrinEngine::PET_RENDER_THREAD)) s->endRecord();
    if (auto* s = frameStatistics(ctx, LustrinEngine::PET_FIRST_FRAME)) {
        s->trigStatisticsPoint(LustrinEngine::PET_FIRST_FRAME_END);
        s->endRecord();
    }
}

// Replaces the kept face result by a clone of the frame's (the previous
// clone is deleted) and offers it in the side bundle.
inline void EffectManager::keepFaceResult(const VRC::CBundle& bundle) {
    m_extras->sideBundle.Clear();
    auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (!faces) return;
    m_extras->keptFace.reset(faces->clone());
    m_extras->sideBundle.SetHandle("facedetect", m_extras->keptFace.get());
}

template <class RenderCall>
void EffectManager::runFrameSteps(VRC::CBundle& bundle, RenderCall render) {
    ProcessAsynMsg();
    _processAlgorithmResult(m_displayWidth, m_displayHeight, bundle);
    // Background music follows this frame's detected actions.
    if (m_audioManager) m_audioManager->updateAction(bundle);
    m_renderManager->tick(m_deltaTime);
    m_renderManager->scriptEarlyUpdate(m_deltaTime);
    processEvents();
    if (RenderCacheCap* cache = renderCacheCap()) {
        // The capability reaches the render manager through the current context.
        VQEContextSetter context(getContext());
        cache->processRenderCacheCommands();
    }
    m_renderManager->scriptUpdate(bundle, m_deltaTime);
    VQEProtocol::chainIndex = 0;
    const auto start = std::chrono::steady_clock::now();
    render();
    keepFaceResult(bundle);
    const auto spent = std::chrono::steady_clock::now() - start;
    m_monitor.addChainCost(0, std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
    bundle.Clear();
    bundle.SetBundle("requireparam", m_renderManager->getRequireParam());
}

}  // namespace VQE
