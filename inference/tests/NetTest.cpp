#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inference/core/Layer.h"
#include "inference/core/Net.h"
#include "inference/core/Thrustor.h"
#include "inference/tests/NetTestLayers.h"

namespace brevalto {
namespace {

using testing::NetScale;
using testing::ScopedNetLayers;

std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(CALV_SOURCE_DIR) + "/inference/tests/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const signed char* Bytes(const std::string& s) { return reinterpret_cast<const signed char*>(s.data()); }

std::vector<float> Floats(const LayerOutput& v) {
    const float* p = static_cast<const float*>(v.data);
    return p ? std::vector<float>(p, p + v.num * v.height * v.width * v.channel) : std::vector<float>();
}

bool IsEmptyView(const LayerOutput& v) {
    return !v.data && v.num == 0 && v.width == 0 && v.height == 0 && v.channel == 0 && v.type == 0 && v.fl == 0;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = ReadFile("scale_net.txt");
        weights_ = ReadFile("scale_net.bin");
        ASSERT_FALSE(text_.empty());
        ASSERT_EQ(weights_.size(), 28u);
    }
    int Create(Thrustor& t, const std::string& text, std::vector<std::string> outputs = {"out"}) {
        ::testing::internal::CaptureStdout();
        const int rc = t.CreateNet(text.c_str(), Bytes(weights_), static_cast<int64_t>(weights_.size()), outputs);
        printed_ = ::testing::internal::GetCapturedStdout();
        return rc;
    }
    ScopedNetLayers registered_;
    std::string text_, weights_, printed_;
};

std::vector<float> Input(int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i + 1);
    return v;
}

TEST_F(NetTest, BuildsFromTextAndWeightsRunsAndExtractsByName) {
    Thrustor t;
    ASSERT_EQ(Create(t, text_), 0) << printed_;
    EXPECT_EQ(t.getLayers(), 3);
    EXPECT_EQ(t.GetWeightLen(), 24);
    const std::vector<float> in = Input(12);
    ASSERT_EQ(t.SetInput("img", in.data(), 48), 0);
    EXPECT_EQ(Floats(ThrustorGetInput(&t)), in);
    ASSERT_EQ(t.Inference(), 0);
    const LayerOutput out = t.Extract("out");
    EXPECT_EQ(out.num, 1);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.channel, 3);
    EXPECT_EQ(out.type, 4);
    const float factor[3] = {1 * 0.5f, 2 * 0.25f, 3 * 2.0f};
    std::vector<float> want(12);
    for (int i = 0; i < 12; ++i) want[i] = in[i] * factor[i % 3];
    EXPECT_EQ(Floats(out), want);
    const LayerOutput last = t.getOutput();
    EXPECT_EQ(last.data, out.data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out.data) % 32, 0u);
}

TEST_F(NetTest, SizedBuildRefusesWeightsCutByOneByte) {
    Thrustor t;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(t.CreateNet(text_.c_str(), Bytes(weights_), static_cast<int64_t>(weights_.size()) - 1, {"out"}), -1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.getLayers(), -1);
    // A failed rebuild leaves an earlier good build unbuilt too.
    ASSERT_EQ(Create(t, text_), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(t.CreateNet(text_.c_str(), nullptr, {"out"}), -1);
    EXPECT_EQ(t.CreateNet(nullptr, Bytes(weights_), {"out"}), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(t.Inference(), -1);
}

TEST_F(NetTest, EveryOperationOfAnUnbuiltNetAnswersItsValueSilently) {
    Thrustor t;
    float buf[4] = {};
    int h = 7, w = 9;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(t.SetInput("img", buf, 4), -1);
    EXPECT_EQ(t.ReInferShape(4, 4), -1);
    EXPECT_EQ(t.Inference(), -1);
    EXPECT_EQ(t.GetWeightLen(), -1);
    EXPECT_TRUE(IsEmptyView(t.Extract("out")));
    EXPECT_EQ(t.getLayers(), -1);
    EXPECT_EQ(t.SkipLayer("mid"), -1);
    EXPECT_TRUE(IsEmptyView(t.getOutput()));
    EXPECT_TRUE(IsEmptyView(ThrustorGetInput(&t)));
    EXPECT_EQ(ThrustorReInferShape(&t, {{4, 4}}), -1);
    t.VerifyNetParamters();
    ThrustorReset(&t);
    ThrustorDefaultInSize(&t, h, w);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(h, 0);
    EXPECT_EQ(w, 0);
    // Null run objects are ignored.
    ThrustorEnforceCPURuntime(nullptr);
    ThrustorReset(nullptr);
    ThrustorDefaultInSize(nullptr, h, w);
    EXPECT_TRUE(IsEmptyView(ThrustorGetInput(nullptr)));
    EXPECT_EQ(ThrustorReInferShape(nullptr, {}), -1);
}

TEST_F(NetTest, MissingNamesSizesAndSkips) {
    Thrustor t;
    ASSERT_EQ(Create(t, text_), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(IsEmptyView(t.Extract("nope")));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "can't find nope\n");

    std::vector<float> in = Input(13);
    EXPECT_EQ(t.SetInput("nope", in.data(), 48), -1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(t.SetInput("img", in.data(), 48), 0);
    EXPECT_EQ(t.SetInput("img", in.data(), 49), -1);
    EXPECT_EQ(t.SetInput("img", in.data(), -1), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Thrustor::SetInput, line 48, input data size error.\n"
              "Thrustor::SetInput, line 48, input data size error.\n");

    EXPECT_EQ(t.SkipLayer("nope"), 0);
    EXPECT_EQ(t.net().SkipLayer("nope"), 3);
    // Skipping the first computed layer leaves its output as the plan
    // cleared it, and the last layer scales those zeros.
    EXPECT_EQ(t.SkipLayer("mid"), 0);
    ASSERT_EQ(t.Inference(), 0);
    EXPECT_EQ(Floats(t.Extract("out")), std::vector<float>(12, 0.0f));
}

// Reshape cases: the scale layers count their reshapes.
class NetReshapeTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        ASSERT_EQ(Create(t_, text_), 0) << printed_;
        s1_ = Scale("mid");
        s2_ = Scale("out");
        ASSERT_TRUE(s1_ && s2_);
    }
    // The scale layer writing the blob.
    NetScale* Scale(const std::string& top) {
        for (const auto& layer : t_.net().layers()) {
            auto* scale = dynamic_cast<NetScale*>(layer.get());
            if (scale && scale->top_blob_name_ == top) return scale;
        }
        return nullptr;
    }
    int Run(int w, int h) {
        ::testing::internal::CaptureStdout();
        const int rc = t_.ReInferShape(w, h);
        printed_ = ::testing::internal::GetCapturedStdout();
        return rc;
    }

    Thrustor t_;
    NetScale* s1_ = nullptr;
    NetScale* s2_ = nullptr;
};

TEST_F(NetReshapeTest, SameSmallerAndLargerSizes) {
    const int base = s2_->reshapes_;
    Blob* data = t_.net().getDataBlob();
    // The first request records the size; the same size again does nothing.
    ASSERT_EQ(Run(2, 2), 0);
    const int after_first = s2_->reshapes_;
    ASSERT_EQ(Run(2, 2), 0);
    EXPECT_EQ(s2_->reshapes_, after_first);
    EXPECT_GE(after_first, base);

    void* planned = s2_->top_blob_.data_;
    ASSERT_EQ(Run(1, 1), 0);
    EXPECT_EQ(s2_->reshapes_, after_first + 1);
    EXPECT_EQ(data->height_, 1);
    EXPECT_EQ(s2_->top_blob_.count_, 3);
    EXPECT_EQ(s2_->top_blob_.data_, planned) << "a smaller area keeps the plan";
    int h = 0, w = 0;
    ThrustorDefaultInSize(&t_, h, w);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(w, 2);

    ASSERT_EQ(Run(8, 4), 0);
    EXPECT_EQ(s2_->top_blob_.count_, 96);
    ThrustorDefaultInSize(&t_, h, w);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(w, 8);
    // The new plan holds the larger blobs: a full run writes them all.
    const std::vector<float> in = Input(96);
    ASSERT_EQ(t_.SetInput("img", in.data(), 96 * 4), 0);
    ASSERT_EQ(t_.Inference(), 0);
    const std::vector<float> out = Floats(t_.Extract("out"));
    ASSERT_EQ(out.size(), 96u);
    EXPECT_EQ(out[95], in[95] * 6.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s1_->top_blob_.data_) % 32, 0u);
}

TEST_F(NetReshapeTest, RefusedReshapeStopsInferenceUntilAGoodOne) {
    s2_->refuse_next_ = true;
    EXPECT_EQ(Run(8, 8), -1);
    const int forwards = s1_->forwards_;
    EXPECT_EQ(t_.Inference(), -1);
    EXPECT_EQ(s1_->forwards_, forwards) << "no layer runs on a broken plan";
    // The same size is retried, not taken as already done.
    ASSERT_EQ(Run(8, 8), 0);
    EXPECT_EQ(t_.Inference(), 0);
    EXPECT_EQ(s1_->forwards_, forwards + 1);

    // The same through the C-style entry, whose own result stays 0.
    s1_->refuse_next_ = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ThrustorReInferShape(&t_, {{2, 2}}), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(t_.Inference(), -1);
    EXPECT_EQ(ThrustorReInferShape(&t_, {{2, 2}}), 0);
    EXPECT_EQ(t_.Inference(), 0);
}

TEST_F(NetReshapeTest, CStyleReshapeTouchesOnlyInputLayers) {
    Blob* data = t_.net().getDataBlob();
    EXPECT_EQ(ThrustorReInferShape(&t_, {{4, 4}, {3, 3}}), -1) << "one input layer only";
    EXPECT_EQ(ThrustorReInferShape(&t_, {{4}}), -1);
    EXPECT_EQ(data->width_, 2);
    EXPECT_EQ(ThrustorReInferShape(&t_, {{5, 3}}), 0);
    EXPECT_EQ(data->width_, 5);
    EXPECT_EQ(data->height_, 3);
    EXPECT_EQ(s2_->top_blob_.width_, 5);
    EXPECT_EQ(t_.Inference(), 0);
}

TEST_F(NetTest, OutputOfALastLayerNamedApartFromItsLayerIsAnswered) {
    std::string text = text_;
    text.replace(text.find("NetScale out mid out 3"), 22, "NetScale last mid result 3");
    Thrustor t;
    ASSERT_EQ(Create(t, text, {"result"}), 0) << printed_;
    const std::vector<float> in = Input(12);
    ASSERT_EQ(t.SetInput("img", in.data(), 48), 0);
    ASSERT_EQ(t.Inference(), 0);
    const LayerOutput last = t.getOutput();
    ASSERT_NE(last.data, nullptr);
    EXPECT_EQ(last.data, t.Extract("result").data);
    EXPECT_EQ(last.channel, 3);
    EXPECT_FLOAT_EQ(Floats(last)[2], 3 * (3 * 2.0f));
}

TEST_F(NetTest, NewInputLeavesThePreviousOutputsIntact) {
    // The input's last reader is the middle layer; the output is placed after
    // it, where the input's block would be free again.
    for (const std::vector<std::string>& outputs : {std::vector<std::string>{"out"}, std::vector<std::string>{}}) {
        Thrustor t;
        ASSERT_EQ(Create(t, text_, outputs), 0) << printed_;
        const std::vector<float> in = Input(12);
        ASSERT_EQ(t.SetInput("img", in.data(), 48), 0);
        ASSERT_EQ(t.Inference(), 0);
        const std::vector<float> before = Floats(t.getOutput());
        ASSERT_EQ(before.size(), 12u);
        // A listener still reads the outputs while the next frame comes in.
        const std::vector<float> next(12, -7.0f);
        ASSERT_EQ(t.SetInput("img", next.data(), 48), 0);
        EXPECT_EQ(Floats(t.getOutput()), before);
        EXPECT_EQ(Floats(t.Extract("out")), before);
    }
}

TEST_F(NetTest, SecondInputIsShapedBeforeTheFirst) {
    const std::string text =
        "C\n2 1\nDataV2 data 1 2 2 1 4 0 0\nDataV2 aux 1 2 2 1 4 0 0\nNetDouble d aux twice\n";
    Thrustor t;
    ASSERT_EQ(Create(t, text, {"twice"}), 0) << printed_;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(t.ReInferShape(3, 5), 0);
    ::testing::internal::GetCapturedStdout();
    Blob* aux = t.net().GetBlob("aux");
    EXPECT_EQ(aux->width_, 3);
    EXPECT_EQ(aux->height_, 5);
    EXPECT_EQ(t.net().GetBlob("twice")->width_, 3);
}

TEST(NetPlanTest, ASmallerInputWhoseOutputGrowsIsPlannedAgain) {
    // 2 x 2 pooling rounds up: 4 x 4 pools to 2 x 2 pixels, the smaller
    // 1 x 15 to 1 x 8.  The output outgrows its block, so the plan is made
    // again (the planned size follows), and the output is right.
    const std::string text = "C\n1 1\nDataV2 data 1 4 4 4 4 0 0\nPooling pool 2 2 2 2 0 0 4 0 MAX data p\n";
    const signed char none[4] = {0, 0, 0, 0};
    Thrustor t;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(t.CreateNet(text.c_str(), none, 4, {"p"}), 0) << ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(t.ReInferShape(15, 1), 0);
    ::testing::internal::GetCapturedStdout();
    int h = 0, w = 0;
    ThrustorDefaultInSize(&t, h, w);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(w, 15);
    std::vector<float> in(15 * 4);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
    ASSERT_EQ(t.SetInput("data", in.data(), static_cast<int>(in.size() * 4)), 0);
    ASSERT_EQ(t.Inference(), 0);
    const LayerOutput out = t.Extract("p");
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 1);
    const std::vector<float> got = Floats(out);
    for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 4; ++c) {
            const int last = std::min(2 * x + 1, 14);
            EXPECT_EQ(got[x * 4 + c], in[last * 4 + c]) << x << "," << c;
        }
}

TEST(NetPlanTest, AnInPlaceOutputFollowsANewPlanAtOnce) {
    // The in-place output is the input's memory.  After a reshape that makes
    // a new pool, a caller reading it by name before the next Forward must
    // find the new pool, not the freed one.
    const std::string text = "C\n1 1\nDataV2 data 1 2 2 4 4 0 0\nRelu r data act\n";
    const signed char none[4] = {0, 0, 0, 0};
    Thrustor t;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(t.CreateNet(text.c_str(), none, 4, {"act"}), 0) << ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(t.ReInferShape(8, 8), 0);
    ::testing::internal::GetCapturedStdout();
    const LayerOutput input = ThrustorGetInput(&t);
    ASSERT_NE(input.data, nullptr);
    EXPECT_EQ(t.Extract("act").data, input.data);
    std::vector<float> in(8 * 8 * 4);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i % 7) - 3.0f;
    ASSERT_EQ(t.SetInput("data", in.data(), static_cast<int>(in.size() * 4)), 0);
    ASSERT_EQ(t.Inference(), 0);
    const std::vector<float> got = Floats(t.Extract("act"));
    ASSERT_EQ(got.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(got[i], std::max(in[i], 0.0f)) << i;
}

}  // namespace
}  // namespace brevalto
