// One frame of the algorithm manager's default graph on a real 1280 x 720
// frame texture, read down to 640 x 360: prepare plus processAlgorithmTexture.
//
// BM_ManagerFrame alternates, within each iteration, the manager's frame and
// the yardstick: the blitter's readTextureSync of the same read alone, on the
// same context.  The iteration's manual time is the manager's; the counters
// give both in milliseconds and manager_per_read, their ratio.

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"
#include "algorithm_graph/Base/Graph.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectManager.h"

namespace {

constexpr int kW = 1280, kH = 720, kOutW = 640, kOutH = 360;
using bench::Clock;

void BM_ManagerFrame(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    GLuint texture = bench::randomTexture(kW, kH);
    {
        VQE::AlgorithmManager manager(nullptr);
        VQE::AlgorithmManager::InitConfig init;
        init.useEngine = true;
        manager.init(init);
        manager.initABConfig(0);
        calv_testing::OwnedAlgorithmManager bridgeOwner;
        LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
        manager.attachAlgorithmManager(&bridge);
        manager.checkEnvContext();
        VQE::vqe_src_texture_st source;
        source.textureId = texture;
        source.width = kW;
        source.height = kH;
        VQE::ZaskRuntimeInfo runtime;
        runtime.srcTexture = &source;
        runtime.bufferWidth = kOutW;
        runtime.bufferHeight = kOutH;

        // The yardstick's blitter and destination.
        Zask::LEBlitterImpl blitter(Zask::currentBlitterContext());
        Zask::LEExternalTextureDescriptor external;
        external.textureId = texture;
        external.pixelFormat = Zask::LE_PIXEL_FORMAT_RGBA8;
        external.width = kW;
        external.height = kH;
        Zask::_LETexture* frame = blitter.createTexture(external);
        std::vector<uint8_t> out(static_cast<size_t>(kOutW) * kOutH * 4);
        Zask::LETextureReadDescriptor read;
        read.source = frame;
        read.width = kW;
        read.height = kH;
        read.outputWidth = kOutW;
        read.outputHeight = kOutH;
        read.outputFormat = Zask::LE_PIXEL_FORMAT_RGBA8;
        read.filter = Zask::LE_FILTER_LINEAR;
        read.output = out.data();

        auto frameOnce = [&] {
            VQE::ZaskProcessInfo info = manager.getProcessInfo(VqeRequirement(), VqeAlgorithmArrayExtParam());
            manager.prepare(info, runtime);
            manager.processAlgorithmTexture(info, runtime);
        };
        // Warm-up: the graph is built, merged and its buffers pooled.
        for (int i = 0; i < 5; ++i) {
            frameOnce();
            blitter.readTextureSync(read);
        }
        double managerSeconds = 0.0, readSeconds = 0.0;
        for (auto _ : state) {
            Clock::time_point start = Clock::now();
            frameOnce();
            const double ours = bench::secondsSince(start);
            start = Clock::now();
            blitter.readTextureSync(read);
            readSeconds += bench::secondsSince(start);
            managerSeconds += ours;
            state.SetIterationTime(ours);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["manager_ms"] = managerSeconds / n * 1000.0;
        state.counters["read_ms"] = readSeconds / n * 1000.0;
        state.counters["manager_per_read"] = readSeconds > 0.0 ? managerSeconds / readSeconds : 0.0;
        state.counters["blit_present"] = manager.getAlgorithmMidResultBundle().GetHandle("blit") ? 1.0 : 0.0;
        state.SetItemsProcessed(state.iterations());
        blitter.destroyTexture(frame);
    }
    glDeleteTextures(1, &texture);
}
BENCHMARK(BM_ManagerFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
