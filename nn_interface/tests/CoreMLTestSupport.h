#pragma once
// Shared pieces of the CoreML back-end tests: a scratch application home,
// the system version to run as, a recorder on the CoreML log channel, and
// stand-in model files (our own format) made from small real networks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"
#include "nn_interface/tests/FacadeTestSupport.h"
#include "platform/coreml/Environment.h"
#include "platform/coreml/ModelFile.h"
#include "platform/device/DeviceIdentity.h"

namespace VEXONN::testing {

namespace fs = std::filesystem;

// A 1x1 convolution cin -> cout over an h x w input named "img", output
// "out" (no ReLU), with its own channels-first reference.
struct PointwiseNet {
    PointwiseNet(int h_, int w_, int cin_, int cout_, unsigned seed = 31)
        : h(h_), w(w_), cin(cin_), cout(cout_),
          weights(RandomFloats(static_cast<size_t>(cout_) * cin_, seed)),
          bias(RandomFloats(cout_, seed + 1)) {}
    int h, w, cin, cout;
    std::vector<float> weights, bias;

    std::string Text() const {
        return "C\n1 1\nDataV2 img 1 " + std::to_string(h) + " " + std::to_string(w) + " " + std::to_string(cin) +
               " 4 0 0\nConvolution out " + std::to_string(cout) + " 1 1 1 1 0 0 1 0 4 0 4 0 4 0 img out\n";
    }
    std::vector<uint8_t> Container() const {
        std::vector<uint8_t> wb;
        Append(wb, weights);
        Append(wb, bias);
        return Pack(Text(), wb);
    }
    // Channels-first in, channels-first out.
    std::vector<float> ReferenceCHW(const std::vector<float>& in) const {
        std::vector<float> out(static_cast<size_t>(cout) * h * w);
        for (int k = 0; k < cout; ++k)
            for (int p = 0; p < h * w; ++p) {
                float s = bias[k];
                for (int i = 0; i < cin; ++i) s += weights[k * cin + i] * in[static_cast<size_t>(i) * h * w + p];
                out[static_cast<size_t>(k) * h * w + p] = s;
            }
        return out;
    }
};

inline std::vector<float> HwcToChw(const std::vector<float>& hwc, int h, int w, int c) {
    std::vector<float> chw(hwc.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k) chw[(static_cast<size_t>(k) * h + y) * w + x] = hwc[(static_cast<size_t>(y) * w + x) * c + k];
    return chw;
}

inline std::vector<float> ChwToHwc(const std::vector<float>& chw, int h, int w, int c) {
    std::vector<float> hwc(chw.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k) hwc[(static_cast<size_t>(y) * w + x) * c + k] = chw[(static_cast<size_t>(k) * h + y) * w + x];
    return hwc;
}

inline std::string ArrayFeature(const std::string& name, const std::vector<int>& shape, int64_t type = 0x10020) {
    std::string s = R"({"name":")" + name + R"(","type":"multiArray","dataType":)" + std::to_string(type) +
                    R"(,"shape":[)";
    for (size_t i = 0; i < shape.size(); ++i) s += (i ? "," : "") + std::to_string(shape[i]);
    return s + "]}";
}

inline std::string ImageFeature(const std::string& name, int width, int height) {
    return R"({"name":")" + name + R"(","type":"image","width":)" + std::to_string(width) +
           R"(,"height":)" + std::to_string(height) + "}";
}

inline std::string Description(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    std::string s = R"({"inputs":[)";
    for (size_t i = 0; i < inputs.size(); ++i) s += (i ? "," : "") + inputs[i];
    s += R"(],"outputs":[)";
    for (size_t i = 0; i < outputs.size(); ++i) s += (i ? "," : "") + outputs[i];
    return s + "]}";
}

// Scratch home, system version 12 unless a test says otherwise, and a record
// of the CoreML log channel.
class CoreMLWorld : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("calv-coreml-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "models");
        platform::coreml::setApplicationHomeDirectory((root / "home").string());
        AsVersion(12.0f);
        setCallback([this](int level, const char* tag, const char* message) {
            coremlLog.push_back({level, tag, message});
        });
    }
    void TearDown() override {
        setCallback(nullptr);
        platform::coreml::setApplicationHomeDirectory("");
        platform::clearDeviceIdentityOverride();
        fs::remove_all(root);
    }
    static void AsVersion(float v) { platform::overrideDeviceIdentity("iPhone10,3", v); }

    std::string WriteModel(const std::string& name, const std::string& json, const std::vector<uint8_t>& network) {
        const auto bytes = platform::coreml::encodeModelFile(json, network);
        const std::string path = (root / "models" / name).string();
        EXPECT_TRUE(platform::coreml::writeFileBytes(path, bytes.data(), bytes.size()));
        return path;
    }
    fs::path CacheFolder() const { return root / "home" / "Documents" / "VexoNNCache" / "Model"; }
    int CoreMLLines(const std::string& contains) const {
        int n = 0;
        for (const auto& l : coremlLog) n += l.message.find(contains) != std::string::npos;
        return n;
    }
    std::string CoreMLAll() const {
        std::string s;
        for (const auto& l : coremlLog) s += std::to_string(l.level) + " " + l.tag + ": " + l.message + "\n";
        return s;
    }

    fs::path root;
    std::vector<LogLine> coremlLog;
};

}  // namespace VEXONN::testing
