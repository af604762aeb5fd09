#include "effect/ZaskAlgorithm/FacePetDetect/ZaskFacePetDetectAdapter.h"

#include <algorithm>
#include <cmath>

#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/ZaskAssignedModel.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

constexpr const char* kPetNodeName = "face_pet_detect_0";
const char* const kPetModels[] = {"petfacemodel/zv_petface_v5.0.model"};
constexpr float kRadToDeg = 57.29577951308232f;

const std::vector<std::string>* petModelList(const VRC::CBundle* bundle) {
    if (!bundle) return nullptr;
    const VRC::CBundle* config = bundle->GetBundle("assigned_models_config");
    return config ? config->GetStringArray("petFaceDetect") : nullptr;
}

// The node reports pose against the upright blit image; a rotated blit turns
// the face by the opposite angle on screen.
float rollOffset(Zask::LERotateMode mode) {
    switch (mode) {
        case Zask::LE_ROTATE_90: return 270.0f;
        case Zask::LE_ROTATE_180: return 180.0f;
        case Zask::LE_ROTATE_270: return 90.0f;
        default: return 0.0f;
    }
}

}  // namespace

ZaskFacePetDetectAdapter::ZaskFacePetDetectAdapter() {
    m_type = Zask::FACE_PET_DETECT;
    m_resultType = Zask::RESULT_FACE_PET_DETECT;
    m_nodeName = kPetNodeName;
}

int ZaskFacePetDetectAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kPetModels;
    return 1;
}

Zask::GraphNode* ZaskFacePetDetectAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "facePetDetectNode");
}

algorithm_internal_result_st* ZaskFacePetDetectAdapter::makeOldResult() { return new algorithm_result_pet_face_st(); }

bool ZaskFacePetDetectAdapter::isSameParams(const VqeAlgorithmArrayExtParam& previous,
                                            const VqeAlgorithmArrayExtParam& current) {
    return previous.petFaceDetectExtParam.useImageMode == current.petFaceDetectExtParam.useImageMode;
}

bool ZaskFacePetDetectAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    const VRC::CBundle* config =
        runtimeInfo.bundle ? runtimeInfo.bundle->GetBundle("assigned_models_config") : nullptr;
    if (!config) {
        m_modelList.clear();
        return false;
    }
    const std::vector<std::string>* models = config->GetStringArray("petFaceDetect");
    if (!models || *models == m_modelList) return false;
    m_modelList = *models;
    return true;
}

void ZaskFacePetDetectAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("facePetDetectNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const ZaskProcessInfo& process = context.processInfo;
    graph->setNodeIntParam(node, "face_pet_detect_use_imagemode",
                           process.extParam.petFaceDetectExtParam.useImageMode ? 1 : 0);
    graph->setNodeStringParam(
        node, "face_pet_detect_model_key",
        assignedModelName(*this, petModelList(context.runtimeInfo.bundle), kPetModels[0]));
    graph->setNodeIntParam(node, "face_pet_detect_config_type",
                           static_cast<int64_t>((process.zaskRequirement.algorithmParam >> 49) & 3u));
}

bool ZaskFacePetDetectAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult* result = context.leResult;
    if (!result) {
        ZASK_ASSERT_LINE("ltxres");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_pet_face_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("facePetDetectResult");
        return false;
    }
    const Zask::ZaskBlitImage* blit = result->getBlitImage();
    if (!blit) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("petfacedetect", target);

    const float W = static_cast<float>(context.runtimeInfo.getWidth());
    const float H = static_cast<float>(context.runtimeInfo.getHeight());
    const float r = rollOffset(blit->getRotateMode());
    // Ten slots in the record; further pets of the node are dropped.
    const int n = std::min(std::max(result->getFacePetInfoCount(), 0), algorithm_result_pet_face_st::kMaxFaces);
    target->face_count = n;
    for (int i = 0; i < n; ++i) {
        const Zask::FacePetInfo* info = LustrinEngine::recordOf(result->getFacePetInfo(i));
        if (!info) continue;
        AIFacePetInfo& face = target->faces[i];
        face.face_pet_type = info->face_pet_type;
        face.score = info->score;
        face.id = info->Id;
        face.action = info->action;
        face.rect.left = static_cast<int32_t>(info->rect[0] * W);
        face.rect.bottom = static_cast<int32_t>(H - info->rect[1] * H);
        face.rect.right = static_cast<int32_t>(info->rect[2] * W + static_cast<float>(face.rect.left));
        face.rect.top = static_cast<int32_t>(static_cast<float>(face.rect.bottom) - info->rect[3] * H);
        const size_t points = std::min(info->points_array.size(), std::size(face.points_array));
        for (size_t k = 0; k < std::size(face.points_array); ++k) {
            AIPoint& point = face.points_array[k];
            if (k >= points) {
                point = AIPoint();
                continue;
            }
            const LustrinEngine::Vector2f& p = info->points_array[k];
            point.x = std::trunc(p.x * W);
            point.y = std::trunc((1.0f - p.y) * H);
        }
        face.yaw = info->yaw * kRadToDeg;
        face.pitch = info->pitch * kRadToDeg;
        face.roll = info->roll * kRadToDeg - r;
    }
    postNotification(context, VQS::NtfEvent<algorithm_result_pet_face_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskFacePetDetectAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::FACE_PET_DETECT, [] { return std::make_shared<ZaskFacePetDetectAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
