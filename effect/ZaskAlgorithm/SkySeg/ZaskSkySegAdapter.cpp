#include "effect/ZaskAlgorithm/SkySeg/ZaskSkySegAdapter.h"

#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/internal/ZaskMaskCopy.h"
#include "effect/base/DeviceInfoCapInterface.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/device/DeviceInfo.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
constexpr const char* kSkySegNodeName = "skyseg_0";
const char* const kSkySegModels[] = {"skysegmodel/zv_skyseg_v7.0.model"};
constexpr int kSkySegNevraBit = 55;
}  // namespace

ZaskSkySegAdapter::ZaskSkySegAdapter() {
    m_type = Zask::SKY_SEG;
    m_resultType = Zask::RESULT_SKY_SEG;
    m_nodeName = kSkySegNodeName;
}

int ZaskSkySegAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kSkySegModels;
    return 1;
}

Zask::GraphNode* ZaskSkySegAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

algorithm_internal_result_st* ZaskSkySegAdapter::makeOldResult() { return new algorithm_result_matting_st(); }

void ZaskSkySegAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("skySegNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    graph->setNodeIntParam(node, "skyseg_is_dorvo_viz",
                           context.processInfo.zaskRequirement.hasAlgorithm(kSkySegNevraBit) ? 1 : 0);
    graph->setNodeIntParam(node, "skyseg_guided_filters", VRC::CDeviceInfo::isPoorThaniPhone7() ? 4 : 2);
    // Low camera angles are skipped only when the device can tell the angle.
    VQEContext* vqeContext = VQEContext::instance();
    auto* device = vqeContext ? static_cast<DeviceInfoCapInterface*>(vqeContext->getCap("DeviceInfoCap")) : nullptr;
    const bool knowsAngle = device && device->isEnableBuildInSensor() && device->isRotationDataAvailable();
    graph->setNodeIntParam(node, "skyseg_stop_seg_for_low_angle", knowsAngle ? 1 : 0);
}

bool ZaskSkySegAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const Zask::SkyResult* sky = LustrinEngine::recordOf(context.leResult->getSkyInfo());
    if (!sky) return true;
    auto* target = dynamic_cast<algorithm_result_matting_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("skySegResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("skyseg", target);
    copyMaskIntoRecord(sky->width, sky->height, sky->mask_data, target->mask_width, target->mask_height,
                       target->mask, algorithm_result_matting_st::kMaskBytes, "skyMask fits the record");
    target->sky_valid = sky->valid;
    target->sky_channels = sky->channel;
    return true;
}

void registerZaskSkySegAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::SKY_SEG,
                                                            [] { return std::make_shared<ZaskSkySegAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
