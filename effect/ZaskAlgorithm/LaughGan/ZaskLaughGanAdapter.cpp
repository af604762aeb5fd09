#include "effect/ZaskAlgorithm/LaughGan/ZaskLaughGanAdapter.h"

#include <cJSON.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultLaughGan.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
constexpr const char* kLaughGanNodeName = "laugh_gan_0";
const char* const kLaughGanModels[] = {"laughganmodel/zv_laughgan_v2.0.model"};

const std::string* laughGanPath(const VRC::CBundle* bundle) {
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    return paths ? paths->GetString("laughgan") : nullptr;
}
}  // namespace

ZaskLaughGanAdapter::ZaskLaughGanAdapter() {
    m_type = Zask::LAUGH_GAN;
    m_resultType = Zask::RESULT_LAUGH_GAN;
    m_nodeName = kLaughGanNodeName;
    m_dependencies = {Zask::FACE};
}

int ZaskLaughGanAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kLaughGanModels;
    return 1;
}

Zask::GraphNode* ZaskLaughGanAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
    if (!node) return nullptr;
    linkFaceNode(graph, node, 1);
    return node;
}

bool ZaskLaughGanAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    return laughGanPath(runtimeInfo.bundle) != nullptr;
}

algorithm_internal_result_st* ZaskLaughGanAdapter::makeOldResult() { return new algorithm_result_laugh_gan_st(); }

void ZaskLaughGanAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("graphNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    const std::string* path = laughGanPath(context.runtimeInfo.bundle);
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    std::string text;
    if (!graph || !path || !manager || !manager->readEffectConfigFile(*path, text) || text.empty()) return;
    std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_Parse(text.c_str()), cJSON_Delete);
    // A file without a model type leaves the node's type as it was.
    const cJSON* type = json ? cJSON_GetObjectItemCaseSensitive(json.get(), "modelType") : nullptr;
    if (cJSON_IsNumber(type)) graph->setNodeIntParam(node, "laugh_gan_model_type", static_cast<int64_t>(type->valuedouble));
}

bool ZaskLaughGanAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    if (result.getLaughGanInfoCount() <= 0) return false;
    auto* target = dynamic_cast<algorithm_result_laugh_gan_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("laughGanResult");
        return false;
    }
    const Zask::LaughGanInfo* face = LustrinEngine::recordOf(result.getLaughGanInfo(0));
    if (!face) return false;
    target->image_width = face->imageWidth;
    target->image_height = face->imageHeight;
    target->face_id = face->faceId;
    const size_t values = std::min<size_t>(face->affine.size(), 6);
    std::copy_n(face->affine.begin(), values, target->matrix);
    const bool sized = face->width >= 0 && face->height >= 0;
    const size_t pixels = sized ? static_cast<size_t>(face->width) * static_cast<size_t>(face->height) : 0;
    if (!sized || pixels > static_cast<size_t>(algorithm_result_laugh_gan_st::kMaxPixels)) {
        // An image cut to the array but keeping its size would send readers
        // past the array: it is refused whole.
        ZASK_ASSERT_LINE("laughGanImage fits the record");
        target->out_width = 0;
        target->out_height = 0;
        target->valid = 0;
    } else {
        target->out_width = face->width;
        target->out_height = face->height;
        target->valid = 1;
        const size_t held = std::min(pixels * 3, face->image.size());
        if (held > 0) std::memcpy(target->image_rgb, face->image.data(), held);
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("laughgan", target);
    return true;
}

void registerZaskLaughGanAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::LAUGH_GAN,
                                                            [] { return std::make_shared<ZaskLaughGanAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
