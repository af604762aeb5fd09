// Frames with several textures: several sources into one destination (the
// "duet" form) and several inputs and outputs (MIMO), and the instance's
// render cache through which the extra sources reach the features.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/DuetCapInterface.h"
#include "effect/base/EffectManagerExtras.h"
#include "effect/base/EffectProcessor.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {
// The usage of a several-texture record that stands for the camera frame.
constexpr uint32_t kMimoFrameInput = 65537;
}  // namespace

namespace {
constexpr const char* kDuetMode = "_DUET_MODE_";
}

RenderCacheCap* EffectManager::renderCacheCap() const {
    VQEContext* ctx = getContext();
    return ctx ? ctx->getCapAs<RenderCacheCap>(kRenderCacheCap) : nullptr;
}

RenderCache* EffectManager::getRenderCache() {
    RenderCacheCap* cap = renderCacheCap();
    return cap ? cap->getRenderCache() : nullptr;
}

SegMaskInfo* EffectManager::getRenderCacheSegMaskInfo(const std::string& name) {
    RenderCache* cache = getRenderCache();
    VRC::SharePtr<RCResultBase> result = cache ? cache->getRenderResult(name) : nullptr;
    auto* info = dynamic_cast<SegMaskInfo*>(result.get());
    if (info && info->isValid() && info->getTexturePtr()) return info;
    VQE_LOGD("HookFilter cannot getSegMaskInfo %s  !!!!!!", name.c_str());
    return nullptr;
}
ImageManager* EffectManager::getImageManager() { return m_renderManager ? m_renderManager->getImageManager() : nullptr; }

int EffectManager::addExternalTextureToRenderCache(const std::string& name, uint32_t textureId, int32_t width,
                                                   int32_t height) {
    RenderCacheCap* cap = renderCacheCap();
    if (!cap || name.empty() || width <= 0 || height <= 0) {
        VQE_LOG(6, "EffectManager::addExternalTextureToRenderCache bad texture %s %d x %d", name.c_str(), width,
                height);
        return kEffectFail;
    }
    if (textureId == 0) {
        // The source is gone: its name leaves the cache.
        cap->removeExternalTextureFromRenderCache(name);
        cap->getRenderCache()->removeExternUserTextureName(name);
        return 0;
    }
    // The capability finds the render manager through the current context.
    VQEContextSetter context(getContext());
    if (cap->addExternalTextureToRenderCache(name, textureId, width, height) != 0) return kEffectFail;
    cap->getRenderCache()->addExternUserTextureName(name);
    return 0;
}

int EffectManager::processTextures(const vqe_src_texture_st* sources, int32_t count, const vqe_src_texture_st& dst,
                                   double time) {
    if (!sources || count <= 0) return kEffectInvalidTexture;
    ProcessInfo* data = nullptr;
    std::shared_ptr<EffectProcessorInterface> processor;
    if (pipelineMode()) {
        {
            std::lock_guard<std::mutex> lock(m_pipelineMutex);
            processor = m_pipelineProcessor;
        }
        if (!processor) return 1;
        data = processor->getFrameData();
        if (data) rememberPipelineIndex(processor->getCurrentPipelineIndex());
        if (!data) {
            VQEContext* ctx = getContext();
            trigStatistics(ctx, LustrinEngine::PET_FIRST_FRAME, "EffectManager::processTextures");
            if (auto* perFrame = frameStatistics(ctx, LustrinEngine::PET_RENDER_THREAD)) perFrame->reset();
            return 1;
        }
        // The sources detected with the frame are the ones drawn.
        sources = data->textures;
        count = static_cast<int32_t>(data->textureCount);
        if (count <= 0) {
            processor->freeFrameData();
            return kEffectInvalidTexture;
        }
    }
    for (int32_t i = 1; i < count; ++i) {
        for (int k = 0; k < 2; ++k) {
            char name[64];
            std::snprintf(name, sizeof(name), "MULTISRC_%d_%d", i, k);
            addExternalTextureToRenderCache(name, sources[i].textureId, sources[i].width, sources[i].height);
        }
    }
    if (VQEContext* ctx = getContext()) {
        if (auto* duet = ctx->getCapAs<DuetCapInterface>(kDuetCap)) {
            duet->setDuetWidth(dst.width);
            duet->setDuetHeight(dst.height);
        }
    }
    m_frameBundle.SetBool(kDuetMode, true);
    if (data) {
        data->bundle.SetInt("_DST_TEXTURE_WIDTH_", dst.width);
        data->bundle.SetInt("_DST_TEXTURE_HEIGHT_", dst.height);
        data->bundle.SetBool(kDuetMode, true);
    } else {
        m_frameBundle.SetInt("_DST_TEXTURE_WIDTH_", dst.width);
        m_frameBundle.SetInt("_DST_TEXTURE_HEIGHT_", dst.height);
    }
    // The frame data goes back to its pipeline inside processTexture: it is
    // not touched after that call.
    const int ret = processTexture(sources[0].textureId, sources[0].deviceTexture, dst.textureId, dst.deviceTexture,
                                   time, data);
    m_frameBundle.SetBool(kDuetMode, false);
    return ret;
}

namespace {
double passTime(const VRC::CBundle& bundle, double fallback) {
    return bundle.ContainsKey("effect_frame_time_stamp") ? bundle.GetDouble("effect_frame_time_stamp") : fallback;
}
}  // namespace

int EffectManager::processTexturesAux(const vqe_src_texture_st* sources, int32_t count,
                                      const vqe_src_texture_st& dst, int32_t /*orientation*/,
                                      const vqe_auxiliary_data_st* aux) {
    const double time = passTime(m_frameBundle, m_timeStamp);
    if (!sources || count <= 0 || sources[0].textureId == 0 || dst.textureId == 0) {
        VQE_LOG(4, "Invalid texture!");
        return kEffectInvalidTexture;
    }
    _resetBridgeResult();
    _fillRenderInfo(m_frameBundle, aux);
    return processTextures(sources, count, dst, time);
}

int EffectManager::processTextureAux(uint32_t srcTexture, void* srcDevice, uint32_t dstTexture, void* dstDevice,
                                     const vqe_auxiliary_data_st* aux) {
    const double time = passTime(m_frameBundle, m_timeStamp);
    if (srcTexture == 0 || dstTexture == 0) {
        // Nothing of the last frame's results is touched.
        VQE_LOG(4, "Invalid texture!");
        return kEffectInvalidTexture;
    }
    _resetBridgeResult();
    _fillRenderInfo(m_frameBundle, aux);
    return processTexture(srcTexture, srcDevice, dstTexture, dstDevice, time);
}

void EffectManager::_resetBridgeResult() {
    FrameExtras& x = *m_extras;
    x.bridgeFace.clear();
    x.matting.index = -1;
    std::fill(x.matting.buffer.begin(), x.matting.buffer.end(), 0);
    x.hairColor.record.index = -1;
    x.hairColor.result.clear();
    std::fill(std::begin(x.hairColor.record.color), std::end(x.hairColor.record.color), 0);
    x.hairColor.record.value1 = 0;
    // value2 keeps its content: the app sets it once, not per frame.
}

int EffectManager::_fillRenderInfo(VRC::CBundle& bundle, const vqe_auxiliary_data_st* aux) {
    if (!aux) return 0;
    FrameExtras& x = *m_extras;
    if (aux->musicVolume) {
        VRC::CBundle music;
        music.SetFloat("musicEffectVolume", *aux->musicVolume);
        bundle.SetBundle("musicEffectData", music);
    }
    if (aux->face) {
        x.bridgeFace = *aux->face;
        x.bridgeFaceCopy = *aux->face;
        x.bridgeFacePresent = true;
        x.bridgeFaceTime = 0.0;
        x.bridgeFaceWidth = m_displayWidth;
        x.bridgeFaceHeight = m_displayHeight;
        bundle.SetHandle("fake_face", &x.bridgeFace);
    }
    if (aux->mattingIndex) {
        x.matting.index = *aux->mattingIndex;
        bundle.SetHandle("matting", &x.matting, BridgeMattingResult::kTypeTag);
    }
    if (aux->hairColor) {
        x.hairColor.record = *aux->hairColor;
        const vqe_hair_color_record_st& r = x.hairColor.record;
        algorithm_result_hair_color_st& hair = x.hairColor.result;
        hair.reserved = r.index;
        hair.rotateType = r.value1;
        float box[4];
        static_assert(sizeof(box) == sizeof(r.color), "the colour block holds the box");
        std::memcpy(box, r.color, sizeof(box));
        hair.rect.left = box[0];
        hair.rect.top = box[1];
        hair.rect.right = box[2];
        hair.rect.bottom = box[3];
        hair.reflection = static_cast<float>(r.value2);
        bundle.SetHandle("haircolor", &hair);
    }
    if (aux->arPose) {
        x.arPose.pose = *aux->arPose;
        x.arPose.valid = true;
        bundle.SetHandle("ar_pose_handle", &x.arPose);
    } else {
        bundle.SetHandle("ar_pose_handle", nullptr);
    }
    return 0;
}

int EffectManager::processTextureMimo(const vqe_texture_param_st* records, uint32_t count, double time) {
    const int env = checkProcessEnv(time);
    if (env != 0) return env;
    std::shared_ptr<EffectProcessorInterface> processor;
    ProcessInfo* data = nullptr;
    std::vector<vqe_texture_param_st> pipelineRecords;
    if (pipelineMode()) {
        {
            std::lock_guard<std::mutex> lock(m_pipelineMutex);
            processor = m_pipelineProcessor;
        }
        data = processor ? processor->getFrameData() : nullptr;
        if (data) rememberPipelineIndex(processor->getCurrentPipelineIndex());
        if (!data) {
            if (auto* perFrame = frameStatistics(getContext(), LustrinEngine::PET_RENDER_THREAD)) perFrame->reset();
            return 1;
        }
        data->bundle.SetDouble("effect_frame_time_stamp", time);
        // The records of the camera frame take the detected frame's texture.
        if (records) pipelineRecords.assign(records, records + count);
        for (auto& record : pipelineRecords) {
            if (record.usage != kMimoFrameInput) continue;
            record.texture = data->textures[0].textureId;
            record.nativeBuffer = data->textures[0].deviceTexture;
            record.width = data->textures[0].width;
            record.height = data->textures[0].height;
        }
        records = pipelineRecords.data();
    }
    VRC::CBundle& bundle = data ? data->bundle : m_frameBundle;
    m_currentBundle = &bundle;
    bundle.SetDouble("delta_frame_time_stamp", m_deltaTime);
    if (m_associatedController) m_associatedController->updateAlgorithmResult(bundle, time);
    const int64_t nowMs = static_cast<int64_t>(time * 1000.0);
    m_monitor.beginFrame(nowMs);
    if (m_ab.pesmRender) {
        runFrameSteps(bundle, [&] {
            // The render manager's own failures do not fail the frame.
            m_renderManager->processTextureMIMO(records, count, bundle);
        });
    }
    m_monitor.endFrame(nowMs);
    endFrameStatistics(getContext());
    m_currentBundle = nullptr;
    if (processor) processor->freeFrameData();
    return 0;
}

}  // namespace VQE
