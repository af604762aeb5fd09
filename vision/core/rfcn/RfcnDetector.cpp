#include "vision/core/rfcn/RfcnDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace rfcn {

SyncedMem::SyncedMem(size_t bytes) : data(std::malloc(bytes ? bytes : 1)), size(data ? bytes : 0) {}

SyncedMem::~SyncedMem() { std::free(data); }

int Blob::reshape(int n_, int c_, int h_, int w_, int esize, int) {
    n = n_;
    c = c_;
    h = h_;
    w = w_;
    shape = {n_, c_, h_, w_};
    element_size = esize;
    count = int64_t{std::max(n_, 0)} * std::max(c_, 0) * std::max(h_, 0) * std::max(w_, 0);
    auto mem = std::make_shared<SyncedMem>(static_cast<size_t>(count) * static_cast<size_t>(std::max(esize, 0)));
    if (!mem->data) return 1;
    m_mem = std::move(mem);
    return 0;
}

}  // namespace rfcn

namespace {

using rfcn::Candidate;
using rfcn::ScoredBox;

inline int8_t At(const brevalto::LayerOutput& o, int row, int col, int channel) {
    return static_cast<const int8_t*>(o.data)[(int64_t{row} * o.width + col) * o.channel + channel];
}

// add 0.5 and truncate, kept inside int range.
int RoundIndex(float v) {
    const float r = v + 0.5f;
    if (!(r > -1.0e9f)) return -1000000000;
    if (r > 1.0e9f) return 1000000000;
    return static_cast<int>(r);
}

constexpr int kFirstLimits[8] = {256, 192, 64, 48, 16, 12, 4, 3};

}  // namespace

bool RfcnDetector::Usable(const brevalto::LayerOutput& o, int g) {
    return o.data && o.type == 1 && o.channel == 6 * g && o.width > 0 && o.height > 0;
}

int RfcnDetector::first_score(const brevalto::LayerOutput& o, rfcn::ROIPooling& pool, rfcn::Blob* map) {
    const int H = o.height, W = o.width, g = pool.kh * pool.kw;
    if (!map || map->reshape(1, 1, H, W, 4) != 0) return H;
    int* out = map->data<int>();
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            int total = 0;
            for (int k = -pool.kh / 2; k <= pool.kh / 2; ++k)
                for (int l = -pool.kw / 2; l <= pool.kw / 2; ++l) {
                    const int r = i + k, c = j + l;
                    if (r < 0 || r >= H || c < 0 || c >= W) continue;
                    const int b = (k + pool.kh / 2) * pool.kw + (l + pool.kw / 2);
                    total += At(o, r, c, g + b) - At(o, r, c, b);
                }
            // Border cells keep the whole divisor.
            out[i * W + j] = total / g;
        }
    return H;
}

void RfcnDetector::first_filter(rfcn::Blob* map, rfcn::Proposal& proposal, std::vector<Candidate>& candidates) {
    candidates.clear();
    if (!map || !map->data<int>()) return;
    const int* s = map->data<int>();
    for (int i = 0; i < map->h; ++i)
        for (int j = 0; j < map->w; ++j)
            if (s[i * map->w + j] > proposal.threshold) candidates.push_back(Candidate{s[i * map->w + j], i, j});
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.row != b.row) return a.row > b.row;
        return a.column > b.column;
    });
    if (static_cast<int>(candidates.size()) > std::max(proposal.max_count, 0))
        candidates.resize(static_cast<size_t>(std::max(proposal.max_count, 0)));
}

void RfcnDetector::first_anchor(const std::vector<Candidate>& candidates, const rfcn::Anchor& a, int H, int W,
                                ScoredBoxes& boxes) {
    boxes.clear();
    for (const Candidate& c : candidates) {
        const float cx = static_cast<float>((2 * c.column + 1) * a.stride_x - 1) / static_cast<float>(2 * a.stride_x * W);
        const float cy = static_cast<float>((2 * c.row + 1) * a.stride_y - 1) / static_cast<float>(2 * a.stride_y * H);
        ScoredBox b;
        b.score = c.score;
        b.box.x1 = cx - a.half_width / static_cast<float>(W);
        b.box.x2 = cx + a.half_width / static_cast<float>(W);
        b.box.y1 = cy - a.half_height / static_cast<float>(H);
        b.box.y2 = cy + a.half_height / static_cast<float>(H);
        boxes.push_back(b);
    }
}

int RfcnDetector::first_proposal(const brevalto::LayerOutput& o, const rfcn::ROIPooling& pool,
                                 const rfcn::Regression& reg, const std::vector<Candidate>& candidates,
                                 ScoredBoxes& boxes) {
    const int H = o.height, W = o.width, g = pool.kh * pool.kw;
    const float s = std::ldexp(1.0f, -o.fl);
    const size_t n = std::min(candidates.size(), boxes.size());
    for (size_t idx = 0; idx < n; ++idx) {
        const Candidate& c = candidates[idx];
        int S[4] = {0, 0, 0, 0};
        for (int k = -pool.kh / 2; k <= pool.kh / 2; ++k)
            for (int l = -pool.kw / 2; l <= pool.kw / 2; ++l) {
                const int r = c.row + k, col = c.column + l;
                if (r < 0 || r >= H || col < 0 || col >= W) continue;
                const int b = (k + pool.kh / 2) * pool.kw + (l + pool.kw / 2);
                for (int q = 0; q < 4; ++q) S[q] += At(o, r, col, (q + 2) * g + b);
            }
        const float gW = static_cast<float>(g * W), gH = static_cast<float>(g * H);
        const float dcx = s * static_cast<float>(S[0]) * reg.r0 / gW, dhx = s * static_cast<float>(S[2]) * reg.r2 / gW;
        const float dcy = s * static_cast<float>(S[1]) * reg.r1 / gH, dhy = s * static_cast<float>(S[3]) * reg.r3 / gH;
        rfcn::Box& b = boxes[idx].box;
        b.x1 += dcx - dhx;
        b.x2 += dcx + dhx;
        b.y1 += dcy - dhy;
        b.y2 += dcy + dhy;
    }
    return 0;
}

void RfcnDetector::second_proposal(const brevalto::LayerOutput& o, const rfcn::ROIPooling& pool,
                                   const rfcn::Regression& reg, const rfcn::Proposal& proposal, ScoredBoxes& in,
                                   ScoredBoxes& out) {
    out.clear();
    const int H = o.height, W = o.width, kh = pool.kh, kw = pool.kw, g = kh * kw;
    const float s = std::ldexp(1.0f, -o.fl);
    for (ScoredBox& sb : in) {
        rfcn::Box box = sb.box;
        const float cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
        box.x1 = cx + (box.x1 - cx) * pool.f;
        box.x2 = cx + (box.x2 - cx) * pool.f;
        box.y1 = cy + (box.y1 - cy) * pool.f;
        box.y2 = cy + (box.y2 - cy) * pool.f;
        const float top = box.y1 * static_cast<float>(H), left = box.x1 * static_cast<float>(W);
        const float dy = (box.y2 - box.y1) * static_cast<float>(H) / static_cast<float>(kh);
        const float dx = (box.x2 - box.x1) * static_cast<float>(W) / static_cast<float>(kw);
        float sum_score = 0, U[4] = {0, 0, 0, 0};
        for (int a = 0; a < kh; ++a)
            for (int bcol = 0; bcol < kw; ++bcol) {
                const int r0 = RoundIndex(top + static_cast<float>(a) * dy);
                const int r1 = RoundIndex(top + static_cast<float>(a + 1) * dy);
                const int c0 = RoundIndex(left + static_cast<float>(bcol) * dx);
                const int c1 = RoundIndex(left + static_cast<float>(bcol + 1) * dx);
                const int bin = a * kw + bcol;
                float sums[6] = {0, 0, 0, 0, 0, 0};
                int inside = 0;
                for (int r = std::max(r0, 0); r <= std::min(r1, H - 1); ++r)
                    for (int c = std::max(c0, 0); c <= std::min(c1, W - 1); ++c) {
                        ++inside;
                        for (int q = 0; q < 6; ++q) sums[q] += static_cast<float>(At(o, r, c, q * g + bin));
                    }
                if (inside == 0) continue;
                for (float& v : sums) v /= static_cast<float>(inside);
                sum_score += sums[1] - sums[0];
                for (int q = 0; q < 4; ++q) U[q] += sums[q + 2];
            }
        sb.score = static_cast<int>(sum_score / static_cast<float>(g));
        const float gW = static_cast<float>(g * W), gH = static_cast<float>(g * H);
        sb.box.x1 += s * (U[0] * reg.r0 - U[2] * reg.r2) / gW;
        sb.box.x2 += s * (U[0] * reg.r0 + U[2] * reg.r2) / gW;
        sb.box.y1 += s * (U[1] * reg.r1 - U[3] * reg.r3) / gH;
        sb.box.y2 += s * (U[1] * reg.r1 + U[3] * reg.r3) / gH;
    }
    std::stable_sort(in.begin(), in.end(), [](const ScoredBox& a, const ScoredBox& b) { return a.score > b.score; });
    const size_t n = std::min(in.size(), static_cast<size_t>(std::max(proposal.max_count, 0)));
    for (size_t i = 0; i < n; ++i)
        if (in[i].score > proposal.threshold) out.push_back(in[i]);
}

void RfcnDetector::nms(const ScoredBoxes& boxes, float threshold, std::vector<int>& kept) {
    kept.clear();
    const size_t n = boxes.size();
    std::vector<bool> alive(n, true);
    const auto overlap = [](const rfcn::Box& a, const rfcn::Box& b) {
        const float ax2 = std::max(a.x1, a.x2), ay2 = std::max(a.y1, a.y2);
        const float bx2 = std::max(b.x1, b.x2), by2 = std::max(b.y1, b.y2);
        const float iw = std::max(std::min(ax2, bx2) - std::max(a.x1, b.x1), 0.0f);
        const float ih = std::max(std::min(ay2, by2) - std::max(a.y1, b.y1), 0.0f);
        const float inter = iw * ih;
        if (inter <= 0.0f) return 0.0f;
        const float uni = (ax2 - a.x1) * (ay2 - a.y1) + (bx2 - b.x1) * (by2 - b.y1) - inter;
        return uni > 0.0f ? inter / uni : 0.0f;
    };
    for (size_t i = 0; i < n; ++i) {
        if (!alive[i]) continue;
        kept.push_back(static_cast<int>(i));
        for (size_t j = i + 1; j < n; ++j)
            if (alive[j] && overlap(boxes[i].box, boxes[j].box) >= threshold) alive[j] = false;
    }
}

void RfcnDetector::detect(const brevalto::LayerOutput& input, const std::vector<brevalto::LayerOutput>& first_outputs,
                          const std::vector<brevalto::LayerOutput>& second_outputs,
                          std::vector<std::pair<int, Box>>& result) {
    result.clear();
    // Per-level lists exist only for the levels with a second-stage output.
    std::vector<ScoredBoxes> levels(second_outputs.size());
    const size_t firsts = std::min<size_t>(first_outputs.size(), 8);
    for (size_t i = 0; i < firsts; ++i) {
        const size_t t = i / 2;
        if (t >= levels.size()) continue;
        const brevalto::LayerOutput& o = first_outputs[i];
        if (!Usable(o, 9)) {
            VorpaLog("RfcnDetector: first-stage output %zu is not 54 byte channels; it contributes nothing\n", i);
            continue;
        }
        const float half = i % 2 == 0 ? 1.4142f : 2.0f;
        rfcn::ROIPooling pool{3, 3, 1.0f};
        rfcn::Regression reg{half, half, half, half};
        rfcn::Proposal proposal{i < 2 ? 0 : -1, kFirstLimits[i]};
        const int stride = 8 << t;
        rfcn::Anchor anchor{stride, stride, half, half};
        rfcn::Blob map;
        first_score(o, pool, &map);
        std::vector<Candidate> candidates;
        first_filter(&map, proposal, candidates);
        ScoredBoxes boxes;
        first_anchor(candidates, anchor, o.height, o.width, boxes);
        first_proposal(o, pool, reg, candidates, boxes);
        std::vector<int> kept;
        nms(boxes, 0.4f, kept);
        for (int k : kept) levels[t].push_back(boxes[k]);
    }
    ScoredBoxes common;
    for (size_t j = 0; j < second_outputs.size(); ++j) {
        const brevalto::LayerOutput& o = second_outputs[j];
        if (!Usable(o, 25)) {
            VorpaLog("RfcnDetector: second-stage output %zu is not 150 byte channels; it contributes nothing\n", j);
            continue;
        }
        // 2 * 4^(3 - j): 128, 32, 8, 2; a fifth level keeps nothing.
        const int max_count = j <= 3 ? 2 << (2 * (3 - static_cast<int>(j))) : 0;
        rfcn::ROIPooling pool{5, 5, 1.0f};
        rfcn::Regression reg{1.7f, 1.7f, 1.7f, 1.7f};
        rfcn::Proposal proposal{-2, max_count};
        ScoredBoxes out;
        second_proposal(o, pool, reg, proposal, levels[j], out);
        common.insert(common.end(), out.begin(), out.end());
    }
    std::vector<int> kept;
    nms(common, 0.3f, kept);
    for (int k : kept) {
        Box b = common[k].box;
        b.x1 *= static_cast<float>(input.width);
        b.x2 *= static_cast<float>(input.width);
        b.y1 *= static_cast<float>(input.height);
        b.y2 *= static_cast<float>(input.height);
        result.emplace_back(common[k].score, b);
    }
}

}  // namespace vorpa
