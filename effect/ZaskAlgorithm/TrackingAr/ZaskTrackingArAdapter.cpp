#include "effect/ZaskAlgorithm/TrackingAr/ZaskTrackingArAdapter.h"

#include <cJSON.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTrackingAr.h"
#include "effect/effect_framework/algorithm/CameraCalibration.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Math/SaturatingCast.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/device/DeviceInfo.h"
#include "render_core/util/file/FileResource.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"

namespace VQE {

namespace {
constexpr const char* kTrackingArNodeName = "tracking_ar_0";
constexpr unsigned int kResetMessage = 22;
constexpr const char* kCalibrationModel = "calib_cam_paras_v1.0.model";

const std::string* objectTrackPath(const VRC::CBundle* bundle) {
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    return paths ? paths->GetString("ObjectTrack") : nullptr;
}

// Degrees of the full angle whose half has the tangent `ratio`.
float fieldOfView(float half, float focal) {
    const double pi = static_cast<double>(3.14159274f);
    return static_cast<float>(2.0 * static_cast<double>(std::atan(half / focal)) * 180.0 / pi);
}
}  // namespace

ZaskTrackingArAdapter::ZaskTrackingArAdapter() {
    m_type = Zask::TRACKING_AR;
    m_resultType = Zask::RESULT_TRACKING_AR;
    m_nodeName = kTrackingArNodeName;
    VRC::MessageCenter::attachMsgReceiver(kResetMessage, this);
}

ZaskTrackingArAdapter::~ZaskTrackingArAdapter() { VRC::MessageCenter::detachMsgReceiver(kResetMessage, this); }

Zask::GraphNode* ZaskTrackingArAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "trackingArNode");
}

algorithm_internal_result_st* ZaskTrackingArAdapter::makeOldResult() {
    return new algorithm_result_tracking_ar_st();
}

bool ZaskTrackingArAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    const std::string* path = objectTrackPath(runtimeInfo.bundle);
    if (path && *path != m_configPath) return true;
    return m_resetRequested.load() != m_resetApplied;
}

bool ZaskTrackingArAdapter::Update(unsigned int msgId, long first, long, const char*) {
    if (msgId == kResetMessage && first == 1) m_resetRequested.store(true);
    return msgId == kResetMessage;
}

bool parseTrackingArConfig(const std::string& text, const std::string& path, TrackingArConfig& out) {
    out = TrackingArConfig();
    std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!json) return false;
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const cJSON* model = cJSON_GetObjectItemCaseSensitive(json.get(), "modelPath");
    if (cJSON_IsString(model)) {
        // The model is package content: it must stay inside the
        // configuration file's folder, links followed (a name without a
        // folder lies in the working directory, and is held to it).
        const std::string name = model->valuestring;
        const std::string joined = dir + name;
        if (VQEBasic::PackagePath::isContained(name) && VQEBasic::PackagePath::staysInside(dir, joined)) {
            out.modelPath = joined;
        } else {
            VQE_LOGE("ZaskTrackingArAdapter: model path %s leaves the folder of %s, ignored", name.c_str(),
                     path.c_str());
        }
    }
    const struct {
        const char* key;
        const char* param;
    } ints[] = {
        {"externalTrackingType", "tracking_ar_ext_tracking_type"},
        {"externalTrackingPointsThreshold", "tracking_ar_ext_points_threshold"},
        {"tracking_ar_need_plane_img", "tracking_ar_need_plane_img"},
        {"tracking_ar_plane_img_width", "tracking_ar_plane_img_width"},
        {"tracking_ar_plane_img_height", "tracking_ar_plane_img_height"},
    };
    for (const auto& entry : ints) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(json.get(), entry.key);
        // A number beyond the parameter's range stops at its end.
        if (cJSON_IsNumber(item)) out.ints.emplace_back(entry.param, VQEBasic::saturatingCast<int64_t>(item->valuedouble));
    }
    const cJSON* smoothness = cJSON_GetObjectItemCaseSensitive(json.get(), "motionTransitionSmoothness");
    if (cJSON_IsNumber(smoothness)) {
        out.hasSmoothness = true;
        out.smoothness = static_cast<float>(smoothness->valuedouble);
    }
    const cJSON* gyro = cJSON_GetObjectItemCaseSensitive(json.get(), "needGyroFilter");
    if (cJSON_IsBool(gyro)) out.ints.emplace_back("tracking_ar_need_gyro", cJSON_IsTrue(gyro) ? 1 : 0);
    return true;
}

void ZaskTrackingArAdapter::applyConfigFile(Zask::Graph* graph, Zask::GraphNode* node, const std::string& path) {
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    std::string text;
    if (!manager || !manager->readEffectConfigFile(path, text) || text.empty()) return;
    TrackingArConfig config;
    if (!parseTrackingArConfig(text, path, config)) return;
    if (!config.modelPath.empty()) graph->setNodeStringParam(node, "tracking_ar_model_path", config.modelPath);
    for (const auto& entry : config.ints) graph->setNodeIntParam(node, entry.first, entry.second);
    if (config.hasSmoothness) graph->setNodeFloatParam(node, "tracking_ar_smoothness", config.smoothness);
}

void ZaskTrackingArAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("trackingArNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const VRC::CBundle* bundle = context.runtimeInfo.bundle;
    // Read again on every update while the bundle names the file.
    if (const std::string* path = objectTrackPath(bundle)) {
        m_configPath = *path;
        applyConfigFile(graph, node, *path);
    }
    if (m_resetRequested.exchange(false)) {
        graph->setNodeIntParam(node, "tracking_ar_reset", 1);
        m_resetApplied = true;
    } else {
        graph->setNodeIntParam(node, "tracking_ar_reset", 0);
        m_resetApplied = false;
    }
    int64_t available = 0;
    if (bundle && bundle->GetBool("device_rotation_forward")) {
        float intrinsic[9] = {};
        available = VRC::CCameraInfo::getCamIntrinsic(intrinsic, 1.0f, 1.0f) ? 1 : 0;
    }
    graph->setNodeIntParam(node, "tracking_ar_is_arkit_available", available);
}

bool ZaskTrackingArAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const Zask::TrackingArInfo* info = LustrinEngine::recordOf(context.leResult->getTrackingArInfo());
    if (!info) return false;
    auto* target = dynamic_cast<algorithm_result_tracking_ar_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("trackingArResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("tracking_ar", target);
    target->objectId = info->objectId;
    target->status = info->status;
    target->accuracy = info->accuracy;
    target->isMirrored = info->isMirrored;
    std::copy(info->pose.m_Data, info->pose.m_Data + 16, target->pose);
    // Mat4::set takes rows; the node's order is kept in storage.
    const float* p = info->projection.m_Data;
    target->projection.set(p[0], p[4], p[8], p[12], p[1], p[5], p[9], p[13], p[2], p[6], p[10], p[14], p[3], p[7],
                           p[11], p[15]);
    postNotification(context, VQS::NtfEvent<algorithm_result_tracking_ar_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

bool ZaskTrackingArAdapter::initIntrinsicBuffer() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_intrinsic.m_set) return true;
    if (!m_resourceFinder) {
        VQE_LOGE("forCalib:Error 1---m_resourceFinder not initialized, load model failed and skip setting intrinsic");
        return false;
    }
    std::shared_ptr<FileResource> resource = m_resourceFinder->findResource(nullptr, kCalibrationModel);
    long long size = 0;
    std::unique_ptr<unsigned char[]> data(resource ? resource->readData(size) : nullptr);
    if (!data || size <= 0) {
        VQE_LOGE("forCalib:Error 2---model is not valid in both platform and local env");
        return false;
    }
    vrc_effect_devicesParam_st table;
    switch (parseCameraCalibration(reinterpret_cast<const char*>(data.get()), static_cast<size_t>(size), table)) {
        case CalibrationParse::BadJson:
            VQE_LOGE("Parser:calib_cam_paras parse fail.....");
            return false;
        case CalibrationParse::NoDeviceNum:
            VQE_LOGE("forCalib:Error 3--- parameter not parsed, some thing is wrong with model");
            return false;
        case CalibrationParse::Ok:
            break;
    }
    const std::string device = VRC::CDeviceInfo::getDeviceName();
    VQE_LOGA("forCalib: name of current device is %s", device.c_str());
    const vrc_effect_device_st* entry = findCalibration(table, device);
    if (!entry) return false;
    m_intrinsic.m_fx = entry->intrinsic[0];
    m_intrinsic.m_fy = entry->intrinsic[1];
    m_intrinsic.m_cx = entry->intrinsic[2];
    m_intrinsic.m_cy = entry->intrinsic[3];
    m_intrinsic.m_camImuTimestampDelta = 0;
    if (!m_intrinsic.isValid()) {
        m_intrinsic.m_set = false;
        return false;
    }
    const float a = fieldOfView(m_intrinsic.m_cx, m_intrinsic.m_fx);
    const float b = fieldOfView(m_intrinsic.m_cy, m_intrinsic.m_fy);
    m_intrinsic.m_fovx = std::min(a, b);
    m_intrinsic.m_fovy = std::max(a, b);
    m_intrinsic.m_set = true;
    VQE_LOGA("forCalib: valid intrinsic found successfully, [fx, fy, cx, cy] = [%f, %f, %f, %f]; fovx=%f, fovy=%f",
             m_intrinsic.m_fx, m_intrinsic.m_fy, m_intrinsic.m_cx, m_intrinsic.m_cy, m_intrinsic.m_fovx,
             m_intrinsic.m_fovy);
    return true;
}

void registerZaskTrackingArAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::TRACKING_AR, [] { return std::make_shared<ZaskTrackingArAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
