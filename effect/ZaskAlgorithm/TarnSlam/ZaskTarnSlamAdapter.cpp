#include "effect/ZaskAlgorithm/TarnSlam/ZaskTarnSlamAdapter.h"

#include <cJSON.h>

#include <memory>

#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAR.h"
#include "plane_slam/api/TarnSlamVersion.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
constexpr const char* kSlamNodeName = "tarnSlam_0";
const char* const kSlamModels[] = {"slammodel/zvslammodel_v5.0.model"};
constexpr int kArBit = 3;
constexpr int32_t kPlaneKind = 1;  // trackable kind of a plane anchor
constexpr int kArPlaneBit = 17;

std::bitset<128> maskOfBit(int bit) {
    std::bitset<128> mask;
    mask.set(static_cast<size_t>(bit));
    return mask;
}

// The version an AR file selects; `withDepth` is set when a configuration
// file says so.
int versionOfFile(const std::string& path, const cJSON* json, bool& withDepth) {
    if (path.find("extra.json") != std::string::npos) {
        const cJSON* tracking = cJSON_GetObjectItemCaseSensitive(json, "worldTracking");
        const cJSON* planes = tracking ? cJSON_GetObjectItemCaseSensitive(tracking, "planeDetection") : nullptr;
        int bits = 0;
        const cJSON* item = nullptr;
        if (cJSON_IsArray(planes)) {
            cJSON_ArrayForEach(item, planes) {
                if (cJSON_IsNumber(item)) bits |= static_cast<int>(item->valuedouble);
            }
        }
        if (bits == 2) return TARN_SLAM_VERSION_VERTICAL_PLANE;
        if (bits == 3) return TARN_SLAM_VERSION_GENERAL_PLANE;
        return TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    }
    const cJSON* depth = cJSON_GetObjectItemCaseSensitive(json, "withDepth");
    if (cJSON_IsBool(depth)) withDepth = cJSON_IsTrue(depth);
    const cJSON* text = cJSON_GetObjectItemCaseSensitive(json, "slamVersion");
    TarnSLAM_Version version = TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    // Any other text (and none) keeps the horizontal-plane tracker.
    if (!cJSON_IsString(text) || !tarnSlamVersionOfText(text->valuestring, version)) {
        return TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    }
    return version;
}
}  // namespace

ZaskTarnSlamAdapter::ZaskTarnSlamAdapter() : m_arRequirement(maskOfBit(kArBit)) {
    m_type = Zask::SLAM_TARN;
    m_resultType = Zask::RESULT_SLAM;
    m_nodeName = kSlamNodeName;
}

int ZaskTarnSlamAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kSlamModels;
    return 1;
}

Zask::GraphNode* ZaskTarnSlamAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    if (!graph) return nullptr;
    // A new graph gets the version and depth sent again.
    if (!graph->getNode(kSlamNodeName)) reset();
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(requirement, graph);
    graph->linkNode(graph->getNode(DEFAUT_BLIT_NODE_NAME), 0, node, 0);
    return node;
}

void ZaskTarnSlamAdapter::reset() {
    m_version = TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    m_arRequirement = maskOfBit(kArBit);
    m_dirty = true;
    m_withDepth = false;
    m_configPath.clear();
}

void ZaskTarnSlamAdapter::attachManager(EffectManager* effectManager) {
    if (!m_effectManager) m_effectManager = effectManager;
}

algorithm_internal_result_st* ZaskTarnSlamAdapter::makeOldResult() { return new vqe_AR_effect_data_st(); }

bool ZaskTarnSlamAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    if (updateConfigIfNeeded(runtimeInfo.bundle)) {
        m_dirty = true;
        return true;
    }
    return m_dirty || !m_effectManager;
}

void ZaskTarnSlamAdapter::setSlamVersion(int version) {
    if (version == m_version) return;
    m_version = version;
    m_dirty = true;
}

void ZaskTarnSlamAdapter::resetConfig() {
    m_configPath.clear();
    int version = TARN_SLAM_VERSION_GENERAL_PLANE;
    if (m_arRequirement == maskOfBit(kArBit)) {
        version = TARN_SLAM_VERSION_REGION;
    } else if (m_arRequirement == maskOfBit(kArPlaneBit)) {
        version = TARN_SLAM_VERSION_VISUAL_ODOMETRY;
    }
    setSlamVersion(version);
}

bool ZaskTarnSlamAdapter::updateConfigIfNeeded(const VRC::CBundle* bundle) {
    const int version = m_version;
    const bool withDepth = m_withDepth;
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    const char* key = m_arRequirement == maskOfBit(kArBit)        ? "AR"
                      : m_arRequirement == maskOfBit(kArPlaneBit) ? "AR_Plane"
                                                                  : nullptr;
    const std::string* path = paths && key ? paths->GetString(key) : nullptr;
    if (!path) {
        resetConfig();
    } else if (*path != m_configPath) {
        // The path is kept even when the file cannot be used: it is read once.
        m_configPath = *path;
        AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
        std::string text;
        if (manager && manager->readEffectConfigFile(*path, text) && !text.empty()) {
            std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_Parse(text.c_str()), cJSON_Delete);
            if (json) setSlamVersion(versionOfFile(*path, json.get(), m_withDepth));
        }
    }
    return version != m_version || withDepth != m_withDepth;
}

void ZaskTarnSlamAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("tarnSlamNode->getType() == m_type");
        return;
    }
    const VqeRequirement& requirement = context.processInfo.zaskRequirement;
    if (requirement.hasAlgorithm(kArBit)) {
        m_arRequirement = maskOfBit(kArBit);
    } else if (requirement.hasAlgorithm(kArPlaneBit)) {
        m_arRequirement = maskOfBit(kArPlaneBit);
    }
    Zask::Graph* graph = node->getGraph();
    if (m_dirty && graph) {
        graph->setNodeIntParam(node, "tarn_slam_version", m_version);
        graph->setNodeIntParam(node, "tarn_slam_with_depth", m_withDepth ? 1 : 0);
        m_dirty = false;
    }
    if (!m_effectManager) m_effectManager = context.effectManager;
}

bool ZaskTarnSlamAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    VRC::CBundle* bundle = context.runtimeInfo.bundle;
    if (!bundle || !context.leResult->hasResult(Zask::SLAM_TARN)) return true;
    Zask::ZaskBuffer* object = context.leResult->getResult(Zask::SLAM_TARN);
    Zask::SlamResult* slam = context.leResult->getSlamResult();
    if (!object || !slam) return false;

    static const uint64_t kArDataHash = BaseLuaObject::hashClassName("vqe_AR_effect_data_st");
    if (context.target && context.target->GetClassNameHash() == kArDataHash) {
        auto* record = static_cast<vqe_AR_effect_data_st*>(context.target);
        record->slamResult = object;
        bundle->SetHandle("zask_tarn_slam", record);
        record->trackStatus = slam->trackStatus;
        record->slamHandle = slam->tracker;
        bundle->SetHandle("ar_pose_handle", record);
    }

    Zask::SlamTouchInfo* touch = slam->touchInfo.get();
    if (touch && touch->touchDirty) {
        const LustrinEngine::Matrix4x4f& m = touch->worldTransform;
        VQS::NewPlaneEvent plane{};
        plane.by_SLAM_2_0 = false;
        plane.screenPosX = touch->touchX;
        plane.screenPosY = touch->touchY;
        const float rotation[9] = {m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]};
        std::copy(rotation, rotation + 9, plane.R);
        plane.T[0] = m[12];
        plane.T[1] = m[13];
        plane.T[2] = m[14];
        // The last plane anchor wins; without one the plane has no normal.
        for (const auto& trackable : slam->anchors) {
            if (!trackable || trackable->kind != kPlaneKind) continue;
            auto* anchor = static_cast<Zask::LEPlaneAnchor*>(trackable.get());
            const LustrinEngine::Vector3f normal = anchor->getNormal();
            plane.normal[0] = normal.x;
            plane.normal[1] = normal.y;
            plane.normal[2] = normal.z;
            plane.offset = anchor->getOffset();
        }
        if (m_effectManager) {
            VQS::IEventProducer& producer = *m_effectManager;
            producer.outsideNtfEvent(VQS::NtfEvent<VQS::NewPlaneEvent>(plane, VQS::EVENT_QUEUE_LAYER_3));
        }
        touch->touchDirty = false;
    }
    return true;
}

void registerZaskTarnSlamAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::SLAM_TARN,
                                                            [] { return std::make_shared<ZaskTarnSlamAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
