#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/filter/VQEMVResourceLoader.h"
#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVExternalResults.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocessors.h"
#include "effect/base/RenderCache.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/VQEError.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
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

VQEMVPreprocManager::~VQEMVPreprocManager() {
    dropVideoProcessors();
    dropResultObjects();
}

const BaseLuaObject* VQEMVPreprocManager::resultObject(const std::string& key) const {
    auto it = m_resultObjects.find(key);
    return it == m_resultObjects.end() ? nullptr : it->second.get();
}

void VQEMVPreprocManager::publishResult(const std::string& key, const std::shared_ptr<BaseLuaObject>& object) {
    RenderCache* cache = m_effectManager ? m_effectManager->getRenderCache() : nullptr;
    if (!cache) return;
    if (object)
        cache->setGeneralData(key, static_cast<void*>(object.get()));
    else
        cache->removeGeneralData(key);
}

void VQEMVPreprocManager::unpublishResult(const std::string& key, const BaseLuaObject* object) {
    RenderCache* cache = m_effectManager ? m_effectManager->getRenderCache() : nullptr;
    if (!cache || !object) return;
    // Only the entry that still names this object: a newer one stays.
    if (cache->getGeneralData<void*>(key) == static_cast<const void*>(object)) cache->removeGeneralData(key);
}

void VQEMVPreprocManager::dropVideoProcessors() {
    for (const auto& processor : m_videoProcessors) {
        if (!processor || !processor->config()) continue;
        auto out = processor->getOutput();
        if (!out || out->kind != MV_PREPROC_OUTPUT_ALGORITHM_RESULT) continue;
        const auto* result = static_cast<const MVPreprocAlgorithmResultOutput*>(out.get());
        const auto* c = static_cast<const MVAlgorithmPreprocessorConfigST*>(processor->config().get());
        unpublishResult(c->resultKey, result->result.get());
    }
    m_videoProcessors.clear();
}

void VQEMVPreprocManager::dropResultObjects() {
    for (const auto& entry : m_resultObjects) unpublishResult(entry.first, entry.second.get());
    m_resultObjects.clear();
}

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
    dropResultObjects();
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

void VQEMVPreprocManager::generatePreprocInputs(std::vector<std::shared_ptr<MVPreprocInputST>>& inputs,
                                                const std::vector<vqe_mv_input_resource_st>& textures) const {
    inputs.clear();
    for (const vqe_mv_input_resource_st& t : textures) inputs.push_back(std::make_shared<MVPreprocTextureInputST>(t));
    if (!m_descriptor) return;
    const auto rids = m_descriptor->getPathRidMap();
    for (const auto& entry : m_externalResults) {
        const vqe_external_algorithm_result* r = entry.second.get();
        if (!r) continue;
        const bool images = dynamic_cast<const vqe_external_images_algorithm_result*>(r) != nullptr;
        const bool json = r->GetClassNameHash() == vqe_external_json_algorithm_result::CLASS_HASH;
        if (!images && !json) continue;
        auto it = rids.find(r->resourcePath);
        if (it == rids.end()) continue;
        for (int rid : it->second) {
            const std::string key = std::to_string(rid) + "-" + r->algorithmName + "-" + "1";
            if (images)
                inputs.push_back(std::make_shared<MVPreprocPathInputST>(key, r->payload));
            else
                inputs.push_back(std::make_shared<MVPreprocJSONInput>(key, r->payload));
        }
    }
}

void VQEMVPreprocManager::addVideoProcessorsIfNeed(const std::shared_ptr<VQEMVBasePreprocessor>& processor) {
    if (!processor) return;
    bool keep = processor->isVideoInput();
    const auto& config = processor->config();
    if (!keep && config && config->classNameHash() == MVStickerPreprocessorConfigST::CLASS_HASH)
        keep = static_cast<const MVStickerPreprocessorConfigST*>(config.get())->excuteContinuously;
    if (keep) m_videoProcessors.push_back(processor);
}

void VQEMVPreprocManager::onFeatureNeedRebuild(const MVDescriptor* descriptor,
                                               std::vector<vqe_mv_input_resource_st> textures, double) {
    m_producedInputs.clear();
    dropVideoProcessors();
    m_rebuilt = true;
    if (!descriptor) return;

    std::vector<std::shared_ptr<MVAlgorithmPreprocessorConfigST>> algorithms;
    for (const MVProcessorSt& p : descriptor->processors)
        for (const MVAlgorithmPreprocessorConfigST& c : p.algorithms)
            algorithms.push_back(std::make_shared<MVAlgorithmPreprocessorConfigST>(c));
    for (const MVAlgorithmPreprocessorConfigST& c : descriptor->algorithms)
        algorithms.push_back(std::make_shared<MVAlgorithmPreprocessorConfigST>(c));
    // An algorithm on a still picture runs once per template.
    algorithms.erase(std::remove_if(algorithms.begin(), algorithms.end(),
                                    [&](const auto& c) { return m_resultObjects.count(c->resultKey) != 0; }),
                     algorithms.end());

    // The app's own files: the only absolute paths a server merge may read.
    std::vector<std::string> appPaths;
    if (m_descriptor)
        for (const MVResourceSt& r : m_descriptor->resources)
            if (r.from == MV_RESOURCE_FROM_USER && !r.content.empty()) appPaths.push_back(r.content);

    std::vector<std::shared_ptr<VQEMVBasePreprocessor>> processors;
    for (const auto& c : algorithms) {
        if (!c->needServerExcute) continue;
        if (makesServerTexture(c->resultType)) {
            auto server = std::make_shared<VQEMVServerAlgoPreprocessor>(m_effectManager);
            server->initWithConfig(c);
            server->setSourceRule(descriptor->templatePath, appPaths);
            processors.push_back(server);
        }
        if (makesServerJson(c->resultType)) {
            auto json = std::make_shared<VQEMVServerAlgoJSONPreprocessor>(m_effectManager);
            json->initWithConfig(c);
            processors.push_back(json);
        }
    }

    // Stickers: each processor's, then the template's.
    const auto addSticker = [&](const MVStickerPreprocessorConfigST& c) {
        auto sticker = std::make_shared<VQEMVStickerPreprocessor>(m_effectManager);
        sticker->initWithConfig(std::make_shared<MVStickerPreprocessorConfigST>(c));
        if (m_owner) sticker->setLoadBudget(m_owner->loadResourceTimeoutUs());
        processors.push_back(sticker);
    };
    for (const MVProcessorSt& p : descriptor->processors)
        for (const MVStickerPreprocessorConfigST& c : p.stickers) addSticker(c);
    for (const MVStickerPreprocessorConfigST& c : descriptor->stickers) addSticker(c);
    for (const auto& c : algorithms) {
        if (c->needServerExcute) continue;
        auto local = std::make_shared<VQEMVLocalAlgoPreprocessor>(m_effectManager);
        local->initWithConfig(c);
        processors.push_back(local);
    }

    std::vector<std::shared_ptr<MVPreprocInputST>> inputs;
    generatePreprocInputs(inputs, textures);
    std::vector<std::shared_ptr<MVPreprocOutput>> outputs;
    for (const auto& processor : processors) {
        addVideoProcessorsIfNeed(processor);
        if (!processor->process(inputs)) continue;
        std::shared_ptr<MVPreprocOutput> out = processor->getOutput();
        if (!out) continue;
        outputs.push_back(out);
        if (out->kind == MV_PREPROC_OUTPUT_JSON) {
            const auto* json = static_cast<const MVPreprocJSONOutput*>(out.get());
            if (m_effectManager && m_effectManager->getRenderCache())
                m_effectManager->getRenderCache()->setGeneralData(json->key, json->json);
        } else if (out->kind == MV_PREPROC_OUTPUT_ALGORITHM_RESULT && out->config) {
            keepAlgorithmResult(*out);
        } else if (out->kind == MV_PREPROC_OUTPUT_TEXTURE && out->config) {
            const auto* t = static_cast<const MVPreprocTextureOutput*>(out.get());
            inputs.push_back(std::make_shared<MVPreprocTextureInputST>(
                vqe_mv_input_resource_st{out->config->outRid, t->texture, t->width, t->height}));
        }
    }
    dispatchPreprocessReuslt(outputs);
}

void VQEMVPreprocManager::keepAlgorithmResult(MVPreprocOutput& out) {
    auto& result = static_cast<MVPreprocAlgorithmResultOutput&>(out);
    const auto* c = static_cast<const MVAlgorithmPreprocessorConfigST*>(out.config.get());
    if (c->classNameHash() != MVAlgorithmPreprocessorConfigST::CLASS_HASH) return;
    publishResult(c->resultKey, result.result);
    if (c->isVideoInput || !result.result) return;
    // The manager keeps the object from now on; the one it replaces goes.
    m_resultObjects[c->resultKey] = std::move(result.result);
}

void VQEMVPreprocManager::dispatchPreprocessReuslt(const std::vector<std::shared_ptr<MVPreprocOutput>>& outputs) {
    for (const auto& out : outputs) {
        if (!out || !out->config || out->kind != MV_PREPROC_OUTPUT_TEXTURE) continue;
        const auto* t = static_cast<const MVPreprocTextureOutput*>(out.get());
        const MVBasePreprocessorConfigST& c = *out->config;
        auto it = std::find_if(m_producedInputs.begin(), m_producedInputs.end(),
                               [&](const vqe_mv_input_resource_st& r) { return r.rid == c.outRid; });
        if (it != m_producedInputs.end()) m_producedInputs.erase(it);
        if (c.hasTimeRange && !m_textureWindows.count(t->name))
            m_textureWindows[t->name] = TextureActiveLengthInfo{t->name, c.hasTimeRange, c.startTime, c.endTime};
        m_producedInputs.push_back({c.outRid, t->texture, t->width, t->height});
    }
}

void VQEMVPreprocManager::beforeMVSeek(std::vector<vqe_mv_input_resource_st> textures, double t) {
    if (m_rebuilt) {
        m_rebuilt = false;
    } else {
        textures.insert(textures.end(), m_producedInputs.begin(), m_producedInputs.end());
        std::vector<std::shared_ptr<MVPreprocInputST>> inputs;
        generatePreprocInputs(inputs, textures);
        std::vector<std::shared_ptr<MVPreprocOutput>> outputs;
        for (const auto& processor : m_videoProcessors) {
            if (!processor->process(inputs) || !processor->getOutput()) continue;
            outputs.push_back(processor->getOutput());
            if (outputs.back()->kind == MV_PREPROC_OUTPUT_ALGORITHM_RESULT) keepAlgorithmResult(*outputs.back());
        }
        dispatchPreprocessReuslt(outputs);
    }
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
    // The seek goes on with the template's features: have the switch done now.
    VQEMVResourceLoader(m_effectManager).prepareResources(m_owner ? m_owner->loadResourceTimeoutUs() : 0);
}

}  // namespace VQE
