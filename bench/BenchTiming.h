#pragma once
// Pieces the CPU benchmark programs share: a steady clock and the loop that
// times our kernel against a reference one, side by side.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds the two spent over all iterations.
struct SideBySide {
    double ours = 0;
    double theirs = 0;
};

// Runs `ours` then `theirs` in each iteration; the iteration's (manual) time
// is that of `ours`.
template <class Ours, class Theirs>
SideBySide timeSideBySide(benchmark::State& state, Ours&& ours, Theirs&& theirs) {
    SideBySide total;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        const double m = secondsSince(t0);
        t0 = Clock::now();
        theirs();
        total.theirs += secondsSince(t0);
        total.ours += m;
        benchmark::ClobberMemory();
        state.SetIterationTime(m);
    }
    return total;
}

// Milliseconds per iteration of `seconds` spent over all iterations.
inline double msPerIteration(const benchmark::State& state, double seconds) {
    return seconds * 1e3 / static_cast<double>(state.iterations());
}

// Both sides' milliseconds per iteration under the given counter names, and
// ours over theirs as "ratio" (0 when theirs took no time).
inline void reportSideBySide(benchmark::State& state, const SideBySide& t, const char* oursName,
                             const char* theirsName) {
    state.counters[oursName] = msPerIteration(state, t.ours);
    state.counters[theirsName] = msPerIteration(state, t.theirs);
    state.counters["ratio"] = t.theirs > 0 ? t.ours / t.theirs : 0;
}

}  // namespace bench
