#include "effect/ZaskAlgorithm/VideoMatting/ZaskVideoMattingAdapter.h"

#include <cstring>

#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
constexpr const char* kVideoMattingNodeName = "video_matting_0";
// The scaled copy of the frame.
constexpr Zask::AlgorithmInputSource kScaledFrameSource = 1;
}  // namespace

ZaskVideoMattingAdapter::ZaskVideoMattingAdapter() {
    m_type = Zask::VIDEO_MATTING;
    m_nodeName = kVideoMattingNodeName;
}

Zask::GraphNode* ZaskVideoMattingAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* input = ZaskAdapterBase::getOrCreateNode(graph, m_inputNodeName, Zask::RAW_IMAGE_PRODUCER);
    if (input) {
        Zask::AlgorithmInputInfo info;
        info.inputType = 0;
        info.inputSource = kScaledFrameSource;
        graph->setNodeStructParam(input, info);
    }
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(requirement, graph);
    if (input && node) graph->linkNode(input, 0, node, 0);
    return node;
}

void ZaskVideoMattingAdapter::removeNode(Zask::Graph* graph) {
    if (!graph) return;
    Zask::GraphNode* node = graph->getNode(m_nodeName);
    // An enabled node is still in use: both stay.
    if (!node || node->isEnable()) return;
    graph->removeNode(m_nodeName);
    if (graph->getNode(m_inputNodeName)) graph->removeNode(m_inputNodeName);
}

bool ZaskVideoMattingAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const Zask::MattingResult* matting = LustrinEngine::recordOf(context.leResult->getVideoMattingInfo());
    algorithm_result_matting_st* target = nullptr;
    if (!fillRecord(context, matting, target)) return !matting;
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle(m_eventSource + "_matting", target);

    // The histogram runs over the mask this frame wrote.
    const uint8_t* mask = target->mask;
    size_t bytes = static_cast<size_t>(target->mask_width) * static_cast<size_t>(target->mask_height);
    if (context.processInfo.extParam.mattingExtParam.useNoRealTimeMode && target->image_buffer) {
        mask = target->image_buffer->data.data();
        bytes = target->image_buffer->data.size();
    }
    // An empty mask has no shares to report.
    if (bytes == 0) return true;
    VQS::HistogramEvent histogram{};
    uint64_t counts[256] = {};
    for (size_t i = 0; i < bytes; ++i) ++counts[mask[i]];
    for (int b = 0; b < 256; ++b) {
        histogram.hueHistogram[b] = static_cast<float>(static_cast<double>(counts[b]) / static_cast<double>(bytes));
    }
    std::strncpy(histogram.key, m_eventSource.c_str(), sizeof(histogram.key) - 1);
    postNotification(context, VQS::NtfEvent<VQS::HistogramEvent>(histogram, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskVideoMattingAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::VIDEO_MATTING, [] { return std::make_shared<ZaskVideoMattingAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
