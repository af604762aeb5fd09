#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"

#include <cJSON.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {
const char* const kExpressionModels[] = {"zvfaceattrmodel/zv_face_attribute_v7.0.model"};
}  // namespace

Zask::GraphNode* linkFaceDependentNode(Zask::GraphNode* node, Zask::Graph* graph, const char* nodeCheck) {
    if (!node || !graph) {
        ZASK_ASSERT_LINE(nodeCheck);
        return nullptr;
    }
    if (Zask::GraphNode* blit = graph->getNode(DEFAUT_BLIT_NODE_NAME)) {
        graph->linkNode(blit, node);
    } else {
        ZASK_ASSERT_LINE("blitNode");
    }
    if (Zask::GraphNode* face = graph->getNode(DEFAUT_FACE_NODE_NAME)) {
        graph->linkNode(face, 0, node, static_cast<int32_t>(Zask::INPUT_1));
    } else {
        ZASK_ASSERT_LINE("faceNode");
    }
    return node;
}

ZaskExpressionDetectAdapter::ZaskExpressionDetectAdapter() {
    m_type = Zask::EXPRESSION_DETECT;
    m_resultType = Zask::RESULT_FACE_ATTRIBUTE;
    m_nodeName = DEFAUT_EXPRESSION_NODE_NAME;
    m_dependencies = {Zask::FACE};
}

int ZaskExpressionDetectAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kExpressionModels;
    return 1;
}

Zask::GraphNode* ZaskExpressionDetectAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return linkFaceDependentNode(ZaskAdapterBase::getOrCreateNode(requirement, graph), graph);
}

algorithm_internal_result_st* ZaskExpressionDetectAdapter::makeOldResult() { return new vqe_face_expression_st(); }

void ZaskExpressionDetectAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("expressionDetectNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    int64_t ability = static_cast<int64_t>((context.processInfo.zaskRequirement.algorithmParam >> 36) & 0x17);

    const VRC::CBundle* bundle = context.runtimeInfo.bundle;
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    const std::string* path = paths ? paths->GetString("expressionDetect") : nullptr;
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    std::string text;
    if (path && manager && manager->readEffectConfigFile(*path, text) && !text.empty()) {
        if (cJSON* root = cJSON_Parse(text.c_str())) {
            const cJSON* force = cJSON_GetObjectItemCaseSensitive(root, "ForceDetect");
            const bool forced = !force || !cJSON_IsBool(force) || cJSON_IsTrue(force);
            graph->setNodeIntParam(node, "face_attr_force_detect", forced ? 1 : 0);
            const cJSON* extra = cJSON_GetObjectItemCaseSensitive(root, "ExtAlgorithmConfig");
            if (cJSON_IsNumber(extra)) ability |= static_cast<int64_t>(extra->valueint);
            cJSON_Delete(root);
        }
    }
    graph->setNodeIntParam(node, "face_attr_detect_ability", ability);
    graph->setNodeFloatParam(node, "face_attr_m_threhold", 0.6f);
    graph->setNodeFloatParam(node, "face_attr_f_threhold", 0.4f);
}

std::string ZaskExpressionDetectAdapter::summaryJson(const LustrinEngine::LEAlgorithmResult& result, int& shown) {
    shown = std::min(result.getFaceCount(), result.getFaceAttributeCount());
    shown = std::max(shown, 0);
    std::ostringstream out;
    out << "{ \"face_count\": " << shown << ", \"base_infos\":[ ";
    for (int j = 0; j < shown; ++j) {
        const Zask::Face106* face = LustrinEngine::recordOf(result.getFaceBaseInfo(j));
        const Zask::FaceAttribute* attribute = LustrinEngine::recordOf(result.getFaceAttributeInfo(j));
        const float x = face ? face->rect[0] : 0.0f;
        const float y = face ? face->rect[1] : 0.0f;
        const float w = face ? face->rect[2] : 0.0f;
        const float h = face ? face->rect[3] : 0.0f;
        if (j > 0) out << ", ";
        out << "{ \"left\": " << x << ",\"right\": " << x + w << ",\"top\": " << y << ",\"bottom\": " << y + h
            << ", \"age\": " << (attribute ? attribute->age : 0.0f)
            << ",\"boy_prob\": " << (attribute ? attribute->boyProb : 0.0f) << " }";
    }
    out << "] }";
    return out.str();
}

bool ZaskExpressionDetectAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    if (!result.getBlitImage()) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    auto* target = dynamic_cast<vqe_face_expression_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("expression_detect", target);

    const int n = std::min(std::max(result.getFaceAttributeCount(), 0), vqe_face_expression_st::kMaxFaces);
    target->face_count = n;
    for (int i = 0; i < n; ++i) {
        const Zask::FaceAttribute* attribute = LustrinEngine::recordOf(result.getFaceAttributeInfo(i));
        if (!attribute) continue;
        vqe_face_expression_entry_st& entry = target->faces[i];
        entry.age = attribute->age;
        entry.boy_prob = attribute->boyProb;
        entry.attractive = attribute->attractive;
        entry.happy_score = attribute->happyScore;
        entry.exp_type = attribute->exp_type;
        const size_t probs = std::min<size_t>(7, attribute->exp_probs.size());
        std::copy(attribute->exp_probs.begin(), attribute->exp_probs.begin() + static_cast<long>(probs),
                  entry.exp_probs);
        entry.reserved[5] = attribute->extra0;
        entry.reserved[6] = attribute->extra1;
    }

    int shown = 0;
    const std::string json = summaryJson(result, shown);
    VRC::MessageCenter::postMessage(kMessageId, 5, shown >= 1 ? 0 : -1, json.c_str());
    VQEBasic::VQELog::GetSingleton()->outPrint(4, "%s [%s %d] %s", VQEBasic::kLogTag, "ExpressionDetectAdapter", 68,
                                               json.c_str());

    if (!context.effectManager) return true;
    VQS::FaceAttributeEvent attributes;
    std::memset(&attributes, 0, sizeof(attributes));
    static_assert(sizeof(VQS::FaceAttributeEntry) <= sizeof(vqe_face_expression_entry_st),
                  "an attribute event entry is the start of a record entry");
    for (int i = 0; i < VQS::kEventMaxFaces && i < vqe_face_expression_st::kMaxFaces; ++i) {
        std::memcpy(&attributes.faces[i], &target->faces[i], sizeof(VQS::FaceAttributeEntry));
    }
    attributes.faceCount = target->face_count;
    postNotification(context, VQS::NtfEvent<VQS::FaceAttributeEvent>(attributes, VQS::EVENT_QUEUE_LAYER_3));
    for (int i = 0; i < target->face_count; ++i) {
        const Zask::Face106* face = LustrinEngine::recordOf(result.getFaceBaseInfo(i));
        if (!face) break;
        VQS::FaceFeatureEvent feature{i, face->ID, target->faces[i].happy_score};
        postNotification(context, VQS::NtfEvent<VQS::FaceFeatureEvent>(feature, VQS::EVENT_QUEUE_LAYER_3));
        VQS::FaceAgeEvent age{target->face_count, i, face->ID, target->faces[i].age};
        postNotification(context, VQS::NtfEvent<VQS::FaceAgeEvent>(age, VQS::EVENT_QUEUE_LAYER_3));
    }
    return true;
}

void registerZaskExpressionDetectAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::EXPRESSION_DETECT, [] { return std::make_shared<ZaskExpressionDetectAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
