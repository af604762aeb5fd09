#pragma once
// The portrait-matting adapter: puts the node ("matting_0", fed by the blit)
// into the graph, picks its model type and modes from the matting extra
// parameters and the frame bundle, and converts its mask into
// algorithm_result_matting_st, published as "matting" (inline, or in the
// record's shared image buffer in the non-real-time mode).  A snapshot the
// node detects is posted as an event.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

struct algorithm_result_matting_st;

namespace Zask {
class MattingResult;
}

namespace VQE {

class ZaskMattingAdapter : public ZaskAdapterBase {
public:
    ZaskMattingAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool isSameParams(const VqeAlgorithmArrayExtParam& a, const VqeAlgorithmArrayExtParam& b) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

    // Fills the record from the node's mask (inline or into the image
    // buffer) and posts the snapshot state; false when nothing was written.
    bool fillRecord(ConversionContext& context, const Zask::MattingResult* matting,
                    algorithm_result_matting_st*& target);

    // The image-mode flag last sent to the node.
    int m_imageMode = 0;
};

void registerZaskMattingAdapter();

}  // namespace VQE
