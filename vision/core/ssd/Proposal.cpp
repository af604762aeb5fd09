#include "vision/core/ssd/Proposal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numeric>

#include "vision/core/VisionCommon.h"
#include "vision/core/ssd/Anchor.h"

namespace vorpa {
namespace private_utils {
namespace ssd {

namespace {

// Clamped to [0, hi] in float, then truncated: the integers of truncating
// first for every finite value, and NaN or infinities never reach the
// conversion.
int ClampTrunc(float v, int hi) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

template <class T>
void Candidates(const ModelOutput& scores, const ModelOutput& boxes, int K, bool torch, float threshold,
                std::vector<TargetCandidate>& out) {
    const T* s = static_cast<const T*>(scores.data);
    const T* b = static_cast<const T*>(boxes.data);
    const float ss = std::ldexp(1.0f, -scores.fraction), bs = std::ldexp(1.0f, -boxes.fraction);
    const int H = scores.height, W = scores.width;
    for (int row = 0; row < H; ++row)
        for (int col = 0; col < W; ++col) {
            const int64_t cell = int64_t{row} * W + col;
            const T* sc = s + cell * 2 * K;
            const T* bc = b + cell * 4 * K;
            for (int k = 0; k < K; ++k) {
                const float bg = ss * static_cast<float>(torch ? sc[2 * k] : sc[k]);
                const float fg = ss * static_cast<float>(torch ? sc[2 * k + 1] : sc[K + k]);
                // e^fg / (e^fg + e^bg), written so that large logits cannot overflow.
                const float p = 1.0f / (1.0f + std::exp(bg - fg));
                if (!(p >= threshold)) continue;
                TargetCandidate c;
                if (torch) {
                    c.dx = bs * static_cast<float>(bc[4 * k]);
                    c.dy = bs * static_cast<float>(bc[4 * k + 1]);
                    c.dw = bs * static_cast<float>(bc[4 * k + 2]);
                    c.dh = bs * static_cast<float>(bc[4 * k + 3]);
                } else {
                    c.dx = bs * static_cast<float>(bc[k]);
                    c.dy = bs * static_cast<float>(bc[K + k]);
                    c.dw = bs * static_cast<float>(bc[2 * K + k]);
                    c.dh = bs * static_cast<float>(bc[3 * K + k]);
                }
                c.score = p;
                c.column = col;
                c.row = row;
                c.anchor = k;
                out.push_back(c);
            }
        }
}

}  // namespace

int Proposal::Init(std::vector<int>& base_sizes, std::vector<std::vector<float>>& scales,
                   std::vector<std::vector<float>>& ratios, float score_threshold) {
    m_score_threshold = score_threshold;
    m_anchors.assign(base_sizes.size(), {});
    for (size_t l = 0; l < base_sizes.size() && l < scales.size() && l < ratios.size(); ++l)
        Anchor::GenerateAnchors(base_sizes[l], scales[l], ratios[l], m_anchors[l]);
    return 0;
}

int Proposal_pytorch::Init(std::vector<int>& base_sizes, std::vector<int>& strides,
                           std::vector<std::vector<float>>& scales, std::vector<std::vector<float>>& ratios,
                           float score_threshold) {
    m_score_threshold = score_threshold;
    m_anchors.assign(base_sizes.size(), {});
    for (size_t l = 0; l < base_sizes.size() && l < strides.size() && l < scales.size() && l < ratios.size(); ++l)
        Anchor::GenerateAnchors_pytorch(base_sizes[l], strides[l], scales[l], ratios[l], m_anchors[l]);
    return 0;
}

void Proposal::GetProposal(std::vector<TargetCandidate>& candidates, const std::vector<Box>& anchors,
                           float score_threshold, int min_size, int stride, float offset, int width, int height,
                           std::vector<Box>& out) {
    const int right = std::max(width - 1, 0), bottom = std::max(height - 1, 0);
    const float S = static_cast<float>(stride);
    for (const TargetCandidate& c : candidates) {
        if (c.score < score_threshold) continue;
        if (c.anchor < 0 || c.anchor >= static_cast<int>(anchors.size())) continue;
        const Box& a = anchors[c.anchor];
        const float aw = a.x2 - a.x1 + 1, ah = a.y2 - a.y1 + 1;
        const float cx = c.dx * aw + aw / 2 + (static_cast<float>(c.column) + offset) * S + a.x1;
        const float cy = c.dy * ah + ah / 2 + (static_cast<float>(c.row) + offset) * S + a.y1;
        const float w = std::exp(c.dw) * aw, h = std::exp(c.dh) * ah;
        const float x1 = cx - w / 2, y1 = cy - h / 2;
        const float x2 = x1 + w - 1, y2 = y1 + h - 1;
        Box b;
        b.x1 = static_cast<float>(ClampTrunc(x1, right));
        b.y1 = static_cast<float>(ClampTrunc(y1, bottom));
        b.x2 = static_cast<float>(ClampTrunc(x2, right));
        b.y2 = static_cast<float>(ClampTrunc(y2, bottom));
        b.score = c.score;
        if (b.x2 - b.x1 + 1 >= static_cast<float>(min_size) && b.y2 - b.y1 + 1 >= static_cast<float>(min_size))
            out.push_back(b);
    }
}

void Proposal::GetProposal(std::list<std::vector<TargetCandidate>>& levels, const std::vector<int>& min_sizes,
                           const std::vector<int>& strides, float offset, int width, int height,
                           std::vector<Box>& out) {
    out.clear();
    size_t l = 0;
    for (auto& candidates : levels) {
        if (l < m_anchors.size() && l < min_sizes.size() && l < strides.size())
            GetProposal(candidates, m_anchors[l], m_score_threshold, min_sizes[l], strides[l], offset, width, height,
                        out);
        ++l;
    }
}

int MultiScaleProposalLayer::CheckConfig(size_t base, size_t min, size_t stride, size_t scales, size_t ratios,
                                         int bit_width) const {
    if (base != min || base != stride || base != scales || base != ratios) {
        VorpaLog("MultiScaleProposalLayer: per-level lists of %zu, %zu, %zu, %zu and %zu levels\n", base, min, stride,
                 scales, ratios);
        return VORPA_ERR_INVALID_ARG;
    }
    if (bit_width != 8 && bit_width != 16) {
        VorpaLog("MultiScaleProposalLayer: outputs of %d bits cannot be decoded\n", bit_width);
        return VORPA_ERR_INVALID_ARG;
    }
    return VORPA_OK;
}

int MultiScaleProposalLayer::Init(std::vector<int>& base_sizes, std::vector<int>& min_sizes, std::vector<int>& strides,
                                  std::vector<std::vector<float>>& scales, std::vector<std::vector<float>>& ratios,
                                  int top_n, int max_kept, float nms_threshold, float score_threshold, int bit_width) {
    if (const int rc = CheckConfig(base_sizes.size(), min_sizes.size(), strides.size(), scales.size(), ratios.size(),
                                   bit_width))
        return rc;
    std::unique_ptr<Proposal> proposal(new (std::nothrow) Proposal());
    if (!proposal) return VORPA_ERR_ALLOC;
    proposal->Init(base_sizes, scales, ratios, score_threshold);
    m_proposal = std::move(proposal);
    m_base_sizes = base_sizes;
    m_min_sizes = min_sizes;
    m_strides = strides;
    m_top_n = top_n;
    m_max_kept = max_kept;
    m_nms_threshold = nms_threshold;
    m_score_threshold = score_threshold;
    m_bit_width = bit_width;
    return VORPA_OK;
}

void MultiScaleProposalLayer::Decode(Proposal& proposal, bool torch, float offset,
                                     std::vector<ModelOutput*>& box_outputs, std::vector<ModelOutput*>& score_outputs,
                                     int width, int height, std::vector<Box>& out) {
    std::vector<Box>& boxes = m_decoded;
    boxes.clear();
    const auto& anchors = proposal.anchors();
    const size_t levels = std::max(box_outputs.size(), score_outputs.size());
    const int element = m_bit_width / 8;
    std::vector<TargetCandidate>& candidates = m_candidates;
    for (size_t l = 0; l < levels; ++l) {
        if (l >= anchors.size() || l >= box_outputs.size() || l >= score_outputs.size()) {
            VorpaLog("MultiScaleProposalLayer: output %zu has no anchor level; skipped\n", l);
            continue;
        }
        const ModelOutput* b = box_outputs[l];
        const ModelOutput* s = score_outputs[l];
        const int K = static_cast<int>(anchors[l].size());
        if (!b || !s || !b->data || !s->data || K == 0 || s->channels != 2 * K || b->channels != 4 * K ||
            s->width != b->width || s->height != b->height || s->element_size != element ||
            b->element_size != element || s->width < 0 || s->height < 0) {
            VorpaLog("MultiScaleProposalLayer: the outputs of level %zu do not hold %d anchors of %d-bit values; "
                     "skipped\n",
                     l, K, m_bit_width);
            continue;
        }
        candidates.clear();
        if (element == 1)
            Candidates<int8_t>(*s, *b, K, torch, m_score_threshold, candidates);
        else
            Candidates<int16_t>(*s, *b, K, torch, m_score_threshold, candidates);
        proposal.GetProposal(candidates, anchors[l], m_score_threshold, m_min_sizes[l], m_strides[l], offset, width,
                             height, boxes);
    }
    // By descending score, ties in decoding order; only the first top-N are kept.
    std::vector<int>& order = m_order;
    order.resize(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    const auto by_score = [&](int a, int c) {
        return boxes[a].score > boxes[c].score || (boxes[a].score == boxes[c].score && a < c);
    };
    const size_t top = static_cast<size_t>(std::max(m_top_n, 0));
    if (order.size() < top) {
        std::sort(order.begin(), order.end(), by_score);
    } else {
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(top), order.end(), by_score);
        order.resize(top);
    }
    out.clear();
    for (int i : order) out.push_back(boxes[i]);
    DetectHelper::NMS(out, m_top_n, m_max_kept, m_nms_threshold);
}

std::vector<Box> MultiScaleProposalLayer::GetProposals(std::vector<ModelOutput*>& box_outputs,
                                                       std::vector<ModelOutput*>& score_outputs, int width,
                                                       int height) {
    std::vector<Box> out;
    GetProposalsInto(box_outputs, score_outputs, width, height, out);
    return out;
}

void MultiScaleProposalLayer::GetProposalsInto(std::vector<ModelOutput*>& box_outputs,
                                               std::vector<ModelOutput*>& score_outputs, int width, int height,
                                               std::vector<Box>& out) {
    out.clear();
    if (!m_proposal) return;
    Decode(*m_proposal, false, 0.0f, box_outputs, score_outputs, width, height, out);
}

int MultiScaleProposalLayerTorch::Init(std::vector<int>& base_sizes, std::vector<int>& min_sizes,
                                       std::vector<int>& strides, std::vector<std::vector<float>>& scales,
                                       std::vector<std::vector<float>>& ratios, int top_n, int max_kept,
                                       float nms_threshold, float score_threshold, int bit_width, float offset) {
    if (const int rc = CheckConfig(base_sizes.size(), min_sizes.size(), strides.size(), scales.size(), ratios.size(),
                                   bit_width))
        return rc;
    std::unique_ptr<Proposal_pytorch> proposal(new (std::nothrow) Proposal_pytorch());
    if (!proposal) return VORPA_ERR_ALLOC;
    proposal->Init(base_sizes, strides, scales, ratios, score_threshold);
    m_proposal = std::move(proposal);
    m_base_sizes = base_sizes;
    m_min_sizes = min_sizes;
    m_strides = strides;
    m_top_n = top_n;
    m_max_kept = max_kept;
    m_nms_threshold = nms_threshold;
    m_score_threshold = score_threshold;
    m_bit_width = bit_width;
    m_offset = offset;
    return VORPA_OK;
}

std::vector<Box> MultiScaleProposalLayerTorch::GetProposals(std::vector<ModelOutput*>& box_outputs,
                                                            std::vector<ModelOutput*>& score_outputs, int width,
                                                            int height) {
    std::vector<Box> out;
    GetProposalsInto(box_outputs, score_outputs, width, height, out);
    return out;
}

void MultiScaleProposalLayerTorch::GetProposalsInto(std::vector<ModelOutput*>& box_outputs,
                                                    std::vector<ModelOutput*>& score_outputs, int width, int height,
                                                    std::vector<Box>& out) {
    out.clear();
    if (!m_proposal) {
        VorpaLog("vorpa->private_utils->ssd->p_proposal_ is nullptr!\n");
        return;
    }
    Decode(*m_proposal, true, m_offset, box_outputs, score_outputs, width, height, out);
}

}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
