// One frame task of the algorithm system: a 1280 x 720 frame texture drawn
// down to 360 x 640 (the width and height of the pre-processing size), read
// back into a pooled CPU image, and two zero-cost scripted wrappers run on it.
//
// BM_FrameTask alternates, within each iteration, the system's createFrameTask
// plus releaseFrameTask and the yardstick: raw GL doing the same scaled draw
// (a linear framebuffer blit into a 360 x 640 target) and glReadPixels of it.
// The iteration's manual time is the system's; the counters give both in
// milliseconds, task_per_raw (their ratio) and allocations per frame after
// warm-up (operator new calls during the system's part).

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/BenchAllocations.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"
#include "render_core/core/CBundle.h"

namespace {

constexpr int kW = 1280, kH = 720, kOutW = 360, kOutH = 640;
using bench::Clock;

char* noFinder(void*, const char*, const char*) { return nullptr; }

void BM_FrameTask(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    GLuint texture = bench::randomTexture(kW, kH);
    // The yardstick's source and target framebuffers.
    GLuint target = 0, framebuffers[2] = {0, 0};
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kOutW, kOutH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> out(static_cast<size_t>(kOutW) * kOutH * 4);
    {
        for (int bit : {0, 1}) {
            VQE::AlgorithmFactory::registerAlgorithm(VQE::AlgorithmBits().set(bit), [bit] {
                return new VQE::testing_support::ScriptedWrapper(bit, "w" + std::to_string(bit));
            });
        }
        VQE::EffectManager manager;
        manager.setRenderApi(1);
        manager.setDisplayMetric(kW, kH);
        if (manager.init(nullptr, &noFinder, "bench", nullptr) != 0 || !manager.renderManager()) {
            state.SkipWithError("effect manager did not initialise");
            return;
        }
        manager.renderManager()->initRenderEngine();
        auto* system = dynamic_cast<VQE::AlgorithmSystem*>(manager.algorithmSystem());
        system->setRenderManager(manager.renderManager());
        VRC::CBundle bundle;
        bundle.SetBool("device_rotation_forward", true);
        VqeRequirement requirement;
        requirement.setAlgorithm(0);
        requirement.setAlgorithm(1);
        const AlgorithmPreProcessConfig config(kOutW, kOutH);
        auto taskOnce = [&] {
            VQE::AlgorithmFrameTask* task =
                system->createFrameTask(0, requirement, texture, kW, kH, 0, 0, &bundle, static_cast<float>(kW) / kOutW,
                                        static_cast<float>(kH) / kOutH, config, nullptr, -1);
            benchmark::DoNotOptimize(task);
            system->releaseFrameTask();
        };
        auto rawOnce = [&] {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
            glBlitFramebuffer(0, 0, kW, kH, 0, 0, kOutW, kOutH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
            glReadPixels(0, 0, kOutW, kOutH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        };
        for (int i = 0; i < 5; ++i) {
            taskOnce();
            rawOnce();
        }
        double taskSeconds = 0.0, rawSeconds = 0.0;
        long allocations = 0;
        for (auto _ : state) {
            const long before = g_allocations.load();
            Clock::time_point start = Clock::now();
            taskOnce();
            const double ours = bench::secondsSince(start);
            allocations += g_allocations.load() - before;
            start = Clock::now();
            rawOnce();
            rawSeconds += bench::secondsSince(start);
            taskSeconds += ours;
            state.SetIterationTime(ours);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["task_ms"] = taskSeconds / n * 1000.0;
        state.counters["raw_ms"] = rawSeconds / n * 1000.0;
        state.counters["task_per_raw"] = rawSeconds > 0.0 ? taskSeconds / rawSeconds : 0.0;
        state.counters["allocations_per_frame"] = static_cast<double>(allocations) / n;
        // The share of those made by the texture draw and read-back alone.
        auto image = system->allocateImageBuffer(kOutW, kOutH, 0, 0, 1.0f, 1.0f);
        const long beforeRead = g_allocations.load();
        for (int i = 0; i < 10; ++i) system->preProcessTextureToBuffer(texture, image.get());
        state.counters["readback_allocations"] = static_cast<double>(g_allocations.load() - beforeRead) / 10.0;
        image->inUseCount = 0;
        state.SetItemsProcessed(state.iterations());
        VQE::AlgorithmFactory::clearForTesting();
    }
    glDeleteFramebuffers(2, framebuffers);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &texture);
}
BENCHMARK(BM_FrameTask)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
