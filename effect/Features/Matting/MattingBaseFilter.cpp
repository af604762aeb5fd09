#include "effect/Features/Matting/MattingBaseFilter.h"

#include <string>

#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

constexpr const char* kColorFilterFeature = "Filter";
constexpr const char* kMaskTextureName = "mattingAlphaTextureId";

RenderManager* currentRenderManager() {
    VQEContext* ctx = VQEContext::instance();
    return ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
}

bool isEnabled(const VQEBaseFeature* feature) {
    return (feature->getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED) != 0;
}

}  // namespace

MattingBaseFilter::MattingBaseFilter(const char* typeName, bool withChainRules)
    : m_withChainRules(withChainRules), m_fallback(MattingUtil::makeFallback(255)) {
    m_className = typeName;
    setTag(typeName);
    // The mask and source textures are looked up by name every frame: the
    // output must never be handed to another node.
    m_reuseForbidLevel = RenderManager::kForbidAll;
}

MattingBaseFilter::~MattingBaseFilter() = default;

vqe_filter_matting_st* MattingBaseFilter::mattingRecord() const { return dynamic_cast<vqe_filter_matting_st*>(m_param); }

bool MattingBaseFilter::uploadMask(VRC::CBundle& bundle) {
    const algorithm_result_matting_st* frame = MattingUtil::frameResult(bundle, "matting");
    int32_t w = 0, h = 0;
    const uint8_t* bytes = frame ? MattingUtil::maskBytes(*frame, w, h) : nullptr;
    if (!bytes) bytes = MattingUtil::maskBytes(*m_fallback, w, h);
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    if (!textures) return false;
    const unsigned uw = static_cast<unsigned>(w), uh = static_cast<unsigned>(h);
    if (!m_maskTexture) {
        m_maskTexture = textures->createTexture(kMaskTextureName, VRC::TT_2D, uw, uh, 0, VRC::PF_A8, bytes, false);
    } else {
        m_maskTexture->initWithData(bytes, VRC::PF_A8, uw, uh, false, 0);
    }
    if (!m_maskTexture) return false;
    updateSampler("mattingAlphaTexture", m_maskTexture.get(), m_maskSamplerAdded);
    return true;
}

void MattingBaseFilter::bindSourceTexture(vqe_filter_matting_st* record) {
    updateSampler("inputImageTexture", getScrTexture(record), m_sourceSamplerAdded);
}

VRC::Texture* MattingBaseFilter::sourceFromTagTable(VRC::Texture* camera) {
    if (!camera) return nullptr;
    const std::string size = "_" + std::to_string(camera->getWidth()) + "_" + std::to_string(camera->getHeight());
    RenderManager* manager = m_withChainRules ? currentRenderManager() : nullptr;
    const auto& tags = MattingUtil::renderTargetTags();
    const float ownKey = static_cast<float>(getOrderKey());
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        if (!(it->first < ownKey)) continue;
        if (manager && it->first == MattingUtil::kColorFilterOrderKey) {
            // The colour filter's target only holds its image while that
            // feature is enabled; a stale target would show an old frame.
            const auto& features = manager->getBuildInFeatures();
            auto found = features.find(kColorFilterFeature);
            if (found != features.end() && found->second && !isEnabled(found->second)) continue;
        }
        auto* target = dynamic_cast<VRC::TextureTarget*>(m_renderEngine->getRenderTarget(it->second + size));
        if (!target || !target->getTexture()) continue;
        // The scene-engine flip ("FlipY" from the current scene instance) is
        // taken only when the chain renders through a scene engine, which
        // this chain does not yet.
        return target->getTexture();
    }
    return nullptr;
}

VRC::Texture* MattingBaseFilter::sourceFromChain(VRC::Texture* fallback) {
    RenderManager* manager = currentRenderManager();
    if (!manager) return fallback;
    const int32_t ownKey = m_feature ? m_feature->getOrderKey() : getOrderKey();
    VRC::Texture* source = fallback;
    const auto& chain = manager->getRenderChain();
    // Walked from the end, so the matching feature nearest the start wins.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        VQEBaseFeature* feature = *it;
        if (!feature || feature->getOrderKey() >= ownKey || feature->getType() != kColorFilterFeature ||
            !isEnabled(feature))
            continue;
        if (VQEProtocol* protocol = feature->getRenderProtocol())
            if (VRC::Texture* output = protocol->getStageOutputTexture()) source = output;
    }
    return source;
}

VRC::Texture* MattingBaseFilter::getScrTexture(vqe_filter_matting_st*) {
    if (!m_renderEngine) return nullptr;
    VRC::Texture* camera = m_renderEngine->getTextureManager()->getTexture(RenderManager::kSrcTextureName);
    if (m_inputTextures.empty()) return camera;
    if (m_inputTextures.size() == 1) {
        if (VRC::Texture* stage = sourceFromTagTable(camera)) return stage;
        return m_withChainRules ? sourceFromChain(camera) : camera;
    }
    for (const auto& input : m_inputTextures) {
        if (input.first >= 1 && input.second) return input.second.get();
    }
    return camera;
}

}  // namespace VQE
