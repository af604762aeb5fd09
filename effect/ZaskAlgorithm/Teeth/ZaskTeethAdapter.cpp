#include "effect/ZaskAlgorithm/Teeth/ZaskTeethAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTeeth.h"

namespace VQE {

namespace {
constexpr const char* kTeethNodeName = "teeth_0";
const char* const kTeethModels[] = {"teethmodel/zv_teeth_v2.0.model"};
constexpr int kTeethBit = 59;
}  // namespace

ZaskTeethAdapter::ZaskTeethAdapter() {
    m_type = Zask::TEETH;
    m_resultType = Zask::RESULT_TEETH;
    m_nodeName = kTeethNodeName;
    m_dependencies = {Zask::FACE};
}

int ZaskTeethAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kTeethModels;
    return 1;
}

Zask::GraphNode* ZaskTeethAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
    if (!node) return nullptr;
    linkFaceNode(graph, node, 1);
    return node;
}

algorithm_internal_result_st* ZaskTeethAdapter::makeOldResult() { return new algorithm_result_teeth_st(); }

std::string ZaskTeethAdapter::getParamKey(const std::string& key) const {
    return key == "teethParam" ? std::string("teeth_teeth_param") : std::string();
}

bool ZaskTeethAdapter::setNodeFloatParam(Zask::Graph* graph, const std::string& key, float value) {
    if (!graph || !graph->getNode(m_nodeName)) return false;
    VqeRequirement teeth;
    teeth.enableRequiremnetBit(kTeethBit);
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(teeth, graph);
    // A refused key is no success: the caller would think the node has it.
    if (!node || getParamKey(key) != "teeth_teeth_param") return false;
    graph->setNodeFloatParam(node, "teeth_teeth_param", value);
    return true;
}

bool ZaskTeethAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("dozRes");
        return false;
    }
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    auto* target = dynamic_cast<algorithm_result_teeth_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("teethResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("teeth", target);
    // Ten entries in the record; further faces of the node are dropped.
    const int n = std::min(std::max(result.getTeethCount(), 0), algorithm_result_teeth_st::kMaxFaces);
    for (int i = 0; i < n; ++i) {
        const Zask::TeethInfo* info = LustrinEngine::recordOf(result.getTeethInfo(i));
        if (!info) {
            ZASK_ASSERT_LINE("teethInfoInterface");
            return false;
        }
        // Readers walk the entries by the count: it never exceeds them.
        target->face_count = std::min(std::max(info->faceCount, 0), algorithm_result_teeth_st::kMaxFaces);
        target->image_width = info->imageWidth;
        target->image_height = info->imageHeight;
        TeethEntry& entry = target->teeth[i];
        entry.face_id = info->faceId;
        const size_t points = std::min(info->points.size() / 2, static_cast<size_t>(TeethEntry::kPoints));
        for (size_t p = 0; p < points; ++p) {
            entry.teeth_pts[p].x = info->points[2 * p];
            entry.teeth_pts[p].y = info->points[2 * p + 1];
        }
    }
    postNotification(context, VQS::NtfEvent<algorithm_result_teeth_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskTeethAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::TEETH,
                                                            [] { return std::make_shared<ZaskTeethAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
