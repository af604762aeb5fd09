#include "effect/ZaskAlgorithm/MemojiMatch/ZaskMemojiMatchAdapter.h"

#include <cstring>
#include <string>

#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/MemojiMatch/MemojiMatchConversion.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMemojiMatch.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/LELogSystem.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {
constexpr const char* kMemojiNodeName = "memoji_0";
constexpr int kMemojiMessage = 8192;

const char* const* memojiModels() {
    // The catalogue is named without its extension; made once, on first use.
    static const std::string catalogue =
        VRC::FileUtil::getFileWithoutExtension("memoji_match/memoji_match_features_v1.3.json");
    static const char* const models[] = {
        "memoji_match/zv_memoji_match_glasses_v4.0.model", "memoji_match/zv_memoji_match_facial_v6.0.model",
        "memoji_match/zv_hair_feature_v4.0.model", "memoji_match/zv_memoji_match_sun_v1.4.model",
        catalogue.c_str()};
    return models;
}

void progress(const ConversionContext& context, long value, long second) {
    VRC::MessageCenter::postMessage(kMemojiMessage, value, second, nullptr);
    ZaskAdapterBase::postNotification(
        context, VQS::NtfEvent<VQS::MemojiEvent>(VQS::MemojiEvent{static_cast<int32_t>(value)}, VQS::EVENT_QUEUE_LAYER_5));
}
}  // namespace

ZaskMemojiMatchAdapter::ZaskMemojiMatchAdapter() {
    m_type = Zask::MEMOJI_MATCH;
    m_resultType = Zask::RESULT_MEMOJI_MATCH;
    m_nodeName = kMemojiNodeName;
    m_dependencies = {Zask::FACE, Zask::EXPRESSION_DETECT, Zask::HAIR};
    Zask::setParseMemojiFeatureJsonFunction(&parseMemojiFeatureJson);
}

int ZaskMemojiMatchAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = memojiModels();
    return 5;
}

Zask::GraphNode* ZaskMemojiMatchAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
    if (!node) return nullptr;
    linkFaceNode(graph, node, 1);
    if (Zask::GraphNode* attributes = graph->getNode(DEFAUT_EXPRESSION_NODE_NAME)) {
        graph->linkNode(attributes, 0, node, 2);
        graph->setNodeIntParam(attributes, "face_attr_force_detect", 1);
        graph->setNodeIntParam(attributes, "face_attr_detect_ability", 3);
    } else {
        ZASK_ASSERT_LINE("faceAttrNode");
    }
    if (Zask::GraphNode* hair = graph->getNode(DEFAUT_HAIR_COLOR_NODE_NAME)) {
        graph->linkNode(hair, 0, node, 3);
    } else {
        ZASK_ASSERT_LINE("hairNode");
    }
    return node;
}

algorithm_internal_result_st* ZaskMemojiMatchAdapter::makeOldResult() { return new algorithm_result_memoji_match(); }

bool ZaskMemojiMatchAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const auto* buffer = dynamic_cast<const Zask::MemojiMatchBuffer*>(context.leResult->getResult(Zask::MEMOJI_MATCH));
    convertMemojiResultFromZaskToEffect(dynamic_cast<algorithm_result_memoji_match*>(context.target), buffer);
    if (!buffer) return false;
    const uint32_t flags = buffer->message.flags;
    if (flags & Zask::MemojiMessage::kScanComplete) {
        std::string json;
        convertZaskMemojiResultToJson(json, buffer->selected.get());
        VRC::MessageCenter::postMessage(kMemojiMessage, 7, 0, json.c_str());
        LustrinEngine::g_leLogT(__FILE__, __LINE__, LustrinEngine::LE_LOG_INFO, "MemojiMatch",
                                "Scanned successfully : %s", json.c_str());
        if (context.effectManager) {
            postNotification(context, VQS::NtfEvent<VQS::MemojiEvent>(VQS::MemojiEvent{7}, VQS::EVENT_QUEUE_LAYER_5));
            VQS::MemojiResultEvent text{};
            // 511 characters and the NUL.
            std::strncpy(text.text, json.c_str(), sizeof(text.text) - 1);
            postNotification(context, VQS::NtfEvent<VQS::MemojiResultEvent>(text, VQS::EVENT_QUEUE_LAYER_5));
        }
    }
    if (flags & Zask::MemojiMessage::kFirstFrame) progress(context, 1, 0);
    if (flags & Zask::MemojiMessage::kScanning) progress(context, 2, static_cast<long>(buffer->message.percentage));
    if (flags & Zask::MemojiMessage::kNoFace) progress(context, 3, 0);
    if (flags & Zask::MemojiMessage::kHeadTilted) progress(context, 5, 0);
    // The record is not published: scripts and the host hear the scan.
    return false;
}

void registerZaskMemojiMatchAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::MEMOJI_MATCH, [] { return std::make_shared<ZaskMemojiMatchAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
