// One frame of the hand module with one tracked hand on 1280 x 720 (BGRA):
// box regression, gesture and 2D key points through HS_DoPredict, against a
// plain baseline in the same run that does the same crops, nearest resizes,
// colour conversions, mirror and network runs with bare OpenCV and Thrustor
// calls (no checks, no smoothing, no bookkeeping).
//
// The networks are small stand-ins built with the test-network kit (a 160
// box regression, a 128 gesture head, a 64 key-point map of 22 channels), so
// the figure measures the module's own overhead around its networks.
// Counter ours_per_baseline: target at most 1.25.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchTiming.h"
#include "inference/core/Thrustor.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/hand/HandModule.h"

namespace {

using vorpa::testing::NetForm;
using vorpa::testing::Tap;
using vorpa::testing::TestNet;
using vorpa::testing::TestNetBuilder;

TestNet DetectorNet() {
    const int anchors[3] = {2, 6, 20}, strides[3] = {8, 16, 32};
    TestNetBuilder b(NetForm::kInt8, 64, 64, 3);
    std::vector<std::string> outs;
    for (int l = 0; l < 3; ++l) {
        std::vector<Tap> cls, reg;
        for (int a = 0; a < anchors[l]; ++a) {
            const bool on = l == 2 && a == 0;
            cls.push_back({on ? 0 : 1, 0, 0, -1.0f});
            cls.push_back({on ? 0 : 1, 0, 0, 1.0f});
            for (int k = 0; k < 4; ++k) reg.push_back({0, 0, 0, 0.0f});
        }
        const std::string L = std::to_string(l);
        b.Shift("cls" + L, "data", cls, 0).Pool("classification_headers." + L + ".3", "cls" + L, strides[l]);
        b.Shift("reg" + L, "data", reg, 0).Pool("regression_headers." + L + ".3", "reg" + L, strides[l]);
        outs.push_back("classification_headers." + L + ".3");
        outs.push_back("regression_headers." + L + ".3");
    }
    return b.Build(outs);
}

TestNet BoxNet(int side) {
    return TestNetBuilder(NetForm::kInt16, side, side, 3)
        .GlobalPool("g", "data")
        .Constant("fc_classify", "g", {40.0f, 0.0f})
        .Constant("fc_reg", "g", {-0.3125f, -0.3125f, -0.3125f, -0.3125f})
        .Build({"fc_classify", "fc_reg"});
}

TestNet GestureNet() {
    std::vector<float> prob(48, 0.0f);
    prob[5] = 0.75f;
    return TestNetBuilder(NetForm::kInt8, 128, 128, 3).GlobalPool("g", "data").Constant("prob", "g", prob).Build({"prob"});
}

TestNet KeyPointNet() {
    return TestNetBuilder(NetForm::kInt16, 64, 64, 3).Shift("encode", "data", std::vector<Tap>(22), 0).Build({"encode"});
}

std::string Pack(const std::string& entry, const TestNet& net, const std::string& key) {
    return vorpa::testing::PackNets({vorpa::testing::ModelOf(entry, net)}, key);
}

std::unique_ptr<brevalto::Thrustor> Bare(const TestNet& net) {
    auto t = std::make_unique<brevalto::Thrustor>();
    t->CreateNet(net.config.c_str(), reinterpret_cast<const signed char*>(net.weight.data()),
                 static_cast<int64_t>(net.weight.size()), net.outputs);
    return t;
}

void BM_HandPredict(benchmark::State& state) {
    cv::Mat frame(720, 1280, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    frame(cv::Rect(520, 240, 240, 240)).setTo(cv::Scalar(255, 0, 0, 255));

    void* handle = nullptr;
    HS_CreateHandler(&handle);
    const std::string det = Pack("hand_det", DetectorNet(), "hand.detect");
    const std::string box = vorpa::testing::PackNets(
        {vorpa::testing::ModelOf("hand_box_reg", BoxNet(160)), vorpa::testing::ModelOf("hand_box_reg_128", BoxNet(128))},
        "hand.box_reg");
    const std::string gesture = Pack("hand_gesture", GestureNet(), "hand.gesture");
    const std::string kp = Pack("hand_kp", KeyPointNet(), "hand.keypoint");
    HS_SetModelFromBuf(handle, 1, det.data(), static_cast<int64_t>(det.size()));
    HS_SetModelFromBuf(handle, 2, box.data(), static_cast<int64_t>(box.size()));
    HS_SetModelFromBuf(handle, 4, gesture.data(), static_cast<int64_t>(gesture.size()));
    HS_SetModelFromBuf(handle, 8, kp.data(), static_cast<int64_t>(kp.size()));
    vision::HSHandResult result{};
    for (int i = 0; i < 10; ++i) HS_DoPredict(handle, frame.data, 1, 1280, 720, 1280 * 4, 0, 4 | 8, &result, 0);
    if (result.hand_count != 1) {
        state.SkipWithError("no tracked hand");
        HS_ReleaseHandle(handle);
        return;
    }
    const cv::Rect hand(result.p_hands[0].rect.left, result.p_hands[0].rect.top,
                        result.p_hands[0].rect.right - result.p_hands[0].rect.left,
                        result.p_hands[0].rect.bottom - result.p_hands[0].rect.top);

    // The baseline's networks and buffers, built once.
    auto boxNet = Bare(BoxNet(160));
    auto gestureNet = Bare(GestureNet());
    auto kpNet = Bare(KeyPointNet());
    const int s = static_cast<int>(std::max(hand.width, hand.height) * 1.6f);
    const cv::Rect square(hand.x + hand.width / 2 - s / 2, hand.y + hand.height / 2 - s / 2, s, s);
    const cv::Rect kpCrop(static_cast<int>(hand.x - 0.075 * hand.width), static_cast<int>(hand.y - 0.075 * hand.height),
                          static_cast<int>(1.15 * hand.width), static_cast<int>(1.15 * hand.height));
    cv::Mat r160, b160, r128, b128, r64, b64, f64;
    float sink = 0;
    const auto baseline = [&] {
        cv::resize(frame(square), r160, cv::Size(160, 160), 0, 0, cv::INTER_NEAREST);
        cv::cvtColor(r160, b160, cv::COLOR_BGRA2BGR);
        vorpa::SubtractMean16(b160.data, static_cast<short*>(boxNet->Extract("data").data), 160 * 160 * 3, 128);
        boxNet->Inference();
        sink += static_cast<const int16_t*>(boxNet->Extract("fc_classify").data)[0];
        cv::resize(frame(hand), r128, cv::Size(128, 128), 0, 0, cv::INTER_NEAREST);
        cv::cvtColor(r128, b128, cv::COLOR_BGRA2BGR);
        vorpa::SubtractMean(b128.data, static_cast<signed char*>(gestureNet->Extract("data").data), 128 * 128 * 3, 128);
        gestureNet->Inference();
        sink += static_cast<const int8_t*>(gestureNet->Extract("prob").data)[5];
        cv::resize(frame(kpCrop), r64, cv::Size(64, 64), 0, 0, cv::INTER_NEAREST);
        cv::cvtColor(r64, b64, cv::COLOR_BGRA2BGR);
        cv::flip(b64, f64, 1);
        vorpa::SubtractMean16(f64.data, static_cast<short*>(kpNet->Extract("data").data), 64 * 64 * 3, 128);
        kpNet->Inference();
        const int16_t* enc = static_cast<const int16_t*>(kpNet->Extract("encode").data);
        for (int k = 0; k < 22; ++k) {
            int best = enc[k], at = 0;
            for (int i = 1; i < 64 * 64; ++i)
                if (enc[i * 22 + k] > best) best = enc[i * 22 + k], at = i;
            sink += static_cast<float>(at);
        }
    };
    const auto ours = [&] { HS_DoPredict(handle, frame.data, 1, 1280, 720, 1280 * 4, 0, 4 | 8, &result, 0); };
    for (int i = 0; i < 5; ++i) baseline();
    const bench::SideBySide t = bench::timeSideBySide(state, ours, baseline);
    benchmark::DoNotOptimize(sink);
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["baseline_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ours_per_baseline"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.SetItemsProcessed(state.iterations());
    HS_ReleaseHandle(handle);
}
BENCHMARK(BM_HandPredict)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
