// Cost of the logger's hot paths: a dropped line and a delivered line, and a
// delivered line against a plain fprintf of the same text to the same file
// (ours_per_fprintf below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/BenchTiming.h"

#include "foundation/log/VQELog.h"
#include "foundation/log/VQETracer.h"

namespace {

int sink(int, const char*) { return 0; }

void BM_DroppedLine(benchmark::State& state) {
    auto* log = VQEBasic::VQELog::GetSingleton();
    log->setLevel(5);
    for (auto _ : state) VQE_LOGI("dropped %d", 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DroppedLine);

void BM_TraceLineToCallback(benchmark::State& state) {
    auto* log = VQEBasic::VQELog::GetSingleton();
    log->addLogFunc("bench", sink);
    void* handle = &state;
    for (auto _ : state) VQEBasic::VQETracer().rec("vqe_effect_process", handle, 720, 1280, 0.5f);
    log->remvLogFunc("bench");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceLineToCallback)->Threads(1)->Threads(4);

FILE* g_devNull = nullptr;

int fileSink(int, const char* line) {
    std::fputs(line, g_devNull);
    return 0;
}

// Both sides write one trace line to /dev/null per iteration: ours through
// the tracer and a log callback, the peer with one fprintf.
void BM_TraceLineVsFprintf(benchmark::State& state) {
    g_devNull = std::fopen("/dev/null", "w");
    if (!g_devNull) {
        state.SkipWithError("no /dev/null");
        return;
    }
    auto* log = VQEBasic::VQELog::GetSingleton();
    log->addLogFunc("bench_file", fileSink);
    void* handle = &state;
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { VQEBasic::VQETracer().rec("vqe_effect_process", handle, 720, 1280, 0.5f); },
        [&] {
            std::fprintf(g_devNull, "VQE::%s( %p, %d, %d, %.3f,)", "vqe_effect_process", handle, 720, 1280, 0.5);
        });
    log->remvLogFunc("bench_file");
    std::fclose(g_devNull);
    g_devNull = nullptr;
    state.counters["ours_us"] = bench::msPerIteration(state, t.ours) * 1e3;
    state.counters["fprintf_us"] = bench::msPerIteration(state, t.theirs) * 1e3;
    state.counters["ours_per_fprintf"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceLineVsFprintf)->UseManualTime()->MinTime(0.5);

}  // namespace
