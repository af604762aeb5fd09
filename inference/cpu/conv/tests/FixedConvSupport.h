#pragma once
// Fixed-point convolution layers of any geometry run through the "Conv2D"
// line form, bound to the shared column buffer as the network binds it, and
// compared with the plain-loop reference ReferenceFixedConv2D.
//
// Every layer here: input fraction length 5, weights 6, a 4-byte bias stored
// at the sum's fraction length 11 (taken as it is), output 7: shift -4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/cpu/conv/tests/SpatialConvSupport.h"
#include "inference/testing/References.h"

namespace brevalto::testing {

inline std::string FixedConv2DLine(const ReferenceConvShape& s, int type, int use_bias, const std::string& name = "c") {
    char text[300];
    std::snprintf(text, sizeof text,
                  "Conv2D %s %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d 6 4 11 %d 7 data %s\n", name.c_str(),
                  s.group, s.c_in, s.c_out, s.kernel_h, s.kernel_w, s.stride_h, s.stride_w, s.dilation_h,
                  s.dilation_w, s.pad_top, s.pad_bottom, s.pad_left, s.pad_right, use_bias, s.relu, type, type,
                  name.c_str());
    return text;
}

// Operands of one layer; the generator gives each value from its index.
struct FixedOperands {
    std::vector<int> input, weights, bias;
};

inline FixedOperands RandomFixedOperands(const ReferenceConvShape& s, int lim, int bias_lim, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-lim, lim), b(-bias_lim, bias_lim);
    FixedOperands o;
    o.input.resize(static_cast<size_t>(s.n) * s.h * s.w * s.c_in);
    o.weights.resize(static_cast<size_t>(s.kernel_h) * s.kernel_w * s.c_in / s.group * s.c_out);
    o.bias.resize(s.c_out);
    for (int& v : o.input) v = d(rng);
    for (int& v : o.weights) v = d(rng);
    for (int& v : o.bias) v = b(rng);
    return o;
}

struct FixedConvResult {
    int build = -1;
    int kind = -1;
    std::string printed;
    std::vector<int> got, want;
    int col_size = 0;
};

using StrategyMaker = std::function<std::shared_ptr<Conv2D>(const ConvParam&, const LayerParam&)>;

template <class S>
std::shared_ptr<Conv2D> MakeStrategy(const ConvParam& c, const LayerParam& l) {
    return std::make_shared<S>(c, l);
}

// Builds, binds a guarded column buffer of the store's column size, runs.
// `make`, when given, replaces the chosen strategy (kind stays the choice's);
// `inspect` sees the strategy after the build.
template <class T>
FixedConvResult RunFixedConv(const ReferenceConvShape& s, const FixedOperands& o, int use_bias, int threads,
                             const StrategyMaker& make = {}, const std::function<void(Conv2D*)>& inspect = {}) {
    FixedConvResult r;
    std::vector<T> input(o.input.begin(), o.input.end()), weights(o.weights.begin(), o.weights.end());
    std::vector<signed char> buffer;
    if (s.group >= 2 && s.group == s.c_in && s.group == s.c_out) {
        // Depthwise layers store their weights [tap][channel].
        const int taps = s.kernel_h * s.kernel_w;
        std::vector<T> stored(weights.size());
        for (int c = 0; c < s.c_out; ++c)
            for (int k = 0; k < taps; ++k) stored[static_cast<size_t>(k) * s.c_out + c] = weights[static_cast<size_t>(c) * taps + k];
        AppendValues(buffer, stored);
    } else {
        AppendValues(buffer, weights);
    }
    if (use_bias) AppendValues(buffer, o.bias);
    LayerHarness h;
    h.net_.setThreads(threads);
    h.AddInput("data", s.n, s.h, s.w, s.c_in, 5, input);
    ConvRun run(h);
    int consumed = 0;
    if (run.ParseConv2D(FixedConv2DLine(s, sizeof(T), use_bias)) == 0) {
        if (make) run.layer().runtime_ = make(run.layer().conv_param_, run.layer().layer_param_);
        r.build = run.SetParam(buffer, consumed);
        if (r.build == 0) r.build = run.Reshape();
    }
    r.kind = run.layer().runtime_type_;
    r.printed = run.printed();
    if (r.build != 0) return r;
    if (inspect) inspect(run.layer().runtime_.get());
    r.col_size = h.store_->col_mem_size_;
    GuardedBuffer col(static_cast<size_t>(std::max(1, r.col_size)));
    run.layer().SetColMem(col.data());
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.GuardsIntact());
    EXPECT_TRUE(col.Intact());
    r.printed = run.printed();
    const std::vector<T> got = run.Output<T>();
    r.got.assign(got.begin(), got.end());
    const std::vector<int> bias = use_bias ? o.bias : std::vector<int>(s.c_out, 0);
    const int lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
    r.want = ReferenceFixedConv2D(s, o.input, o.weights, bias, -4, s.relu, 11, lo, hi);
    return r;
}

}  // namespace brevalto::testing
