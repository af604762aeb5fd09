#include "vision/core/ssd/Anchor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorpa {
namespace private_utils {
namespace ssd {

namespace {

// The anchor sizes of one ratio (std::round: halves away from zero).
void Size(int base, float ratio, float& w, float& h) {
    w = std::round(std::sqrt(static_cast<float>(base * base) / ratio));
    h = std::round(w * ratio);
}

}  // namespace

int Anchor::GenerateAnchors(int base, const std::vector<float>& scales, const std::vector<float>& ratios,
                            std::vector<Box>& out) {
    out.clear();
    for (float r : ratios) {
        float w, h;
        Size(base, r, w, h);
        for (float s : scales) {
            Box b;
            b.x1 = -0.5f * s * w;
            b.y1 = -0.5f * s * h;
            b.x2 = 0.5f * s * w - 1;
            b.y2 = 0.5f * s * h - 1;
            out.push_back(b);
        }
    }
    return 0;
}

int Anchor::GenerateAnchors_pytorch(int base, int stride, const std::vector<float>& scales,
                                    const std::vector<float>& ratios, std::vector<Box>& out) {
    out.clear();
    const float centre = static_cast<float>(stride) / 2;
    for (float r : ratios) {
        float w, h;
        Size(base, r, w, h);
        for (float s : scales) {
            Box b;
            b.x1 = centre - 0.5f * s * w;
            b.y1 = centre - 0.5f * s * h;
            b.x2 = b.x1 + s * w - 1;
            b.y2 = b.y1 + s * h - 1;
            out.push_back(b);
        }
    }
    return 0;
}

float DetectHelper::IoU(const float* a, const float* b) {
    if (a[0] > b[2] || a[1] > b[3] || a[2] < b[0] || a[3] < b[1]) return 0.0f;
    const float iw = std::max(std::min(a[2], b[2]) - std::max(a[0], b[0]) + 1, 0.0f);
    const float ih = std::max(std::min(a[3], b[3]) - std::max(a[1], b[1]) + 1, 0.0f);
    const float inter = iw * ih;
    const float area_a = (a[2] - a[0] + 1) * (a[3] - a[1] + 1);
    const float area_b = (b[2] - b[0] + 1) * (b[3] - b[1] + 1);
    return inter / (area_a + area_b - inter);
}

void DetectHelper::NMS(std::vector<Box>& boxes, int top_n, int max_kept, float threshold) {
    const int n = std::max(0, std::min(top_n, static_cast<int>(boxes.size())));
    // The suppression marks of up to 4096 boxes fit on the stack.
    constexpr size_t kStackWords = 64;
    const size_t words = (static_cast<size_t>(n) + 63) / 64;
    uint64_t stack_words[kStackWords] = {};
    std::vector<uint64_t> heap_words;
    uint64_t* suppressed = stack_words;
    if (words > kStackWords) {
        heap_words.assign(words, 0);
        suppressed = heap_words.data();
    }
    const auto is_out = [&](int i) { return (suppressed[i >> 6] >> (i & 63)) & 1u; };
    // Kept boxes move to the front in place: the k-th kept box comes from
    // index i >= k, and only indices above i are read afterwards.
    int kept = 0;
    for (int i = 0; i < n && kept < max_kept; ++i) {
        if (is_out(i)) continue;
        const Box current = boxes[i];
        boxes[kept++] = current;
        if (kept >= max_kept) break;
        const float a[4] = {current.x1, current.y1, current.x2, current.y2};
        for (int j = i + 1; j < n; ++j) {
            if (is_out(j)) continue;
            const float b[4] = {boxes[j].x1, boxes[j].y1, boxes[j].x2, boxes[j].y2};
            if (IoU(a, b) > threshold) suppressed[j >> 6] |= uint64_t{1} << (j & 63);
        }
    }
    boxes.resize(static_cast<size_t>(std::max(kept, 0)));
}

}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
