#include <gtest/gtest.h>

#include <cstring>

#include "nn_interface/NNInterfaceImpl/src/CoreML/CoreMLNetwork.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/OQTMMProcessNN.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/VCMLUtils.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "nn_interface/tests/CoreMLTestSupport.h"
#include "platform/corevideo/PixelBuffer.h"

namespace VEXONN::testing {
namespace {

Config CoreMLConfig(const std::string& path) {
    Config c;
    c.forwardType = FORWARD_COREML;
    c.modelBuffer = reinterpret_cast<const uint8_t*>(path.c_str());
    c.modelSize = static_cast<int32_t>(path.size() + 1);
    return c;
}

Tensor FloatInput(std::vector<float>& data, int layout, int h, int w, int c, const std::string& name = "") {
    Tensor t;
    t.data = data.data();
    t.layout = layout;
    t.dataType = DATA_FLOAT;
    t.h = h;
    t.w = w;
    t.c = c;
    t.name = name;
    return t;
}

class CoreMLNetworkTest : public CoreMLWorld {
protected:
    // "img" [1, 4, 2, 3] -> "out" [1, 2, 2, 3].
    PointwiseNet conv{2, 3, 4, 2};
    std::string ConvModel(int64_t outputType = 0x10020) {
        return WriteModel("conv.mlmodel",
                          Description({ArrayFeature("img", {1, 4, 2, 3})}, {ArrayFeature("out", {1, 2, 2, 3}, outputType)}),
                          conv.Container());
    }
};

TEST(CoreMLMaps, ErrorCodesAndDataTypes) {
    const int codes[][2] = {{-1, 0}, {0, 0}, {1, 5}, {2, 4}, {3, 1}, {4, 2}, {5, 0}, {6, 5}, {7, 0}, {8, 5}, {9, 0}};
    for (const auto& c : codes) EXPECT_EQ(IosErrorCodeMap(c[0]), c[1]) << c[0];

    platform::overrideDeviceIdentity("iPhone10,3", 12.0f);
    const int64_t toCoreML[][2] = {{4, 0x10020}, {6, 0x10040}, {0, 0}, {1, 0}, {2, 0}, {5, 0}, {7, 0}};
    for (const auto& c : toCoreML) EXPECT_EQ(VexoNNDataTypeToCoreMLType(static_cast<int32_t>(c[0])), c[1]) << c[0];
    const int64_t toFacade[][2] = {{0x10020, 4}, {0x20020, 4}, {0x10040, 6}, {0x10041, 1}, {0, 1}};
    for (const auto& c : toFacade) EXPECT_EQ(CoreMLTypeToVexoNNDataType(c[0]), c[1]) << std::hex << c[0];
    // Without the framework.
    platform::overrideDeviceIdentity("iPhone8,1", 10.3f);
    EXPECT_EQ(VexoNNDataTypeToCoreMLType(DATA_FLOAT), 0);
    EXPECT_EQ(CoreMLTypeToVexoNNDataType(0x10040), 4);
    platform::clearDeviceIdentityOverride();
}

TEST(CoreMLMaps, LayoutConversionsRoundTrip) {
    const int h = 3, w = 5, c = 4;
    const std::vector<float> chw = RandomFloats(h * w * c, 7);
    std::vector<float> hwc(chw.size()), back(chw.size());
    transchw2hwc(hwc.data(), chw.data(), h, w, c);
    EXPECT_EQ(hwc, ChwToHwc(chw, h, w, c));
    transhwc2chw(back.data(), hwc.data(), h, w, c);
    EXPECT_EQ(back, chw);
    // Eight-byte elements move whole.
    std::vector<double> d = {1, 2, 3, 4, 5, 6}, dd(6);
    VCMLUtils::trans_hwc2chw(dd.data(), d.data(), 2, 1, 3, 8);
    EXPECT_EQ(dd, (std::vector<double>{1, 3, 5, 2, 4, 6}));
}

TEST_F(CoreMLNetworkTest, MissingModelFailsInitAndEveryLaterCall) {
    LogRecorder log;
    auto engine = EngineFactory::Create();
    const std::string path = (root / "models" / "absent.mlmodel").string();
    EXPECT_EQ(engine->Init(CoreMLConfig(path)), 2);
    std::vector<Tensor> tensors;
    EXPECT_EQ(engine->GetInputConfig(tensors), 2);
    EXPECT_EQ(engine->SetInput(tensors), 2);
    EXPECT_EQ(engine->Inference(), 2);
    EXPECT_EQ(engine->ReInferShape(4, 4), 2);
    EXPECT_EQ(engine->GetOutput(&tensors), 2);
}

TEST_F(CoreMLNetworkTest, ImageInputIsDescribedAsAPixelBufferAndRuns) {
    PointwiseNet net(2, 3, 3, 2);
    const std::string path = WriteModel(
        "image.mlmodel", Description({ImageFeature("image", 3, 2)}, {ArrayFeature("out", {2, 2, 3})}), net.Container());
    auto engine = EngineFactory::Create();
    ASSERT_EQ(engine->Init(CoreMLConfig(path)), 0) << CoreMLAll();
    std::vector<Tensor> in;
    ASSERT_EQ(engine->GetInputConfig(in), 0);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].dataType, DATA_FIX8);
    EXPECT_EQ(in[0].layout, 0);
    EXPECT_EQ(in[0].n, 1);
    EXPECT_EQ(in[0].c, 0);
    EXPECT_EQ(in[0].h, 2);
    EXPECT_EQ(in[0].w, 3);
    EXPECT_EQ(in[0].name, "image");

    // The pixel buffer's B, G, R bytes are the network's three channels.
    platform::cv::PixelBuffer* pb = platform::cv::PixelBuffer::create(3, 2, platform::cv::kPixelFormat32BGRA);
    ASSERT_NE(pb, nullptr);
    std::vector<float> chw(3 * 6);
    pb->lock();
    auto* base = static_cast<uint8_t*>(pb->baseAddress());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 4; ++k) {
                const uint8_t v = static_cast<uint8_t>(10 * y + 3 * x + 50 * k);
                base[y * pb->bytesPerRow() + x * 4 + k] = v;
                if (k < 3) chw[(k * 2 + y) * 3 + x] = v;
            }
    pb->unlock();
    Tensor t;
    t.data = pb;
    t.dataType = DATA_FIX8;
    t.name = "image";
    ASSERT_EQ(engine->SetInput({t}), 0);
    EXPECT_EQ(pb->retainCount(), 2);  // held until the prediction
    ASSERT_EQ(engine->Inference(), 0) << CoreMLAll();
    EXPECT_EQ(pb->retainCount(), 1);
    std::vector<Tensor> out;
    ASSERT_EQ(engine->GetOutput(&out), 0);
    ASSERT_EQ(out.size(), 1u);
    // No multi-array input said channels-first, so the run object hands the
    // output over channels-last, and the record says so.
    EXPECT_EQ(out[0].layout, 1);
    const std::vector<float> want = ChwToHwc(net.ReferenceCHW(chw), 2, 3, 2);
    const float* got = static_cast<const float*>(out[0].data);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << i;
    pb->release();
}

TEST_F(CoreMLNetworkTest, ChannelsLastInputComesBackChannelsLastConvertedOnce) {
    auto engine = EngineFactory::Create();
    ASSERT_EQ(engine->Init(CoreMLConfig(ConvModel())), 0) << CoreMLAll();
    std::vector<float> hwc = RandomFloats(2 * 3 * 4, 5);
    ASSERT_EQ(engine->SetInput({FloatInput(hwc, 1, 2, 3, 4, "img")}), 0);
    ASSERT_EQ(engine->Inference(), 0) << CoreMLAll();
    std::vector<Tensor> out;
    ASSERT_EQ(engine->GetOutput(&out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].layout, 1);
    EXPECT_EQ(out[0].dataType, DATA_FLOAT);
    EXPECT_EQ(out[0].h, 2);
    EXPECT_EQ(out[0].w, 3);
    EXPECT_EQ(out[0].c, 2);
    const std::vector<float> want = ChwToHwc(conv.ReferenceCHW(HwcToChw(hwc, 2, 3, 4)), 2, 3, 2);
    const float* got = static_cast<const float*>(out[0].data);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << i;
}

TEST_F(CoreMLNetworkTest, ChannelsLastRecordsAndDataInTheRunObject) {
    CoreMLNetwork net;
    VexoNNInternalConfig config;
    const std::string path = ConvModel();
    config.forwardType = FORWARD_COREML;
    config.modelBuffer = reinterpret_cast<const uint8_t*>(path.c_str());
    config.modelSize = static_cast<int32_t>(path.size() + 1);
    ASSERT_EQ(net.CreateNetwork(config), 0);
    std::vector<float> hwc(24);
    for (size_t i = 0; i < hwc.size(); ++i) hwc[i] = static_cast<float>(i);
    ASSERT_EQ(net.SetInputBuffer({FloatInput(hwc, 1, 2, 3, 4)}), 0);
    OQTMMProcessNN* p = net.processor();
    EXPECT_FALSE(p->isNCHW());
    EXPECT_EQ(p->bitWide(), 4);
    const std::vector<float> chw = HwcToChw(hwc, 2, 3, 4);
    EXPECT_EQ(std::memcmp(p->dataBuff(), chw.data(), chw.size() * 4), 0);
    // Inputs are described only for the CoreML forward type.
    std::vector<Tensor> in(1);
    config.forwardType = FORWARD_METAL;
    EXPECT_EQ(net.GetInputConfig(in), 5);
    EXPECT_EQ(in.size(), 1u);
}

TEST_F(CoreMLNetworkTest, ChannelsFirstOutputIsTheModelsOwnArray) {
    PointwiseNet net(2, 2, 4, 3);
    const std::string path = WriteModel(
        "c3.mlmodel", Description({ArrayFeature("img", {4, 2, 2})}, {ArrayFeature("out", {3, 2, 2})}), net.Container());
    CoreMLNetwork backend;
    VexoNNInternalConfig config;
    config.forwardType = FORWARD_COREML;
    config.modelBuffer = reinterpret_cast<const uint8_t*>(path.c_str());
    config.modelSize = static_cast<int32_t>(path.size() + 1);
    ASSERT_EQ(backend.CreateNetwork(config), 0) << CoreMLAll();
    std::vector<float> chw = RandomFloats(16, 9);
    ASSERT_EQ(backend.SetInputBuffer({FloatInput(chw, 0, 2, 2, 4)}), 0);
    ASSERT_EQ(backend.Inference(), 0);
    std::vector<Tensor> out;
    ASSERT_EQ(backend.GetOutputBuffer(&out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].n, 1);
    EXPECT_EQ(out[0].c, 3);
    EXPECT_EQ(out[0].h, 2);
    EXPECT_EQ(out[0].w, 2);
    EXPECT_EQ(out[0].layout, 0);
    EXPECT_EQ(out[0].data, backend.processor()->outputArray()->dataPointer());
    const std::vector<float> want = net.ReferenceCHW(chw);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(static_cast<float*>(out[0].data)[i], want[i], 1e-4f);
    // The caller's list is appended to, not emptied.
    ASSERT_EQ(backend.GetOutputBuffer(&out), 0);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(backend.ReInferShape(100, 200), 0);
    std::vector<Tensor> in;
    ASSERT_EQ(backend.GetInputConfig(in), 0);
    EXPECT_EQ(in[0].c, 4);
    EXPECT_EQ(in[0].h, 2);
    EXPECT_EQ(in[0].w, 2);
}

TEST_F(CoreMLNetworkTest, DoubleAndInt32OutputsAreConvertedForChannelsLastCallers) {
    for (const int64_t type : {int64_t(0x10040), int64_t(0x20020)}) {
        const std::string path = ConvModel(type);
        auto engine = EngineFactory::Create();
        ASSERT_EQ(engine->Init(CoreMLConfig(path)), 0);
        std::vector<float> hwc = RandomFloats(24, 3);
        for (auto& v : hwc) v *= 50;  // integer outputs keep something
        ASSERT_EQ(engine->SetInput({FloatInput(hwc, 1, 2, 3, 4)}), 0);
        ASSERT_EQ(engine->Inference(), 0);
        std::vector<Tensor> out;
        ASSERT_EQ(engine->GetOutput(&out), 0);
        ASSERT_NE(out[0].data, nullptr);
        EXPECT_EQ(out[0].layout, 1);
        EXPECT_EQ(out[0].dataType, type == 0x10040 ? DATA_DOUBLE : DATA_FLOAT);
        const std::vector<float> want = ChwToHwc(conv.ReferenceCHW(HwcToChw(hwc, 2, 3, 4)), 2, 3, 2);
        for (size_t i = 0; i < want.size(); ++i) {
            const double got = type == 0x10040 ? static_cast<double*>(out[0].data)[i]
                                               : static_cast<int32_t*>(out[0].data)[i];
            EXPECT_NEAR(got, want[i], type == 0x10040 ? 1e-3 : 1.0) << i;
        }
    }
}

TEST_F(CoreMLNetworkTest, TwoInputsAreMatchedByName) {
    const std::string text = "C\n2 1\nDataV2 a 1 2 2 3 4 0 0\nDataV2 b 1 2 2 3 4 0 0\nEltwise out a b out 4 0 0\n";
    const std::string path = WriteModel(
        "sum.mlmodel",
        Description({ArrayFeature("a", {3, 2, 2}), ArrayFeature("b", {3, 2, 2})}, {ArrayFeature("out", {3, 2, 2})}),
        Pack(text, {}));
    auto engine = EngineFactory::Create();
    ASSERT_EQ(engine->Init(CoreMLConfig(path)), 0) << CoreMLAll();
    std::vector<Tensor> in;
    ASSERT_EQ(engine->GetInputConfig(in), 0);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].name, "a");
    EXPECT_EQ(in[1].name, "b");
    std::vector<float> a = RandomFloats(12, 1), b = RandomFloats(12, 2);
    ASSERT_EQ(engine->SetInput({FloatInput(a, 0, 2, 2, 3, "a"), FloatInput(b, 0, 2, 2, 3, "b")}), 0);
    ASSERT_EQ(engine->Inference(), 0) << CoreMLAll();
    std::vector<Tensor> out;
    ASSERT_EQ(engine->GetOutput(&out), 0);
    for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(static_cast<float*>(out[0].data)[i], a[i] + b[i], 1e-5f);
}

TEST_F(CoreMLNetworkTest, SystemVersionDecidesAvailabilityAndLoadBranch) {
    const std::string path = ConvModel();
    {
        AsVersion(10.0f);
        auto engine = EngineFactory::Create();
        EXPECT_EQ(engine->Init(CoreMLConfig(path)), 2);
        std::vector<Tensor> t;
        EXPECT_EQ(engine->GetInputConfig(t), 2);
        EXPECT_EQ(engine->Inference(), 2);
        EXPECT_EQ(engine->GetOutput(&t), 2);
        // Directly, a back end that lost the framework after loading reports 2 too.
        AsVersion(12.0f);
        CoreMLNetwork net;
        VexoNNInternalConfig config;
        config.forwardType = FORWARD_COREML;
        config.modelBuffer = reinterpret_cast<const uint8_t*>(path.c_str());
        config.modelSize = static_cast<int32_t>(path.size() + 1);
        ASSERT_EQ(net.CreateNetwork(config), 0);
        AsVersion(10.0f);
        EXPECT_EQ(net.SetInputBuffer({}), 2);
        EXPECT_EQ(net.Inference(), 2);
        EXPECT_EQ(net.GetOutputBuffer(&t), 2);
        EXPECT_EQ(net.GetInputConfig(t), 2);
        AsVersion(12.0f);
    }
    const struct {
        float version;
        const char* line;
    } branches[] = {{11.0f, "init default model"}, {12.0f, "init model MLALL"}};
    for (const auto& b : branches) {
        AsVersion(b.version);
        coremlLog.clear();
        ::testing::internal::CaptureStdout();
        auto engine = EngineFactory::Create();
        const int rc = engine->Init(CoreMLConfig(path));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 0) << b.version;
        EXPECT_NE(printed.find(b.line), std::string::npos) << printed;
        EXPECT_EQ(CoreMLLines("coreml compile model MLALL"), 1) << CoreMLAll();
        std::vector<float> hwc = RandomFloats(24, 4);
        EXPECT_EQ(engine->SetInput({FloatInput(hwc, 1, 2, 3, 4)}), 0);
        EXPECT_EQ(engine->Inference(), 0);
    }
}

TEST_F(CoreMLNetworkTest, WithoutARunObjectEveryOperationIsABadArgument) {
    CoreMLNetwork net;
    std::vector<Tensor> t;
    EXPECT_EQ(net.SetInputBuffer(t), 5);
    EXPECT_EQ(net.Inference(), 5);
    EXPECT_EQ(net.GetOutputBuffer(&t), 5);
    EXPECT_EQ(net.GetInputConfig(t), 5);
    EXPECT_EQ(net.ReInferShape(1, 1), 0);
    EXPECT_EQ(net.ReInferShape(t), 2);
}

TEST_F(CoreMLNetworkTest, AnUnpredictedOutputIsNotHandedBackAsData) {
    CoreMLNetwork net;
    VexoNNInternalConfig config;
    const std::string path = ConvModel();
    config.forwardType = FORWARD_COREML;
    config.modelBuffer = reinterpret_cast<const uint8_t*>(path.c_str());
    config.modelSize = static_cast<int32_t>(path.size() + 1);
    ASSERT_EQ(net.CreateNetwork(config), 0);
    std::vector<Tensor> out;
    EXPECT_EQ(net.GetOutputBuffer(&out), 8);
    EXPECT_TRUE(out.empty());
    // A prediction without inputs is a prediction error (5 through the map).
    EXPECT_EQ(net.Inference(), 5);
    EXPECT_EQ(CoreMLLines("-[OQTMMProcessNN Inference]"), 1) << CoreMLAll();
}

}  // namespace
}  // namespace VEXONN::testing
