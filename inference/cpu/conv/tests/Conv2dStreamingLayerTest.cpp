#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/cpu/conv/Conv2dStreamingLayer.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::AppendValues;
using testing::RandomValues;

struct StreamShape {
    int n, w, c_in, c_out, group, kh, kw, sh, sw, dh, dw, ph, pw_begin, pw_end, use_bias, relu;
};

std::string Line(const StreamShape& s, int channels_on_line, int weight_type = 4, int ph_end = 0) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "Conv2DStreaming st %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d 0 4 0 4 0 data st\n", s.group,
                  channels_on_line, s.c_out, s.kh, s.kw, s.sh, s.sw, s.dh, s.dw, s.ph, ph_end, s.pw_begin, s.pw_end,
                  s.use_bias, s.relu, weight_type);
    return text;
}

// A streaming layer fed pieces of one signal of `rows` rows per batch item.
class Stream {
public:
    Stream(const StreamShape& s, int rows, int first_height, const std::string& line = "", int weight_type = 4)
        : s_(s), rows_(rows), signal_(RandomValues(static_cast<size_t>(s.n) * rows * s.w * s.c_in, 11)),
          weights_(RandomValues(static_cast<size_t>(s.kh) * s.kw * s.c_in / s.group * s.c_out, 12)),
          bias_(s.use_bias ? RandomValues(s.c_out, 13) : std::vector<float>(s.c_out, 0.0f)) {
        AppendValues(buffer_, weights_);
        if (s.use_bias) AppendValues(buffer_, bias_);
        store_->blobs_["data_output"] = &input_;
        Place(0, first_height);
        ::testing::internal::CaptureStdout();
        layer_.ParseConfig(line.empty() ? Line(s, s.c_in, weight_type) : line);
        set_param_ = layer_.SetParam(buffer_.data(), consumed_, store_);
        if (set_param_ == 0) reshape_ = layer_.Reshape(store_);
        printed_ = ::testing::internal::GetCapturedStdout();
    }

    // Passes rows [at, at + h) of every item; the output of the pass.
    std::vector<float> Feed(int at, int h) {
        Place(at, h);
        EXPECT_EQ(layer_.Reshape(store_), 0);
        EXPECT_EQ(layer_.Forward(), 0);
        const Blob& t = *layer_.top_blob_;
        return std::vector<float>(t.data<float>(), t.data<float>() + (t.Height() == 0 ? 0 : t.count_));
    }
    // Feeds the whole signal in pieces of the given heights; every item's
    // output rows joined in order (batch item major).
    std::vector<float> FeedAll(const std::vector<int>& heights, std::vector<int>* out_rows = nullptr,
                               std::vector<int>* residual = nullptr) {
        std::vector<std::vector<float>> items(static_cast<size_t>(s_.n));
        int at = 0;
        for (int h : heights) {
            const std::vector<float> out = Feed(at, h);
            at += h;
            const int oh = layer_.top_blob_->Height();
            if (out_rows) out_rows->push_back(oh);
            if (residual) residual->push_back(layer_.res_rows_);
            const size_t per_item = out.size() / s_.n;
            for (int b = 0; b < s_.n; ++b)
                items[b].insert(items[b].end(), out.begin() + b * per_item, out.begin() + (b + 1) * per_item);
        }
        std::vector<float> joined;
        for (auto& v : items) joined.insert(joined.end(), v.begin(), v.end());
        return joined;
    }
    // The whole signal as one convolution padded ph rows on top only.
    void ExpectReference(const std::vector<float>& got) const {
        const testing::ReferenceConvShape r{s_.n,  rows_, s_.w,  s_.c_in,     s_.c_out,   s_.kh, s_.kw,
                                            s_.sh, s_.sw, s_.ph, 0,           s_.pw_begin, s_.pw_end, s_.dh,
                                            s_.dw, s_.group, s_.relu};
        std::vector<double> mag;
        const std::vector<double> ref = testing::ReferenceConv2D(r, signal_, weights_, bias_, &mag);
        ASSERT_EQ(got.size(), ref.size());
        testing::ExpectNearReference(got.data(), ref, mag, s_.kh * s_.kw * s_.c_in / s_.group);
    }

    Conv2dStreamingLayer& layer() { return layer_; }
    int set_param() const { return set_param_; }
    int reshape() const { return reshape_; }
    int consumed() const { return consumed_; }
    const std::string& printed() const { return printed_; }
    std::shared_ptr<MemStore>& store() { return store_; }

private:
    void Place(int at, int h) {
        piece_.assign(static_cast<size_t>(s_.n) * std::max(h, 0) * s_.w * s_.c_in, 0.0f);
        const size_t row = static_cast<size_t>(s_.w) * s_.c_in;
        for (int b = 0; b < s_.n; ++b)
            for (int y = 0; y < h; ++y)
                std::copy_n(signal_.begin() + (static_cast<size_t>(b) * rows_ + at + y) * row, row,
                            piece_.begin() + (static_cast<size_t>(b) * h + y) * row);
        input_.SetBlobShape(s_.n, h, s_.w, s_.c_in, 4, 0, 4, kBlobUsagePlanned);
        input_.data_ = piece_.empty() ? nullptr : piece_.data();
    }

    StreamShape s_;
    int rows_;
    std::vector<float> signal_, weights_, bias_, piece_;
    std::vector<signed char> buffer_;
    Blob input_;
    std::shared_ptr<MemStore> store_ = std::make_shared<MemStore>();
    Conv2dStreamingLayer layer_;
    int set_param_ = -1, reshape_ = -1, consumed_ = -1;
    std::string printed_;
};

TEST(Conv2dStreamingLayerTest, PassTablesOfOutputRowsAndResidualRows) {
    struct Case {
        const char* what;
        StreamShape s;
        std::vector<int> heights, out_rows, residual;
    };
    const Case cases[] = {
        {"k3 s1 top pad 2, one row a pass", {1, 5, 3, 4, 1, 3, 3, 1, 1, 1, 1, 2, 1, 1, 1, 0},
         {1, 1, 1, 1}, {1, 1, 1, 1}, {2, 2, 2, 2}},
        {"no top pad: heights 0, 0, then 1", {1, 5, 3, 4, 1, 3, 3, 1, 1, 1, 1, 0, 1, 1, 1, 1},
         {1, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, {1, 2, 2, 2, 2}},
        {"k3 s2 top pad 1, two rows a pass", {2, 4, 4, 8, 1, 3, 3, 2, 1, 1, 1, 1, 0, 0, 0, 0},
         {2, 2, 2}, {1, 1, 1}, {1, 1, 1}},
        {"dilation 2, stride 2", {1, 6, 2, 5, 1, 3, 2, 2, 2, 2, 1, 0, 1, 0, 1, 1},
         {3, 1, 4, 2, 6}, {0, 0, 2, 1, 3}, {3, 4, 4, 4, 4}},
        {"grouped, batch 2", {2, 5, 4, 6, 2, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 2},
         {2, 1, 3}, {1, 1, 3}, {2, 2, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int total = 0;
        for (int h : k.heights) total += h;
        Stream stream(k.s, total, k.heights[0]);
        ASSERT_EQ(stream.set_param(), 0) << stream.printed();
        ASSERT_EQ(stream.reshape(), 0) << stream.printed();
        EXPECT_EQ(stream.layer().res_rows_, k.s.ph);
        std::vector<int> out_rows, residual;
        const std::vector<float> got = stream.FeedAll(k.heights, &out_rows, &residual);
        EXPECT_EQ(out_rows, k.out_rows);
        EXPECT_EQ(residual, k.residual);
        stream.ExpectReference(got);
    }
}

TEST(Conv2dStreamingLayerTest, PiecesEqualOnePassAndGrowingPiecesKeepTheirRows) {
    const StreamShape shapes[] = {
        {1, 7, 3, 16, 1, 3, 3, 1, 1, 1, 1, 2, 1, 1, 1, 1},
        {2, 6, 5, 12, 1, 3, 2, 2, 1, 2, 1, 1, 1, 0, 1, 0},  // left pad 1, kernel width 2: out_w 6
        {2, 5, 4, 4, 4, 3, 3, 1, 1, 1, 2, 2, 2, 2, 1, 1},   // depthwise-like groups
    };
    for (const StreamShape& s : shapes) {
        SCOPED_TRACE(Line(s, s.c_in));
        const int rows = 15;
        Stream whole(s, rows, rows);
        ASSERT_EQ(whole.reshape(), 0) << whole.printed();
        const std::vector<float> once = whole.FeedAll({rows});
        whole.ExpectReference(once);
        EXPECT_EQ(whole.layer().top_blob_->Width(), s.pw_begin == 1 && s.kw == 2 ? s.w : whole.layer().out_w_);

        Stream single(s, rows, 1);
        EXPECT_EQ(single.FeedAll(std::vector<int>(rows, 1)), once);
        // Growing pieces make the residual blob grow with the rows kept.
        Stream growing(s, rows, 1);
        EXPECT_EQ(growing.FeedAll({1, 3, 5, 6}), once);
    }
}

TEST(Conv2dStreamingLayerTest, KernelFromTheOutputCount) {
    const struct {
        int c_out, panel;
    } cases[] = {{48, 16}, {40, 8}, {12, 4}, {6, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c_out);
        const StreamShape s{1, 4, 3, k.c_out, 1, 3, 3, 1, 1, 1, 1, 2, 1, 1, 1, 0};
        Stream stream(s, 6, 2);
        ASSERT_EQ(stream.reshape(), 0) << stream.printed();
        EXPECT_EQ(stream.layer().panelWidth(), k.panel);
        EXPECT_EQ(stream.layer().col_k_, 28);
        stream.ExpectReference(stream.FeedAll({2, 2, 2}));
        EXPECT_EQ(stream.printed().find("NOT_IMPLEMENTED"), std::string::npos);
    }
}

TEST(Conv2dStreamingLayerTest, ResetStartsANewStream) {
    const StreamShape s{2, 5, 3, 8, 1, 3, 3, 1, 1, 1, 1, 2, 1, 1, 1, 0};
    Stream stream(s, 4, 1);
    const std::vector<float> first = stream.FeedAll({1, 1, 1, 1});
    stream.layer().Reset();
    EXPECT_EQ(stream.layer().res_rows_, 2);
    EXPECT_EQ(stream.FeedAll({1, 1, 1, 1}), first);
    stream.ExpectReference(first);
}

TEST(Conv2dStreamingLayerTest, RefusalsAndMessages) {
    const StreamShape s{1, 4, 3, 4, 1, 3, 3, 1, 1, 1, 1, 2, 1, 1, 1, 0};
    {
        Stream other_channels(s, 2, 2, Line(s, 5));
        EXPECT_EQ(other_channels.set_param(), 2);
        EXPECT_NE(other_channels.printed().find("st input has 3 channels, the line 5"), std::string::npos);
    }
    {
        Stream int16_weights(s, 2, 2, "", 2);
        EXPECT_EQ(int16_weights.set_param(), 2);
        ::testing::internal::CaptureStdout();
        int16_weights.layer().VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "st parameters error in top_type_ == 4 && weight_type_ == 4\n");
        EXPECT_EQ(int16_weights.layer().Forward(), 2);
    }
    {
        Stream bottom_pad(s, 2, 2, Line(s, 3, 4, 1));
        EXPECT_EQ(bottom_pad.set_param(), 0);
        ::testing::internal::CaptureStdout();
        bottom_pad.layer().VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "st parameters error in ph_end_ == 0\n");
    }
    {
        StreamShape zero_stride = s;
        zero_stride.sh = 0;
        Stream bad(zero_stride, 2, 2);
        EXPECT_EQ(bad.set_param(), 2);
    }
    {
        Stream missing(s, 2, 2, "Conv2DStreaming st 1 3 4 3 3 1 1 1 1 2 0 1 1 1 0 4 0 4 0 4 0 nothing st\n");
        EXPECT_EQ(missing.set_param(), 3);
        EXPECT_NE(missing.printed().find("st can not find layer name = nothing !!!\n"), std::string::npos);
    }
    {
        // A weight buffer too short for the weights: nothing decoded.
        Stream probe(s, 2, 2);
        EXPECT_EQ(probe.consumed(), (3 * 3 * 3 * 4 + 4) * 4);
        Conv2dStreamingLayer layer;
        layer.ParseConfig(Line(s, 3));
        std::vector<signed char> shortened(16);
        probe.store()->SetWeightBuffer(shortened.data(), static_cast<int64_t>(shortened.size()));
        int consumed = -1;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(layer.SetParam(shortened.data(), consumed, probe.store()), 1);
        ::testing::internal::GetCapturedStdout();
    }
    RegisterBuiltinLayers();
    EXPECT_NE(FindLayerType("Conv2DStreaming"), nullptr);
}

}  // namespace
}  // namespace brevalto
