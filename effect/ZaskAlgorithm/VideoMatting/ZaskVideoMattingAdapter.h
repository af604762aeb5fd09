#pragma once
// The video-matting adapter: matting of the scaled copy of the frame.  It
// adds its own producer node ("video_input_0", reading input source 1) in
// front of its node ("video_matting_0"), removes both only once the node is
// disabled, publishes the record also under "video_scaled_src_0_matting"
// and posts the histogram of every mask.

#include <string>

#include "effect/ZaskAlgorithm/Matting/ZaskMattingAdapter.h"

namespace VQE {

class ZaskVideoMattingAdapter : public ZaskMattingAdapter {
public:
    ZaskVideoMattingAdapter();

    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    void removeNode(Zask::Graph* graph) override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    std::string m_inputNodeName = "video_input_0";
    std::string m_eventSource = "video_scaled_src_0";
};

void registerZaskVideoMattingAdapter();

}  // namespace VQE
