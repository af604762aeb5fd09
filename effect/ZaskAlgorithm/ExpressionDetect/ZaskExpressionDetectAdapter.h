#pragma once
// The expression adapter: the face attribute node ("expression_detect_0",
// fed by the blit and the face node) with its ability from the age, gender
// and expression flags and the effect's configuration; its result becomes
// vqe_face_expression_st ("expression_detect"), a JSON summary message for
// the app, and the attribute, feature and age notifications.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskExpressionDetectAdapter : public ZaskAdapterBase {
public:
    static constexpr int kMessageId = 29;

    ZaskExpressionDetectAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool keepNodeAlive() override { return true; }
    algorithm_internal_result_st* makeOldResult() override;

    // The app's summary of the frame's faces (box and age, gender per face).
    static std::string summaryJson(const LustrinEngine::LEAlgorithmResult& result, int& shown);

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

// Links "blit_0" to the node's input 0 and the face node's output 0 to its
// input 1; logs the missing one.  Null (and a log line, `nodeCheck`) without
// the node.
Zask::GraphNode* linkFaceDependentNode(Zask::GraphNode* node, Zask::Graph* graph, const char* nodeCheck = "graphNode");

void registerZaskExpressionDetectAdapter();

}  // namespace VQE
