// The public models through the vision library, against the engine alone.
//
//   BM_SelfieThroughVisionCore: a 1280 x 720 RGBA frame through CvtAndResize
//     (to 256 x 256 BGR) and the Predictor running the packed segmenter.
//   BM_PoseSinglePersonDetector: the demo photo through the skeleton
//     module's single-person detector (letterbox, int16 run, heat-map
//     decoding) running the packed pose model.
//
// Each iteration also runs the yardstick: the plain conversion of the same
// model (the pose model kept to its heat maps) on an input prepared
// beforehand, by the engine alone.  The benchmark's time is the vision
// path's; the counters give both and vision_per_direct, their ratio, whose
// excess over 1 is what the vision library adds.  The packages come from
// tools/vision-models (run at start; scripts/setup-deps fetches the models).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchTiming.h"
#include "inference/core/Thrustor.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/ModelInputs.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/modules/skeleton/src/KeypointDetector.h"

namespace {

// The packages, made once into a scratch folder removed at exit.
struct Packages {
    std::string dir;
    Packages() {
        std::string out = "/tmp/calv-bench-vision-models-XXXXXX";
        if (!mkdtemp(&out[0])) return;
        const std::string cmd = std::string(VISION_MODELS_SCRIPT) + " --nnconvert " + NNCONVERT_PATH + " --vpack " +
                                VPACK_PATH + " --out " + out + " >/dev/null";
        if (std::system(cmd.c_str()) == 0) dir = out;
        else std::system(("rm -rf '" + out + "'").c_str());
    }
    ~Packages() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    bool model(const std::string& file, const std::string& row, const std::string& name,
               std::map<std::string, std::string>& entry) const {
        if (dir.empty()) return false;
        std::ifstream in(dir + "/" + file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        vorpa::package::ModelPackage pkg(vorpa::package::packageKey(row));
        return !bytes.empty() && pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size())) == 0 &&
               pkg.Extract(name, entry) == 0 && entry.count("config") && entry.count("weight");
    }
};

const Packages& packages() {
    static const Packages p;
    return p;
}

// The engine alone on a plain conversion and a prepared input.
struct Direct {
    brevalto::Thrustor engine;
    nnconvert::ConvertedNet net;
    std::vector<float> input;
    bool ready = false;

    Direct(const nnconvert::testing::PublicModel& m, const char* keep) {
        nnconvert::TfliteModel model;
        nnconvert::ConvertOptions options;
        if (keep) {
            nnconvert::OutputAdapter a;
            a.name = keep;
            options.outputs = {a};
        }
        std::string error;
        if (!nnconvert::ReadTfliteFile(nnconvert::testing::CachedModelPath(m.file), model, error) ||
            !nnconvert::ConvertTflite(model, options, net, error) ||
            !nnconvert::testing::DemoPhotoInput(m, input, &error))
            return;
        ready = engine.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                                 static_cast<int64_t>(net.weights.size()), net.outputNames) == 0 &&
                engine.SetInput(net.inputNames[0], input.data(), static_cast<int>(input.size() * sizeof(float))) == 0;
    }
    void run() {
        engine.Inference();
        benchmark::DoNotOptimize(engine.Extract(net.outputNames[0]).data);
    }
};

void Report(benchmark::State& state, const bench::SideBySide& t) {
    state.counters["vision_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["direct_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["vision_per_direct"] = t.theirs > 0 ? t.ours / t.theirs : 0.0;
    state.SetItemsProcessed(state.iterations());
}

void BM_SelfieThroughVisionCore(benchmark::State& state) {
    std::map<std::string, std::string> entry;
    if (!packages().model("selfie_segmentation.pkg", "matting", "selfie", entry)) {
        state.SkipWithError("no selfie package (run scripts/setup-deps)");
        return;
    }
    const cv::Mat photo = cv::imread(nnconvert::testing::DemoPhotoPath(), cv::IMREAD_COLOR);
    Direct direct(nnconvert::testing::kSelfieSegmenterModel, nullptr);
    vorpa::private_utils::predict::Predictor predictor;
    if (photo.empty() || !direct.ready ||
        predictor.Init(entry["config"], entry["weight"].data(), static_cast<int>(entry["weight"].size()), {"input_1"},
                       {"person_mask"}, 32, 0) != 0) {
        state.SkipWithError("the photo, the model or the package cannot be used");
        return;
    }
    cv::Mat frame, resized, rgba;
    cv::resize(photo, frame, cv::Size(1280, 720), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(frame, rgba, cv::COLOR_BGR2RGBA);
    auto vision = [&] {
        vorpa::CvtAndResize(rgba.data, kPixelFormat_RGBA8888, rgba.cols, rgba.rows, static_cast<int>(rgba.step[0]),
                            resized, kPixelFormat_BGR888, 256, 256, cv::INTER_LINEAR);
        predictor.Predict(resized);
        benchmark::DoNotOptimize(predictor.GetRawOutput("person_mask").data);
    };
    for (int i = 0; i < 3; ++i) {
        vision();
        direct.run();
    }
    Report(state, bench::timeSideBySide(state, vision, [&] { direct.run(); }));
}

void BM_PoseSinglePersonDetector(benchmark::State& state) {
    std::map<std::string, std::string> entry;
    if (!packages().model("skeleton.pkg", "skeleton", "single", entry)) {
        state.SkipWithError("no skeleton package (run scripts/setup-deps)");
        return;
    }
    const cv::Mat photo = cv::imread(nnconvert::testing::DemoPhotoPath(), cv::IMREAD_COLOR);
    const nnconvert::testing::PublicModel pose = {"pose_landmark_full.tflite", 256, 0.0f, 1.0f};
    Direct direct(pose, "Identity_3");
    vorpa::skeleton::KeypointDetector detector;
    vorpa::skeleton::KeypointDetector::PackageConfig c;
    c.heatmapName = "heatmap";
    c.heatmapChannels = 17;
    c.modelKptsSet = "coco";
    c.resultKptsSet = "coco";
    c.keypointNum = 17;
    c.bitType = 2;
    c.inputWidth = 256;
    c.inputHeight = 256;
    if (photo.empty() || !direct.ready || detector.init("single-person", 1, c) != 0 ||
        detector.loadModelFromBuf(entry["config"], entry["weight"]) != 0) {
        state.SkipWithError("the photo, the model or the package cannot be used");
        return;
    }
    detector.setPruning(0.6f, 5, 0);
    std::vector<vorpa::skeleton::KeypointList> people;
    std::vector<cv::Rect> boxes;
    const std::vector<cv::Rect> whole = {cv::Rect(0, 0, photo.cols, photo.rows)};
    auto vision = [&] {
        detector.detectKeypoint(photo, kPixelFormat_BGR888, people, boxes, whole, {});
        benchmark::DoNotOptimize(people.data());
    };
    for (int i = 0; i < 3; ++i) {
        vision();
        direct.run();
    }
    Report(state, bench::timeSideBySide(state, vision, [&] { direct.run(); }));
}

BENCHMARK(BM_SelfieThroughVisionCore)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PoseSinglePersonDetector)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
