#pragma once
// Pieces the GL benchmark programs share: one EGL context for the whole
// program and seeded random test data.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/gl/GLContext.h"

namespace bench {

// One ES3 context for the whole program, current on the benchmark thread;
// false (and the benchmark skipped) without an EGL display.
inline bool ensureContext(benchmark::State& state) {
    static std::unique_ptr<platform::GLContext> context = [] {
        auto c = platform::glAvailable() ? platform::GLContext::create(platform::GLApi::ES3) : nullptr;
        if (c) platform::GLContext::setCurrent(c.get());
        return c;
    }();
    if (!context) state.SkipWithError("no EGL display");
    return context != nullptr;
}

// `size` bytes from a generator with a fixed seed.
inline std::vector<uint8_t> randomBytes(size_t size) {
    std::mt19937 rng(1);
    std::vector<uint8_t> v(size);
    for (auto& b : v) b = static_cast<uint8_t>(rng() & 0xFF);
    return v;
}

}  // namespace bench
