#pragma once
// Shared pieces of the facade tests: a log recorder on the facade's callback,
// two small real networks (two pointwise float convolutions; a 3x3 float
// convolution followed by an inner product) with their weights, and
// containers of them made by the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/VexoNNConfig.h"
#include "tools/nnpack/ContainerWriter.h"

namespace VEXONN::testing {

struct LogLine {
    int level;
    std::string tag;
    std::string message;
};

// Installs itself as Config::mLogCallback for its lifetime.
class LogRecorder {
public:
    LogRecorder() {
        Config::mLogCallback = [this](int level, const char* tag, const char* message) {
            lines.push_back({level, tag, message});
        };
    }
    ~LogRecorder() { Config::mLogCallback = nullptr; }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    bool Has(const std::string& message, int level = -1) const {
        for (const auto& l : lines)
            if (l.message == message && (level < 0 || l.level == level)) return true;
        return false;
    }
    std::string All() const {
        std::string s;
        for (const auto& l : lines) s += std::to_string(l.level) + " " + l.tag + ": " + l.message + "\n";
        return s;
    }

    std::vector<LogLine> lines;
};

inline std::vector<float> RandomFloats(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

inline void Append(std::vector<uint8_t>& out, const std::vector<float>& values) {
    const size_t at = out.size();
    out.resize(at + values.size() * 4);
    std::memcpy(out.data() + at, values.data(), values.size() * 4);
}

// Input "img" 1 x 2 x 3 x 4 floats; "c1" = ReLU(1x1 conv 4 -> 6); "out" =
// 1x1 conv 6 -> 2 (named as its output: the run object finds the last
// layer's output by the layer's name).
struct SmallNet {
    static constexpr int kH = 2, kW = 3, kIn = 4, kMid = 6, kOut = 2;
    std::string text =
        "C\n"
        "1 2\n"
        "DataV2 img 1 2 3 4 4 0 0\n"
        "Convolution c1 6 1 1 1 1 0 0 1 1 4 0 4 0 4 0 img c1\n"
        "Convolution out 2 1 1 1 1 0 0 1 0 4 0 4 0 4 0 c1 out\n";
    std::vector<float> w1 = RandomFloats(kMid * kIn, 11), b1 = RandomFloats(kMid, 12);
    std::vector<float> w2 = RandomFloats(kOut * kMid, 13), b2 = RandomFloats(kOut, 14);

    std::vector<uint8_t> Weights() const {
        std::vector<uint8_t> w;
        Append(w, w1);
        Append(w, b1);
        Append(w, w2);
        Append(w, b2);
        return w;
    }
};

// Input "img" 1 x 5 x 4 x 4 floats; "conv" = ReLU(3x3 conv 4 -> mid,
// stride 1, padding 1); "out" = inner product of the whole 5 x 4 x mid
// output -> 3 (named as its output, which the layer requires).  With 4
// middle channels the convolution has a direct float kernel; other counts
// take the indirect strategy.
struct ConvInnerProductNet {
    static constexpr int kH = 5, kW = 4, kIn = 4, kOut = 3;
    explicit ConvInnerProductNet(int middle) : mid(middle) {}

    int mid;
    std::string convLine = "Convolution conv " + std::to_string(mid) +
                           " 3 3 1 1 1 1 1 1 4 0 4 0 4 0 img conv\n";
    std::string text = "C\n"
                       "1 2\n"
                       "DataV2 img 1 5 4 4 4 0 0\n" +
                       convLine + "InnerProduct out 3 1 0 4 0 4 0 4 0 conv out\n";
    // Convolution weights per output channel in (row, column, input channel)
    // order; inner-product weights per output over the convolution's output
    // in memory (row, column, channel) order.
    std::vector<float> w1 = RandomFloats(static_cast<size_t>(mid) * 9 * kIn, 21), b1 = RandomFloats(mid, 22);
    std::vector<float> w2 = RandomFloats(static_cast<size_t>(kOut) * kH * kW * mid, 23), b2 = RandomFloats(kOut, 24);

    std::vector<uint8_t> ConvWeights() const {
        std::vector<uint8_t> w;
        Append(w, w1);
        Append(w, b1);
        return w;
    }
    std::vector<uint8_t> Weights() const {
        std::vector<uint8_t> w = ConvWeights();
        Append(w, w2);
        Append(w, b2);
        return w;
    }
};

inline std::vector<uint8_t> Pack(const std::string& text, const std::vector<uint8_t>& weights,
                                 const nnpack::ContainerOptions& options = {}) {
    std::string error;
    std::vector<uint8_t> out = nnpack::WriteContainer(text, weights, options, &error);
    if (out.empty()) ADD_FAILURE() << "writer: " << error;
    return out;
}

inline Config ConfigFor(const std::vector<uint8_t>& container, int32_t forwardType = FORWARD_CPU) {
    Config c;
    c.forwardType = static_cast<ForwardType>(forwardType);
    c.modelBuffer = container.data();
    c.modelSize = static_cast<int32_t>(container.size());
    return c;
}

}  // namespace VEXONN::testing
