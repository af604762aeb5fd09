#include "effect/Features/MusicVideo/VQEMVController.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "effect/Features/MusicVideo/filter/VQEMVFilter.h"
#include "effect/Features/MusicVideo/filter/VQEMVResourceLoader.h"
#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVExternalResults.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocManager.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/VQEError.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

using JsonDoc = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

char* mallocText(const std::string& text) {
    if (text.empty()) return nullptr;
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

char* newText(const std::string& text) {
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The value of the first point interval holding t, taken from its right end.
float curveValueAt(const std::vector<std::pair<float, float>>& points, int count, double t) {
    const int n = std::min(count, static_cast<int>(points.size()));
    for (int i = 0; i + 1 < n; ++i)
        if (points[i].first <= t && t <= points[i + 1].first) return points[i + 1].second;
    return 0.f;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

VQEMVController::VQEMVController(EffectManager* effectManager)
    : m_resourceLoader(std::make_unique<VQEMVResourceLoader>(effectManager)),
      m_filter(std::make_unique<VQEMVFilter>(effectManager)),
      m_effectManager(effectManager),
      m_preprocManager(std::make_unique<VQEMVPreprocManager>(this, effectManager)) {
    m_infoCache.resourceFlags.push_back(0);
}

VQEMVController::~VQEMVController() {
    VQE_LOGA("VQEMVController %p dealloc", static_cast<void*>(this));
    m_resourceLoader.reset();
    m_filter.reset();
    m_preprocManager.reset();
}

void VQEMVController::resetState() {
    m_features.clear();
    m_timeRanges.clear();
    m_descriptor.reset();
    m_currentTimeRangeDescriptor.reset();
    m_currentTimeRangeIndex = -1;
    m_builtTimeRangeIndex = -1;
}

// ---- loading ------------------------------------------------------------------------

int VQEMVController::setTemplatePathAndResources(const char* path, const vqe_mv_resource_base_info_st* resources,
                                                 int count) {
    EffectQuorerSetter engine(m_effectManager ? m_effectManager->lustrinHost() : nullptr);
    if (!resources || count < 0) count = 0;
    m_isFirstFrame = false;
    m_infoCache.templatePath = path ? path : "";
    m_infoCache.resourceCount = count;
    // Each load's own list: the cache reports what the last load was given.
    m_infoCache.resourcePaths.clear();
    m_infoCache.resourceTypes.clear();
    m_infoCache.resourceFlags.clear();
    for (int i = 0; i < count; ++i) {
        m_infoCache.resourcePaths.emplace_back(resources[i].path ? resources[i].path : "");
        m_infoCache.resourceTypes.emplace_back(resources[i].type ? resources[i].type : "");
        m_infoCache.resourceFlags.push_back(resources[i].flag);
    }

    resetState();

    if (!path || !*path) {
        if (m_effectManager) {
            std::string empty;
            m_effectManager->setEffect(empty, 0, 0, false, std::string(), nullptr);
        }
        m_templatePath.clear();
        return VQE_MV_ERROR_EMPTY_PATH;
    }

    if (m_templatePath != path || !m_template) {
        m_isFirstFrame = true;
        m_loadStartTime = std::chrono::steady_clock::now();
        m_templatePath = path;
        m_template = std::make_unique<MVTemplateSt>();
        m_template->templatePath = path;
        m_template->recordItems = m_recordItems;
        ++m_parseCount;
        if (!VQEMVParser::parseTemplateWithPath(path, m_template.get())) {
            VQE_LOGE("VQEMVController[Error]:: parseTemplate failed!");
            // Dropped, so that the next call with this path parses again.
            m_template.reset();
            m_templatePath.clear();
            m_isFirstFrame = false;
            return VQE_MV_ERROR_PARSE;
        }
    }

    if (m_template->resolution_scale && m_resolution.w >= 1 && m_resolution.h >= 1)
        m_template->resolution = m_resolution;

    m_descriptor = std::make_unique<MVDescriptor>();
    VQEMVParser::generateMVDescriptorWithResource(*m_template, resources, count, *m_descriptor);
    VQEMVParser::getTimeRanges(m_timeRanges, *m_descriptor);
    VQEMVParser::appendAlgorithmInfos(*m_descriptor);
    m_descriptor->recordItems = m_template->recordItems;

    if (m_effectManager) {
        m_effectManager->setDisplayMetric(m_template->resolution.w, m_template->resolution.h);
        std::string folder = path;
        VQEError error;
        m_effectManager->setEffect(folder, 0, 0, false, m_template->engineConfig, &error);
        if (error.code == -2) VQE_LOGE("VQEMVController[Error]:: ErrorCodeResourceVersionTooHigh");
    }
    m_preprocManager->onTemplateSetted(m_descriptor.get());
    return 0;
}

// ---- seeking ------------------------------------------------------------------------

int VQEMVController::seekMV(double t, const vqe_mv_input_resource_st* inputs, int count, unsigned int outputTexture) {
    EffectQuorerSetter engine(m_effectManager ? m_effectManager->lustrinHost() : nullptr);
    if (m_effectManager && m_effectManager->getUseLustrin()) {
        if (LustrinEffectManager* bridge = m_effectManager->getLustrinEffectManager()) bridge->lustrinLoad();
    }
    m_seekTimestamp = t;
    if (!m_descriptor) {
        VQE_LOGE("VQEMVController[Error]:: seek failed since descriptor is not exist!");
        return VQE_MV_ERROR_NO_DESCRIPTOR;
    }
    if (m_effectManager && m_effectManager->renderManager()) m_effectManager->renderManager()->initRenderEngine();

    const int idx = findTimeRangeIndex(m_timeRanges, t, false);
    const int prev = m_currentTimeRangeIndex;
    std::vector<vqe_mv_input_resource_st> list;
    if (inputs && count > 0) list.assign(inputs, inputs + count);

    if (idx != prev) {
        generateDescriptorForCurrentTimestamp(t);
        m_preprocManager->onFeatureNeedRebuild(m_currentTimeRangeDescriptor.get(), list, t);
    }
    m_preprocManager->beforeMVSeek(list, t);
    const auto& produced = m_preprocManager->producedInputs();
    list.insert(list.end(), produced.begin(), produced.end());

    if (idx != prev) {
        if (m_filter->refreshFeatures(m_features, m_currentTimeRangeDescriptor.get()) != 0)
            return VQE_MV_ERROR_REFRESH_FEATURES;
        m_currentTimeRangeIndex = idx;
    }
    const MVDescriptor* current = m_currentTimeRangeDescriptor.get();
    if (t > current->duration) {
        VQE_LOGE("seekMV timestamp=%f is greater then %f\n", t, current->duration);
        return VQE_MV_ERROR_PAST_DURATION;
    }
    processAnimation(t);
    if (!m_resourceLoader->loadResources(m_features, current, m_loadResourceTimeoutUs))
        return VQE_MV_ERROR_LOAD_RESOURCES;
    if (idx != prev || idx != m_builtTimeRangeIndex) {
        if (!m_filter->buildProcessorChainIfNeeded(m_features, current, list.data(), static_cast<int>(list.size()),
                                                   outputTexture))
            return VQE_MV_ERROR_BUILD_CHAIN;
        m_builtTimeRangeIndex = idx;
    }

    if (m_audioType >= 1) {
        m_audioValue = curveValueAt(m_audioPoints, m_audioPointCount, t);
        m_audioValue2 = curveValueAt(m_audioPoints2, m_audioPointCount2, t);
    } else {
        m_audioValue = 0.f;
        m_audioValue2 = 0.f;
    }
    m_audioSeekTime = static_cast<float>(t);
    MVSeekAudioInfoST audio;
    audio.firstCurveCount = m_audioPointCount;
    audio.secondCurveCount = m_audioPointCount2;
    audio.audioType = m_audioType;
    audio.audioTimeLength = m_audioTimeLength;
    audio.firstCurveValue = m_audioValue;
    audio.seekTime = m_audioSeekTime;
    audio.secondCurveValue = m_audioValue2;
    const int result =
        m_filter->seekMV(t, list.data(), static_cast<int>(list.size()), outputTexture, current, audio);

    if (m_isFirstFrame) {
        m_isFirstFrame = false;
        m_firstFrameTime = std::chrono::steady_clock::now();
        const long long ms =
            std::chrono::duration_cast<std::chrono::nanoseconds>(m_firstFrameTime - m_loadStartTime).count() / 1000000;
        VQE_LOGA("MV first frame cost time ms : %lld", ms);
    }
    return result;
}

void VQEMVController::generateDescriptorForCurrentTimestamp(double t) {
    ++m_rebuildCount;
    if (m_currentTimeRangeDescriptor)
        m_currentTimeRangeDescriptor->clear();
    else
        m_currentTimeRangeDescriptor = std::make_unique<MVDescriptor>();
    MVDescriptor& cur = *m_currentTimeRangeDescriptor;
    const MVDescriptor& all = *m_descriptor;
    cur.cloneTemplateBaseInfo(all);
    cur.preprocessors.clear();
    cur.postprocessors.clear();
    cur.algorithms.clear();
    cur.stickers.clear();
    cur.recordItems.clear();

    std::unordered_set<int> ids;
    std::vector<int> order;  // first-seen order, so the features come out deterministic
    const auto note = [&](int id) {
        if (ids.insert(id).second) order.push_back(id);
    };
    for (const MVProcessorSt& p : all.processors) {
        if (!(p.in_ts <= t && t < p.out_ts)) continue;
        cur.processors.push_back(p);
        note(p.featureId);
        for (int id : p.inputs) note(id);
    }
    for (int id : order) {
        for (const MVFeatureSt& f : all.features) {
            if (f.eid != id) continue;
            cur.features.push_back(f);
            break;
        }
    }
    for (const MVResourceSt& r : all.resources)
        if (r.dest_in <= t && t < r.dest_out) cur.resources.push_back(r);

    const auto copyActive = [&](std::vector<MVFilter>& from, std::vector<MVFilter>& to) {
        for (MVFilter& f : from) {
            for (const MVTimeRangeSt& c : f.clips) {
                if (!timeRangeContainsTime(c, t)) continue;
                f.currentStart = c.start;
                f.currentEnd = c.end;
                to.push_back(f);
            }
        }
    };
    copyActive(m_descriptor->postprocessors, cur.postprocessors);
    copyActive(m_descriptor->preprocessors, cur.preprocessors);

    for (const MVAlgorithmPreprocessorConfigST& c : all.algorithms)
        if (timeRangeContainsTime({c.startTime, c.endTime}, t)) cur.algorithms.push_back(c);
    for (const MVStickerPreprocessorConfigST& c : all.stickers)
        if (timeRangeContainsTime({c.startTime, c.endTime}, t)) cur.stickers.push_back(c);

    for (const MVRecordItem& item : all.recordItems) {
        if (!(item.start <= t && t < item.end)) continue;
        cur.recordItems.push_back(item);
        if (m_effectManager) m_effectManager->frameBundle().SetString("VQEMVControllerRecordContent", item.content);
    }
    std::ostringstream tag;
    tag << "generateDescriptorForCurrentTimestamp " << t << " ";
    printDescriptor(tag.str().c_str(), &cur);
}

void VQEMVController::processAnimation(double t) {
    if (!m_currentTimeRangeDescriptor || !m_descriptor) return;
    m_currentTimeRangeDescriptor->animations.clear();
    for (const MVAnimation& a : m_descriptor->animations) {
        MVAnimation copy = a;
        copy.activeClips.clear();
        for (const MVClip& c : a.clips)
            if (std::abs(t - c.startTime) < 0.001) copy.activeClips.push_back(c);
        if (!copy.activeClips.empty()) m_currentTimeRangeDescriptor->animations.push_back(std::move(copy));
    }
}

int VQEMVController::getCurrentClipIndex(VQEBaseFeature* feature) {
    if (!m_descriptor || !feature || !m_effectManager || !m_effectManager->renderManager()) return -1;
    VQEEffect* effect = m_effectManager->renderManager()->getActiveEffect();
    if (!effect) return -1;
    int id = -1;
    for (const MVFeatureSt& f : m_descriptor->features) {
        if (effect->getFeature(f.path) == feature) {
            id = f.eid;
            break;
        }
    }
    if (id < 0) return -1;
    int index = 0;
    for (const MVProcessorSt& p : m_descriptor->processors) {
        if (p.featureId != id) continue;
        if (p.in_ts <= m_seekTimestamp && m_seekTimestamp < p.out_ts) return index;
        ++index;
    }
    return -1;
}

std::string VQEMVController::getMVAlgorithmResultKey(int rid, const std::string& name) const {
    if (!m_descriptor) return "NULL";
    for (const MVProcessorSt& p : m_descriptor->processors)
        for (const MVAlgorithmPreprocessorConfigST& c : p.algorithms)
            if (c.rid == rid && c.algorithmName == name) return c.resultKey;
    return "NULL";
}

int VQEMVController::setResolution(const MVResolutionSt& size) {
    EffectQuorerSetter engine(m_effectManager ? m_effectManager->lustrinHost() : nullptr);
    if (!m_descriptor) {
        VQE_LOGE("VQEMVController[Error]:: set resolution since descriptor is not exist!");
        return VQE_MV_ERROR_NO_DESCRIPTOR;
    }
    if (m_descriptor->resolution.w == size.w && m_descriptor->resolution.h == size.h) return 0;
    m_descriptor->resolution = size;
    if (m_effectManager) m_effectManager->setDisplayMetric(size.w, size.h);
    m_features.clear();
    m_currentTimeRangeIndex = -1;
    m_builtTimeRangeIndex = -1;
    return 0;
}

void VQEMVController::setResolution(int width, int height) {
    if (width < 1 || height < 1) {
        VQE_LOGE("VQEMVController::setResolution:width or height is less than 0.");
        return;
    }
    m_resolution = {width, height};
}

void VQEMVController::setExternalAlgorithmResult(const std::shared_ptr<vqe_external_algorithm_result>& result) {
    m_preprocManager->setExternalAlgorithmResult(result);
}

VRC::Texture* VQEMVController::getMultiInputTexture(int rid) {
    if (!m_filter) {
        VQE_LOGE("VQEMVController::getMultiInputTexture: m_filter is nullptr.");
        return nullptr;
    }
    return m_filter->getInputTexture(rid);
}

void VQEMVController::setLoadResourceTimeoutUs(int microseconds) {
    m_loadResourceTimeoutUs = microseconds;
    m_infoCache.hasLoadTimeout = microseconds != 0;
}

// ---- information and audio ------------------------------------------------------------

int VQEMVController::generateMVInfo(vqe_mv_info_st* info) {
    if (!info) {
        VQE_LOGE("VQEMVController[Error]:: generateMVInfo get info is null!");
        return VQE_MV_ERROR_NO_INFO;
    }
    *info = vqe_mv_info_st{};
    info->fps = 30;
    info->width = 720;
    info->height = 1280;
    m_audioPointCount = 0;
    m_audioType = 0;
    m_audioTimeLength = 0.f;
    m_audioValue = 0.f;
    m_audioSeekTime = 0.f;
    if (m_template) {
        info->audioType = m_template->audioInfo.audioType;
        info->audioPath = newText(m_templatePath + "/" + m_template->audioInfo.audioContent);
        info->audioRangeStart = m_template->audioInfo.audioRangeStrat;
        info->audioRangeEnd = m_template->audioInfo.audioRangeEnd;
    }
    if (!m_descriptor) return VQE_MV_ERROR_NO_DESCRIPTOR;
    VQEMVParser::generateMVInfo(m_templatePath.c_str(), *m_descriptor, info);
    return 0;
}

namespace {

// Reads the two curves of the app's points (negative counts as 0).  Answers
// the first curve's minimum and maximum, both starting at 0.
void readCurves(const vqe_mv_audio_base_properties_info_st* points, int count, int count2,
                std::vector<std::pair<float, float>>& first, std::vector<std::pair<float, float>>& second, float& lo,
                float& hi) {
    first.clear();
    second.clear();
    lo = hi = 0.f;
    if (!points) return;
    for (int i = 0; i < count; ++i) {
        first.emplace_back(points[i].time, points[i].value);
        lo = std::min(lo, points[i].value);
        hi = std::max(hi, points[i].value);
    }
    for (int i = 0; i < count2; ++i) second.emplace_back(points[i].time2, points[i].value2);
}

}  // namespace

void VQEMVController::stretchToAudio(float length, bool appendAlgorithms) {
    const auto stretch = [length](MVDescriptor& d) {
        d.duration = length;
        for (MVResourceSt& r : d.resources) {
            r.src_out = length;
            r.dest_out = length;
        }
        for (MVProcessorSt& p : d.processors) p.out_ts = length;
    };
    stretch(*m_descriptor);
    for (MVFilter& f : m_descriptor->postprocessors) f.currentEnd = length;
    VQEMVParser::extendTimeRangeContainsLastTimestamp(*m_descriptor);
    if (appendAlgorithms) VQEMVParser::appendAlgorithmInfos(*m_descriptor);
    VQEMVParser::getTimeRanges(m_timeRanges, *m_descriptor);
    if (m_currentTimeRangeDescriptor) {
        if (appendAlgorithms)
            VQE_LOGE("VQEMVController m_currentTimeRangeDescriptor->duration = %f", static_cast<double>(length));
        stretch(*m_currentTimeRangeDescriptor);
        VQEMVParser::extendTimeRangeContainsLastTimestamp(*m_currentTimeRangeDescriptor);
    }
}

void VQEMVController::storeAudio(const vqe_mv_audio_base_properties_info_st* points, int count, int count2,
                                 int audioType, float audioTimeLength) {
    if (!points) count = count2 = 0;
    count = std::max(count, 0);
    count2 = std::max(count2, 0);
    m_audioPointCount = m_infoCache.audioPointCount = count;
    m_audioPointCount2 = m_infoCache.audioPointCount2 = count2;
    m_audioType = m_infoCache.audioType = audioType;
    m_audioTimeLength = m_infoCache.audioTimeLength = audioTimeLength;
    float lo = 0.f, hi = 0.f;
    readCurves(points, count, count2, m_audioPoints, m_audioPoints2, lo, hi);
    m_infoCache.audioPoints = m_audioPoints;
    m_infoCache.audioPoints2 = m_audioPoints2;
    if (audioType == 2) {
        // Equal extremes give 0 everywhere rather than 0 / 0.
        const float span = hi - lo;
        for (auto& p : m_audioPoints) p.second = span > 0.f ? (p.second - lo) / span : 0.f;
    }
}

int VQEMVController::updateMVInfowithAudio(vqe_mv_info_st* info, const vqe_mv_audio_base_properties_info_st* points,
                                           int count, int count2, int audioType, float audioTimeLength) {
    EffectQuorerSetter engine(m_effectManager ? m_effectManager->lustrinHost() : nullptr);
    VQE_LOGE("VQEMVController updateMVInfowithAudio audioType=%d audioTimeLength=%f", audioType,
             static_cast<double>(audioTimeLength));
    storeAudio(points, count, count2, audioType, audioTimeLength);
    if (!info || !m_descriptor) {
        VQE_LOGE("VQEMVController info == nullptr m_descriptor == nullptr");
        return VQE_MV_ERROR_NO_DESCRIPTOR;
    }
    if (audioType != 2) return 0;
    for (int i = 0; i < info->entryCount && info->entries; ++i) {
        vqe_mv_info_entry_st& e = info->entries[i];
        e.timelineStart = 0;
        e.timelineEnd = audioTimeLength;
        e.sourceStart = info->audioRangeStart;
        e.sourceEnd = info->audioRangeEnd;
        if (e.rid == 6001 && info->audioPath) {
            delete[] e.content;
            e.content = newText(info->audioPath);
        }
    }
    stretchToAudio(audioTimeLength, true);
    return 0;
}

int VQEMVController::updateMVInfowithAudioCache(const vqe_mv_audio_base_properties_info_st* points, int count,
                                                int count2, int audioType, float audioTimeLength) {
    storeAudio(points, count, count2, audioType, audioTimeLength);
    if (!m_descriptor) return VQE_MV_ERROR_NO_DESCRIPTOR;
    if (audioType != 2) return 0;
    stretchToAudio(audioTimeLength, false);
    return 0;
}

// ---- the cache ----------------------------------------------------------------------

void VQEMVController::getMVInfoCache(vqe_mv_info_cache_c_st** out) const {
    if (!out) return;
    auto* c = static_cast<vqe_mv_info_cache_c_st*>(std::calloc(1, sizeof(vqe_mv_info_cache_c_st)));
    *out = c;
    if (!c) return;
    c->templatePath = strdup(m_infoCache.templatePath.c_str());
    c->hasLoadTimeout = m_infoCache.hasLoadTimeout ? 1 : 0;
    c->audioType = m_infoCache.audioType;
    c->audioPointCount = m_infoCache.audioPointCount;
    c->audioPointCount2 = m_infoCache.audioPointCount2;
    c->audioTimeLength = m_infoCache.audioTimeLength;
    c->audioPoints = static_cast<vqe_mv_audio_base_properties_info_st*>(
        std::calloc(kInfoCacheAudioPoints, sizeof(vqe_mv_audio_base_properties_info_st)));
    if (c->audioPoints) {
        // The buffer holds kInfoCacheAudioPoints points per curve; more are not copied.
        const size_t n1 = std::min<size_t>(m_infoCache.audioPoints.size(), kInfoCacheAudioPoints);
        for (size_t i = 0; i < n1 && static_cast<int>(i) < m_infoCache.audioPointCount; ++i) {
            c->audioPoints[i].time = m_infoCache.audioPoints[i].first;
            c->audioPoints[i].value = m_infoCache.audioPoints[i].second;
        }
        const size_t n2 = std::min<size_t>(m_infoCache.audioPoints2.size(), kInfoCacheAudioPoints);
        for (size_t i = 0; i < n2 && static_cast<int>(i) < m_infoCache.audioPointCount2; ++i) {
            c->audioPoints[i].time2 = m_infoCache.audioPoints2[i].first;
            c->audioPoints[i].value2 = m_infoCache.audioPoints2[i].second;
        }
    }
    const int count = std::min<int>(m_infoCache.resourceCount, static_cast<int>(m_infoCache.resourcePaths.size()));
    if (count > 0) {
        c->resources = static_cast<vqe_mv_resource_base_info_st*>(
            std::calloc(static_cast<size_t>(count), sizeof(vqe_mv_resource_base_info_st)));
        if (c->resources) {
            c->resourceCount = count;
            for (int i = 0; i < count; ++i) {
                c->resources[i].path = strdup(m_infoCache.resourcePaths[i].c_str());
                c->resources[i].type = strdup(m_infoCache.resourceTypes[i].c_str());
                const int flag = m_infoCache.resourceFlags[i];
                c->resources[i].flag = (flag == 0 || flag == 1) ? flag : 0;
            }
        }
    }
    c->width = m_resolution.w;
    c->height = m_resolution.h;
    c->resourceDurations = nullptr;
    c->resourceDurationCount = 0;
    c->variableDuration = -1.0f;
}

void VQEMVController::releaseMVInfoCache(vqe_mv_info_cache_c_st** cache) {
    if (!cache || !*cache) return;
    vqe_mv_info_cache_c_st* c = *cache;
    std::free(c->templatePath);
    std::free(c->audioPoints);
    for (int i = 0; c->resources && i < c->resourceCount; ++i) {
        std::free(c->resources[i].path);
        std::free(c->resources[i].type);
    }
    std::free(c->resources);
    std::free(c->resourceDurations);
    std::free(c);
    *cache = nullptr;
}

// ---- algorithm information --------------------------------------------------------------

void VQEMVController::fillAlgorithmInfo(const MVDescriptor& d, vqe_mv_algorithm_config** out) {
    std::vector<const MVAlgorithmPreprocessorConfigST*> all;
    for (const MVProcessorSt& p : d.processors)
        for (const MVAlgorithmPreprocessorConfigST& c : p.algorithms) all.push_back(&c);
    for (const MVAlgorithmPreprocessorConfigST& c : d.algorithms) all.push_back(&c);
    std::unordered_map<std::string, std::vector<const MVAlgorithmPreprocessorConfigST*>> groups;
    for (const MVAlgorithmPreprocessorConfigST* c : all) {
        auto& g = groups[c->resourcePath];
        const bool seen = std::any_of(g.begin(), g.end(), [&](const MVAlgorithmPreprocessorConfigST* e) {
            return e->algorithmName == c->algorithmName;
        });
        if (!seen) g.push_back(c);
    }
    if (groups.empty()) return;
    auto* record = static_cast<vqe_mv_algorithm_config*>(std::calloc(1, sizeof(vqe_mv_algorithm_config)));
    if (!record) return;
    record->groups =
        static_cast<vqe_mv_algorithm_group_st*>(std::calloc(groups.size(), sizeof(vqe_mv_algorithm_group_st)));
    if (!record->groups) {
        std::free(record);
        return;
    }
    *out = record;
    for (const auto& entry : groups) {
        vqe_mv_algorithm_group_st& g = record->groups[record->groupCount++];
        g.resourcePath = mallocText(entry.first);
        g.items = static_cast<vqe_mv_algorithm_item_st*>(
            std::calloc(entry.second.size(), sizeof(vqe_mv_algorithm_item_st)));
        if (!g.items) continue;
        for (const MVAlgorithmPreprocessorConfigST* c : entry.second) {
            vqe_mv_algorithm_item_st& item = g.items[g.itemCount++];
            item.algorithmName = mallocText(c->algorithmName);
            item.paramJSON = mallocText(c->paramJSON);
            item.needServerExcute = c->needServerExcute ? 1 : 0;
            item.resultType = static_cast<int32_t>(std::min<unsigned>(static_cast<unsigned>(c->resultType), 4u));
        }
    }
}

void VQEMVController::getMVAlgorithmInfo(vqe_mv_algorithm_config** out) const {
    if (!out) return;
    releaseMVAlgoritmInfo(out);
    if (!m_descriptor) return;
    fillAlgorithmInfo(*m_descriptor, out);
}

int VQEMVController::getAlgorithmConfigWithPath(const std::string& path, const std::vector<std::string>& resourcePaths,
                                                vqe_mv_algorithm_config** out) {
    VQE_LOGA("VQEMVController::getAlgorithmConfigWithPath: start %s.", path.c_str());
    MVTemplateSt parsed;
    parsed.templatePath = path;
    if (!VQEMVParser::parseTemplateWithPath(path, &parsed)) {
        VQE_LOGA("VQEMVController::getAlgorithmConfigWithPath: error.");
        return VQE_MV_ERROR_PARSE;
    }
    std::vector<vqe_mv_resource_base_info_st> infos;
    for (const std::string& p : resourcePaths)
        infos.push_back({const_cast<char*>(p.c_str()), const_cast<char*>("img"), 0});
    MVDescriptor descriptor;
    VQEMVParser::generateMVDescriptorWithResource(parsed, infos.data(), static_cast<int>(infos.size()), descriptor);
    VQEMVParser::appendAlgorithmInfos(descriptor);
    if (out) {
        releaseMVAlgoritmInfo(out);
        fillAlgorithmInfo(descriptor, out);
    }
    VQE_LOGA("VQEMVController::getAlgorithmConfigWithPath: end.");
    return 0;
}

void VQEMVController::releaseMVAlgoritmInfo(vqe_mv_algorithm_config** info) {
    if (!info || !*info) return;
    vqe_mv_algorithm_config* r = *info;
    for (int i = 0; r->groups && i < r->groupCount; ++i) {
        vqe_mv_algorithm_group_st& g = r->groups[i];
        for (int j = 0; g.items && j < g.itemCount; ++j) {
            std::free(g.items[j].algorithmName);
            std::free(g.items[j].paramJSON);
        }
        std::free(g.items);
        std::free(g.resourcePath);
    }
    std::free(r->groups);
    std::free(r);
    *info = nullptr;
}

bool VQEMVController::checkoutResourceIntegrity(const std::string& path) {
    const auto present = [](const std::string& file) {
        if (fileExists(file)) return true;
        VQE_LOGE("MV checkoutResourceIntegrity: %s not exist", file.c_str());
        return false;
    };
    if (!present(path + "/config.json")) return false;
    if (fileExists(path + "/data.json")) return present(path + "/user_data.json");
    MVTemplateSt parsed;
    parsed.templatePath = path;
    if (!VQEMVParser::parseTemplateWithPath(path, &parsed)) return false;
    for (const MVResourceSt& r : parsed.resources) {
        if (r.from != MV_RESOURCE_FROM_MODEL) continue;
        // A model file named outside the folder counts as missing.
        std::string file;
        if (!VQEBasic::PackagePath::resolve(path, r.content, file)) {
            VQE_LOGE("MV checkoutResourceIntegrity: %s not exist", (path + "/" + r.content).c_str());
            return false;
        }
        if (!present(file)) return false;
    }
    return true;
}

void VQEMVController::getTemplateTextRepaceInfo(vqe_mv_text_replace_info_st* info) const {
    if (!info) return;
    info->items = nullptr;
    info->count = 0;
}

// ---- records and beats ----------------------------------------------------------------

namespace {

std::string printJson(const cJSON* item) {
    if (!item) return std::string();
    char* printed = cJSON_PrintUnformatted(item);
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    return text;
}

}  // namespace

void VQEMVController::setMVRecordParam(const char* json) {
    VQE_LOGA("[LERenderTag] VQEMVController::setMVRecordParam param: %s.", json ? json : "");
    JsonDoc root(json ? cJSON_Parse(json) : nullptr, &cJSON_Delete);
    if (!root) {
        VQE_LOGE("VQEMVLayerAnimationManager::setMVRecordParam content cJson parse fail.");
        return;
    }
    double length = 1.0;
    int wanted = 3;
    std::vector<MVRecordItem> records, highlights;
    std::vector<MVTimeRangeSt> ranges;
    int index = 0;
    for (const cJSON* child = root->child; child; child = child->next, ++index) {
        if (index >= VQEMVParser::kMaxArrayElements) break;
        MVRecordItem item;
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(child, "event");
        if (cJSON_IsString(v)) item.event = v->valuestring;
        v = cJSON_GetObjectItemCaseSensitive(child, "score");
        if (cJSON_IsNumber(v)) item.score = v->valueint;
        item.content = printJson(cJSON_GetObjectItemCaseSensitive(child, "content"));
        v = cJSON_GetObjectItemCaseSensitive(child, "timestamp");
        if (cJSON_IsNumber(v)) item.timestamp = v->valuedouble;
        const cJSON* ts = cJSON_GetObjectItemCaseSensitive(child, "ts");
        if (cJSON_IsObject(ts)) {
            v = cJSON_GetObjectItemCaseSensitive(ts, "start");
            if (cJSON_IsNumber(v)) item.start = v->valuedouble;
            v = cJSON_GetObjectItemCaseSensitive(ts, "end");
            if (cJSON_IsNumber(v)) item.end = v->valuedouble;
            ranges.push_back({item.start, item.end});
            records.push_back(item);
            continue;
        }
        v = cJSON_GetObjectItemCaseSensitive(child, "ggDuration");
        if (cJSON_IsNumber(v)) length = v->valuedouble;
        v = cJSON_GetObjectItemCaseSensitive(child, "ggSegCnt");
        // A huge count would make the fillers grow without bound.
        if (cJSON_IsNumber(v)) wanted = std::clamp(v->valueint, 0, kMaxHighlightCount);
        item.segmentCount = wanted;
        highlights.push_back(item);
    }
    std::stable_sort(highlights.begin(), highlights.end(),
                     [](const MVRecordItem& a, const MVRecordItem& b) { return a.score > b.score; });

    std::vector<MVRecordItem> placed;
    for (MVRecordItem h : highlights) {
        if (static_cast<int>(placed.size()) >= wanted) break;
        const MVTimeRangeSt* range = nullptr;
        for (const MVTimeRangeSt& r : ranges)
            if (r.start <= h.timestamp && h.timestamp < r.end) {
                range = &r;
                break;
            }
        if (!range) {
            // Outside every record: centred on its time, never before 0.
            h.start = h.timestamp - length / 2;
            h.end = h.timestamp + length / 2;
            if (h.start < 0) {
                h.end -= h.start;
                h.start = 0;
            }
        } else if (h.timestamp - range->start < length / 2) {
            h.start = range->start;
            h.end = range->start + length;
        } else if (range->end - h.timestamp < length / 2) {
            h.start = range->end - length;
            h.end = range->end;
        } else {
            h.start = h.timestamp - length / 2;
            h.end = h.timestamp + length / 2;
        }
        placed.push_back(h);
    }
    const int missing = wanted - static_cast<int>(placed.size());
    for (int k = 0; k < missing; ++k) {
        MVRecordItem filler;
        filler.segmentCount = wanted;
        if (static_cast<int>(records.size()) >= missing) {
            filler.start = records[static_cast<size_t>(k)].start;
            filler.end = filler.start + 1.0;
        } else {
            filler.start = 0;
            filler.end = 1;
        }
        placed.push_back(filler);
    }
    placed.resize(static_cast<size_t>(std::min<int>(wanted, static_cast<int>(placed.size()))));
    placed.insert(placed.end(), records.begin(), records.end());
    m_recordItems = std::move(placed);
}

std::string VQEMVController::getMVRecordParamItem() const {
    std::string content;
    if (m_currentTimeRangeDescriptor && !m_currentTimeRangeDescriptor->recordItems.empty())
        content = m_currentTimeRangeDescriptor->recordItems.front().content;
    VQE_LOGA("[LERenderTag] VQEMVController::getMVRecordParamItem param: %s.", content.c_str());
    return content;
}

void VQEMVController::setMVBeatParam(const float* times, const int* values, int count) {
    if (!times || !values || count <= 0) return;
    m_beatTimes.assign(times, times + count);
    m_beatValues.assign(values, values + count);
    m_beatNum = count;
}

void printMVInfo(const char* tag, const vqe_mv_info_st* info) {
    if (!info) return;
    std::ostringstream s;
    s << "----- MVInfo -------" << "\n"
      << "count=" << info->entryCount << " resolution=" << info->width << "," << info->height << " fps" << info->fps
      << "\n";
    for (int i = 0; info->entries && i < info->entryCount; ++i) {
        const vqe_mv_info_entry_st& e = info->entries[i];
        s << "rid=" << e.rid << ", rs=" << e.sourceStart << ", re=" << e.sourceEnd << ", ts=" << e.timelineStart
          << ", te=" << e.timelineEnd << "base={content=" << (e.content ? e.content : "")
          << ", type=" << (e.type ? e.type : "") << "}\n";
    }
    VQE_LOGA("%s mvinfo=%s \n", tag ? tag : "", s.str().c_str());
}

}  // namespace VQE
