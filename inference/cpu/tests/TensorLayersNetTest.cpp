#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inference/core/Thrustor.h"

namespace brevalto {
namespace {

// Input -> pooling -> up-sampling -> concat -> slice -> reshape, built from
// a description text and run through the run object, then again at a new
// input size (tables and the equal split follow the new size).
TEST(TensorLayersNetTest, ChainRunsAndFollowsANewInputSize) {
    const std::string text =
        "C\n"
        "1 5 0\n"
        "DataV2 data 1 8 8 4 4 0 0\n"
        "Pooling pool 2 2 2 2 0 0 4 0 MAX data p\n"
        "Upsample up 2 nearest 0 0 p up\n"
        "Concat cat 2 data up c 4 0\n"
        "Slice sl c 2 0 2 s0 0 s1 0\n"
        "Reshape r 0 0 -1 2 s1 out\n";
    const signed char weights[4] = {0, 0, 0, 0};
    Thrustor t;
    ::testing::internal::CaptureStdout();
    const int rc = t.CreateNet(text.c_str(), weights, 4, {"out", "s0"});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << "[" << printed << "]";

    for (int side : {8, 12}) {
        if (side != 8) {
            ASSERT_EQ(t.ReInferShape(side, side), 0);
        }
        std::vector<float> in(size_t(side * side * 4));
        for (size_t i = 0; i < in.size(); ++i) in[i] = float((i * 37) % 101) - 50.0f;
        ASSERT_EQ(t.SetInput("data", in.data(), int(in.size() * 4)), 0);
        ASSERT_EQ(t.Inference(), 0);
        const LayerOutput out = t.Extract("out");
        const int rows = side / 2;  // the equal split of the rows
        ASSERT_EQ(out.num, 1);
        ASSERT_EQ(out.height, rows);
        ASSERT_EQ(out.width, side * 4);
        ASSERT_EQ(out.channel, 2);
        const LayerOutput s0 = t.Extract("s0");
        ASSERT_EQ(s0.height, rows);
        // The expected values: the concat of the input and the nearest
        // enlargement of its 2x2 maxima, rows [rows, side).
        const auto at = [&](int y, int x, int k) { return in[size_t((y * side + x) * 4 + k)]; };
        std::vector<float> want;
        for (int y = rows; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                for (int k = 0; k < 4; ++k) want.push_back(at(y, x, k));
                for (int k = 0; k < 4; ++k) {
                    const int py = y / 2 * 2, px = x / 2 * 2;
                    want.push_back(std::max({at(py, px, k), at(py, px + 1, k), at(py + 1, px, k), at(py + 1, px + 1, k)}));
                }
            }
        const float* got = static_cast<const float*>(out.data);
        ASSERT_EQ(std::vector<float>(got, got + want.size()), want) << "side " << side;
    }
}

}  // namespace
}  // namespace brevalto
