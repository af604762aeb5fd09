#include "effect/ZaskAlgorithm/FacePartBeauty/ZaskFacePartBeautyAdapter.h"

#include <algorithm>
#include <string>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFacePartBeauty.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
constexpr const char* kFacePartBeautyNodeName = "face_part_beauty_0";
const char* const kFacePartBeautyModels[] = {"facepartbeautymodel/zv_facepartbeauty_v2.0.model"};
}  // namespace

ZaskFacePartBeautyAdapter::ZaskFacePartBeautyAdapter() {
    m_type = Zask::FACE_PART_BEAUTY;
    m_resultType = Zask::RESULT_FACE_PART_BEAUTY;
    m_nodeName = kFacePartBeautyNodeName;
    m_dependencies = {Zask::FACE};
}

int ZaskFacePartBeautyAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kFacePartBeautyModels;
    return 1;
}

Zask::GraphNode* ZaskFacePartBeautyAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return linkFaceDependentNode(ZaskAdapterBase::getOrCreateNode(requirement, graph), graph);
}

algorithm_internal_result_st* ZaskFacePartBeautyAdapter::makeOldResult() {
    return new algorithm_result_facepartbeauty_st();
}

void ZaskFacePartBeautyAdapter::_updateRequirement(Zask::GraphNode*, RequirementUpdateContext&) {}

bool ZaskFacePartBeautyAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    // The scene-engine result is written to (face buffer swap), so the
    // adapter works on the frame's own object.
    auto* result = const_cast<LustrinEngine::LEAlgorithmResult*>(context.leResult);
    if (!result) {
        ZASK_ASSERT_LINE("ltxRes");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_facepartbeauty_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("facePartBeautyResult");
        return false;
    }
    Zask::FacePartBeautyInfo* config = LustrinEngine::recordOf(result->getFacePartBeautyInfoConfig());
    if (!config) {
        ZASK_ASSERT_LINE("facePartBeautyConfig");
        return false;
    }
    if (config->swapFlag == 1) result->swapFaceBuffer();

    if (context.runtimeInfo.bundle) {
        const std::string key = config->keySuffix == -1 ? std::string("facepartbeauty")
                                                        : "facepartbeauty_" + std::to_string(config->keySuffix);
        context.runtimeInfo.bundle->SetHandle(key, target);
    }
    target->faceNum = config->faceNum;
    target->distance = config->distance;
    target->faceChange = config->faceChange;
    target->together = config->together;
    target->faceNum0 = config->faceNum0;
    target->faceNum1 = config->faceNum1;
    // 436 entries in the record; further faces of the node are dropped.
    const int n = std::min(std::max(result->getFacePartBeautyInfoCount(), 0),
                           algorithm_result_facepartbeauty_st::kMaxEntries);
    for (int i = 0; i < n; ++i) {
        // The scores are read as the node wrote them (fractions), not as the
        // scripts' whole-number view shows them.
        if (static_cast<size_t>(i) >= config->faces.size()) continue;
        const Zask::FacePartBeautyFace* face = &config->faces[static_cast<size_t>(i)];
        FacePartBeautyEntry& entry = target->faces[i];
        entry.beauty_id = face->beauty_id;
        const size_t scores = std::min(face->beauty_score.size(), std::size(entry.beauty_score));
        std::fill(std::begin(entry.beauty_score), std::end(entry.beauty_score), 0.0f);
        std::copy_n(face->beauty_score.begin(), scores, entry.beauty_score);
    }
    if (config->newResult) {
        postNotification(context,
                         VQS::NtfEvent<algorithm_result_facepartbeauty_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
        config->newResult = false;
    }
    return true;
}

void registerZaskFacePartBeautyAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::FACE_PART_BEAUTY, [] { return std::make_shared<ZaskFacePartBeautyAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
