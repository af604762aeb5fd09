#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/HalfFloat.h"
#include "inference/core/Layer.h"
#include "inference/core/Net.h"
#include "inference/core/Thrustor.h"

namespace brevalto {
namespace {

void Append(std::vector<signed char>& w, const std::vector<float>& v, bool halves) {
    for (float f : v) {
        if (halves) {
            const uint16_t h = floatCompress(f);
            const auto* p = reinterpret_cast<const signed char*>(&h);
            w.insert(w.end(), p, p + 2);
        } else {
            const auto* p = reinterpret_cast<const signed char*>(&f);
            w.insert(w.end(), p, p + 4);
        }
    }
}

// img (4 floats) + constant -> clip [0, 5] -> integer indices -> rows of a
// constant 3 x 2 table.
const char* const kChain =
    "1 5\n"
    "DataV2 img 1 1 1 4 4 0 0\n"
    "Constant k 4 1 1 1 4 kc 4 0\n"
    "OnnxOp2 add Sum img kc s 4 0\n"
    "OnnxOp1 clip Clip s cl 4 0\n"
    "Cast ci int32 cl idx\n"
    "Gather g 0 1 1 1 3 2 tab 0 0 0 idx gout 4 0\n";

std::vector<signed char> ChainWeights(bool halves) {
    std::vector<signed char> w;
    Append(w, {1, 2, 3, 4}, halves);       // the constant, in the network's encoding
    Append(w, {0.0f, 5.0f}, false);        // clip bounds: always raw float32
    Append(w, {10, 11, 20, 21, 30, 31}, halves);  // the gather table
    return w;
}

TEST(OnnxNetTest, DescriptionWithOperatorLayersBuildsAndRunsUnderBothEncodings) {
    for (bool halves : {false, true}) {
        const std::string text = std::string(halves ? "E\n" : "C\n") + kChain;
        const std::vector<signed char> w = ChainWeights(halves);
        EXPECT_EQ(w.size(), halves ? 28u : 48u);
        Thrustor t;
        ::testing::internal::CaptureStdout();
        const int rc = t.CreateNet(text.c_str(), w.data(), static_cast<int64_t>(w.size()), {"gout"});
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0) << printed;
        EXPECT_EQ(t.GetWeightLen(), static_cast<int>(w.size()));
        const std::vector<float> in = {0.5f, -3.0f, 1.2f, 7.0f};
        ASSERT_EQ(t.SetInput("img", in.data(), 16), 0);
        ASSERT_EQ(t.Inference(), 0);
        const LayerOutput out = t.Extract("gout");
        ASSERT_NE(out.data, nullptr);
        EXPECT_EQ(out.width, 4);
        EXPECT_EQ(out.channel, 2);
        // s = (1.5, -1, 4.2, 11) -> clipped (1.5, 0, 4.2, 5) -> indices
        // (1, 0, 4, 5) -> rows (1, 0, 2, 2) after clamping.
        const float* y = static_cast<const float*>(out.data);
        EXPECT_EQ(std::vector<float>(y, y + 8), (std::vector<float>{20, 21, 10, 11, 30, 31, 30, 31}))
            << (halves ? "halves" : "floats");

        // The same weights cut by one byte fail the build.
        Thrustor cut;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(cut.CreateNet(text.c_str(), w.data(), static_cast<int64_t>(w.size()) - 1, {"gout"}), -1);
        ::testing::internal::GetCapturedStdout();
    }
}

Layer* Find(Net& net, const std::string& name) {
    for (const auto& l : net.layers())
        if (l->layer_name_ == name) return l.get();
    return nullptr;
}

TEST(OnnxNetTest, ConstantAndShapeChainFoldsWhileShapesAreSet) {
    const char* text =
        "1 5\n"
        "DataV2 img 1 2 3 4 4 0 0\n"
        "Constant c1 2 4 1 1 6 k1 4 0\n"
        "Constant c2 1 1 1 1 1 k2 4 0\n"
        "OnnxOp2 add Sum k1 k2 s 4 0\n"
        "OnnxOp1 shp Shape s dims 4 0\n"
        "OnnxOp1 dr DynReshape img out 4 0 dims\n";
    std::vector<float> k1(24);
    for (int i = 0; i < 24; ++i) k1[i] = static_cast<float>(i);
    std::vector<signed char> w;
    Append(w, k1, false);
    Append(w, {100.0f}, false);
    Net net;
    ::testing::internal::CaptureStdout();
    const int rc = net.InitNet(text, w.data(), {"out"}, static_cast<int64_t>(w.size()));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << printed;
    for (const char* folded : {"c1", "c2", "add", "shp"}) {
        ASSERT_NE(Find(net, folded), nullptr) << folded;
        EXPECT_TRUE(Find(net, folded)->ShapeInferOp()) << folded;
    }
    EXPECT_FALSE(Find(net, "dr")->ShapeInferOp());

    // Folded while shapes were set: no forward pass has run yet.
    Blob* s = net.GetBlob("s");
    Blob* dims = net.GetBlob("dims");
    Blob* out = net.GetBlob("out");
    ASSERT_TRUE(s && dims && out);
    EXPECT_EQ(s->usage_, kBlobUsageShapeInfer);
    EXPECT_EQ(std::vector<float>(dims->data<float>(), dims->data<float>() + dims->count_), (std::vector<float>{4, 6}));
    EXPECT_EQ(s->data<float>()[5], 105.0f);
    EXPECT_EQ(out->num_, 4);
    EXPECT_EQ(out->channel_, 6);
    EXPECT_EQ(out->height_, 1);
    EXPECT_EQ(out->dims_, 2);

    // The forward pass leaves the folded layers out.
    Blob* img = net.GetBlob("img");
    ASSERT_TRUE(img && img->data_);
    for (int i = 0; i < 24; ++i) img->data<float>()[i] = static_cast<float>(i);
    s->data<float>()[0] = -999.0f;
    ASSERT_EQ(net.Forward(), 0);
    EXPECT_EQ(s->data<float>()[0], -999.0f);
    // Input (1, 2, 3, 4) in NCHW order is what the reshaped output holds.
    for (int n = 0; n < 4; ++n)
        for (int c = 0; c < 6; ++c) {
            const int i = n * 6 + c;
            const int ch = i / 6, pos = i % 6;  // input C 4, H 2, W 3: NCHW index i = ch * 6 + pos
            EXPECT_EQ(out->data<float>()[n * 6 + c], static_cast<float>(ch + 4 * pos)) << i;
        }

    // A reshape redoes the folding.
    ASSERT_EQ(net.Reshape(), 0);
    EXPECT_EQ(s->data<float>()[0], 100.0f);
}

}  // namespace
}  // namespace brevalto
