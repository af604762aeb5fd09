// The segmentation modules' frame paths, each timed against the work it
// cannot avoid, on the same data in the same iteration:
//
// BM_StillFrame/<module>: one still-scene frame of the sky (128 x 224), hair
//   (720 x 1280 -> 128 x 224) and clothes (720 x 1280 -> 128 x 224, flow at
//   64 x 112) modules from a 720 x 1280 RGBA camera frame, with the network
//   skipped, against OpenCV's DIS flow (preset 0) alone on two grey images
//   of the module's flow size.  Counter ours_per_flow (the modules add
//   conversion, resize, remap and blend: at most 1.3).
// BM_NetworkFrame: one hair frame that runs the network (still-image mode)
//   against the bare Predictor call on the same network-size image.
//   Counter ours_per_predictor (at most 1.2).
//
// Networks: per-pixel convolutions of the vision test kit (3 x 3, 16
// channels), so the network has a realistic share of work.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "bench/BenchTiming.h"
#include "vision/core/Predictor.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/clothesseg/src/ClothesSegInterface.h"
#include "vision/modules/clothesseg/src/ModuleHandler.h"
#include "vision/modules/hairparser/src/HairParser.h"
#include "vision/modules/hairparser/src/HairParserInterface.h"
#include "vision/modules/skyseg/src/SkySeg.h"
#include "vision/modules/skyseg/src/SkySegInterface.h"

namespace {

using vorpa::testing::NetForm;
using vorpa::testing::Tap;
using vorpa::testing::TestNet;
using vorpa::testing::TestNetBuilder;

constexpr int kFrameW = 720, kFrameH = 1280;

// A body of two 3 x 3 convolutions to 16 channels, then per-pixel heads.
TestNetBuilder Body(int w, int h) {
    std::vector<Tap> wide, deep;
    for (int c = 0; c < 16; ++c) {
        wide.push_back({c % 3, (c % 3) - 1, (c / 3) % 3 - 1, 0.5f});
        deep.push_back({c, 0, 0, 1.0f});
    }
    TestNetBuilder b(NetForm::kInt8, h, w, 3);
    b.Shift("c1", "data", wide, 1, true).Shift("c2", "c1", deep, 1, true);
    return b;
}

std::string SkyPackage() {
    TestNet net = Body(128, 224).Shift("softmax", "c2", {{0}, {2}}, 0).Build({"softmax"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("base", net)}, "skyseg");
}

TestNet HairNet() {
    return Body(128, 224)
        .Shift("hair_1", "c2", {{2, 0, 0, 1.0f / 64}}, 0)
        .Shift("skin", "c2", {{1, 0, 0, 1.0f / 64}}, 0)
        .Build({"hair_1", "skin"});
}

std::string ClothesPackage() {
    TestNet net = Body(128, 224)
                      .Shift("cl", "c2", {{0}, {2}}, 0)
                      .Shift("hu", "c2", {{0}, {1}}, 0)
                      .Pool("clothes_prob", "cl", 2)
                      .Pool("human_prob", "hu", 2)
                      .GlobalPool("clothes_exists_prob", "cl")
                      .GlobalPool("human_exists_prob", "hu")
                      .Build({"clothes_prob", "human_prob", "clothes_exists_prob", "human_exists_prob"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("ClothesSeg", net)}, "clothesseg");
}

// A textured camera frame (the flow has structure to look at).
std::vector<uint8_t> CameraFrame() {
    cv::Mat frame(kFrameH, kFrameW, CV_8UC4);
    cv::theRNG().state = 97;
    cv::randu(frame, 0, 256);
    cv::GaussianBlur(frame, frame, cv::Size(9, 9), 3.0);
    return std::vector<uint8_t>(frame.data, frame.data + frame.total() * 4);
}

// DIS flow alone on two grey images of the module's flow size.
struct FlowOnly {
    cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    cv::Mat a, b, flow;
    explicit FlowOnly(const std::vector<uint8_t>& px, cv::Size size) {
        const cv::Mat frame(kFrameH, kFrameW, CV_8UC4, const_cast<uint8_t*>(px.data()));
        cv::Mat small;
        cv::resize(frame, small, size, 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(small, a, cv::COLOR_RGBA2GRAY);
        b = a.clone();
    }
    void run() { dis->calc(a, b, flow); }
};

// Times `frame` only when it skipped the network (`ran` answers whether it
// ran); the flow runs in the same iteration.
template <class Frame, class Ran>
void TimeStill(benchmark::State& state, Frame&& frame, Ran&& ran, FlowOnly& flow) {
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double m = 0;
        for (;;) {
            const auto t0 = bench::Clock::now();
            frame();
            m = bench::secondsSince(t0);
            if (!ran()) break;
        }
        const auto t1 = bench::Clock::now();
        flow.run();
        theirs += bench::secondsSince(t1);
        ours += m;
        benchmark::ClobberMemory();
        state.SetIterationTime(m);
    }
    state.counters["ours_per_flow"] = ours / theirs;
    state.SetItemsProcessed(state.iterations());
}

void BM_StillFrame(benchmark::State& state) {
    const std::vector<uint8_t> px = CameraFrame();
    switch (state.range(0)) {
        case 0: {
            void* h = nullptr;
            SS_CreateHandler(&h);
            const std::string bytes = SkyPackage();
            SS_InitModelFromBuf(h, bytes.data(), int(bytes.size()));
            SS_SetParam(h, 128, 224);
            std::vector<uint8_t> mask(128 * 224);
            auto* seg = static_cast<vorpa::skyseg::SkySeg*>(h);
            int64_t runs = 0;
            auto frame = [&] {
                runs = seg->networkRuns();
                SS_DoSkySegment(h, px.data(), 0, kFrameW, kFrameH, kFrameW * 4, 0, mask.data(), false, false,
                                nullptr);
            };
            frame();
            FlowOnly flow(px, cv::Size(128, 224));
            TimeStill(state, frame, [&] { return seg->networkRuns() != runs; }, flow);
            SS_ReleaseHandle(h);
            state.SetLabel("sky");
            break;
        }
        case 1: {
            void* h = nullptr;
            HP_CreateHandler(&h);
            const std::string bytes =
                vorpa::testing::PackNets({vorpa::testing::ModelOf("HairSeg", HairNet())}, "hairparser");
            HP_InitModelFromBuf(h, bytes.data(), int(bytes.size()));
            std::vector<uint8_t> alpha(128 * 224);
            auto* parser = static_cast<vorpa::hair::HairParser*>(h);
            auto frame = [&] {
                HP_DoHairParseing(h, px.data(), 0, kFrameW, kFrameH, kFrameW * 4, 0, alpha.data(), false);
            };
            for (int i = 0; i < 30; ++i) frame();
            FlowOnly flow(px, cv::Size(128, 224));
            TimeStill(state, frame, [&] { return parser->ranNetwork(); }, flow);
            HP_ReleaseHandle(h);
            state.SetLabel("hair");
            break;
        }
        default: {
            void* h = nullptr;
            ClothesSeg_CreateHandle(&h);
            const std::string bytes = ClothesPackage();
            ClothesSeg_LoadModelFromBuff(h, 0, bytes.data(), int(bytes.size()));
            auto* handler = static_cast<vorpa::module::clothes_seg::ModuleHandler*>(h);
            ClothesSegArgs args{px.data(), kPixelFormat_RGBA8888, kFrameW, kFrameH, kFrameW * 4, kClockwiseRotate_0};
            ClothesSegRet ret{};
            auto frame = [&] { ClothesSeg_DO(h, &args, &ret); };
            frame();
            FlowOnly flow(px, cv::Size(64, 112));
            TimeStill(state, frame, [&] { return handler->ranNetwork(); }, flow);
            ClothesSeg_ReleaseHandle(h);
            state.SetLabel("clothes");
            break;
        }
    }
}
BENCHMARK(BM_StillFrame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NetworkFrame(benchmark::State& state) {
    const std::vector<uint8_t> px = CameraFrame();
    void* h = nullptr;
    HP_CreateHandler(&h);
    const TestNet net = HairNet();
    const std::string bytes = vorpa::testing::PackNets({vorpa::testing::ModelOf("HairSeg", net)}, "hairparser");
    HP_InitModelFromBuf(h, bytes.data(), int(bytes.size()));
    HP_SetParamNew(h, 0, 1);  // still images: the network runs on every frame
    std::vector<uint8_t> alpha(128 * 224);

    vorpa::private_utils::predict::Predictor bare;
    bare.Init(net.config, net.weight.data(), int(net.weight.size()), net.inputs, {"hair_1", "skin"}, 8, 128);
    bare.NetReshape(128, 224);
    const cv::Mat frame(kFrameH, kFrameW, CV_8UC4, const_cast<uint8_t*>(px.data()));
    cv::Mat bgr;
    cv::resize(frame, bgr, cv::Size(128, 224), 0, 0, cv::INTER_NEAREST);
    cv::cvtColor(bgr, bgr, cv::COLOR_RGBA2BGR);

    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] { HP_DoHairParseing(h, px.data(), 0, kFrameW, kFrameH, kFrameW * 4, 0, alpha.data(), false); },
        [&] {
            bare.Predict(bgr);
            benchmark::DoNotOptimize(bare.GetRawOutput("hair_1").data);
        });
    state.counters["ours_per_predictor"] = t.ours / t.theirs;
    state.SetItemsProcessed(state.iterations());
    HP_ReleaseHandle(h);
}
BENCHMARK(BM_NetworkFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
