#include "effect/ZaskAlgorithm/SceneRecognition/ZaskSceneRecognitionAdapter.h"

#include <algorithm>
#include <sstream>

#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneRecognition.h"
#include "render_core/util/message/MessageCenter.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"

namespace VQE {

namespace {
constexpr const char* kSceneRecognitionNodeName = "scene_recognition_0";
const char* const kSceneRecognitionModels[] = {"scenerecognitionmodel/zv_c1_small_v8.0.model"};
constexpr int kSceneMessageId = 27;
constexpr int kSceneClasses = algorithm_result_scene_recognition_st::kClasses;
}  // namespace

ZaskSceneRecognitionAdapter::ZaskSceneRecognitionAdapter() {
    m_type = Zask::SCENE_RECOGNITION;
    m_resultType = Zask::RESULT_SCENE_RECOGNITION;
    m_nodeName = kSceneRecognitionNodeName;
}

int ZaskSceneRecognitionAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kSceneRecognitionModels;
    return 1;
}

Zask::GraphNode* ZaskSceneRecognitionAdapter::getOrCreateNode(const VqeRequirement& requirement,
                                                              Zask::Graph* graph) {
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(requirement, graph);
    if (!node) {
        ZASK_ASSERT_LINE("graphNode");
        return nullptr;
    }
    Zask::GraphNode* blit = graph->getNode(DEFAUT_BLIT_NODE_NAME);
    if (!blit) {
        ZASK_ASSERT_LINE("blitNode");
        return node;
    }
    if (graph->linkNode(blit, node)) graph->setNodeIntParam(node, "scene_recog_use_old", 1);
    return node;
}

algorithm_internal_result_st* ZaskSceneRecognitionAdapter::makeOldResult() {
    return new algorithm_result_scene_recognition_st();
}

bool ZaskSceneRecognitionAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("dozRes");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_scene_recognition_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("sceneRecognitionResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("SceneRecognition", target);
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const int n = std::max(result.getSceneRecogInfoCount(), 0);
    target->result_index = result.getSceneRecogInfoChoose();
    // 22 classes in the record; further classes of the node are dropped.
    for (int i = 0; i < std::min(n, kSceneClasses); ++i) {
        if (const Zask::SceneRecogInfo* info = LustrinEngine::recordOf(result.getSceneRecogInfo(i))) {
            target->classes[i].prob = info->prob;
            target->classes[i].satisfied = info->satisfied;
        }
    }
    // The host hears every score, and the last class that passed (21, the
    // last class, when none did); a model with another class count sends
    // nothing but the fallback.
    std::string text;
    int chosen = kSceneClasses - 1;
    if (n == kSceneClasses) {
        std::ostringstream out;
        for (int j = 0; j < kSceneClasses; ++j) {
            const SceneRecognitionClass& entry = target->classes[j];
            out << "(" << j << ")" << entry.prob << " " << (entry.satisfied ? 1 : 0) << " ";
            if (entry.satisfied) chosen = j;
        }
        text = out.str();
    }
    VRC::MessageCenter::postMessage(kSceneMessageId, chosen, n == kSceneClasses ? 0 : -1, text.c_str());
    postNotification(context,
                     VQS::NtfEvent<algorithm_result_scene_recognition_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskSceneRecognitionAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::SCENE_RECOGNITION,
                                                            [] { return std::make_shared<ZaskSceneRecognitionAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
