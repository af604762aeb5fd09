// The algorithm pass of the effect manager: deferred requirement changes,
// the frame bundle the algorithms read, the algorithm graph (prepare and
// execute per source) and the detection tasks on the GPU or the CPU path;
// the conversion of the frame's results before rendering; and the 248-point
// face mesh of the frame bundle.

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/DuetCapInterface.h"
#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/base/EffectManagerExtras.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"

namespace VQE {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The requirement bits of the algorithm passes.
constexpr int kBitFace = 0;
constexpr int kBitFaceModelMatrix = 5;
constexpr int kBitCatFace = 7;
constexpr int kBitCpuPath = 16;
constexpr int kBitSeveralSources = 47;
constexpr int kMaxModelMatrixFaces = 4;

}  // namespace

// ---------------------------------------------------------------- the pass

int EffectManager::algorithmMultiTexture(const vqe_src_texture_st* sources, int32_t count,
                                         const vqe_algorithm_param_st& param) {
    m_monitor.onAlgorithmPassStart();
    const int64_t passStart = nowMs();
    if (!sources || count <= 0) return kEffectInvalidTexture;
    // Only the sources the caller counted are ever read.
    std::vector<vqe_src_texture_st> srcs(sources, sources + count);
    if (srcs[0].width == 0 || srcs[0].height == 0) {
        srcs[0].width = m_displayWidth;
        srcs[0].height = m_displayHeight;
    }
    if (!m_renderManager) {
        VQE_LOG(4, "RenderManager is null!");
        return kEffectNotInitialised;
    }
    if (!m_renderManager->getRenderEngine()) return kEffectNotInitialised;
    m_renderManager->initRenderEngine();
    // Filters that blend in the frame's gamut read it from the engine.
    m_renderManager->getRenderEngine()->setColorSpace(getEffectColorSpace());
    {
        VQEContext* ctx = getContext();
        const char* newFrame = "EffectManager::algorithmMultiTexture new frame";
        trigStatistics(ctx, LustrinEngine::PET_RENDER_THREAD, newFrame);
        if (auto* first = frameStatistics(ctx, LustrinEngine::PET_FIRST_FRAME)) {
            if (!first->isRecording()) first->beginRecord();
            first->trigStatisticsPoint(newFrame);
        }
        if (auto* perFrame = frameStatistics(ctx, LustrinEngine::PET_RENDER_THREAD)) {
            if (perFrame->frameCount() == 100) {
                perFrame->printLog();
                perFrame->reset();
            }
            perFrame->beginRecord();
            perFrame->trigStatisticsPoint("EffectManager::algorithmMultiTexture begin");
        }
    }
    if (!srcs[0].cpuBuffer && (srcs[0].textureId == 0 || glIsTexture(srcs[0].textureId) != GL_TRUE)) {
        VQE_LOG(6, "EffectManager::algorithmMultiTexture VQE_RESULT_GL_TEXTURE!");
        return kEffectUnknownTexture;
    }
    // The device attitude and AR state of the frame time, before the algorithms read the bundle
    // (a pipelined frame carries its own).
    if (VQEContext* ctx = pipelineMode() ? nullptr : getContext()) {
        if (auto* device = dynamic_cast<DeviceInfoCap*>(ctx->getCapAs<DeviceInfoCapInterface>(kDeviceInfoCap)))
            device->processDeviceMotion(m_frameBundle, param.time);
    }
    if (m_algorithmSystem) {
        m_algorithmSystem->setRenderManager(m_renderManager.get());
        if (m_algorithmSystem->graphActivated()) m_algorithmSystem->setAppTimestamp(param.time);
    }
    applyDeferredRequirements();
    const VqeRequirement q = getRequirementInForce();
    if (m_algorithmSystem && m_algorithmSystem->graphActivated() && m_algorithmSystem->graphHasAlgorithms(q))
        m_algorithmSystem->checkEnvContext();
    if (srcs.size() > 1 && q.hasAlgorithm(kBitSeveralSources)) {
        if (VQEContext* ctx = getContext()) {
            if (auto* duet = ctx->getCapAs<DuetCapInterface>(kDuetCap)) duet->duetAlgoTexAdjust(srcs);
        }
        if (srcs.empty()) return kEffectInvalidTexture;
    }

    if (pipelineMode()) {
        algorithmMultiTextureWithProcessor(srcs.data(), static_cast<int32_t>(srcs.size()), param, q);
        m_monitor.onAlgorithmPassEnd(nowMs() - passStart);
        return 0;
    }

    fillAlgorithmBundle(param);
    if (VQEEffect* active = m_renderManager->getActiveEffect())
        addAlgorithmConfigsIntoBundle(m_frameBundle, active->getConfig().get());
    addAssignedModelIntoBundle(m_frameBundle);

    const size_t used = (srcs.size() > 1 && q.hasAlgorithm(kBitSeveralSources)) ? srcs.size() : 1;
    if (q.empty()) {
        // The graph still sees the empty request so that it can drop its algorithms.
        if (m_monitor.stickerId() <= 0 && m_algorithmSystem) {
            const GraphProcessInfo info = m_algorithmSystem->getProcessInfo(q);
            int last = -1;
            for (size_t i = 0; i < used; ++i) {
                std::lock_guard<std::recursive_mutex> lock(m_processMutex);
                GraphRuntimeInfo rt;
                rt.textureId = srcs[i].textureId;
                rt.deviceTexture = srcs[i].deviceTexture;
                rt.width = srcs[i].width;
                rt.height = srcs[i].height;
                rt.bundle = &m_frameBundle;
                rt.preProcess = getAlgorithmSize();
                rt.sourceIndex = static_cast<int32_t>(i);
                rt.lastPreparedIndex = last;
                rt.frameSequence = param.frameSequence;
                rt.orientation = m_relativeOrientation;
                m_algorithmSystem->prepareGraph(info, rt);
                last = static_cast<int>(i);
            }
            m_algorithmSystem->cleanUnusedHandle();
        }
        return kEffectEmptyRequirement;
    }

    bool pendingCpu = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_processMutex);
        pendingCpu = m_pendingExternal.hasAlgorithm(kBitCpuPath);
    }
    if ((q.hasAlgorithm(kBitCpuPath) || pendingCpu) && m_displayWidth > 0 && m_displayHeight > 0) {
        std::lock_guard<std::mutex> lock(m_preConfigMutex);
        if (m_preConfig.width != m_displayWidth || m_preConfig.height != m_displayHeight) {
            m_preConfig = AlgorithmPreProcessConfig(static_cast<uint32_t>(m_displayWidth),
                                                    static_cast<uint32_t>(m_displayHeight));
            m_detectResize = true;
        }
    }

    int ret = 0;
    if (!q.hasAlgorithm(kBitCpuPath)) {
        ret = runGraphAndTasks(srcs, used, q, param);
    } else {
        ret = runCpuPath(srcs[0], q, param);
        if (ret != 0) return ret;
    }

    DetectBuffer detect = currentDetectBuffer();
    m_frameBundle.SetHandle("detectImage", detect ? detect->data() : nullptr);
    m_frameBundle.SetInt("deviceOrient", m_orientation);
    m_frameBundle.SetInt("frameOrient", m_relativeOrientation);
    m_frameBundle.SetInt("frame_device_orientation", m_frameDeviceOrientation);
    m_frameBundle.SetHandle("algorithm_config", &m_preConfig);
    m_monitor.onAlgorithmPassEnd(nowMs() - passStart);
    return ret;
}

void EffectManager::fillAlgorithmBundle(const vqe_algorithm_param_st& param) {
    m_frameBundle.SetBundle("requireparam", m_renderManager->getRequireParam());
    m_frameBundle.SetBool("ALGORITHM_FORCE", param.algorithmForce);
    m_frameBundle.SetBool("force_draw", param.forceDraw);
    m_frameBundle.SetInt("frame_device_orientation", m_frameDeviceOrientation);
    m_frameBundle.SetHandle("resource_dir", resourceFinder().get());
    m_frameBundle.SetInt("skinunified_input_index", param.skinUnifiedInputIndex);
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);  // the source table is the app thread's too
    if (m_requirement.hasAlgorithm(82)) {
        // The auxiliary video sources the app handed for this frame.
        const int32_t count = m_frameBundle.ContainsKey("video_src_count") ? m_frameBundle.GetInt("video_src_count") : 0;
        for (int32_t i = 0; i < count; ++i) {
            const std::string name = auxiliaryBufferName(i);
            auto found = m_extras->imageBuffers.find(name);
            m_frameBundle.SetHandle(name, found == m_extras->imageBuffers.end() ? nullptr : found->second.get());
            if (std::find(m_extras->scaledSourceKeys.begin(), m_extras->scaledSourceKeys.end(), name) ==
                m_extras->scaledSourceKeys.end())
                m_extras->scaledSourceKeys.push_back(name);
        }
    } else {
        // Without the bit the keys of earlier passes go and the sources are forgotten.
        for (const auto& key : m_extras->scaledSourceKeys) m_frameBundle.Remove(key);
        m_extras->scaledSourceKeys.clear();
    }
    m_frameBundle.SetDouble("slam_timestamp", param.time);
}

int EffectManager::runGraphAndTasks(const std::vector<vqe_src_texture_st>& srcs, size_t used, const VqeRequirement& q,
                                    const vqe_algorithm_param_st& param) {
    // Without an algorithm side the pass leaves the algorithm steps out.
    if (!m_algorithmSystem) return 0;
    AlgorithmSystemInterface& side = *m_algorithmSystem;
    const GraphProcessInfo info = side.getProcessInfo(q);
    side.beginFrame();
    const AlgorithmPreProcessConfig pre = getAlgorithmSize();
    const bool rotationForward = m_frameBundle.ContainsKey("device_rotation_forward") &&
                                 m_frameBundle.GetBool("device_rotation_forward");
    int last = -1;
    int ret = 0;
    for (size_t i = 0; i < used; ++i) {
        std::lock_guard<std::recursive_mutex> lock(m_processMutex);
        const vqe_src_texture_st& src = srcs[i];
        GraphRuntimeInfo rt;
        rt.textureId = src.textureId;
        rt.deviceTexture = src.deviceTexture;
        rt.width = src.width;
        rt.height = src.height;
        rt.bundle = &m_frameBundle;
        rt.preProcess = pre;
        rt.sourceIndex = static_cast<int32_t>(i);
        rt.lastPreparedIndex = last;
        rt.frameSequence = param.frameSequence;
        rt.orientation = m_relativeOrientation;
        rt.rotation = rotationForward ? 0 : 2;
        side.prepareGraph(info, rt);
        last = static_cast<int>(i);
        if (side.graphHasAlgorithms(q)) side.executeGraph(info, rt);
        FrameTaskInfo task;
        task.frameSequence = param.frameSequence;
        task.requirement = q;
        task.textureId = src.textureId;
        task.width = pre.width;
        task.height = pre.height;
        task.orientation = m_relativeOrientation;
        task.relativeWidth = pre.width > 0 ? static_cast<float>(src.width) / static_cast<float>(pre.width) : 1.0f;
        task.relativeHeight = pre.height > 0 ? static_cast<float>(src.height) / static_cast<float>(pre.height) : 1.0f;
        task.bundle = &m_frameBundle;
        task.taskId = static_cast<int32_t>(i);
        // Later sources get their own result slot only when the effect asks for one per source.
        task.resultSlot = i == 0 ? 0 : (q.hasAlgorithm(47) ? static_cast<int32_t>(i) : -1);
        task.preProcess = pre;
        task.effect = this;
        const int taskRet = side.createFrameTask(task);
        if (taskRet != 0) {
            VQE_LOG(6, "EffectManager::algorithmMultiTexture frame task of source %d failed, ret = %d",
                    static_cast<int>(i), taskRet);
            if (ret == 0) ret = taskRet;
        }
    }
    side.releaseFrameTask();
    side.cleanUnusedHandle();
    return ret;
}

int EffectManager::runCpuPath(const vqe_src_texture_st& src, const VqeRequirement& q,
                              const vqe_algorithm_param_st& param) {
    int ret = 0;
    if (src.cpuBuffer) {
        ret = fillDetectBufferFromPixels(src.cpuBuffer, src.width, src.height);
    } else {
        VRC::RenderEngine* engine = m_renderManager->getRenderEngine();
        if (!m_extras->algorithmUtils || m_extras->algorithmUtilsEngine != engine) {
            m_extras->algorithmUtils.reset(new RenderUtils(engine));
            m_extras->algorithmUtilsEngine = engine;
        }
        ret = fillDetectBufferFromTexture(*m_extras->algorithmUtils, src.textureId);
    }
    if (ret != 0) return ret;
    DetectBuffer buffer = currentDetectBuffer();
    if (!buffer) {
        VQE_LOG(4, "Request memory for mini buffer failed.");
        return kEffectFail;
    }
    m_frameBundle.SetHandle("detectImage", buffer->data());
    m_frameBundle.SetInt("deviceOrient", m_orientation);
    m_frameBundle.SetInt("frameOrient", m_relativeOrientation);
    m_frameBundle.SetInt("frame_device_orientation", m_frameDeviceOrientation);

    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return notInitialised("AlgorithmSystem");
    AlgorithmSystemInterface& side = *m_algorithmSystem;
    const AlgorithmPreProcessConfig pre = getAlgorithmSize();
    const float scaleX = pre.width > 0 ? static_cast<float>(m_displayWidth) / static_cast<float>(pre.width) : 1.0f;
    const float scaleY = pre.height > 0 ? static_cast<float>(m_displayHeight) / static_cast<float>(pre.height) : 1.0f;
    const GraphProcessInfo info = side.getProcessInfo(q);
    GraphRuntimeInfo rt;
    rt.pixels = buffer->data();
    rt.width = pre.width;
    rt.height = pre.height;
    rt.bundle = &m_frameBundle;
    rt.preProcess = pre;
    rt.frameSequence = param.frameSequence;
    rt.orientation = m_relativeOrientation;
    rt.rotation = (m_frameBundle.ContainsKey("device_rotation_forward") &&
                   m_frameBundle.GetBool("device_rotation_forward"))
                      ? 0
                      : 2;
    rt.scaleX = scaleX;
    rt.scaleY = scaleY;
    rt.buffer = true;
    rt.lastPreparedIndex = -1;
    side.prepareGraph(info, rt);
    if (side.graphHasAlgorithms(q)) side.executeGraph(info, rt);
    return side.processWithBuffer(buffer->data(), pre.width, pre.height, m_relativeOrientation, 0, m_frameBundle,
                                  scaleX, scaleY);
}

// ---------------------------------------------------------------- configurations

void EffectManager::setAlgorithmConfigOverride(const std::string& name, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (path.empty())
        m_extras->configOverrides.erase(name);
    else
        m_extras->configOverrides[name] = path;
}

void EffectManager::addAlgorithmConfigsIntoBundle(VRC::CBundle& bundle, const vqe_effect_st* effect) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    FrameExtras& x = *m_extras;
    if (!effect || !m_renderManager) {
        x.effectConfigs.clear();
        x.configOverrides.clear();
        return;
    }
    std::map<std::string, std::string> configs;
    for (const auto& c : effect->algorithmConfigs) configs[c.name] = c.path;
    const bool changed = configs != x.effectConfigs;
    x.effectConfigs.swap(configs);
    VRC::CBundle paths;
    for (const auto& entry : x.effectConfigs) paths.SetString(entry.first, entry.second);
    for (auto& entry : x.configOverrides) {
        auto it = x.effectConfigs.find(entry.first);
        // A new effect brings its own configuration: an earlier override of that name gives way.
        if (changed && it != x.effectConfigs.end())
            entry.second = it->second;
        else
            paths.SetString(entry.first, entry.second);
    }
    bundle.SetBundle("algorithm_param_config_path", paths);
}

void EffectManager::addAssignedModelIntoBundle(VRC::CBundle& bundle) {
    VRC::CBundle models;
    for (const auto& item : getFinalAssignedModels()) models.SetStringArray(item.name, item.modelNames);
    bundle.SetBundle("assigned_models_config", models);
}

// ---------------------------------------------------------------- result conversion

void EffectManager::_processAlgorithmResult(int32_t displayWidth, int32_t displayHeight, VRC::CBundle& bundle) {
    const VqeRequirement q = getRequirementInForce();
    auto* faces = static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (q.hasAlgorithm(kBitFaceModelMatrix) && faces && faces->face_info.face_count > 0 && m_algorithmSystem) {
        std::vector<VRC::CBundle> items;
        const int n = std::min({faces->face_info.face_count, kMaxModelMatrixFaces, algorithm_result_face_st::kMaxFaces});
        for (int i = 0; i < n; ++i) {
            const AIFaceInfoBase& face = faces->face_info.base_infos[i];
            float matrix[16] = {};
            if (!m_algorithmSystem->faceModelMatrix(face, displayWidth, displayHeight, matrix)) continue;
            VRC::CBundle item;
            item.SetFloatArray("mode_matrix_item", std::vector<float>(matrix, matrix + 16));
            item.SetInt("action_type", static_cast<int>(face.action));
            item.SetInt("face_detect_face_id", face.id);
            items.push_back(item);
        }
        bundle.SetBundleArray("mode_matrix_array", items);
    }
    const auto* hands = static_cast<const algorithm_result_hand_st*>(bundle.GetHandle("handdetect"));
    if ((q.hasParam(60) || q.hasParam(61) || q.hasParam(62)) && hands && hands->hand_count > 0) {
        std::vector<VRC::CBundle> items;
        const int n = std::min(hands->hand_count, algorithm_result_hand_st::kMaxHands);
        for (int i = 0; i < n; ++i) {
            VRC::CBundle item;
            item.SetInt("hand_action_type", hands->hands[i].info.action);
            items.push_back(item);
        }
        bundle.SetBundleArray("hand_info_array", items);
    }
    auto* cats = static_cast<algorithm_result_cat_face_st*>(bundle.GetHandle("catfacedetect"));
    if (q.hasAlgorithm(kBitFace) && q.hasAlgorithm(kBitCatFace) && faces && cats && faces->face_info.face_count > 0 &&
        cats->face_count > 0) {
        const int humanCount = std::min(faces->face_info.face_count, algorithm_result_face_st::kMaxFaces);
        const int catCount = std::min(cats->face_count, algorithm_result_cat_face_st::kMaxFaces);
        int kept = 0;
        for (int i = 0; i < humanCount; ++i) {
            const AIPoint* p = faces->face_info.base_infos[i].points_array;
            const float x1min = std::min(p[0].x, p[32].x), x1max = std::max(p[0].x, p[32].x);
            const float y1min = std::min(p[0].y, p[16].y), y1max = std::max(p[0].y, p[16].y);
            bool overlapsCat = false;
            for (int c = 0; c < catCount && !overlapsCat; ++c) {
                const VRC::Vec2* k = cats->faces[c].points_array;
                const float x2min = std::min(k[0].x, k[15].x), x2max = std::max(k[0].x, k[15].x);
                const float y2min = std::min(k[0].y, k[8].y), y2max = std::max(k[0].y, k[8].y);
                overlapsCat = getFaceIOU(x1min, x1max, y1min, y1max, x2min, x2max, y2min, y2max) > 0.5f;
            }
            if (overlapsCat) continue;
            if (kept != i) {
                faces->face_info.base_infos[kept] = faces->face_info.base_infos[i];
                faces->face_info.extra_infos[kept] = faces->face_info.extra_infos[i];
            }
            ++kept;
        }
        faces->face_info.face_count = kept;
    }
}

// ---------------------------------------------------------------- 248-point face mesh

VRC::CBundle* EffectManager::getBundleInfo() {
    auto* faces = static_cast<const algorithm_result_face_st*>(m_frameBundle.GetHandle("facedetect"));
    if (!faces || faces->face_info.face_count <= 0) return &m_frameBundle;
    const int n = std::min(faces->face_info.face_count, algorithm_result_face_st::kMaxFaces);
    std::vector<VRC::Vec2> points;
    for (int i = 0; i < n; ++i) {
        const std::string index = std::to_string(i);
        // The mesh of this frame is already in the bundle.
        if (m_frameBundle.GetFloatArray("cv248points_" + index)) break;
        const AIFaceInfoBase& face = faces->face_info.base_infos[i];
        MakeupAlgorithm::buildFacePoint248(&face, faces->extraOf(i), points);
        std::vector<float> flat;
        flat.reserve(points.size() * 2);
        for (const auto& p : points) {
            flat.push_back(p.x);
            flat.push_back(p.y);
        }
        m_frameBundle.SetInt("cv248id_" + index, face.id);
        m_frameBundle.SetFloatArray("cv248points_" + index, flat);
        // The layout always holds 248 points, so both tables always come.
        std::vector<float> uv(2 * MakeupAlgorithm::kFacePoints);
        std::vector<uint16_t> triangles;
        MakeupAlgorithm::getFace248UV(uv);
        MakeupAlgorithm::getFaceIndex(points, triangles);
        m_frameBundle.SetFloatArray("cv248uv_" + index, uv);
        m_frameBundle.SetFloatArray("cv248index_" + index, std::vector<float>(triangles.begin(), triangles.end()));
    }
    return &m_frameBundle;
}

}  // namespace VQE
