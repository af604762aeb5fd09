// Multi-person decoding of body-pose maps: 18 heat-map and 38 PAF channels of
// 28 x 16 with three people, against cv::resize (bicubic, x4) of the same 18
// heat maps alone, its lower bound, in the same iteration.
// Counter ours_per_resize: decoding time over the resize time (target: 1.5
// or less).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchTiming.h"
#include "vision/modules/skeleton/src/KeyPointPostProc.h"

namespace {

constexpr int kW = 28, kH = 16, kHeat = 18, kPaf = 38, kUp = 4;

struct Maps {
    std::vector<float> heat = std::vector<float>(size_t(kHeat) * kW * kH, 0.f);
    std::vector<float> paf = std::vector<float>(size_t(kPaf) * kW * kH, 0.f);

    void blob(int c, float x, float y) {
        for (int yy = 0; yy < kH; ++yy)
            for (int xx = 0; xx < kW; ++xx) {
                const float d2 = (xx - x) * (xx - x) + (yy - y) * (yy - y);
                float& v = heat[(size_t(c) * kH + yy) * kW + xx];
                v = std::max(v, std::exp(-d2 / 1.5f));
            }
    }
    void limb(int type, float x1, float y1, float x2, float y2) {
        const float len = std::hypot(x2 - x1, y2 - y1);
        const float ux = (x2 - x1) / len, uy = (y2 - y1) / len;
        for (int k = 0; k <= 20; ++k) {
            const int cx = int(std::lround(x1 + (x2 - x1) * k / 20.f)), cy = int(std::lround(y1 + (y2 - y1) * k / 20.f));
            // A field one cell wide on each side of the limb, as a network's is.
            for (int y = cy - 1; y <= cy + 1; ++y)
                for (int x = cx - 1; x <= cx + 1; ++x) {
                    if (x < 0 || x >= kW || y < 0 || y >= kH) continue;
                    paf[(size_t(vorpa::skeleton::limbPafChannels[type][0]) * kH + y) * kW + x] = ux;
                    paf[(size_t(vorpa::skeleton::limbPafChannels[type][1]) * kH + y) * kW + x] = uy;
                }
        }
    }
};

Maps threePeople() {
    Maps m;
    // Joint positions (cells) of one upright person, by 1-based joint number.
    const float body[18][2] = {{0, -3}, {0, -2}, {-1.3f, -2}, {-1.8f, 0}, {-2, 2}, {1.3f, -2}, {1.8f, 0}, {2, 2},
                               {-0.7f, 2}, {-0.8f, 4.5f}, {-0.9f, 7}, {0.7f, 2}, {0.8f, 4.5f}, {0.9f, 7},
                               {-0.4f, -3.4f}, {0.4f, -3.4f}, {-0.8f, -3.2f}, {0.8f, -3.2f}};
    for (float cx : {5.f, 13.f, 21.f}) {
        // Off the cell centres: a peak midway between two upsampled cells
        // would be a plateau, which no decoder reports.
        const float cy = 6.17f;
        cx += 0.23f;
        for (int j = 0; j < kHeat; ++j) m.blob(j, cx + body[j][0], cy + body[j][1]);
        for (int t = 0; t < vorpa::skeleton::kLimbCount; ++t) {
            const int a = vorpa::skeleton::limb2JointIdxs[t][0] - 1, b = vorpa::skeleton::limb2JointIdxs[t][1] - 1;
            m.limb(t, cx + body[a][0], cy + body[a][1], cx + body[b][0], cy + body[b][1]);
        }
    }
    return m;
}

void BM_MultiPersonDecode(benchmark::State& state) {
    const Maps m = threePeople();
    std::vector<std::vector<float>> out;
    std::vector<cv::Mat> up(kHeat);
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            out.clear();
            vorpa::skeleton::KeypointPostProcessing(m.heat.data(), m.paf.data(), kW, kH, kHeat, kPaf, out, kUp, 2.f,
                                                    1.f, false);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            for (int c = 0; c < kHeat; ++c) {
                const cv::Mat src(kH, kW, CV_32FC1, const_cast<float*>(m.heat.data()) + size_t(c) * kW * kH);
                cv::resize(src, up[size_t(c)], cv::Size(kW * kUp, kH * kUp), 0, 0, cv::INTER_CUBIC);
            }
            benchmark::DoNotOptimize(up[0].data);
        });
    state.counters["ours_per_resize"] = t.ours / t.theirs;
    state.counters["people"] = double(out.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiPersonDecode)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
