#pragma once
// Decoding of a two-stage, region-based fully convolutional detector's
// outputs into scored boxes.  The caller runs the network and hands over the
// views of its input blob, of the first-stage outputs (two per level, one per
// anchor size) and of the second-stage outputs (one per level).  Both stages
// pool position-sensitively: channel q * g + b holds quantity q (background,
// foreground, x-centre, y-centre, x half-size, y half-size) of bin b, g bins
// per grid.  Geometry stays normalised to [0, 1] until the end.  Outputs are
// signed 8-bit; one whose channel count is not 6 g (g = 9 first stage, 25
// second) or whose elements are not bytes contributes nothing.  No state
// between calls.

#include <memory>
#include <utility>
#include <vector>

#include "inference/core/Thrustor.h"

namespace vorpa {
namespace rfcn {

// Normalised box; note both x values come first.
struct Box {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct ScoredBox {
    int score = 0;
    Box box;
};

struct ROIPooling {
    int kh = 3, kw = 3;
    float f = 1.0f;  // scale about the box centre
};

struct Regression {
    float r0 = 1, r1 = 1, r2 = 1, r3 = 1;
};

struct Proposal {
    int threshold = 0;
    int max_count = 0;
};

struct Anchor {
    int stride_x = 8, stride_y = 8;
    float half_height = 1, half_width = 1;  // in cells
};

struct Candidate {
    int score = 0, row = 0, column = 0;
};

// Shared memory of a scratch map.
struct SyncedMem {
    explicit SyncedMem(size_t bytes);
    ~SyncedMem();
    SyncedMem(const SyncedMem&) = delete;
    SyncedMem& operator=(const SyncedMem&) = delete;
    void* data = nullptr;
    size_t size = 0;
};

// The detector's scratch map.
class Blob {
public:
    // Records the shape and allocates count x element size bytes: 0, or 1
    // when that fails.
    int reshape(int n, int c, int h, int w, int element_size, int unused = 0);
    template <class T>
    T* data() const {
        return m_mem ? static_cast<T*>(m_mem->data) : nullptr;
    }
    int n = 0, c = 0, h = 0, w = 0;
    std::vector<int> shape;
    int element_size = 4;
    int64_t count = 0;

private:
    std::shared_ptr<SyncedMem> m_mem;
};

}  // namespace rfcn

class RfcnDetector {
public:
    using Box = rfcn::Box;
    using ScoredBoxes = std::vector<rfcn::ScoredBox>;

    // The whole decoding; result (cleared first) holds boxes in input pixels.
    void detect(const brevalto::LayerOutput& input, const std::vector<brevalto::LayerOutput>& first_outputs,
                const std::vector<brevalto::LayerOutput>& second_outputs, std::vector<std::pair<int, Box>>& result);

    // First-stage score map (integer); returns the map's height.
    int first_score(const brevalto::LayerOutput& output, rfcn::ROIPooling& pool, rfcn::Blob* map);
    // Cells scoring strictly above the threshold, by descending score (ties by
    // descending row, then column), cut to the maximum count.
    void first_filter(rfcn::Blob* map, rfcn::Proposal& proposal, std::vector<rfcn::Candidate>& candidates);
    void first_anchor(const std::vector<rfcn::Candidate>& candidates, const rfcn::Anchor& anchor, int H, int W,
                      ScoredBoxes& boxes);
    int first_proposal(const brevalto::LayerOutput& output, const rfcn::ROIPooling& pool, const rfcn::Regression& reg,
                       const std::vector<rfcn::Candidate>& candidates, ScoredBoxes& boxes);
    // Rescores and refines the input boxes (sorted in place by descending
    // score); out gets the first max_count above the threshold.
    void second_proposal(const brevalto::LayerOutput& output, const rfcn::ROIPooling& pool,
                         const rfcn::Regression& reg, const rfcn::Proposal& proposal, ScoredBoxes& in,
                         ScoredBoxes& out);
    // Greedy suppression in the given order: overlap at or above the
    // threshold removes the later box.
    void nms(const ScoredBoxes& boxes, float threshold, std::vector<int>& kept);

    // The channel count a stage's output must have (g = 9 or 25) and bytes.
    static bool Usable(const brevalto::LayerOutput& output, int g);
};

}  // namespace vorpa
