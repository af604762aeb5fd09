// The two public trained models (scripts/setup-deps fetches them) end to end
// on the engine: TFLite file -> nnconvert's conversion -> one network, then
// timed inferences on the demo photo, with 1 and 8 engine threads.  Each
// run warms up before timing; items are inferences.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "inference/core/Thrustor.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/ModelInputs.h"

namespace {

const nnconvert::testing::PublicModel kModels[] = {nnconvert::testing::kFaceDetectorModel,
                                                   nnconvert::testing::kSelfieSegmenterModel};

void BM_Model(benchmark::State& state) {
    const nnconvert::testing::PublicModel& m = kModels[state.range(0)];
    const int threads = static_cast<int>(state.range(1));
    nnconvert::TfliteModel model;
    nnconvert::ConvertedNet net;
    std::string error;
    std::vector<float> input;
    if (!nnconvert::ReadTfliteFile(nnconvert::testing::CachedModelPath(m.file), model, error) ||
        !nnconvert::ConvertTflite(model, nnconvert::ConvertOptions(), net, error) ||
        !nnconvert::testing::DemoPhotoInput(m, input, &error)) {
        state.SkipWithError((error + " (run scripts/setup-deps)").c_str());
        return;
    }
    brevalto::Thrustor t;
    t.setThreads(threads);
    if (t.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                    static_cast<int64_t>(net.weights.size()), net.outputNames) != 0 ||
        t.SetInput(net.inputNames[0], input.data(), static_cast<int>(input.size() * sizeof(float))) != 0) {
        state.SkipWithError("the engine refuses the converted network");
        return;
    }
    for (int i = 0; i < 5; ++i) t.Inference();
    for (auto _ : state) {
        if (t.Inference() != 0) {
            state.SkipWithError("inference failed");
            break;
        }
        benchmark::DoNotOptimize(t.Extract(net.outputNames[0]).data);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(m.file) + ", " + std::to_string(net.layerCount) + " layers");
}

BENCHMARK(BM_Model)
    ->ArgNames({"model", "threads"})
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
