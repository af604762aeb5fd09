// The face pipeline's tracking frames through FS_DoPredict on a 720 x 1280
// BGR frame, with the test networks (constant heads, so the cost is the
// module's own image work and bookkeeping, not the networks').
//
// BM_FaceTracking: one FS_DoPredict per iteration against OpenCV doing the
//   same image work per face in the same iteration (a cv::warpAffine to
//   120 x 120 and a cv::cvtColor).  Counters: ours_per_opencv (target at
//   most 1.5), allocations_per_frame (target 0 after warm-up), faces.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchAllocations.h"
#include "bench/BenchTiming.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/face/src/Face2.h"
#include "vision/modules/face/src/FaceModuleApi.h"

namespace {

using vorpa::testing::ModelOf;
using vorpa::testing::NetForm;
using vorpa::testing::PackNets;
using vorpa::testing::TestNet;
using vorpa::testing::TestNetBuilder;

std::vector<float> MeanFace256() {
    std::vector<float> m(212);
    for (int i = 0; i < 106; ++i) {
        m[2 * i] = 128 + 70 * std::cos(i * 0.0593f);
        m[2 * i + 1] = 140 + 80 * std::sin(i * 0.0593f);
    }
    return m;
}

TestNet Heads(NetForm form, int side, const std::vector<std::pair<std::string, std::vector<float>>>& heads) {
    TestNetBuilder b(form, side, side, 3);
    b.GlobalPool("g", "data");
    std::vector<std::string> names;
    for (const auto& h : heads) {
        b.Constant(h.first, "g", h.second);
        names.push_back(h.first);
    }
    return b.Build(names);
}

std::string Package() {
    std::vector<float> all = MeanFace256();
    all.insert(all.end(), 480, 100.0f);
    all.insert(all.end(), 480, 0.0f);
    const std::vector<float> base = MeanFace256();
    all.insert(all.end(), base.begin(), base.end());
    all.insert(all.end(), 480, 100.0f);
    all.insert(all.end(), 40, 24.0f);
    std::string weight(all.size() * 4 + 4, '\0');
    std::memcpy(&weight[0], all.data(), all.size() * 4);
    const int32_t marker = vorpa::face2::kMeanFaceEndMarker;
    std::memcpy(&weight[all.size() * 4], &marker, 4);
    vpack::ModelSpec mean;
    mean.name = "mean";
    mean.config = "mean";
    mean.weight = weight;

    std::vector<std::pair<std::string, std::vector<float>>> det;
    const char* levels[] = {"8s", "16s", "32s"};
    const int anchors[] = {2, 2, 3};
    for (int l = 0; l < 3; ++l) {
        const int n = anchors[l];
        std::vector<float> score(2 * n);
        for (int i = 0; i < 2 * n; ++i) score[i] = i < n ? 1.0f : -1.0f;
        if (l == 0) score = {-1.0f, 1.0f, 1.0f, -1.0f};
        std::vector<float> box;
        for (int a = 0; a < n; ++a) box.insert(box.end(), {2.5f, 2.0f, 1.2f, 1.2f});
        det.push_back({std::string("rpn_bbox_pred/") + levels[l], box});
        det.push_back({std::string("rpn_cls_score/") + levels[l], score});
    }
    std::vector<float> landmarks = MeanFace256();
    for (float& v : landmarks) v *= 0.46875f;
    return PackNets(
        {mean, ModelOf("detect", Heads(NetForm::kInt8, 64, det)),
         ModelOf("base120det",
                 Heads(NetForm::kInt16, 120, {{"fc_landmark_s1", landmarks}, {"prob", {0.95f}}, {"fc_pitch", {0}}, {"fc_yaw", {0}}})),
         ModelOf("partface",
                 Heads(NetForm::kInt16, 120, {{"fc_landmark_s1", landmarks}, {"prob", {0.5f}}, {"fc_pitch", {0}}, {"fc_yaw", {0}}})),
         ModelOf("base120", Heads(NetForm::kInt16, 120,
                                  {{"fc_landmark_s1", std::vector<float>(212, 0.0f)},
                                   {"prob", {0.5f, 0, 0}}, {"fc_pitch", {0}}, {"fc_yaw", {0}}}))},
        "face");
}

void BM_FaceTracking(benchmark::State& state) {
    const std::string bytes = Package();
    void* handle = nullptr;
    if (FS_CreateHandlerFromBuf(0x200001, bytes.data(), static_cast<int>(bytes.size()), &handle) != 0) {
        state.SkipWithError("the face handle could not be created");
        FS_ReleaseHandle(handle);
        return;
    }
    const int width = 720, height = 1280;
    cv::Mat frame(height, width, CV_8UC3);
    cv::randu(frame, 0, 255);
    AIFaceInfo info;
    // Warm-up: the detection frame and enough tracking frames to settle.
    for (int i = 0; i < 30; ++i) FS_DoPredict(handle, frame.data, 2, width, height, width * 3, 0, 1, &info);
    const int faces = info.face_count;
    cv::Mat m = (cv::Mat_<float>(2, 3) << 0.5f, 0.1f, 10, -0.1f, 0.5f, 20), crop, bgr;
    long allocations = 0;
    long frames = 0;
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            const long before = g_allocations.load();
            // Stay on tracking frames: the detector runs on every 24th.
            FS_DoPredict(handle, frame.data, 2, width, height, width * 3, 0, 1, &info);
            allocations += g_allocations.load() - before;
            ++frames;
        },
        [&] {
            for (int f = 0; f < std::max(faces, 1); ++f) {
                cv::warpAffine(frame, crop, m, cv::Size(120, 120));
                cv::cvtColor(crop, bgr, cv::COLOR_BGR2RGB);
            }
        });
    state.counters["ours_per_opencv"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.counters["allocations_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0;
    state.counters["faces"] = faces;
    state.SetItemsProcessed(state.iterations());
    FS_ReleaseHandle(handle);
}
BENCHMARK(BM_FaceTracking)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
