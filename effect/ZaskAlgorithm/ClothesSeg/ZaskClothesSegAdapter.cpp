#include "effect/ZaskAlgorithm/ClothesSeg/ZaskClothesSegAdapter.h"

#include <algorithm>
#include <cstring>

#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/ZaskMaskCopy.h"
#include "effect/effect_framework/algorithm/AlgorithmResultClothesSeg.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
const char* const kClothesModels[] = {"clothessegmodel/zv_clothes_seg_v3.0.model"};
constexpr const char* kClothesNodeName = "clothes_seg_0";
}  // namespace

ZaskClothesSegAdapter::ZaskClothesSegAdapter() {
    m_type = Zask::CLOTHES_SEG;
    m_resultType = Zask::RESULT_CLOTHES_SEG;
    m_nodeName = kClothesNodeName;
}

int ZaskClothesSegAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kClothesModels;
    return 1;
}

Zask::GraphNode* ZaskClothesSegAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

algorithm_internal_result_st* ZaskClothesSegAdapter::makeOldResult() { return new algorithm_result_clothesSeg_st(); }

bool ZaskClothesSegAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const Zask::ClothesSegInfo* info = LustrinEngine::recordOf(context.leResult->getClothesSegInfo());
    if (!info) {
        ZASK_ASSERT_LINE("clothesRes");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_clothesSeg_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("clothesSeg", target);

    algorithm_result_clothesSegParam_st& param = target->param;
    param.left = info->left;
    param.top = info->top;
    param.right = info->right;
    param.bottom = info->bottom;
    param.shiftX = info->shiftX;
    param.shiftY = info->shiftY;
    copyMaskIntoRecord(info->width, info->height, info->mask_data, param.width, param.height, target->mask,
                       algorithm_result_clothesSeg_st::kMaskBytes, "clothesMask fits the record");
    postNotification(context, VQS::NtfEvent<algorithm_result_clothesSegParam_st>(param, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskClothesSegAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::CLOTHES_SEG,
                                                            [] { return std::make_shared<ZaskClothesSegAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
