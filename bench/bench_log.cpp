// Cost of the logger's hot paths: a dropped line and a delivered line.
#include <benchmark/benchmark.h>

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

}  // namespace
