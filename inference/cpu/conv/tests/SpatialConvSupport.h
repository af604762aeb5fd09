#pragma once
// Float convolution layers of any geometry run through the "Conv2D" line
// form and compared with the plain-loop reference, over a shared table of
// shapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/References.h"

namespace brevalto::testing {

inline std::string ShapeText(const ReferenceConvShape& s) {
    char text[200];
    std::snprintf(text, sizeof text, "n%d %dx%dx%d>%d k%dx%d s%dx%d p%d,%d,%d,%d d%dx%d g%d r%d", s.n, s.h, s.w,
                  s.c_in, s.c_out, s.kernel_h, s.kernel_w, s.stride_h, s.stride_w, s.pad_top, s.pad_bottom,
                  s.pad_left, s.pad_right, s.dilation_h, s.dilation_w, s.group, s.relu);
    return text;
}

inline std::string Conv2DLine(const ReferenceConvShape& s, int use_bias, const std::string& name = "c") {
    char text[300];
    std::snprintf(text, sizeof text, "Conv2D %s %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d 4 0 4 0 4 0 data %s\n",
                  name.c_str(), s.group, s.c_in, s.c_out, s.kernel_h, s.kernel_w, s.stride_h, s.stride_w,
                  s.dilation_h, s.dilation_w, s.pad_top, s.pad_bottom, s.pad_left, s.pad_right, use_bias, s.relu,
                  name.c_str());
    return text;
}

inline int OutSize(int in, int pad_a, int pad_b, int k, int d, int s) { return (in + pad_a + pad_b - (k - 1) * d - 1) / s + 1; }

inline bool HasOutput(const ReferenceConvShape& s) {
    return s.h + s.pad_top + s.pad_bottom - (s.kernel_h - 1) * s.dilation_h - 1 >= 0 &&
           s.w + s.pad_left + s.pad_right - (s.kernel_w - 1) * s.dilation_w - 1 >= 0;
}

// Random data of one layer: input, weights, bias (zeros without bias).
struct SpatialData {
    SpatialData(const ReferenceConvShape& s, int use_bias, unsigned seed = 7)
        : input(RandomValues(static_cast<size_t>(s.n) * s.h * s.w * s.c_in, seed)),
          weights(RandomValues(static_cast<size_t>(s.kernel_h) * s.kernel_w * s.c_in / s.group * s.c_out, seed + 1)),
          bias(use_bias ? RandomValues(s.c_out, seed + 2) : std::vector<float>(s.c_out, 0.0f)) {
        // Depthwise layers store their weights [tap][channel], the reference
        // reads [channel][tap].
        const int taps = s.kernel_h * s.kernel_w;
        if (s.group >= 2 && s.group == s.c_in && s.group == s.c_out) {
            std::vector<float> stored(weights.size());
            for (int c = 0; c < s.c_out; ++c)
                for (int k = 0; k < taps; ++k) stored[static_cast<size_t>(k) * s.c_out + c] = weights[static_cast<size_t>(c) * taps + k];
            AppendValues(buffer, stored);
        } else {
            AppendValues(buffer, weights);
        }
        if (use_bias) AppendValues(buffer, bias);
    }
    std::vector<float> input, weights, bias;
    std::vector<signed char> buffer;
};

// Builds and runs the layer with `threads` workers; the output (empty on a
// failure, which is reported).
inline std::vector<float> RunSpatial(const ReferenceConvShape& s, int use_bias, int threads, int* kind = nullptr,
                                     const std::function<void(Conv2D&)>& inspect = {}) {
    LayerHarness h;
    h.net_.setThreads(threads);
    SpatialData d(s, use_bias);
    h.AddInput("data", s.n, s.h, s.w, s.c_in, 0, d.input);
    ConvRun run(h);
    int consumed = 0;
    if (run.ParseConv2D(Conv2DLine(s, use_bias)) != 0 || run.SetParam(d.buffer, consumed) != 0 ||
        run.Reshape() != 0) {
        ADD_FAILURE() << "build failed: " << run.printed();
        return {};
    }
    EXPECT_EQ(consumed, static_cast<int>(d.buffer.size()));
    if (kind) *kind = run.layer().runtime_type_;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.GuardsIntact());
    EXPECT_EQ(run.printed().find("NOT_IMPLEMENTED"), std::string::npos) << run.printed();
    if (inspect) inspect(*run.layer().runtime_);
    return run.Output<float>();
}

inline void ExpectSpatialReference(const ReferenceConvShape& s, int use_bias, const std::vector<float>& got) {
    SpatialData d(s, use_bias);
    std::vector<double> mag;
    const std::vector<double> ref = ReferenceConv2D(s, d.input, d.weights, d.bias, &mag);
    ASSERT_EQ(got.size(), ref.size());
    ExpectNearReference(got.data(), ref, mag, s.kernel_h * s.kernel_w * s.c_in / s.group);
}

// The shared table: every input size of {1, 2, 3, 5, 7, 8, 10, 13} as height
// and as width, each with several geometries (strides 1 and 2, symmetric and
// asymmetric pads, dilation 1 and 2, groups 1, 2 and 4, batch 2, ReLU codes 1
// and 2); shapes without an output pixel are left out.  `channels` gives
// (c_in, c_out) per group count.
struct Geometry {
    int kh, kw, sh, sw, pt, pb, pl, pr, dh, dw, group, cin, cout, relu;
};
inline std::vector<ReferenceConvShape> SpatialShapeTable(const std::vector<Geometry>& geometries) {
    const int sizes[] = {1, 2, 3, 5, 7, 8, 10, 13};
    std::vector<ReferenceConvShape> table;
    for (int i = 0; i < 8; ++i)
        for (int j : {i, (i + 3) % 8}) {
            for (size_t g = 0; g < geometries.size(); ++g) {
                if ((i + j + g) % 2 && geometries.size() > 4) continue;  // half of the pairs per geometry
                const Geometry& k = geometries[g];
                ReferenceConvShape s{2,    sizes[i], sizes[j], k.cin, k.cout, k.kh,    k.kw,    k.sh,     k.sw,
                                     k.pt, k.pb,     k.pl,     k.pr,  k.dh,   k.dw,    k.group, k.relu};
                if (HasOutput(s)) table.push_back(s);
            }
        }
    return table;
}

}  // namespace brevalto::testing
