#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocManager.h"

#include <cmath>
#include <limits>

#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVExternalResults.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/VQEError.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

bool almostEqual(double a, double b) {
    const double d = std::fabs(a - b);
    return d < std::numeric_limits<double>::min() || d < std::fabs(a + b) * std::numeric_limits<double>::epsilon() * 2;
}

// Every algorithm configuration of the descriptor: each processor's, then the template's.
template <class Fn>
void forEachAlgorithm(MVDescriptor& d, Fn fn) {
    for (MVProcessorSt& p : d.processors)
        for (MVAlgorithmPreprocessorConfigST& c : p.algorithms) fn(c);
    for (MVAlgorithmPreprocessorConfigST& c : d.algorithms) fn(c);
}

}  // namespace

VQEMVPreprocManager::VQEMVPreprocManager(VQEMVController* owner, EffectManager* effectManager)
    : m_owner(owner), m_effectManager(effectManager) {
    m_externalResults.max_load_factor(1.0f);
    m_textureWindows.max_load_factor(1.0f);
}

VQEMVPreprocManager::~VQEMVPreprocManager() = default;

bool VQEMVPreprocManager::windowContains(double start, double end, double t) {
    return (start <= t || almostEqual(start, t)) && (t <= end || almostEqual(t, end));
}

void VQEMVPreprocManager::removeTexture(const std::string& name) {
    if (!m_effectManager || !m_effectManager->renderManager()) return;
    VRC::RenderEngine* engine = m_effectManager->renderManager()->getRenderEngine();
    if (engine && engine->getTextureManager()) engine->getTextureManager()->removeTexture(name);
}

void VQEMVPreprocManager::setExternalAlgorithmResult(const std::shared_ptr<vqe_external_algorithm_result>& result) {
    if (!result) return;
    m_externalResults[result->key] = result;
}

void VQEMVPreprocManager::onTemplateSetted(MVDescriptor* descriptor) {
    m_descriptor = descriptor;
    if (!descriptor) return;
    // The sticker preprocessors switch the effect to their package and back:
    // keep the template's effect cached beside them.
    int stickers = 0;
    for (const MVProcessorSt& p : descriptor->processors) stickers += static_cast<int>(p.stickers.size());
    if (m_effectManager && m_effectManager->renderManager())
        m_effectManager->renderManager()->setMaxEffectCacheNum(1 + stickers);

    // A server-made video stands in the timeline as an ordinary video resource.
    for (const auto& entry : m_externalResults) {
        const vqe_external_algorithm_result* r = entry.second.get();
        if (!r || r->GetClassNameHash() != vqe_external_video_algorithm_result::CLASS_HASH) continue;
        forEachAlgorithm(*descriptor, [&](MVAlgorithmPreprocessorConfigST& c) {
            if (c.resultType != 1 && c.resultType != 3) return;
            if (c.algorithmName != r->algorithmName || c.resourcePath != r->resourcePath) return;
            for (MVResourceSt& res : descriptor->resources) {
                if (res.rid != c.outRid) continue;
                res.content = r->payload;
                res.default_content = r->payload;
                res.type = "video";
                break;
            }
        });
    }

    for (const auto& w : m_textureWindows) removeTexture(w.first);
    m_textureWindows.clear();
}

void VQEMVPreprocManager::onFeatureNeedRebuild(const MVDescriptor*, std::vector<vqe_mv_input_resource_st>, double) {
    m_producedInputs.clear();
    m_rebuilt = true;
}

void VQEMVPreprocManager::beforeMVSeek(std::vector<vqe_mv_input_resource_st>, double t) {
    if (m_rebuilt) m_rebuilt = false;
    restoreMVOriginEffect();
    const auto windows = m_textureWindows;
    for (const auto& w : windows) {
        if (windowContains(w.second.start, w.second.end, t)) continue;
        removeTexture(w.first);
        m_textureWindows.erase(w.first);
    }
}

void VQEMVPreprocManager::restoreMVOriginEffect() {
    if (!m_effectManager || !m_descriptor || !m_effectManager->renderManager()) return;
    const VQEEffect* active = m_effectManager->renderManager()->getActiveEffect();
    const std::string& folder = m_descriptor->templatePath;
    if (active) {
        std::string root = active->getResRoot();
        while (!root.empty() && root.back() == '/') root.pop_back();
        std::string want = folder;
        while (!want.empty() && want.back() == '/') want.pop_back();
        if (root == want) return;
    }
    m_effectManager->setDisplayMetric(m_descriptor->resolution.w, m_descriptor->resolution.h);
    std::string path = folder;
    VQEError error;
    m_effectManager->setEffect(path, 0, 0, false, m_descriptor->engineConfig, &error);
    if (error.code == -2) VQE_LOGE("VQEMVPreprocManager::restoreMVOriginEffect  failed!!!");
}

}  // namespace VQE
