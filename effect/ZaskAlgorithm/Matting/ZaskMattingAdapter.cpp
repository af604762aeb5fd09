#include "effect/ZaskAlgorithm/Matting/ZaskMattingAdapter.h"

#include <algorithm>
#include <memory>

#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/internal/ZaskMaskCopy.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
constexpr const char* kMattingNodeName = "matting_0";
const char* const kMattingModels[] = {"mattingmodel/zv_matting_v14.0.model",
                                      "mattingmodel/zv_matting_large_v3.0.model"};
constexpr int kSnapshotDetectBit = 53;
constexpr int32_t kPixelFormatGray = 4;
}  // namespace

ZaskMattingAdapter::ZaskMattingAdapter() {
    m_type = Zask::MATTING;
    m_resultType = Zask::RESULT_MATTING;
    m_nodeName = kMattingNodeName;
}

int ZaskMattingAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kMattingModels;
    return 2;
}

Zask::GraphNode* ZaskMattingAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

// The non-real-time and subject-model choices travel as node parameters
// every frame, so they do not make the parameters differ.
bool ZaskMattingAdapter::isSameParams(const VqeAlgorithmArrayExtParam& a, const VqeAlgorithmArrayExtParam& b) {
    const vqe_matting_ext_param_st& x = a.mattingExtParam;
    const vqe_matting_ext_param_st& y = b.mattingExtParam;
    return x.useLargeModel == y.useLargeModel && x.useContour == y.useContour && x.useSkeleton == y.useSkeleton &&
           x.contour_width == y.contour_width && x.contour_height == y.contour_height && x.density == y.density &&
           x.contour_thickness == y.contour_thickness && x.contour_type == y.contour_type &&
           x.contour_stable == y.contour_stable && x.supportNPU == y.supportNPU;
}

algorithm_internal_result_st* ZaskMattingAdapter::makeOldResult() { return new algorithm_result_matting_st(); }

void ZaskMattingAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("mattingNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const vqe_matting_ext_param_st& ext = context.processInfo.extParam.mattingExtParam;
    int64_t modelType = 1;
    if (ext.useNoRealTimeMode) {
        modelType = 2;
    } else if (ext.useLargeModel) {
        modelType = 0;
    } else if (ext.useSubjectModel) {
        modelType = 3;
    }
    graph->setNodeIntParam(node, "matting_mp_edgemode", 1);
    graph->setNodeIntParam(node, "matting_mp_frashevery", 15);
    graph->setNodeIntParam(node, "matting_mp_outputminsidelen", 128);
    const VRC::CBundle* bundle = context.runtimeInfo.bundle;
    const VRC::CBundle* require = bundle ? bundle->GetBundle("requireparam") : nullptr;
    if (require && require->ContainsKey("matting_image_mode")) {
        const int imageMode = require->GetBool("matting_image_mode") ? 1 : 0;
        // Sent once per change: the node restarts its tracking on it.
        if (imageMode != m_imageMode) {
            m_imageMode = imageMode;
            graph->setNodeIntParam(node, "matting_mp_imagemode", 1 - imageMode);
        }
    }
    graph->setNodeIntParam(node, "matting_mp_modeltype", modelType);
    graph->setNodeIntParam(node, "matting_use_snapshot",
                           context.processInfo.zaskRequirement.hasAlgorithm(kSnapshotDetectBit) ? 1 : 0);
}

bool ZaskMattingAdapter::fillRecord(ConversionContext& context, const Zask::MattingResult* matting,
                                    algorithm_result_matting_st*& target) {
    if (!matting) return false;
    target = dynamic_cast<algorithm_result_matting_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("mattingResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("matting", target);
    if (context.processInfo.extParam.mattingExtParam.useNoRealTimeMode) {
        if (!target->image_buffer) target->image_buffer = std::make_shared<algorithm_image_result_buffer>();
        algorithm_image_result_buffer& image = *target->image_buffer;
        const int32_t width = std::max(matting->width, 0);
        const int32_t height = std::max(matting->height, 0);
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Only the bytes the node holds are read; a short mask leaves the rest zero.
        image.data.assign(bytes, 0);
        std::copy_n(matting->mask_data.begin(), std::min(bytes, matting->mask_data.size()), image.data.begin());
        image.width = width;
        image.height = height;
        image.bytes_per_row = width;
        image.pixel_format = kPixelFormatGray;
    } else {
        copyMaskIntoRecord(matting->width, matting->height, matting->mask_data, target->mask_width,
                           target->mask_height, target->mask, algorithm_result_matting_st::kMaskBytes,
                           "mattingMask fits the record");
        target->buffer_state = -1;
    }
    target->result_rect.left = matting->rect[0];
    target->result_rect.bottom = matting->rect[1] + matting->rect[3];
    target->result_rect.right = matting->rect[0] + matting->rect[2];
    target->result_rect.top = matting->rect[1];
    if (matting->take_this != 0) {
        VQS::SnapshotDetectEvent snapshot{matting->take_this == 2};
        postNotification(context, VQS::NtfEvent<VQS::SnapshotDetectEvent>(snapshot, VQS::EVENT_QUEUE_LAYER_3));
    }
    return true;
}

bool ZaskMattingAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    algorithm_result_matting_st* target = nullptr;
    fillRecord(context, LustrinEngine::recordOf(context.leResult->getBgInfo()), target);
    // A missing result is no failure: the frame simply had no matting.
    return target != nullptr || !LustrinEngine::recordOf(context.leResult->getBgInfo());
}

void registerZaskMattingAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::MATTING,
                                                            [] { return std::make_shared<ZaskMattingAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
