#include "effect/ZaskAlgorithm/FaceGan/ZaskFaceGanAdapter.h"

#include <cJSON.h>

#include <algorithm>
#include <cstring>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceGan.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

constexpr const char* kFaceGanNodeName = "face_gan_0";
const char* const kFaceGanModels[] = {"faceganmodel/zv_facegan_class_v4.0.model"};
constexpr int32_t kMaxObjectType = 8;

const std::string* faceGanConfigPath(const VRC::CBundle* bundle) {
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    return paths ? paths->GetString("facegan") : nullptr;
}

}  // namespace

ZaskFaceGanAdapter::ZaskFaceGanAdapter() {
    m_type = Zask::FACE_GAN;
    m_resultType = Zask::RESULT_FACE_GAN;
    m_nodeName = kFaceGanNodeName;
    m_dependencies = {Zask::FACE};
}

int ZaskFaceGanAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kFaceGanModels;
    return 1;
}

Zask::GraphNode* ZaskFaceGanAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return linkFaceDependentNode(ZaskAdapterBase::getOrCreateNode(requirement, graph), graph, "FaceGanNode");
}

algorithm_internal_result_st* ZaskFaceGanAdapter::makeOldResult() { return new algorithm_result_face_gan_st(); }

bool ZaskFaceGanAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    return faceGanConfigPath(runtimeInfo.bundle) != nullptr;
}

void ZaskFaceGanAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("graphNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const std::string* path = faceGanConfigPath(context.runtimeInfo.bundle);
    if (!path || *path == m_configPath) return;
    // Stored before reading: a file that cannot be read is not tried again.
    m_configPath = *path;
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    std::string text;
    if (!manager || !manager->readEffectConfigFile(m_configPath, text) || text.empty()) return;
    cJSON* root = cJSON_Parse(text.c_str());
    if (!root) return;
    // Without an integer "detectConfig" the node keeps its configuration.
    const cJSON* detect = cJSON_GetObjectItemCaseSensitive(root, "detectConfig");
    if (cJSON_IsNumber(detect) && detect->valuedouble == static_cast<double>(detect->valueint)) {
        graph->setNodeIntParam(node, "face_gan_detect_config", detect->valueint);
    }
    cJSON_Delete(root);
}

bool ZaskFaceGanAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const int32_t count = result.getFaceGanInfoCount();
    if (count <= 0) return true;
    auto* target = dynamic_cast<algorithm_result_face_gan_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("faceGanResult");
        return false;
    }
    // Twenty slots in the record; further faces of the node are dropped.
    const int n = std::min(count, algorithm_result_face_gan_st::kMaxFaces);
    target->face_count = n;
    if (const Zask::FaceGanInfo* first = LustrinEngine::recordOf(result.getFaceGanInfo(0))) {
        target->image_width = first->imageWidth;
        target->image_height = first->imageHeight;
    }
    for (int i = 0; i < n; ++i) {
        const Zask::FaceGanInfo* info = LustrinEngine::recordOf(result.getFaceGanInfo(i));
        if (!info) continue;
        FaceGanEntry& entry = target->faces[i];
        entry.faceID = info->faceID;
        const size_t bytes = std::min(info->data.size(), FaceGanEntry::kDataBytes);
        if (bytes > 0) std::memcpy(entry.data, info->data.data(), bytes);
        entry.doubleRate = info->doubleRate;
        entry.plumpRate = info->plumpRate;
        if (info->objectType >= 0 && info->objectType <= kMaxObjectType) entry.objectType = info->objectType;
        entry.outWidth = info->outWidth;
        entry.outHeight = info->outHeight;
        entry.outChannel = info->outChannel;
        const size_t values = std::min(info->affine.size(), std::size(entry.affine));
        std::copy_n(info->affine.begin(), values, entry.affine);
        entry.rect[0] = static_cast<int32_t>(info->x);
        entry.rect[1] = static_cast<int32_t>(info->y);
        entry.rect[2] = static_cast<int32_t>(info->x + info->width);
        entry.rect[3] = static_cast<int32_t>(info->y + info->height);
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("facegan", target);
    return true;
}

void registerZaskFaceGanAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::FACE_GAN,
                                                            [] { return std::make_shared<ZaskFaceGanAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
