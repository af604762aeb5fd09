#pragma once
// A convolution layer run the way the network runs it, over inputs kept by a
// LayerHarness: parse, SetParam with a weight buffer, Reshape, output memory
// with guard bytes, Forward.  What the layer prints is captured.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inference/cpu/conv/Conv2DLayer.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto::testing {

// Weight buffer bytes: the raw encoding stores values as they are.
template <class T>
void AppendValues(std::vector<signed char>& buf, const std::vector<T>& values) {
    const size_t at = buf.size();
    buf.resize(at + values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(buf.data() + at, values.data(), values.size() * sizeof(T));
}

class ConvRun {
public:
    using ParseFn = int (Conv2DLayer::*)(const std::string&, std::shared_ptr<MemStore>&);

    explicit ConvRun(LayerHarness& h) : h_(h), layer_(std::make_shared<Conv2DLayer>()) {}

    int Parse(const std::string& line, ParseFn fn = &Conv2DLayer::ParseConfigConvolution) {
        ::testing::internal::CaptureStdout();
        const int rc = ((*layer_).*fn)(line, h_.store_);
        printed_ += ::testing::internal::GetCapturedStdout();
        return rc;
    }
    int ParseConv2D(const std::string& line) {
        ::testing::internal::CaptureStdout();
        const int rc = layer_->ParseConfig(line);
        printed_ += ::testing::internal::GetCapturedStdout();
        return rc;
    }
    int SetParam(const std::vector<signed char>& weights, int& consumed) {
        ::testing::internal::CaptureStdout();
        const int rc = layer_->SetParam(weights.data(), consumed, h_.store_);
        printed_ += ::testing::internal::GetCapturedStdout();
        return rc;
    }
    int Reshape() {
        layer_->net_ = &h_.net_;
        ::testing::internal::CaptureStdout();
        const int rc = layer_->Reshape(h_.store_);
        printed_ += ::testing::internal::GetCapturedStdout();
        return rc;
    }
    // Output memory framed by guards, then Forward.
    int Run() {
        const int bytes = layer_->LayerOutputByteNum();
        out_ = std::make_unique<GuardedBuffer>(static_cast<size_t>(bytes > 0 ? bytes : 1));
        std::memset(out_->data(), 0x7F, out_->size());
        layer_->SetOutputMem(out_->data());
        ::testing::internal::CaptureStdout();
        const int rc = layer_->Forward();
        printed_ += ::testing::internal::GetCapturedStdout();
        return rc;
    }
    bool GuardsIntact() const { return !out_ || out_->Intact(); }
    // Parse, SetParam, Reshape and Run; the first failing code.
    int Build(const std::string& line, const std::vector<signed char>& weights, int& consumed) {
        if (int rc = Parse(line)) return rc;
        if (int rc = SetParam(weights, consumed)) return rc;
        return Reshape();
    }
    template <class T>
    std::vector<T> Output() const {
        const Blob* top = layer_->runtime_->getTop();
        std::vector<T> v(static_cast<size_t>(top->count_));
        if (!v.empty()) std::memcpy(v.data(), top->data_, v.size() * sizeof(T));
        return v;
    }

    Conv2DLayer& layer() { return *layer_; }
    const std::string& printed() const { return printed_; }

private:
    LayerHarness& h_;
    std::shared_ptr<Conv2DLayer> layer_;
    std::unique_ptr<GuardedBuffer> out_;
    std::string printed_;
};

}  // namespace brevalto::testing
