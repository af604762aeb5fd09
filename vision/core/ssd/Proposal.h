#pragma once
// Decoding of single-shot detector outputs: candidates into boxes (Proposal),
// and whole frames of multi-level outputs into suppressed boxes
// (MultiScaleProposalLayer).  The Torch forms differ in anchor centring and
// channel order only.
//
// Output channel layouts with K anchors at a level:
//   classic scores [bg 0..K-1][fg 0..K-1], boxes [dx..][dy..][dw..][dh..]
//   Torch   scores (bg, fg) per anchor,     boxes (dx, dy, dw, dh) per anchor
// Values are 8- or 16-bit integers scaled by their output's fraction length.
// A level whose outputs do not have exactly these shapes (or whose element
// size is not the bit width's) is skipped with a log line: nothing is read
// outside an output.

#include <list>
#include <memory>
#include <vector>

#include "vision/core/Predictor.h"
#include "vision/core/ssd/SsdTypes.h"

namespace vorpa {
namespace private_utils {
namespace ssd {

class Proposal {
public:
    virtual ~Proposal() = default;

    // One anchor list per level.  0.
    int Init(std::vector<int>& base_sizes, std::vector<std::vector<float>>& scales,
             std::vector<std::vector<float>>& ratios, float score_threshold);
    // Appends the boxes of one level's candidates to out: those at or above
    // the threshold, clipped to width x height, at least min_size wide and
    // high.
    void GetProposal(std::vector<TargetCandidate>& candidates, const std::vector<Box>& anchors, float score_threshold,
                     int min_size, int stride, float offset, int width, int height, std::vector<Box>& out);
    // Clears out and decodes level by level with the proposal's threshold.
    void GetProposal(std::list<std::vector<TargetCandidate>>& levels, const std::vector<int>& min_sizes,
                     const std::vector<int>& strides, float offset, int width, int height, std::vector<Box>& out);

    const std::vector<std::vector<Box>>& anchors() const { return m_anchors; }
    float scoreThreshold() const { return m_score_threshold; }

protected:
    float m_score_threshold = 0.0f;
    std::vector<std::vector<Box>> m_anchors;
};

class Proposal_pytorch : public Proposal {
public:
    int Init(std::vector<int>& base_sizes, std::vector<int>& strides, std::vector<std::vector<float>>& scales,
             std::vector<std::vector<float>>& ratios, float score_threshold);
};

using predict::ModelOutput;

class MultiScaleProposalLayer {
public:
    virtual ~MultiScaleProposalLayer() = default;

    // 0; -103 when the proposal cannot be allocated; -104 when the per-level
    // lists differ in length or the bit width is not 8 or 16.
    int Init(std::vector<int>& base_sizes, std::vector<int>& min_sizes, std::vector<int>& strides,
             std::vector<std::vector<float>>& scales, std::vector<std::vector<float>>& ratios, int top_n,
             int max_kept, float nms_threshold, float score_threshold, int bit_width);
    // The boxes of one frame in network input pixels (width x height),
    // suppressed, in descending score order.
    virtual std::vector<Box> GetProposals(std::vector<ModelOutput*>& box_outputs,
                                          std::vector<ModelOutput*>& score_outputs, int width, int height);
    // The same into `out`, with the layer's work lists kept between frames:
    // once they have grown, a frame decodes without allocating.
    virtual void GetProposalsInto(std::vector<ModelOutput*>& box_outputs, std::vector<ModelOutput*>& score_outputs,
                                  int width, int height, std::vector<Box>& out);

protected:
    int CheckConfig(size_t levels_base, size_t levels_min, size_t levels_stride, size_t levels_scales,
                    size_t levels_ratios, int bit_width) const;
    void Decode(Proposal& proposal, bool torch, float offset, std::vector<ModelOutput*>& box_outputs,
                std::vector<ModelOutput*>& score_outputs, int width, int height, std::vector<Box>& out);

    std::unique_ptr<Proposal> m_proposal;
    std::vector<int> m_base_sizes;
    std::vector<int> m_min_sizes;
    std::vector<int> m_strides;
    int m_top_n = 0;
    int m_max_kept = 0;
    float m_nms_threshold = 0.0f;
    float m_score_threshold = 0.0f;
    int m_bit_width = 8;
    std::vector<Box> m_decoded;
    std::vector<TargetCandidate> m_candidates;
    std::vector<int> m_order;
};

class MultiScaleProposalLayerTorch : public MultiScaleProposalLayer {
public:
    int Init(std::vector<int>& base_sizes, std::vector<int>& min_sizes, std::vector<int>& strides,
             std::vector<std::vector<float>>& scales, std::vector<std::vector<float>>& ratios, int top_n,
             int max_kept, float nms_threshold, float score_threshold, int bit_width, float offset);
    std::vector<Box> GetProposals(std::vector<ModelOutput*>& box_outputs, std::vector<ModelOutput*>& score_outputs,
                                  int width, int height) override;
    void GetProposalsInto(std::vector<ModelOutput*>& box_outputs, std::vector<ModelOutput*>& score_outputs, int width,
                          int height, std::vector<Box>& out) override;

private:
    float m_offset = 0.0f;
};

}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
